/*
 * Tests the storeroom bulk imports end to end: the item catalogue import (ItemImport::Run), the
 * opening-stock import (StockImport::Run) with its cost and price rules, the refusals of both,
 * their windows, a large workbook read behind a progress dialog, and the help files delivered with
 * the program. A recording file opener collects into g_opened every path an import asks to open,
 * and init clears it before each test. Most tests run once per database engine on a fresh
 * database, set the global Fdm and check tables directly through small scalar helpers. stockSetUp
 * seeds three items, one existing batch and the price settings; verifyNoStockWritten asserts
 * afterwards that this seed state is untouched.
 */
#include "common/LargeSheet.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "frontdesk/Pxmzlsz.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SheetReadDialog.h"
#include "storeroom/ImportFiles.h"
#include "storeroom/ItemImport.h"
#include "storeroom/Pkcpldr.h"
#include "storeroom/Ppldr.h"
#include "storeroom/StockImport.h"
#include "storeroom/StockModel.h"
#include "storeroom/StockFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using testdb::TestDatabase;

using stockfixtures::fixture;

namespace {

const QString kKind = QStringLiteral("0000XHP");
// Fixed clock given to the stock import as Options.now, so document numbers (JH261214…) and new
// batch numbers (261214…) come out the same on every run.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 5, 0));

QStringList g_opened;   // files the imports asked the desktop to open

// Records the path and reports success, so imports go on as if the file had opened.
bool openerThatRecords(const QString& path)
{
    g_opened << path;
    return true;
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    // An unreadable file yields one marker line naming the path, so a comparison fails visibly
    // instead of matching an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing %1>").arg(path)};
    // Empty lines are dropped, so an empty file gives an empty list.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }
// Trimmed, so values from fixed-width columns compare without padding.
QString text(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toString().trimmed(); }
QString money(const QSqlDatabase& con, const QString& sql) { return Money::fromVariant(db::scalar(con, sql)).toString(); }
// A four-decimal price as "0.0000".
QString price4(const QSqlDatabase& con, const QString& sql)
{
    // Goes through double and prints four decimals, e.g. 7.5 as "7.5000".
    return QString::number(db::scalar(con, sql).toDouble(), 'f', 4);
}

void addItem(const QSqlDatabase& con, const QString& code, const QString& name, const QString& unit, const char* cxj)
{
    // Every item gets jhj 1, xsj 10, maker 北禾制药 and approval H1; the short code is "JP" plus the
    // code (seen as JP001 on the receipt line).
    db::Sql(con, QStringLiteral("INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,jhj,cxj,xsj,sccj,pzwh,xmkc)"
                                " VALUES(:id,:name,:brife,:kind,:kind2,:unit,1,:cxj,10,'北禾制药','H1',TRUE)"))
        .bind(":id", code)
        .bind(":name", name)
        .bind(":brife", QStringLiteral("JP") + code)
        .bind(":kind", kKind)
        .bind(":kind2", kKind)
        .bind(":unit", unit)
        .bind(":cxj", Money::fromString(QString::fromLatin1(cxj)))
        .exec();
}

// The three items of the stock sheet, ten of 001 in batch B001, and the price settings.
void stockSetUp(const QSqlDatabase& con)
{
    // 001 starts with cost 4; the other two with cost 0.
    addItem(con, "001", QStringLiteral("阿莫西林胶囊"), QStringLiteral("盒"), "4");
    addItem(con, "002", QStringLiteral("医用纱布"), QStringLiteral("卷"), "0");
    addItem(con, "003", QStringLiteral("一次性针筒"), QStringLiteral("支"), "0");
    // The existing batch B001 of 10 boxes in store 000; the import adds 10 more to it, giving 20.
    db::Sql(con, QStringLiteral("INSERT INTO kcmx(bh,ph,yxq,dw,CkNum,kc,Kcbszt) VALUES('001','B001',:yxq,'盒','000',10,FALSE)"))
        .bind(":yxq", QDate(2027, 6, 30))
        .exec();
    // With CBHS set to 1 the stock test expects 001's cost to become the weighted average of old
    // and new stock.
    db::exec(con, QStringLiteral("INSERT INTO xtsz(code,content) VALUES('CBHS','1')"));
    // The default price rule, which the stock test applies as JHJG x 2 + 0.5; its content is
    // padded with spaces and still has to be recognised.
    db::exec(con, QStringLiteral("INSERT INTO xtsz(code,content,xtcs1,xtcs2,xtcs3) VALUES('KFXSJG',' jhjg ',1,0.5,2)"));
    // 001's own rule: CBJG x 1.5, no addend.
    db::exec(con, QStringLiteral("INSERT INTO Change_Price(Price_bm,Price_stand,Price_rate,Price_Up) VALUES('001','cbjg',1.5,0)"));
    // A sale unit of 10 per box; after import its price follows 001's new price pro rata, 7.50 /
    // 10 = 0.75.
    db::exec(con, QStringLiteral("INSERT INTO ypdw(Ypid,xsdw,hsbl,Price) VALUES('001','片',10,1)"));
    // A unit with ratio 0, whose price 9 must stay as it is.
    db::exec(con, QStringLiteral("INSERT INTO ypdw(Ypid,xsdw,hsbl,Price) VALUES('001','坏',0,9)"));
}

// Nothing of an opening-stock import is in the database.
void verifyNoStockWritten(const QSqlDatabase& con)
{
    // Only the seeded batch remains with its 10 boxes, and 001's prices are still 4.00 and 10.00.
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd"), 0);
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 0);
    QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx"), 1);
    QCOMPARE(text(con, "SELECT kc FROM kcmx WHERE bh='001'").toDouble(), 10.0);
    QCOMPARE(money(con, "SELECT cxj FROM product WHERE Proid='001'"), QStringLiteral("4.00"));
    QCOMPARE(money(con, "SELECT xsj FROM product WHERE Proid='001'"), QStringLiteral("10.00"));
}

// A large honest item sheet "药品": the import's headers, then `rows` rows with every other cell
// filled; a code only on every `codeEvery`-th row (the others are the sheet's empty records).
bool writeLargeItemSheet(const QString& path, int rows, int codeEvery)
{
    // Held by reference and captured by the cell lambda below.
    const QStringList& headers = ItemImport::Headers();
    return testsheets::writeLargeSheet(path, QStringLiteral("药品"), headers, rows, [&](int r, int c) -> QVariant {
        // Column 0 is the code: L<r> on rows divisible by codeEvery, otherwise empty, which makes
        // the row an empty record.
        if (c == 0)
            return r % codeEvery == 0 ? QVariant(QStringLiteral("L%1").arg(r)) : QVariant();
        // Price and quantity columns get numbers, (r % 97) + 0.5, so every coded row imports
        // without a price error.
        if (headers[c].endsWith(QStringLiteral("价")) || headers[c].endsWith(QStringLiteral("数量")))
            return (r % 97) + 0.5;
        // Every other cell is text cycling through 500 values.
        return QStringLiteral("纱布%1").arg((r + c) % 500);
    });
}

// The sheet reader programs this test program has started that are still there.
int readerChildren()
{
    // Walks /proc and counts the processes whose command name starts with the sheet reader's and
    // whose parent is this test process.
    int n = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // The command name sits in parentheses and may itself contain spaces or ')', so fields are
        // split after the last ')': fields[0] is the state, fields[1] the parent pid.
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // The kernel keeps at most 15 characters of a command name, so the reader is matched by
        // that truncated prefix.
        if (stat.contains("(quvela-sheetrea") && fields.size() > 1 && fields[1].toLongLong() == qint64(getpid()))
            ++n;
    }
    return n;
}

} // namespace

