#include "core/Pdm.h"

#include "core/DbFailure.h"
#include "core/SettingsKeys.h"
#include "db/LockOrder.h"
#include "platform/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QUuid>

#include <optional>

TFdm* Fdm = nullptr;

namespace {

void checkIdentifier(const QString& name)
{
    if (!db::isSafeIdentifier(name))
        throw db::DbError(QStringLiteral("bad identifier %1").arg(name), QSqlError(), false, false);
}

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return !s.isEmpty();
}

// The greatest code that is `prefix` followed by digits only: longest first, then greatest as
// text, so that prefix + "10000" comes after prefix + "9999". Exact, case-sensitive prefix match;
// a code with a letter after the prefix ("R01") is no number and never counts. Read from the
// column `field` of `table` (when a table is given) and from the counter row `counter` of
// LbOrder (when a counter is given), in one statement.
QVariant maxCodeWithPrefix(const QSqlDatabase& con, const QString& field, const QString& table,
                           const QString& prefix, const QString& counter = QString())
{
    QStringList parts;
    // Every code with the prefix sorts at or after the prefix itself, so the column's key index
    // reads only those codes; SUBSTR keeps the match exact and case-sensitive.
    if (!table.isEmpty())
        parts << QStringLiteral("SELECT c FROM (SELECT %1 AS c FROM %2 WHERE %1>=:from AND SUBSTR(%1,1,%3)=:prefix"
                                " AND LENGTH(%1)>%3 AND LTRIM(SUBSTR(%1,%4),'0123456789')=''"
                                " ORDER BY LENGTH(%1) DESC, %1 DESC LIMIT 1) m")
                     .arg(field, table)
                     .arg(prefix.size())
                     .arg(prefix.size() + 1);
    if (!counter.isEmpty())
        parts << QStringLiteral("SELECT code FROM LbOrder WHERE lb=:lb");
    db::Sql q(con, parts.join(QStringLiteral(" UNION ALL ")));
    // An empty prefix is bound as empty text, not as NULL, so that it matches every code.
    const QString p = prefix.isNull() ? QStringLiteral("") : prefix;
    if (!table.isEmpty())
        q.bind(QStringLiteral(":from"), p).bind(QStringLiteral(":prefix"), p);
    if (!counter.isEmpty())
        q.bind(QStringLiteral(":lb"), counter);
    q.exec();
    QString best;
    while (q.next()) {
        const QString code = q.value(0).toString().trimmed();
        if (!code.startsWith(p) || !allDigits(code.mid(p.size())))
            continue;
        if (code.size() > best.size() || (code.size() == best.size() && code > best))
            best = code;
    }
    return best.isEmpty() ? QVariant() : QVariant(best);
}

// One more than the number after the prefix, padded to the width. The whole number after the
// prefix counts, so that prefix + "10000" is followed by prefix + "10001", not by "0001" again.
QString nextFromMax(const QString& prefix, const QString& max, int width)
{
    const QString tail = max.mid(prefix.size());
    bool ok = allDigits(tail);
    const qlonglong n = ok ? tail.toLongLong(&ok) : 0;
    if (!ok)
        throw db::DbError(QStringLiteral("'%1' is not a valid integer value").arg(tail), QSqlError(), false, false);
    return prefix + QStringLiteral("%1").arg(n + 1, width, 10, QLatin1Char('0'));
}

// The width of LbOrder.code: a longer code is not remembered there.
constexpr int kCounterCodeWidth = 20;

// Whether `held`, a code of digits, stands at or above the code of digits `code`: longer, or as
// long and not smaller as text.
bool atOrAbove(const QString& held, const QString& code)
{
    return allDigits(held) && (held.size() > code.size() || (held.size() == code.size() && held >= code));
}

