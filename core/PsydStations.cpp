/*
 * Reads and writes the workstation rows of table Syd for the station windows. fromRow maps one row
 * onto a Station, and list and find build on it. add, rename, remove and the two save functions
 * change rows inside a transaction: rename and the saves commit only when their UPDATE reached a
 * row, and add inserts only after its existence check passes. designTemplate and
 * checkDesignerAccess serve the report designer link, and chooseThisStation records this
 * computer's station in the settings file.
 */
#include "core/PsydStations.h"

#include "core/IniFile.h"
#include "core/PasswordHash.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"

#include <algorithm>

namespace stations {

namespace {

// Maps the current row onto a Station; the caller must first have moved q onto a row with next().
Station fromRow(const db::Sql& q)
{
    Station s;
    s.Code = q.trimmed(QStringLiteral("syd_bm"));
    s.Name = q.trimmed(QStringLiteral("SYD_MC"));
    s.SystemDefault = q.toBool(QStringLiteral("SYD_XTMR"));
    s.FrontDesk = q.toBool(QStringLiteral("syd_QTGL"));
    s.Clients = q.toBool(QStringLiteral("SYD_KH"));
    s.Reports = q.toBool(QStringLiteral("SYD_BB"));
    s.BasicData = q.toBool(QStringLiteral("SYD_SJWH"));
    s.Maintenance = q.toBool(QStringLiteral("SYD_XTCS"));
    s.PrintOn = q.toBool(QStringLiteral("SYD_DYJ"));
    s.DrawerPrinter = q.trimmed(QStringLiteral("SYD_DYJMC"));
    s.PaperWidth = q.trimmed(QStringLiteral("SYD_DYFM"));
    s.Copies = q.toInt(QStringLiteral("SYD_DYFS"));
    s.Drawer = q.toBool(QStringLiteral("SYD_Box"));
    s.Title1 = q.trimmed(QStringLiteral("SYD_BT1"));
    s.Title2 = q.trimmed(QStringLiteral("SYD_BT2"));
    s.Footer1 = q.trimmed(QStringLiteral("SYD_WZ1"));
    s.Footer2 = q.trimmed(QStringLiteral("SYD_WZ2"));
    s.PreviewFirst = q.toBool(QStringLiteral("SYD_ZJDY"));
    return s;
}

// An invalid result from db::scalar is taken to mean that no row holds this code.
bool exists(const QSqlDatabase& con, const QString& code)
{
    return db::scalar(con, QStringLiteral("SELECT syd_bm FROM Syd WHERE syd_bm=:bm"), {{QStringLiteral(":bm"), code}})
        .isValid();
}

} // namespace

const QStringList& paperWidths()
{
    // "其它" comes last; designTemplate turns it into the plain template name, while any width
    // missing from this list falls back to 58.
    static const QStringList w{QStringLiteral("58"), QStringLiteral("76"), QStringLiteral("80"), QStringLiteral("其它")};
    return w;
}

QList<Station> list(const QSqlDatabase& con)
{
    QList<Station> out;
    db::Sql q(con, QStringLiteral("SELECT * FROM Syd ORDER BY syd_bm"));
    q.exec();
    while (q.next())
        out << fromRow(q);
    return out;
}

std::optional<Station> find(const QSqlDatabase& con, const QString& code)
{
    db::Sql q(con, QStringLiteral("SELECT * FROM Syd WHERE syd_bm=:bm"));
    q.bind(QStringLiteral(":bm"), code).exec();
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

// The connection argument is not used; the code is asked of Fdm over column syd_bm of table Syd.
QString nextCode(const QSqlDatabase&)
{
    return Fdm->NextCode(QStringLiteral("syd_bm"), QStringLiteral("Syd"), QString(), QStringLiteral("000"));
}

SaveResult add(const QSqlDatabase& con, const QString& code, const QString& name)
{
    // Trimming comes before the checks, so a code of only spaces is EmptyCode, and the trimmed
    // values are the ones checked and stored.
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    if (c.isEmpty())
        return SaveResult::EmptyCode;
    if (n.isEmpty())
        return SaveResult::EmptyName;
    // Another workstation adding the same code between the check and the insert: the unique key
    // refuses the row and the second round finds the code taken.
    SaveResult r = SaveResult::Saved;
    // The check and the insert share one transaction; when the code is taken, the lambda returns
    // early with r set to CodeExists and nothing is inserted.
    db::transact(con, [&] {
        r = exists(con, c) ? SaveResult::CodeExists : SaveResult::Saved;
        if (r != SaveResult::Saved)
            return;
        // Every flag after SYD_XTMR binds to the one shared :f placeholder, so all start false.
        // The printer, paper, copies and text columns are left out of the insert.
        db::Sql(con, QStringLiteral("INSERT INTO Syd(syd_bm,SYD_MC,SYD_XTMR,syd_QTGL,SYD_KH,SYD_BB,SYD_SJWH,SYD_XTCS,"
                                    "SYD_DYJ,SYD_Box,SYD_ZJDY) VALUES(:bm,:mc,:xtmr,:f,:f,:f,:f,:f,:f,:f,:f)"))
            .bind(QStringLiteral(":bm"), c)
            .bind(QStringLiteral(":mc"), n)
            .bind(QStringLiteral(":xtmr"), false)
            .bind(QStringLiteral(":f"), false)
            .exec();
    });
    return r;
}

SaveResult rename(const QSqlDatabase& con, const QString& code, const QString& name)
{
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    if (c.isEmpty())
        return SaveResult::EmptyCode;
    if (n.isEmpty())
        return SaveResult::EmptyName;
    // Returning before commit() leaves t uncommitted, so an unknown code gives NotFound and
    // changes nothing.
    db::Transaction t(con);
    db::Sql u(con, QStringLiteral("UPDATE Syd SET SYD_MC=:mc WHERE syd_bm=:bm"));
    u.bind(QStringLiteral(":mc"), n).bind(QStringLiteral(":bm"), c).exec();
    if (u.rowsAffected() < 1)
        return SaveResult::NotFound;
    t.commit();
    return SaveResult::Saved;
}

DeleteResult remove(const QSqlDatabase& con, const QString& code)
{
    db::Transaction t(con);
    // The lookup runs inside the same transaction as the delete, so the default check and the
    // delete see the same data.
    const std::optional<Station> s = find(con, code);
    if (!s)
        return DeleteResult::NotFound;
    if (s->SystemDefault)
        return DeleteResult::SystemDefault;
    // The WHERE repeats the default test in SQL, with NULL counted as not default, so this
    // statement never removes a default row.
    db::Sql(con, QStringLiteral("DELETE FROM Syd WHERE syd_bm=:bm AND (SYD_XTMR IS NULL OR SYD_XTMR=:f)"))
        .bind(QStringLiteral(":bm"), code)
        .bind(QStringLiteral(":f"), false)
        .exec();
    t.commit();
    return DeleteResult::Deleted;
}

bool saveMenuGroups(const QSqlDatabase& con, const Station& s)
{
    db::Transaction t(con);
    // Only the five menu-group columns are written; the receipt settings of the row keep their
    // values.
    db::Sql u(con, QStringLiteral("UPDATE Syd SET syd_QTGL=:ad,SYD_KH=:ae,SYD_BB=:af,SYD_SJWH=:ag,SYD_XTCS=:ah "
                                  "WHERE syd_bm=:bm"));
    u.bind(QStringLiteral(":ad"), s.FrontDesk)
        .bind(QStringLiteral(":ae"), s.Clients)
        .bind(QStringLiteral(":af"), s.Reports)
        .bind(QStringLiteral(":ag"), s.BasicData)
        .bind(QStringLiteral(":ah"), s.Maintenance)
        .bind(QStringLiteral(":bm"), s.Code)
        .exec();
    if (u.rowsAffected() < 1)
        return false;
    t.commit();
    return true;
}

bool savePrinting(const QSqlDatabase& con, const Station& s)
{
    db::Transaction t(con);
    // Copies are saved as at least 1, so 0 or -2 are stored as 1. The code is trimmed here, while
    // saveMenuGroups matches it as given.
    db::Sql u(con, QStringLiteral("UPDATE Syd SET SYD_DYJ=:aa,SYD_DYJMC=:ab,SYD_DYFM=:ac,SYD_DYFS=:ad,SYD_Box=:ae,"
                                  "SYD_BT1=:af,SYD_BT2=:ag,SYD_WZ1=:ah,SYD_WZ2=:ai,SYD_ZJDY=:aj WHERE syd_bm=:bm"));
    u.bind(QStringLiteral(":aa"), s.PrintOn)
        .bind(QStringLiteral(":ab"), s.DrawerPrinter.trimmed())
        .bind(QStringLiteral(":ac"), s.PaperWidth.trimmed())
        .bind(QStringLiteral(":ad"), std::max(1, s.Copies))
        .bind(QStringLiteral(":ae"), s.Drawer)
        .bind(QStringLiteral(":af"), s.Title1.trimmed())
        .bind(QStringLiteral(":ag"), s.Title2.trimmed())
        .bind(QStringLiteral(":ah"), s.Footer1.trimmed())
        .bind(QStringLiteral(":ai"), s.Footer2.trimmed())
        .bind(QStringLiteral(":aj"), s.PreviewFirst)
        .bind(QStringLiteral(":bm"), s.Code.trimmed())
        .exec();
    if (u.rowsAffected() < 1)
        return false;
    t.commit();
    return true;
}

// Example: Receipt with "80" gives "结帐单80", with "其它" gives "结帐单", and with "" or "100" gives
// "结帐单58". Prescription ignores the width.
QString designTemplate(DesignLink link, const QString& paperWidth)
{
    if (link == DesignLink::Prescription)
        return QStringLiteral("口腔处方");
    const QString base = link == DesignLink::Receipt ? QStringLiteral("结帐单") : QStringLiteral("未结单");
    const QString w = paperWidth.trimmed();
    if (w == QLatin1String("76") || w == QLatin1String("80"))
        return base + w;
    if (w == QStringLiteral("其它"))
        return base;
    return base + QStringLiteral("58");
}

Access checkDesignerAccess(const QSqlDatabase& con, const QString& operatorCode, const Rights& rights,
                           const QString& password)
{
    // The right is checked before any query, so an operator without it gets NoRight whatever the
    // password.
    if (!rights.has(QStringLiteral("JC_ZDSZ")))
        return Access::NoRight;
    db::Sql q(con, QStringLiteral("SELECT user_pass FROM Users WHERE user_bh=:bh"));
    q.bind(QStringLiteral(":bh"), operatorCode).exec();
    // An operator code with no Users row gets the same WrongPassword as a password that does not
    // match.
    if (!q.next())
        return Access::WrongPassword;
    return VerifyPassword(password, q.str(QStringLiteral("user_pass"))) ? Access::Granted : Access::WrongPassword;
}

// The code is written as given, without a check that Syd holds it.
bool chooseThisStation(IniFile& settings, const QString& code)
{
    return settings.writeString(cfg::sydbm, code);
}

} // namespace stations