class TestImports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("QUVELA_SOURCE_DIR"), "QUVELA_SOURCE_DIR names the source tree");
        // Every path an import opens lands in g_opened, which the window tests compare.
        imports::setFileOpener(openerThatRecords);
        RegisterAllOpeners();
    }
    void init() { g_opened.clear(); }

    // Fixed point: base and addend in ten-thousandths, rate in hundred-thousandths, result in
    // ten-thousandths.
    void ruledPrice()
    {
        // base x rate + addend to four decimals, halves away from zero.
        const struct {
            qint64 base4, rate5, addend4, expected;
        } cases[] = {
            {50000, 150000, 0, 75000},        // 5.00 x 1.5 = 7.5
            {32500, 200000, 5000, 70000},     // 3.25 x 2 + 0.5 = 7.0
            {1, 50000, 0, 1},                 // 0.00005 rounds up
            {33333, 33333, 0, 11111},         // 1.11108889
            {10000, 100000, -20000, -10000},  // a negative addend
        };
        for (const auto& c : cases)
            QCOMPARE(StockImport::RuledPrice(c.base4, c.rate5, c.addend4), c.expected);
    }

    void itemImport_data() { testdb::addEngineRows(); }
    void itemImport()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // Both runs write their error list to this one file in the program folder.
        const QString errorsFile = t->appDir() + QStringLiteral("导入错误的药品资料信息.txt");

        // The same sheet from both formats, once with prefix A and once with B.
        for (const auto& [ext, prefix] : {std::pair{"xls", "A"}, std::pair{"xlsx", "B"}}) {
            const QString p = QString::fromLatin1(prefix);
            const ItemImport::Result r = ItemImport::Run(
                t->fdm(), {fixture(QStringLiteral("import_items.") + QLatin1String(ext)), QStringLiteral("药品"), p, kKind});
            QCOMPARE(r.message, QStringLiteral("恭喜你，导入完成！"));
            QCOMPARE(r.outcome, ItemImport::Outcome::Imported);
            // 7 records = 3 imported (001, 002, 004) + 3 errors + 1 empty row.
            QCOMPARE(r.total, 7);
            QCOMPARE(r.good, 3);
            QCOMPARE(r.errors, 3);
            QCOMPARE(r.empty, 1);
            QCOMPARE(r.label, QStringLiteral("共7条,正确导入3条,错误3条,空纪录1条,点此查看错误的信息！"));
            QCOMPARE(r.errorFile, errorsFile);
            // The nameless row, the code repeated in the sheet and the name longer than its column;
            // a price that is not a number stores 0.
            QCOMPARE(fileLines(errorsFile),
                     QStringList({QStringLiteral("编号---003；名称---  错误原因： 名称为空"),
                                  QStringLiteral("编号---001；名称---阿莫西林胶囊  错误原因： 该药品编号在表格中重复"),
                                  QStringLiteral("编号---005；名称---") + QString(201, QChar(0x957F))
                                      + QStringLiteral("  错误原因： 名称超过200个字符")}));

            db::Sql q(con, QStringLiteral("SELECT * FROM product WHERE Proid=:id"));
            // Stored codes are the prefix followed by the sheet code, e.g. A001.
            q.bind(":id", p + QStringLiteral("001")).exec();
            QVERIFY(q.next());
            QCOMPARE(q.trimmed("name"), QStringLiteral("阿莫西林胶囊"));
            QCOMPARE(q.trimmed("brife"), QStringLiteral("AMXLJN"));
            // The chosen category lands in all three of kinid, Skinid and Fylx.
            for (const char* c : {"kinid", "Skinid", "Fylx"})
                QCOMPARE(q.trimmed(c), kKind);
            QCOMPARE(q.trimmed("standard"), QStringLiteral("0.25g*24粒"));
            QCOMPARE(q.trimmed("degree"), QStringLiteral("盒"));
            QCOMPARE(q.money("jhj").toString(), QStringLiteral("12.50"));
            QCOMPARE(q.money("cxj").toString(), QStringLiteral("12.50"));
            QCOMPARE(q.money("xsj").toString(), QStringLiteral("18.00"));
            QCOMPARE(q.toDouble("downweight"), 5.0);
            QCOMPARE(q.toDouble("Upweight"), 100.0);
            QCOMPARE(q.trimmed("BarCode"), QStringLiteral("6901234567890"));
            QCOMPARE(q.trimmed("pzwh"), QStringLiteral("国药准字H0001"));
            QCOMPARE(q.trimmed("sccj"), QStringLiteral("北禾制药"));
            QCOMPARE(q.trimmed("element"), QStringLiteral("主要成份"));

            q.bind(":id", p + QStringLiteral("002")).exec();
            QVERIFY(q.next());
            QCOMPARE(q.trimmed("brife"), QStringLiteral("YYSB"));
            QCOMPARE(q.money("xsj").toString(), QStringLiteral("5.50"));
            // Empty limits store 0, not NULL.
            QVERIFY(!q.value("Upweight").isNull());
            QCOMPARE(q.toDouble("Upweight"), 0.0);
            QCOMPARE(q.toDouble("downweight"), 0.0);
        }
        // 3 items per format, 6 in all.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM product"), 6);

        // The same sheet again: every code is refused before anything is stored.
        const ItemImport::Result again
            = ItemImport::Run(t->fdm(), {fixture("import_items.xls"), QStringLiteral("药品"), QStringLiteral(" A "), kKind});
        QCOMPARE(again.outcome, ItemImport::Outcome::Duplicates);
        QCOMPARE(again.message, QStringLiteral("检测到数据库已经存在以下药品编号，请纠正后再重新导入！"));
        QCOMPARE(again.errorFile, t->appDir() + QStringLiteral("错误的药品编号.txt"));
        const QString amx = QStringLiteral("编号---001；名称---阿莫西林胶囊  错误原因： 该药品编号数据库已经存在");
        // The refusal lists, in sheet order, every row whose code is already stored, 001 twice
        // because the sheet has it twice; 003 and 005 were never stored, so they are not listed.
        QCOMPARE(fileLines(again.errorFile),
                 QStringList({amx, QStringLiteral("编号---002；名称---医用纱布  错误原因： 该药品编号数据库已经存在"),
                              QStringLiteral("编号---004；名称---碘伏消毒液  错误原因： 该药品编号数据库已经存在"), amx}));
        // Refused before storing: the count stays at 6.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM product"), 6);
    }

    // A code another workstation stores after the check: the batch holding it goes in row by
    // row, that row is listed in its place in the sheet, the others are stored.
    void itemImportCodeStoredMeanwhile_data() { testdb::addEngineRows(); }
    void itemImportCodeStoredMeanwhile()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // The hook is handed a text during the import; when a text starts with "有 ", it inserts
        // C002 as another workstation would.
        const auto storeOne = [&](int, int, const QString& text) {
            if (text.startsWith(QStringLiteral("有 ")))
                db::exec(con, "INSERT INTO product(Proid,name) VALUES('C002','医用纱布')");
        };
        const ItemImport::Result r =
            ItemImport::Run(t->fdm(), {fixture("import_items.xlsx"), QStringLiteral("药品"), "C", kKind}, storeOne);
        QCOMPARE(r.outcome, ItemImport::Outcome::Imported);
        // Only 001 and 004 are stored: 002 is the fourth error.
        QCOMPARE(r.label, QStringLiteral("共7条,正确导入2条,错误4条,空纪录1条,点此查看错误的信息！"));
        // 002's line comes first because its row precedes 003 in the sheet.
        QCOMPARE(fileLines(r.errorFile),
                 QStringList({QStringLiteral("编号---002；名称---医用纱布  错误原因： 该药品编号数据库已经存在"),
                              QStringLiteral("编号---003；名称---  错误原因： 名称为空"),
                              QStringLiteral("编号---001；名称---阿莫西林胶囊  错误原因： 该药品编号在表格中重复"),
                              QStringLiteral("编号---005；名称---") + QString(201, QChar(0x957F))
                                  + QStringLiteral("  错误原因： 名称超过200个字符")}));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM product WHERE Proid IN ('C001','C004')"), 2);
        // C002 keeps the other desk's row, which has no category, so the import did not overwrite
        // it.
        QCOMPARE(text(con, "SELECT COALESCE(Skinid,'') FROM product WHERE Proid='C002'"), QString());   // the other desk's row
    }

    void itemImportRefusals_data() { testdb::addEngineRows(); }
    void itemImportRefusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // Each case must end Refused, naming the input field at fault; nothing is stored by any of
        // them.
        const struct {
            const char *file, *sheet, *kind;
            ItemImport::Field field;
            QString message;
        } cases[] = {
            {"import_items.xls", "缺列", "0000XHP", ItemImport::Field::Sheet,
             QStringLiteral("Execl文件缺少表头  条形码 ,请到Excel文件增加该表头！")},
            {"import_items.xlsx", "缺列", "0000XHP", ItemImport::Field::Sheet,
             QStringLiteral("Execl文件缺少表头  条形码 ,请到Excel文件增加该表头！")},
            {"import_items.xlsx", "没有这张表", "0000XHP", ItemImport::Field::Sheet,
             QStringLiteral("Excel文件中没有名为 没有这张表 的工作表！")},
            {"import_items.xls", "药品", "", ItemImport::Field::Kind, QStringLiteral("请选择药品类别！")},
            {"no_such_workbook.xls", "药品", "0000XHP", ItemImport::Field::File,
             QStringLiteral("选择要导入的电子表格不存在！")},
            {"import_fixtures.py", "药品", "0000XHP", ItemImport::Field::File, QString()},   // not a workbook
        };
        for (const auto& c : cases) {
            const ItemImport::Result r = ItemImport::Run(
                t->fdm(), {fixture(QString::fromUtf8(c.file)), QString::fromUtf8(c.sheet), "A", QString::fromUtf8(c.kind)});
            QCOMPARE(r.outcome, ItemImport::Outcome::Refused);
            QCOMPARE(r.field, c.field);
            if (c.message.isNull())
                QVERIFY2(r.message.startsWith(QStringLiteral("Execl文件不存在,请重新连接！\n")), qPrintable(r.message));
            else
                QCOMPARE(r.message, c.message);
        }
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM product"), 0);
    }

    void stockImport_data() { testdb::addEngineRows(); }
    void stockImport()
    {
        QFETCH(QString, engine);
        for (const char* ext : {"xls", "xlsx"}) {
            // Built by hand, not with the macro, so that each format gets a fresh database within
            // one test run; an engine that is not configured yields null.
            auto t = TestDatabase::make(engine);
            if (!t)
                QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
            Fdm = &t->fdm();
            const QSqlDatabase con = t->con();
            stockSetUp(con);

            StockImport::Options o;
            o.fileName = fixture(QStringLiteral("import_stock.") + QLatin1String(ext));
            o.sheet = QStringLiteral("库存");
            o.now = kNow;
            o.operatorCode = QStringLiteral("0007");
            const StockImport::Result r = StockImport::Run(t->fdm(), o);
            QCOMPARE(r.outcome, StockImport::Outcome::Imported);
            QCOMPARE(r.message, QStringLiteral("批量导入成功！"));
            // 4 records = 3 imported + 1 empty row.
            QCOMPARE(r.label, QStringLiteral("共4条,正确导入3条,错误0条,空纪录1条,点此查看错误的信息！"));
            // "JH", the import date as yyMMdd (261214), then the day's serial 0000.
            QCOMPARE(r.number, QStringLiteral("JH2612140000"));
            QCOMPARE(r.amount.toString(), QStringLiteral("78.13"));   // 60 + 8.125 + 10
            // The list of rows not imported is written, empty.
            QVERIFY(QFile::exists(t->appDir() + QStringLiteral("未导入库存信息.txt")));
            QVERIFY(r.errorFile.isEmpty());

            // Batches: 001 adds to its batch, 002 and 003 get new ones numbered from the day.
            QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx"), 3);
            QCOMPARE(text(con, "SELECT kc FROM kcmx WHERE bh='001'").toDouble(), 20.0);
            db::Sql b(con, QStringLiteral("SELECT * FROM kcmx WHERE bh=:bh"));
            b.bind(":bh", "002").exec();
            QVERIFY(b.next());
            QCOMPARE(b.toDouble("kc"), 2.5);
            // New batches are numbered from the import date: 002 takes 261214, 003 the next
            // number, 261215.
            QCOMPARE(b.trimmed("pkcode"), QStringLiteral("261214"));
            // A row without dates or batch stores NULL dates and an empty batch number.
            QVERIFY(b.value("yxq").isNull());
            QVERIFY(b.value("scrq").isNull());
            QCOMPARE(b.trimmed("ph"), QString());
            QCOMPARE(b.trimmed("dw"), QStringLiteral("卷"));
            QCOMPARE(b.trimmed("mc"), QStringLiteral("医用纱布"));
            QCOMPARE(b.trimmed("gg"), QStringLiteral("*"));
            QCOMPARE(b.trimmed("CkNum"), QStringLiteral("000"));
            QCOMPARE(b.trimmed("sccj"), QStringLiteral("北禾制药"));
            QCOMPARE(b.dateTime("created"), kNow);
            QCOMPARE(b.toBool("Kcbszt"), false);
            b.bind(":bh", "003").exec();
            QVERIFY(b.next());
            QCOMPARE(b.trimmed("pkcode"), QStringLiteral("261215"));
            QCOMPARE(b.dateTime("yxq").date(), QDate(2028, 12, 31));
            QCOMPARE(b.trimmed("ph"), QStringLiteral("0012"));

            // Cost "1": (10 x 4 + 10 x 6) / 20; the item's own rule CBJG x 1.5 on that cost, the
            // extra units pro rata (a unit without ratio keeps its price); the others by the
            // default rule JHJG x 2 + 0.5.
            QCOMPARE(money(con, "SELECT cxj FROM product WHERE Proid='001'"), QStringLiteral("5.00"));
            QCOMPARE(price4(con, "SELECT xsj FROM product WHERE Proid='001'"), QStringLiteral("7.5000"));
            // 7.50 / 10 per box = 0.7500.
            QCOMPARE(price4(con, "SELECT Price FROM ypdw WHERE xsdw='片'"), QStringLiteral("0.7500"));
            QCOMPARE(price4(con, "SELECT Price FROM ypdw WHERE xsdw='坏'"), QStringLiteral("9.0000"));
            // 002's row: 2.5 x 3.25 = 8.125, part of the 78.13 total; its sale price is 3.25 x 2 +
            // 0.5 = 7.0000.
            QCOMPARE(money(con, "SELECT cxj FROM product WHERE Proid='002'"), QStringLiteral("3.25"));
            QCOMPARE(price4(con, "SELECT xsj FROM product WHERE Proid='002'"), QStringLiteral("7.0000"));
            // 0.10 x 2 + 0.5 = 0.7000.
            QCOMPARE(money(con, "SELECT cxj FROM product WHERE Proid='003'"), QStringLiteral("0.10"));
            QCOMPARE(price4(con, "SELECT xsj FROM product WHERE Proid='003'"), QStringLiteral("0.7000"));

            // The document in the import's own columns.
            db::Sql h(con, QStringLiteral("SELECT * FROM hd"));
            h.exec();
            // Exactly one document header is written.
            QVERIFY(h.next());
            QCOMPARE(h.trimmed("djh"), r.number);
            QCOMPARE(h.trimmed("hddjh"), r.number);
            QCOMPARE(h.trimmed("kinid"), QStringLiteral("JH"));
            QCOMPARE(h.trimmed("kinmc"), QStringLiteral("进货"));
            QCOMPARE(h.money("yfje").toString(), QStringLiteral("78.13"));
            QCOMPARE(h.money("sfje").toString(), QStringLiteral("78.13"));
            // Fully paid: payable and paid both equal the amount, nothing outstanding.
            QCOMPARE(h.money("ysje").toString(), QStringLiteral("0.00"));
            // The operator who ran the import.
            QCOMPARE(h.trimmed("jsr"), QStringLiteral("0007"));
            QCOMPARE(h.trimmed("ghsmc"), QStringLiteral("默认供货商"));
            QCOMPARE(h.trimmed("ckbh"), QStringLiteral("000"));
            QCOMPARE(h.trimmed("remark"), QStringLiteral("批量导入"));
            QCOMPARE(h.dateTime("sj"), kNow);
            QVERIFY(!h.next());
            // All three lines carry the document number, the purchase kind and store 000.
            QCOMPARE(count(con, "SELECT COUNT(*) FROM hdmx WHERE djh='JH2612140000' AND Kind='JH' AND ckbh='000'"), 3);
            db::Sql l(con, QStringLiteral("SELECT * FROM hdmx WHERE code='001'"));
            l.exec();
            QVERIFY(l.next());
            // Line serial = document number + the line's position in the sheet: 0 for 001 and 2
            // for 003 below.
            QCOMPARE(l.trimmed("lsh"), QStringLiteral("JH26121400000"));
            QCOMPARE(l.toDouble("sl"), 10.0);
            // The sheet price 6.00, which feeds the average cost (10 x 4 + 10 x 6) / 20 = 5.00.
            QCOMPARE(l.money("jhj").toString(), QStringLiteral("6.00"));
            QCOMPARE(l.money("je").toString(), QStringLiteral("60.00"));
            QCOMPARE(l.trimmed("jp"), QStringLiteral("JP001"));
            QCOMPARE(l.trimmed("jhdw"), QStringLiteral("盒"));
            QCOMPARE(l.trimmed("ph"), QStringLiteral("B001"));
            QCOMPARE(l.dateTime("yxq").date(), QDate(2027, 6, 30));
            QCOMPARE(l.dateTime("scrq").date(), QDate(2025, 1, 1));
            QCOMPARE(text(con, "SELECT lsh FROM hdmx WHERE code='003'"), QStringLiteral("JH26121400002"));

            // The number is taken for the goods receipts of the day too.
            QCOMPARE(stock::NextDocumentNumber(t->fdm(), MovementKind::Purchase, kNow.date()),
                     QStringLiteral("JH2612140001"));
        }
    }

    void stockImportRefusals_data() { testdb::addEngineRows(); }
    void stockImportRefusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        stockSetUp(con);
        // No operator is set here, and matching is by code unless a case asks for name.
        auto run = [&](const char* file, const char* sheet, StockImport::MatchBy match = StockImport::MatchBy::Code) {
            StockImport::Options o;
            o.fileName = fixture(QString::fromUtf8(file));
            o.sheet = QString::fromUtf8(sheet);
            o.match = match;
            o.now = kNow;
            return StockImport::Run(t->fdm(), o);
        };
        const QString failed = QStringLiteral("导入失败，原因可能是信息有误，请检查日至文件！");

        // Each refusal repeats per format and is followed by a check that no stock was written.
        for (const char* file : {"import_stock.xls", "import_stock.xlsx"}) {
            // An unknown item refuses the whole sheet.
            StockImport::Result r = run(file, "缺项目");
            QCOMPARE(r.outcome, StockImport::Outcome::MissingItems);
            QCOMPARE(r.message, QStringLiteral("检测到药品资料不存在下药品信息，请纠正后再重新导入！"));
            QCOMPARE(r.errorFile, t->appDir() + QStringLiteral("系统不存在的药品资料.txt"));
            QCOMPARE(fileLines(r.errorFile),
                     QStringList{QStringLiteral("信息错误 编号--999；名称---没有的药；错误原因 该药品资料不存在")});
            verifyNoStockWritten(con);

            // A missing header names it.
            r = run(file, "缺列");
            QCOMPARE(r.outcome, StockImport::Outcome::Refused);
            QCOMPARE(r.message, QStringLiteral("Execl文件缺少表头 批号 ,请到Excel文件增加该表头！"));
            verifyNoStockWritten(con);

            // Cells that cannot be read fail it all, listed in the log.
            r = run(file, "坏值");
            QCOMPARE(r.outcome, StockImport::Outcome::Failed);
            QCOMPARE(r.message, failed);
            QCOMPARE(r.errorFile, t->appDir() + QStringLiteral("未导入库存信息.txt"));
            // Both faults of sheet row 3 are listed, the quantity that is not a number and the
            // invalid date, and nothing is imported.
            QCOMPARE(fileLines(r.errorFile),
                     QStringList({QStringLiteral("Excel第3行 编号--002：数量 十 必须是不小于0的数字"),
                                  QStringLiteral("Excel第3行 编号--002：有效期至 2027-13-01 不是合法的日期")}));
            verifyNoStockWritten(con);
        }

        // By name: a name two items share refuses; a unique one finds its item.
        db::exec(con, QStringLiteral("INSERT INTO product(Proid,name,degree) VALUES('X02','医用纱布','卷')"));
        StockImport::Result r = run("import_stock.xlsx", "按名称", StockImport::MatchBy::Name);
        QCOMPARE(r.outcome, StockImport::Outcome::MissingItems);
        QCOMPARE(fileLines(r.errorFile),
                 QStringList{QStringLiteral(
                     "信息错误 编号--；名称---医用纱布；错误原因 该药品资料存在多条信息,但是系统要求必须唯一")});
        verifyNoStockWritten(con);
        db::exec(con, QStringLiteral("DELETE FROM product WHERE Proid='X02'"));
        // With the extra item gone, the name finds 002: batch S1 of 4 and a single receipt line.
        r = run("import_stock.xlsx", "按名称", StockImport::MatchBy::Name);
        QCOMPARE(r.outcome, StockImport::Outcome::Imported);
        QCOMPARE(text(con, "SELECT kc FROM kcmx WHERE bh='002' AND ph='S1'").toDouble(), 4.0);
        QCOMPARE(text(con, "SELECT code FROM hdmx"), QStringLiteral("002"));
    }

    void windows_data() { testdb::addEngineRows(); }
    void windows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;

        TFpldr w;
        QCOMPARE(w.windowTitle(), QStringLiteral("药品资料批量导入"));
        // A fresh window suggests the sheet name "sheet1".
        QCOMPARE(w.RzEdit2->currentText(), QStringLiteral("sheet1"));
        // No category chosen: the import asks for one.
        w.excel->setText(fixture("import_items.xls"));
        w.RzEdit2->setEditText(QStringLiteral("药品"));
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("请选择药品类别！"));
        // The workbook's sheets listed, a category and a prefix chosen.
        ans->nextOpenFile = fixture("import_items.xlsx");
        w.RzBitBtn3->click();
        QCOMPARE(w.excel->text(), fixture("import_items.xlsx"));
        QCOMPARE(w.RzEdit2->count(), 2);
        QCOMPARE(w.RzEdit2->currentText(), QStringLiteral("药品"));
        w.RzComboBox1->setCurrentText(QStringLiteral("消耗品"));
        // The category name 消耗品 resolves to kKind.
        QCOMPARE(w.SelectedKindCode(), kKind);
        w.RzComboBox2->setEditText(QStringLiteral("C"));
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("恭喜你，导入完成！"));
        // After the import its error list is handed to the opener, and the window closes as
        // accepted.
        QCOMPARE(g_opened, QStringList{t->appDir() + QStringLiteral("导入错误的药品资料信息.txt")});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM product WHERE Proid LIKE 'C%' AND Skinid='0000XHP'"), 3);
        // The template's help files open from the program folder; a missing one and one that no
        // program opens each say what failed.
        const QString help = t->appDir() + QStringLiteral("药物信息模板格式说明.txt");
        const QString sample = t->appDir() + QStringLiteral("药物信息导入格式事例.xls");
        // The help file is looked for in the program folder and is not there yet.
        w.OpenTemplateHelp();
        QCOMPARE(ans->last(), QStringLiteral("找不到文件 %1 ！").arg(help));
        QVERIFY(imports::writeLines(help, {QStringLiteral("说明")}));
        QVERIFY(imports::writeLines(sample, {}));
        // Once both files exist, opening them adds no message and each path reaches the opener.
        const int messages = ans->messages.size();
        w.OpenTemplateHelp();
        w.OpenTemplateSample();
        QCOMPARE(ans->messages.size(), messages);
        // Index 0 is the import's error file from above.
        QCOMPARE(g_opened.mid(1), QStringList({help, sample}));
        // An opener that fails makes the window report that no program opens the file; the
        // recording opener is put back right after.
        imports::setFileOpener([](const QString&) { return false; });
        w.OpenTemplateHelp();
        imports::setFileOpener(openerThatRecords);
        QCOMPARE(ans->last(), QStringLiteral("文件 %1 打不开：本机没有能打开这类文件的程序！").arg(help));

        // The opening stock: an unknown item opens its list.
        g_opened.clear();
        TFkcpldr k;
        QCOMPARE(k.windowTitle(), QStringLiteral("库存批量导入"));
        QVERIFY(k.RzRadioButton1->isChecked());
        k.excel->setText(fixture("import_stock.xls"));
        k.RzEdit2->setEditText(QStringLiteral("缺项目"));
        k.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("检测到药品资料不存在下药品信息，请纠正后再重新导入！"));
        QCOMPARE(g_opened, QStringList{t->appDir() + QStringLiteral("系统不存在的药品资料.txt")});
        // The window remembers the last error list it opened.
        QCOMPARE(k.LastErrorFile(), g_opened.value(0));
    }

    // A large honest workbook, imported from the item catalogue: the import window reads it
    // behind a progress dialog of its own while the window goes on; a cancel ends the reader and
    // imports nothing, and the next try reads it to the end and imports it.
    void largeWorkbookReadsBehindAProgressDialog_data() { testdb::addEngineRows(); }
    void largeWorkbookReadsBehindAProgressDialog()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("大表.xlsx"));
        // About 420,000 cells: the reading outlasts the dialog's delay by far on a fast machine too.
        constexpr int kRows = 30000, kCodeEvery = 100;
        QVERIFY(writeLargeItemSheet(path, kRows, kCodeEvery));
        const int itemsBefore = count(con, "SELECT COUNT(*) FROM product");

        // What the window's own timer sees while the import runs.
        struct Seen {
            int ticks = 0;            // of the timer while the dialog showed
            bool overImport = false;  // the dialog's parent is the import window, and it is modal
            int mostDone = 0;
        } seen;
        bool cancel = false;
        QDialog* importWindow = nullptr;
        QTimer watch;
        watch.setInterval(20);
        // Polls every 20 ms for the import window's progress dialog; it only counts ticks while
        // the dialog is visible, so ticks prove the event loop ran during the reading.
        connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = importWindow ? importWindow->findChild<QProgressDialog*>(ui::SheetReadDialog::kObjectName) : nullptr;
            if (!dialog || !dialog->isVisible())
                return;
            ++seen.ticks;
            seen.overImport = dialog->parentWidget() == importWindow && dialog->isModal();
            seen.mostDone = std::max(seen.mostDone, dialog->value());
            // In the cancelling run, the dialog's button is clicked on its very first visible
            // tick.
            if (cancel && seen.ticks == 1)
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        watch.start();

        ui::ScopedAnswerer ans;
        QList<Seen> runs;
        int childrenAfterCancel = -1;
        int messagesAfterCancel = -1, itemsAfterCancel = -1;
        // Takes over when a window is shown modally: the catalogue's button opens the import
        // window, which is driven here through both runs.
        ans->onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TFpldr*>(d);
            // Other modal dialogs are not handled and get 0 as their result.
            if (!w)
                return 0;
            importWindow = w;
            w->excel->setText(path);
            w->RzEdit2->setEditText(QStringLiteral("药品"));
            w->RzComboBox1->setCurrentText(QStringLiteral("消耗品"));
            cancel = true;
            w->RzBitBtn1->click();
            // Recorded right after the cancelled run returns: the reader processes, messages and
            // item count at that moment.
            runs << seen;
            childrenAfterCancel = readerChildren();
            messagesAfterCancel = int(ans->messages.size());
            itemsAfterCancel = count(con, "SELECT COUNT(*) FROM product");
            // Reset so the second run is measured on its own.
            seen = Seen();
            cancel = false;
            w->RzBitBtn1->click();
            runs << seen;
            // The import window's own result becomes the answer of its modal run.
            return w->result();
        };
        TFxmzlsz catalogue;
        // Opens the import window modally, which onModal above takes over; everything runs inside
        // this click.
        catalogue.RzBitBtn14->click();
        watch.stop();

        QCOMPARE(runs.size(), 2);
        // Cancelled: the dialog showed over the import window, the reader is gone, nothing said
        // or imported.
        QCOMPARE(runs[0].ticks, 1);
        QVERIFY(runs[0].overImport);
        QCOMPARE(childrenAfterCancel, 0);
        QCOMPARE(messagesAfterCancel, 0);
        QCOMPARE(itemsAfterCancel, itemsBefore);
        // Read to the end: the window's timer went on all along and the dialog followed the reading.
        QVERIFY2(runs[1].ticks >= 3, qPrintable(QString::number(runs[1].ticks)));
        QVERIFY(runs[1].overImport);
        QVERIFY2(runs[1].mostDone > 1, qPrintable(QString::number(runs[1].mostDone)));
        QCOMPARE(ans->messages, QStringList{QStringLiteral("恭喜你，导入完成！")});
        // 300 new items: the coded rows 100, 200 … 30000.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM product"), itemsBefore + kRows / kCodeEvery);
        // The last coded row L30000 has (30000 + 1) % 500 = 1 in its name column, column 1, hence
        // 纱布1.
        QCOMPARE(text(con, "SELECT name FROM product WHERE Proid='L30000'"), QStringLiteral("纱布1"));
    }

    void deliveredHelpFiles_data() { testdb::addEngineRows(); }
    void deliveredHelpFiles()
    {
        // The example delivered with the program imports cleanly, and the help text names every
        // header the import wants.
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // The help folder of the source tree, where the delivered example and text are kept.
        const QString help = qEnvironmentVariable("QUVELA_SOURCE_DIR") + QStringLiteral("/Help/");
        const ItemImport::Result r = ItemImport::Run(
            t->fdm(), {help + QStringLiteral("药物信息导入格式事例.xls"), QStringLiteral("Sheet1"), QString(), kKind});
        QCOMPARE(r.outcome, ItemImport::Outcome::Imported);
        QCOMPARE(r.good, 5);
        // The example has no faulty and no blank rows.
        QCOMPARE(r.errors + r.empty, 0);
        QCOMPARE(text(t->con(), "SELECT Proid FROM product WHERE name='伊维菌素注射液'"), QStringLiteral("1002"));
        const QString txt = fileLines(help + QStringLiteral("药物信息模板格式说明.txt")).join(QLatin1Char('\n'));
        // Each header the import wants must open a line of the help text and be followed by a
        // space.
        for (const QString& h : ItemImport::Headers())
            QVERIFY2(txt.contains(QLatin1Char('\n') + h + QLatin1Char(' ')), qPrintable(h));
    }
};

QTEST_MAIN(TestImports)
#include "tst_imports.moc"