// The next code of `field` in `table` (see TFdm::NextCode), drawn (the table's counter row moved
// to it) when `draw`, which needs the caller's transaction.
QString nextCodeOn(const QSqlDatabase& con, const QString& field, const QString& table, const QString& prefix,
                   const QString& pattern, bool draw)
{
    checkIdentifier(field);
    checkIdentifier(table);
    // Inside a save the table's counter row is held until the save ends, so that the next
    // workstation reads the maximum only after this number is written (or given up). The row
    // also remembers the highest code drawn: a code whose row was deleted since (a client, whose
    // records, top-ups and packages stay behind) is never handed out again.
    const QString counter = table.toLower();
    lockorder::lockCounter(con, counter);
    const QVariant max = maxCodeWithPrefix(con, field, table, prefix, counter);
    const QString next = !max.isValid() ? prefix + pattern : nextFromMax(prefix, max.toString(), int(pattern.size()));
    if (draw && next.size() <= kCounterCodeWidth)
        db::Sql(con, QStringLiteral("UPDATE LbOrder SET code=:code WHERE lb=:lb"))
            .bind(QStringLiteral(":code"), next)
            .bind(QStringLiteral(":lb"), counter)
            .exec();
    return next;
}

} // namespace

TFdm::TFdm(const QString& appDir, QObject* parent) : QObject(parent)
{
    AppDir = appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir;
    AppDir = QDir::cleanPath(AppDir);
    if (!AppDir.endsWith(QLatin1Char('/')))
        AppDir += QLatin1Char('/');
    SettingsFile = std::make_unique<IniFile>(AppDir + QStringLiteral("System.ini"));
    m_connName = QStringLiteral("ADOCon_") + QUuid::createUuid().toString(QUuid::Id128);
    ADOQcxfx = new QSqlQueryModel(this);
    ADOQcxfx1 = new QSqlQueryModel(this);
    ADOQcxfx2 = new QSqlQueryModel(this);
    ADOQcxfx3 = new QSqlQueryModel(this);
    ADOQcxfx4 = new QSqlQueryModel(this);
    ADOQcpxm = new QSqlQueryModel(this);
    ADOQjldw = new QSqlQueryModel(this);
}

TFdm::~TFdm()
{
    for (QSqlQueryModel* m : {ADOQcxfx, ADOQcxfx1, ADOQcxfx2, ADOQcxfx3, ADOQcxfx4, ADOQcpxm, ADOQjldw})
        m->clear();
    ADOQpub = QSqlQuery();
    ADOCon = QSqlDatabase();
    db::closeDatabase(m_connName);
}

db::ConnParams TFdm::SettingsConnection() const
{
    db::ConnParams p;
    p.server = SettingsFile->readString(cfg::ServerIP, cfg::kDefaultServer);
    p.user = SettingsFile->readString(cfg::ServerUser, cfg::kDefaultUser);
    p.password = SettingsFile->readString(cfg::ServerPass, QString());
    p.database = SettingsFile->readString(cfg::Dbname, cfg::kDefaultDbname);
    p.appDir = AppDir;
    return p;
}

bool TFdm::Connect(const db::ConnParams& p, QString* error)
{
    ADOQpub = QSqlQuery();
    ADOCon = QSqlDatabase();
    ADOCon = db::openDatabase(p, m_connName, error);
    if (ADOCon.isOpen())
        ADOQpub = QSqlQuery(ADOCon);
    return ADOCon.isOpen();
}

bool TFdm::DataModuleCreate()
{
    const db::ConnParams p = SettingsConnection();
    QString error;
    if (Connect(p, &error))
        return true;
    if (ConnectFailed) {
        const ui::WaitCursor wait;
        ConnectFailed(this, p, error);
    }
    return ADOCon.isOpen();
}

QString TFdm::NextCode(const QString& field, const QString& table, const QString& prefix, const QString& pattern)
{
    // Outside a save the code is only a proposal: nothing is drawn.
    return nextCodeOn(ADOCon, field, table, prefix, pattern, db::transactionDepth(ADOCon) > 0);
}

