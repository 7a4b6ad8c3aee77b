/*
 * Loads and saves a client's record in Emp_jbzl together with its oral chart row in EmpMouth, and
 * converts the disease ticks to stored text and back. load reads one client row and its chart by
 * id. save checks the required fields, then inserts when no id is given or updates when one is,
 * and rewrites the chart, all in one dbfailure::transact round; it returns the new id or a message
 * with the field to focus. diseaseNames parses the dash-terminated text built by diseaseText with
 * a dynamic program over text positions. dictionaryNames and doctorCodes fill pick lists.
 */
#include "clients/ClientEditor.h"

#include "clients/OralChart.h"
#include "core/IMCode.h"
#include "core/Pdm.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"

#include <QDebug>

#include <limits>
#include <vector>

namespace ClientEditor {

namespace {

using dbfailure::Refusal;

// Emp_Birth holds this in place of a date when no birth date is given, and load reads it back as
// no date.
const QString kStar = QStringLiteral("*");

// A date before 1900, such as the zero date-time "1899-12-30" that some stored rows carry,
// stands for "not given".
QDateTime givenDateTime(const QDateTime& dt)
{
    // An invalid date-time is treated the same way as a date before 1900.
    if (!dt.isValid() || dt.date().year() < 1900)
        return QDateTime();
    return dt;
}

void writeMouth(const QSqlDatabase& db, const QString& clientId, const QMap<QString, QString>& mouth)
{
    // Deleting first and then inserting one row leaves the client exactly one chart row, whether
    // or not a row existed before.
    db::Sql del(db, QStringLiteral("DELETE FROM EmpMouth WHERE MEid=:id"));
    del.bind(QStringLiteral(":id"), clientId).exec();

    const QStringList& cols = oralchart::columns();
    QStringList params;
    for (const QString& c : cols) {
        // Column names are spliced into the SQL text rather than bound, so each one is checked
        // first; a bad name throws DbError, which fails the whole save that called this.
        if (!db::isSafeIdentifier(c))
            throw db::DbError(QStringLiteral("bad chart column %1").arg(c), QSqlError(), false, false);
        params << QLatin1Char(':') + c;
    }
    db::Sql ins(db, QStringLiteral("INSERT INTO EmpMouth(MEid,%1) VALUES(:MEid,%2)")
                        .arg(cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    ins.bind(QStringLiteral(":MEid"), clientId);
    // A column missing from the map binds an empty string, since QMap::value returns a default
    // QString.
    for (const QString& c : cols)
        ins.bind(QLatin1Char(':') + c, mouth.value(c).trimmed());
    ins.exec();
}

} // namespace

QString diseaseText(const QStringList& tickedNames)
{
    // Empty text, not NULL, when nothing is ticked: the client list's search of the group
    // with an empty keyword still finds the client.
    QString out = QStringLiteral("");
    // Example: ticks {"高血压", "糖尿病"} give "高血压-糖尿病-"; every name, the last one included, is
    // followed by a dash.
    for (const QString& n : tickedNames)
        out += n.trimmed() + QLatin1Char('-');
    return out;
}

QStringList diseaseNames(const QString& stored, const QStringList& names)
{
    // Names are trimmed, blanks dropped and duplicates kept only once, in their first order.
    QStringList known;
    for (const QString& n : names)
        if (const QString t = n.trimmed(); !t.isEmpty() && !known.contains(t))
            known << t;
    // The text is a run of pieces "name-". A name may itself hold a "-" ("乙肝-大三阳") or end
    // another name ("心脏病" in "先天性心脏病"), so the text is split as a whole: the split that
    // leaves the fewest characters to names no longer listed, then the one of fewest pieces.
    const int size = int(stored.size());
    // best[pos] is the best split of the text from pos to the end, and next is where its first
    // piece ends.
    struct Best {
        int unknown = std::numeric_limits<int>::max();
        int pieces = 0;
        int next = 0;
        QString name;   // empty: a piece of no listed name
    };
    std::vector<Best> best(size + 1);
    // The empty tail costs nothing: zero unknown characters and zero pieces.
    best[size] = Best{0, 0, size, QString()};
    // The scan goes right to left, so best[next] is final before any position before it uses it.
    for (int pos = size - 1; pos >= 0; --pos) {
        auto consider = [&](int next, const QString& name) {
            const Best& rest = best[next];
            const int unknown = rest.unknown + (name.isEmpty() ? next - pos : 0);
            Best& b = best[pos];
            // The comparisons are strict, so on a tie the first candidate is kept: listed names
            // are tried, in list order, before the unknown piece.
            if (unknown < b.unknown || (unknown == b.unknown && rest.pieces + 1 < b.pieces))
                b = Best{unknown, rest.pieces + 1, next, name};
        };
        const QStringView from = QStringView(stored).mid(pos);
        // A listed name matches only when a dash follows it, so "心脏病" cannot match inside "心脏病史-".
        for (const QString& n : known)
            if (from.startsWith(n) && from.mid(n.size()).startsWith(QLatin1Char('-')))
                consider(pos + int(n.size()) + 1, n);
        // The fallback piece runs to the next dash, or to the end when none is left, and all of
        // its characters count as unknown.
        const int dash = int(stored.indexOf(QLatin1Char('-'), pos));
        consider(dash < 0 ? size : dash + 1, QString());
    }
    QStringList out;
    // Example: "乙肝-大三阳-心脏病-" with both names listed splits into them with zero unknown characters
    // (next 7, then 11); pieces of unlisted names are dropped from the result.
    for (int pos = 0; pos < size; pos = best[pos].next)
        if (!best[pos].name.isEmpty())
            out << best[pos].name;
    return out;
}

QStringList dictionaryNames(const QSqlDatabase& db, const QString& kind)
{
    QStringList out;
    // Names come back trimmed, in ZD_Code order.
    db::Sql q(db, QStringLiteral("SELECT ZD_name FROM Info_ZD WHERE ZD_Kind=:kind ORDER BY ZD_Code"));
    q.bind(QStringLiteral(":kind"), kind).exec();
    while (q.next())
        out << q.trimmed(QStringLiteral("ZD_name"));
    return out;
}

QStringList doctorCodes(const QSqlDatabase& db)
{
    QStringList out;
    // The match is a case-insensitive contains on ygzw; codes are read with str, so unlike the
    // names above they are not trimmed.
    db::Sql q(db, QStringLiteral("SELECT yggh FROM ygzl WHERE %1 ORDER BY yggh")
                      .arg(db::likeCi(db, QStringLiteral("ygzw"), QStringLiteral(":zw"))));
    q.bind(QStringLiteral(":zw"), db::containsPattern(QStringLiteral("JS"))).exec();
    while (q.next())
        out << q.str(QStringLiteral("yggh"));
    return out;
}

QString ageText(const QDate& birth, const QDate& today)
{
    if (!birth.isValid())
        return QString();
    // Example: 3652 days / 365.25 = 9.9986, shown as "10.0岁"; a today before the birth date gives
    // a negative age.
    const double years = double(birth.daysTo(today)) / 365.25;
    return QString::number(years, 'f', 1) + QStringLiteral("岁");
}

bool load(const QSqlDatabase& db, const QString& empid, ClientRecord* out)
{
    db::Sql q(db, QStringLiteral("SELECT * FROM Emp_jbzl WHERE Empid=:id"));
    q.bind(QStringLiteral(":id"), empid.trimmed()).exec();
    // When no client matches, the result is false and *out is left unchanged.
    if (!q.next())
        return false;
    ClientRecord r;
    auto t = [&](const char* col) { return q.trimmed(QString::fromLatin1(col)); };
    r.Empid = t("Empid");
    r.EmpCard = t("EmpCard");
    r.Empcode = t("Empcode");
    r.Empname = t("Empname");
    r.EmpSex = t("EmpSex");
    r.Empdj = t("Empdj");
    r.EmpPhone = t("EmpPhone");
    r.Emptel = t("Emptel");
    r.Empdz = t("Empdz");
    r.Emply = t("Emply");
    r.Empdoc = t("Empdoc");
    r.Empgms = t("Empgms");
    r.Empczbz = t("Empczbz");
    r.EmpGXY = t("EmpGXY");
    r.EmpKQFY = t("EmpKQFY");
    r.EmpQtbz = t("EmpQtbz");
    r.Empxzb = t("Empxzb");
    r.Empxyb = t("Empxyb");
    r.Empcrb = t("Empcrb");
    r.Empczsj = givenDateTime(q.dateTime(QStringLiteral("Empczsj")));
    r.EmpBirthText = t("Emp_Birth");
    // An empty text or "*" leaves Birth invalid, and so does any text not in yyyy-MM-dd form.
    if (!r.EmpBirthText.isEmpty() && r.EmpBirthText != kStar)
        r.Birth = QDate::fromString(r.EmpBirthText, QStringLiteral("yyyy-MM-dd"));
    r.EmpKJF = q.toBool(QStringLiteral("EmpKJF"));
    r.EmpAsPl = q.toBool(QStringLiteral("EmpAsPl"));
    r.EmpTNB = q.toBool(QStringLiteral("EmpTNB"));
    r.EmpHY = q.toBool(QStringLiteral("EmpHY"));
    r.EmpUser = t("EmpUser");
    r.Emppym = t("Emppym");
    r.Empnl = t("Empnl");
    r.Empcjsj = q.dateTime(QStringLiteral("Empcjsj"));
    r.Empxgsj = q.dateTime(QStringLiteral("Empxgsj"));

    db::Sql m(db, QStringLiteral("SELECT * FROM EmpMouth WHERE MEid=:id"));
    m.bind(QStringLiteral(":id"), r.Empid).exec();
    // A client with no chart row gets an empty Mouth map.
    if (m.next()) {
        for (const QString& c : oralchart::columns())
            r.Mouth.insert(c, m.trimmed(c));
    }
    *out = r;
    return true;
}

ClientSaveResult save(const QSqlDatabase& db, const ClientRecord& rec, const QString& operatorCode, const QDate& today)
{
    ClientSaveResult res;
    // An empty id selects adding a new client, and any other id selects updating that one.
    const bool addMode = rec.Empid.trimmed().isEmpty();
    const QString card = rec.EmpCard.trimmed();
    const QString code = rec.Empcode.trimmed();
    const QString name = rec.Empname.trimmed();
    // The checks run in the order card, name, then level, and only the first failure is returned.
    if (card.isEmpty()) {
        res.message = QStringLiteral("客户卡号不能为空！");
        res.focus = ClientField::Card;
        return res;
    }
    if (name.isEmpty()) {
        res.message = QStringLiteral("客户姓名不能为空！");
        res.focus = ClientField::Name;
        return res;
    }
    if (rec.Empdj.trimmed().isEmpty()) {
        res.message = QStringLiteral("客户等级不能为空！");
        res.focus = ClientField::Level;
        return res;
    }

    // The age is computed from the caller's `today` at save time and is stored as text in Empnl.
    const QString birth = rec.Birth.isValid() ? rec.Birth.toString(QStringLiteral("yyyy-MM-dd")) : kStar;
    const QString age = ageText(rec.Birth, today);
    const QString pym = PinyinCode(name, 2, 255);
    const QDateTime firstVisit = givenDateTime(rec.Empczsj);
    // The database's own now expression is spliced into the SQL, so Empcjsj and Empxgsj take the
    // server's time.
    const QString now = db::dialectFor(db).nowExpr();
    QString clientId = rec.Empid.trimmed();

    // Values both statements bind.
    auto bindCommon = [&](db::Sql& q) {
        // Only the insert binds EmpCard and Empmm; each branch binds Empid and EmpQtbz itself.
        q.bind(QStringLiteral(":Empcode"), code)
            .bind(QStringLiteral(":Empname"), name)
            .bind(QStringLiteral(":EmpSex"), rec.EmpSex.trimmed())
            .bind(QStringLiteral(":Empdj"), rec.Empdj.trimmed())
            .bind(QStringLiteral(":EmpPhone"), rec.EmpPhone.trimmed())
            .bind(QStringLiteral(":Emptel"), rec.Emptel.trimmed())
            .bind(QStringLiteral(":Empdz"), rec.Empdz.trimmed())
            .bind(QStringLiteral(":Emply"), rec.Emply.trimmed())
            .bind(QStringLiteral(":EmpUser"), operatorCode)
            .bind(QStringLiteral(":Emppym"), pym)
            .bind(QStringLiteral(":EmpKJF"), rec.EmpKJF)
            .bind(QStringLiteral(":Empxzb"), rec.Empxzb)
            .bind(QStringLiteral(":Empxyb"), rec.Empxyb)
            .bind(QStringLiteral(":Empcrb"), rec.Empcrb)
            .bind(QStringLiteral(":Empczsj"), firstVisit)
            .bind(QStringLiteral(":Empdoc"), rec.Empdoc.trimmed())
            .bind(QStringLiteral(":Empgms"), rec.Empgms.trimmed())
            .bind(QStringLiteral(":Empczbz"), rec.Empczbz.trimmed())
            .bind(QStringLiteral(":EmpAsPl"), rec.EmpAsPl)
            .bind(QStringLiteral(":EmpTNB"), rec.EmpTNB)
            .bind(QStringLiteral(":EmpHY"), rec.EmpHY)
            .bind(QStringLiteral(":EmpGXY"), rec.EmpGXY.trimmed())
            .bind(QStringLiteral(":EmpKQFY"), rec.EmpKQFY.trimmed())
            .bind(QStringLiteral(":Emp_Birth"), birth)
            .bind(QStringLiteral(":Empnl"), age);
    };

    const auto refused =
        dbfailure::transact("client save", QStringLiteral("保存失败！"), db, [&] {
            // Card and self-code uniqueness are checked only when adding, because an update cannot
            // change the card.
            if (addMode) {
                // Tested inside the transaction; the unique key on EmpCard catches a card that
                // another workstation saves at the same moment, and the retry then refuses it here.
                if (db::scalar(db, QStringLiteral("SELECT EmpCard FROM Emp_jbzl WHERE EmpCard=:c LIMIT 1"),
                               {{QStringLiteral(":c"), card}})
                        .isValid())
                    throw Refusal{QStringLiteral("卡号已经存在！"), ClientField::Card};
                // An empty self-code skips the check, so any number of clients may have none.
                if (!code.isEmpty()
                    && db::scalar(db, QStringLiteral("SELECT Empcode FROM Emp_jbzl WHERE Empcode=:c LIMIT 1"),
                                  {{QStringLiteral(":c"), code}})
                           .isValid())
                    throw Refusal{QStringLiteral("卡自编号已经存在！"), ClientField::Code};
                // The id prefix comes from the caller's `today`, not the server clock: six date
                // digits followed by the day's four-digit sequence.
                clientId = Fdm->NextCode(QStringLiteral("Empid"), QStringLiteral("Emp_jbzl"),
                                         today.toString(QStringLiteral("yyMMdd")), QStringLiteral("0000"));
                db::Sql ins(db, QStringLiteral(
                    "INSERT INTO Emp_jbzl(Empid,Empcode,EmpCard,Empname,EmpSex,Empdj,EmpPhone,Emptel,Empdz,Emply,"
                    "EmpUser,Empcjsj,Emppym,Empje,Empjf,Empzje,EmpGz,Empmm,EmpKJF,Empxzb,Empxyb,Empcrb,Empczsj,"
                    "Empdoc,Empgms,Empczbz,EmpAsPl,EmpTNB,EmpHY,EmpGXY,EmpKQFY,EmpQtbz,Emp_Birth,Empnl) "
                    "VALUES(:Empid,:Empcode,:EmpCard,:Empname,:EmpSex,:Empdj,:EmpPhone,:Emptel,:Empdz,:Emply,"
                    ":EmpUser,%1,:Emppym,0,0,0,0,:Empmm,:EmpKJF,:Empxzb,:Empxyb,:Empcrb,:Empczsj,"
                    ":Empdoc,:Empgms,:Empczbz,:EmpAsPl,:EmpTNB,:EmpHY,:EmpGXY,:EmpKQFY,:EmpQtbz,:Emp_Birth,:Empnl)")
                                    .arg(now));
                // The insert's SQL fixes Empje, Empjf, Empzje and EmpGz at 0, and Empmm is bound
                // to empty text.
                ins.bind(QStringLiteral(":Empid"), clientId)
                    .bind(QStringLiteral(":EmpCard"), card)
                    .bind(QStringLiteral(":Empmm"), QStringLiteral(""))
                    .bind(QStringLiteral(":EmpQtbz"), rec.EmpQtbz.trimmed());
                bindCommon(ins);
                ins.exec();
            } else {
                // Keyed by the client id; the card number cannot change here.
                db::Sql upd(db, QStringLiteral(
                    "UPDATE Emp_jbzl SET Empcode=:Empcode,Empname=:Empname,EmpSex=:EmpSex,Empdj=:Empdj,"
                    "EmpPhone=:EmpPhone,Emptel=:Emptel,Emppym=:Emppym,Empdz=:Empdz,Emply=:Emply,EmpUser=:EmpUser,"
                    "Empxgsj=%1,EmpAsPl=:EmpAsPl,EmpTNB=:EmpTNB,EmpHY=:EmpHY,EmpGXY=:EmpGXY,EmpKQFY=:EmpKQFY,"
                    "EmpQtbz=:EmpQtbz,EmpKJF=:EmpKJF,Empxzb=:Empxzb,Empxyb=:Empxyb,Empcrb=:Empcrb,"
                    "Empczsj=:Empczsj,Empdoc=:Empdoc,Empgms=:Empgms,Empczbz=:Empczbz,Emp_Birth=:Emp_Birth,"
                    "Empnl=:Empnl WHERE Empid=:Empid")
                                    .arg(now));
                upd.bind(QStringLiteral(":Empid"), clientId).bind(QStringLiteral(":EmpQtbz"), rec.EmpQtbz);
                bindCommon(upd);
                upd.exec();
                // Deleted meanwhile at another workstation: keep no orphan chart row.
                if (upd.rowsAffected() <= 0)
                    throw db::DbError(QStringLiteral("client %1 not found").arg(clientId), QSqlError(), false, false);
            }
            // The chart is rewritten in both branches, within the same transaction round as the
            // client row.
            writeMouth(db, clientId, rec.Mouth);
        });
    if (refused) {
        res.message = refused->message;
        // A Refusal carries the field to focus, and fieldAs converts it to ClientField.
        res.focus = refused->fieldAs<ClientField>();
        return res;
    }
    res.ok = true;
    // When adding, this is the code drawn inside the transaction; when updating, it is the trimmed
    // id that was passed in.
    res.clientId = clientId;
    res.message = QStringLiteral("保存成功！");
    return res;
}

} // namespace ClientEditor