QString DrawProposedCode(const QSqlDatabase& con, const QString& field, const QString& table, const QString& pattern,
                         const QString& code)
{
    checkIdentifier(field);
    checkIdentifier(table);
    const QString c = code.trimmed();
    if (!allDigits(c))
        return QString(); // no code NextCode proposes: nothing to draw
    const QString counter = table.toLower();
    // The counter row first, as every draw: a second workstation saving its proposal waits here
    // and then sees this one's row and draw.
    lockorder::lockCounter(con, counter);
    const QString held = db::scalar(con, QStringLiteral("SELECT code FROM LbOrder WHERE lb=:lb"),
                                    {{QStringLiteral(":lb"), counter}})
                             .toString()
                             .trimmed();
    const bool taken = db::scalar(con, QStringLiteral("SELECT 1 FROM %1 WHERE %2=:code").arg(table, field),
                                  {{QStringLiteral(":code"), c}})
                           .isValid();
    if (taken || atOrAbove(held, c))
        return nextCodeOn(con, field, table, QString(), pattern, false);
    if (c.size() <= kCounterCodeWidth)
        db::Sql(con, QStringLiteral("UPDATE LbOrder SET code=:code WHERE lb=:lb"))
            .bind(QStringLiteral(":code"), c)
            .bind(QStringLiteral(":lb"), counter)
            .exec();
    return QString();
}

QString MsgCodeDrawnMeanwhile()
{
    return QStringLiteral("该编号已被其他工作站使用，已换为新编号，请核对后再保存！");
}

QString TFdm::NextLineId(const QString& prefix, const QString& kind)
{
    QString result;
    // Inside a save the draw is one more step of it: no step here is tried again on its own, so
    // it needs no savepoint of its own; alone it is a transaction.
    std::optional<db::Transaction> t;
    if (db::transactionDepth(ADOCon) == 0)
        t.emplace(ADOCon);
    // Lock the counter row first so that two workstations draw one after the other.
    lockorder::lockCounter(ADOCon, kind);
    // Only the kind's own row counts: the other counter rows of LbOrder remember codes of their
    // own (clients, records, bills), which may carry the same date. The server's line add draws
    // the same way (chargeline_add in db/server_routines.sql).
    const QVariant max = maxCodeWithPrefix(ADOCon, QString(), QString(), prefix, kind);
    if (!max.isValid() || max.isNull())
        result = prefix + QStringLiteral("00000");
    else
        result = nextFromMax(prefix, max.toString().trimmed(), 5);
    db::Sql upd(ADOCon, QStringLiteral("UPDATE LbOrder SET code=:code WHERE lb=:kind"));
    upd.bind(QStringLiteral(":code"), result).bind(QStringLiteral(":kind"), kind).exec();
    if (t)
        t->commit();
    return result;
}

void RememberDrawnCode(const QSqlDatabase& con, const QString& table, const QString& code)
{
    checkIdentifier(table);
    const QString c = code.trimmed();
    if (!allDigits(c) || c.size() > kCounterCodeWidth || db::transactionDepth(con) == 0)
        return;
    const QString counter = table.toLower();
    lockorder::lockCounter(con, counter);
    const QString held = db::scalar(con, QStringLiteral("SELECT code FROM LbOrder WHERE lb=:lb"),
                                    {{QStringLiteral(":lb"), counter}})
                             .toString()
                             .trimmed();
    if (atOrAbove(held, c))
        return;
    db::Sql(con, QStringLiteral("UPDATE LbOrder SET code=:code WHERE lb=:lb"))
        .bind(QStringLiteral(":code"), c)
        .bind(QStringLiteral(":lb"), counter)
        .exec();
}

int DeleteCodedRow(const QSqlDatabase& con, const QString& table, const QString& field, const QString& code)
{
    checkIdentifier(field);
    RememberDrawnCode(con, table, code);
    db::Sql del(con, QStringLiteral("DELETE FROM %1 WHERE %2=:code").arg(table, field));
    del.bind(QStringLiteral(":code"), code.trimmed()).exec();
    return del.rowsAffected();
}

QString TFdm::ProposeCode(const QString& field, const QString& table, const QString& prefix, const QString& pattern)
{
    QString code;
    dbfailure::done("code proposal", [&] { code = NextCode(field, table, prefix, pattern); });
    return code;
}

QDateTime TFdm::ServerNow(const QString& format)
{
    db::Sql q(ADOCon, QStringLiteral("SELECT %1 AS sj FROM ver").arg(db::dialectFor(ADOCon).nowExpr()));
    q.exec();
    if (!q.next())
        throw db::DbError(QStringLiteral("ver has no row"), QSqlError(), false, false);
    const QDateTime now = q.dateTime(QStringLiteral("sj"));
    return QDateTime::fromString(now.toString(format), format);
}

QString TFdm::AmountInWords(double value)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");
    QString out;
    if (value < 0) {
        out = QStringLiteral("负");
        value = -value;
    }
    bool inRange = true;
    const QString fen = QString::number(Money::fromDouble(value, &inRange).cents());
    const int n = int(fen.size());
    if (!inRange || n > units.size())
        return QString(); // beyond 9,999,999,999,999.99 there is no unit to write
    for (int i = 0; i < n; ++i) {
        out += digits[fen[i].digitValue()];
        out += units[n - i - 1];
    }
    const std::pair<const char16_t*, const char16_t*> cleanup[] = {
        {u"零仟", u"零"}, {u"零佰", u"零"}, {u"零拾", u"零"}, {u"零角", u"零"}, {u"零分", u"整"},
        {u"零零", u"零"}, {u"零零", u"零"}, {u"零亿", u"亿"}, {u"零万", u"万"}, {u"零元", u"元"},
    };
    for (const auto& [from, to] : cleanup)
        out.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    if (out == QStringLiteral("整"))
        return QStringLiteral("零元整");
    out.replace(QStringLiteral("亿万"), QStringLiteral("亿零"));
    out.replace(QStringLiteral("零整"), QStringLiteral("整"));
    return out;
}

bool TFdm::OpenQuery(QSqlQueryModel* model, const QString& sql, const QVariantMap& params, const QString& keyField,
                     const QString& keyValue, int* keyRow)
{
    // Every row is read into the model now: a list left reading as it scrolls would hold its
    // statement open on the connection, and with it the embedded engine's read snapshot.
    db::fillModel(ADOCon, model, sql, params, true);
    if (keyRow) {
        *keyRow = -1;
        const QString key = keyValue.trimmed();
        if (!key.isEmpty()) {
            int col = -1;
            const QSqlRecord rec = model->record();
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(keyField, Qt::CaseInsensitive) == 0)
                    col = i;
            for (int r = 0; col >= 0 && r < model->rowCount(); ++r) {
                if (model->data(model->index(r, col)).toString() == keyValue) {
                    *keyRow = r;
                    break;
                }
            }
        }
    }
    return model->rowCount() > 0;
}

bool TFdm::RecordExists(const QString& sql, const QVariantMap& params)
{
    db::runInto(ADOCon, ADOQpub, sql, params);
    // Read to the end, so that the statement is finished and holds no read open on the
    // connection; the rows stay with the query, which goes back to the first one for the caller.
    if (!ADOQpub.last())
        return false;
    return ADOQpub.first();
}

bool TFdm::IsScannerInput(const QString& text)
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    if (text.size() == 1) {
        ScanFirstTick = quint32(clock.elapsed());
        ScanFlag = false;
    } else if (text.size() == 2 && ScanFlag) {
        ScanSecondTick = quint32(clock.elapsed());
        ScanFlag = qint64(ScanFirstTick) - qint64(ScanSecondTick) < 2000;
    }
    return ScanFlag;
}
