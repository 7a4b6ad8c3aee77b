#include "common/GridColumns.h"
#include "common/InFront.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/DeskSetUp.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/GoodsReceipt.h"
#include "model/StockQuantity.h"
#include "storeroom/Pkfjh.h"
#include "storeroom/StockFixtures.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

using testdb::TestDatabase;
using Line = GoodsReceipt::Line;

using stockfixtures::fixture;

namespace {

const QDate kDay(2026, 12, 14);
const QString kFirstNumber = QStringLiteral("JH2612140000");

void addItem(const QSqlDatabase& con, const QString& code, const QString& name, const QString& unit, const char* jhj,
             const char* cxj)
{
    db::Sql(con, QStringLiteral("INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,jhj,xmjhj,cxj,xsj,xmkc)"
                                " VALUES(:id,:name,'',:kind,:kind2,:unit,:jhj,:jhj2,:cxj,0,TRUE)"))
        .bind(":id", code)
        .bind(":name", name)
        .bind(":kind", "0000XHP")
        .bind(":kind2", "0000XHP")
        .bind(":unit", unit)
        .bind(":jhj", Money::fromString(QString::fromLatin1(jhj)))
        .bind(":jhj2", Money::fromString(QString::fromLatin1(jhj)))
        .bind(":cxj", Money::fromString(QString::fromLatin1(cxj)))
        .exec();
}

void addBatch(const QSqlDatabase& con, const QString& code, const QString& batch, const QDate& expiry,
              const QString& unit, const QString& warehouse, double quantity)
{
    db::Sql(con, QStringLiteral("INSERT INTO kcmx(bh,ph,yxq,dw,CkNum,kc,Kcbszt) VALUES(:bh,:ph,:yxq,:dw,:ck,:kc,FALSE)"))
        .bind(":bh", code)
        .bind(":ph", batch)
        .bind(":yxq", expiry)
        .bind(":dw", unit)
        .bind(":ck", warehouse)
        .bind(":kc", quantity)
        .exec();
}

void addSupplier(const QSqlDatabase& con)
{
    db::exec(con, QStringLiteral("INSERT INTO ghs(Ghscode,ghsname,jp,Address) VALUES('G001','东禾医药','DHYY','杭州')"));
}

// The supplier chosen and the gauze added by the keyboard, as the operator starts a receipt.
void startWithGauze(TFkfjh& w)
{
    w.RzEdit1->setText(QStringLiteral("东禾"));
    QTest::keyClick(w.RzEdit1, Qt::Key_Return);
    w.RzEdit4->setText(QStringLiteral("纱布"));
    QTest::keyClick(w.RzEdit4, Qt::Key_Return);
}

// The supplier and the gauze in the database, the window shown and active, the gauze's line
// added by the keyboard.
bool openWithGauzeLine(const QSqlDatabase& con, TFkfjh& w)
{
    addSupplier(con);
    addItem(con, "002", "医用纱布", "卷", "3.25", "3.25");
    w.show();
    if (!QTest::qWaitForWindowActive(&w))
        return false;
    startWithGauze(w);
    return w.RzListView1->rowCount() == 1;
}

// The box open in the line list with the keyboard focus, if any.
QLineEdit* openLineBox(const QTableWidget* grid)
{
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return box && grid->viewport()->isAncestorOf(box) ? box : nullptr;
}

int openLineColumn(const QTableWidget* grid)
{
    const QLineEdit* box = openLineBox(grid);
    return box ? box->property("column").toInt() : -1;
}

// The next message box the program shows is read and answered with Enter on the control that has
// its focus, as the operator answers it; `said` collects what each box said.
void answerNextMessageByKey(QStringList* said)
{
    testui::whenInFront<QMessageBox>([said](QMessageBox* box) {
        *said << box->text();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, Qt::Key_Return);
    });
}

// Every message box the program shows while this lives is read and answered with Enter, as
// the operator answers it; `said` collects what each box said.
class AnswerEveryMessage {
public:
    explicit AnswerEveryMessage(QStringList* said)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [said] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (QApplication::activeWindow() != box) {   // a box left behind another one
                QApplication::setActiveWindow(box);
                return;
            }
            *said << box->text();
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, Qt::Key_Return);
        });
        m_poll.start();
    }

private:
    QTimer m_poll;
};

int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }
Money money(const QSqlDatabase& con, const QString& sql) { return Money::fromVariant(db::scalar(con, sql)); }
double number(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toDouble(); }

Line line(const QString& code, const QString& unit, const QString& qty, const QString& price,
          const QString& expiry = {}, const QString& batch = {})
{
    Line l;
    l.code = code;
    l.name = QStringLiteral("品名") + code;
    l.unit = unit;
    l.quantity = qty;
    l.price = price;
    l.amount = GoodsReceipt::AmountText(qty, price);
    l.expiry = expiry;
    l.batch = batch;
    return l;
}

GoodsReceipt::Receipt receipt(const QList<Line>& lines)
{
    GoodsReceipt::Receipt r;
    r.supplierCode = QStringLiteral("G001");
    r.supplierName = QStringLiteral("东禾医药");
    r.operatorCode = QStringLiteral("0001");
    r.lines = lines;
    return r;
}

// Nothing of a receipt is in the database.
void verifyNothingSaved(const QSqlDatabase& con, int batchesBefore)
{
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd"), 0);
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 0);
    QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx"), batchesBefore);
}

} // namespace

class TestGoodsReceipt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("QUVELA_SOURCE_DIR"), "QUVELA_SOURCE_DIR names the source tree");
        Sess().OperatorCode = QStringLiteral("0001");
        ui::setUpDesk();
    }

    void exactArithmetic()
    {
        auto qty = [](const char* t) {
            qint64 u = 0;
            if (!stock::parseQuantity(QString::fromLatin1(t), &u))
                qFatal("bad quantity %s", t);
            return u;
        };
        auto m = [](const char* t) { return Money::fromString(QString::fromLatin1(t)); };
        // Moving-average cost: (q x p + z x c) / (q + z), to the cent, halves away from zero.
        const struct {
            const char *q, *p, *z, *c, *cost;
        } costs[] = {
            {"10", "6", "30", "4", "4.50"},        // 180 / 40
            {"3", "1.00", "0", "9.99", "1.00"},    // nothing in stock: the price
            {"5", "2", "-5", "3", "2.00"},         // q + z = 0: the price
            {"1", "2", "-3", "3", "2.00"},         // q + z < 0: the price
            {"5", "10", "-4", "8", "10.00"},       // sold below zero, then 5 at 10: the price, not 18
            {"1", "1.00", "2", "0", "0.33"},
            {"0.5", "0.01", "0.5", "0.02", "0.02"}, // 0.015 rounds up
            {"2.5", "3.25", "7.5", "1.17", "1.69"}, // 8.125 + 8.775 = 16.9 / 10
        };
        for (const auto& c : costs)
            QCOMPARE(GoodsReceipt::AverageCost(qty(c.q), m(c.p), qty(c.z), m(c.c)).toString(),
                     QString::fromLatin1(c.cost));

        QCOMPARE(GoodsReceipt::LineAmount(qty("2.5"), m("3.25")).toString(), QStringLiteral("8.13"));
        QCOMPARE(GoodsReceipt::LineAmount(qty("0.00001"), m("99999.99")).toString(), QStringLiteral("1.00"));
        QCOMPARE(GoodsReceipt::AmountText("3", "x"), QStringLiteral("x"));
        QCOMPARE(stock::quantityText(qty("0012.50000")), QStringLiteral("12.5"));
        for (const char* bad : {"", "-", ".", "1e3", "1,5", "0.000001", "2..5"}) {
            qint64 u = 0;
            QVERIFY2(!stock::parseQuantity(QString::fromLatin1(bad), &u), bad);
        }
        QString cell = QStringLiteral("2027-01-01");
        QCOMPARE(GoodsReceipt::EnterDate("20270230", &cell), GoodsReceipt::DateEntry::Invalid);
        QCOMPARE(GoodsReceipt::EnterDate("2027", &cell), GoodsReceipt::DateEntry::Invalid);
        QCOMPARE(cell, QStringLiteral("2027-01-01"));
        QCOMPARE(GoodsReceipt::EnterDate("20280229", &cell), GoodsReceipt::DateEntry::Set);
        QCOMPARE(cell, QStringLiteral("2028-02-29"));
        QCOMPARE(GoodsReceipt::DateDigits(cell), QStringLiteral("20280229"));
    }

    void savesIntoBatchesAndAveragesCost_data() { testdb::addEngineRows(); }
    void savesIntoBatchesAndAveragesCost()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addSupplier(con);
        addItem(con, "001", "阿莫西林胶囊", "盒", "4.00", "4.00");
        addItem(con, "002", "医用纱布", "卷", "3.00", "1.17");
        const QDate exp(2027, 6, 30);
        addBatch(con, "001", "B1", exp, "盒", "000", 30);
        // The same batch of 002 in another warehouse: a receipt into "000" must not add to it.
        addBatch(con, "002", "B9", QDate(), "卷", "002", 7.5);

        const auto r = GoodsReceipt::Save(t->fdm(),
                                          receipt({line("001", "盒", "10", "6.00", "2027-06-30", "B1"),
                                                   line("002", "卷", "2.5", "3.25", QString(), "B9"),
                                                   line("002", "卷", "1", "3.25", QString(), "B9")}),
                                          kDay);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("保存成功！"));
        QCOMPARE(r.number, kFirstNumber);

        // The document: 60.00 + 8.13 + 3.25.
        db::Sql hd(con, "SELECT * FROM Hd");
        hd.exec();
        QVERIFY(hd.next());
        QCOMPARE(hd.trimmed("hddjh"), kFirstNumber);
        QCOMPARE(hd.trimmed("hdlx"), QStringLiteral("JH"));
        QCOMPARE(hd.trimmed("hdghsgm"), QStringLiteral("G001"));
        QCOMPARE(hd.trimmed("hdghsmc"), QStringLiteral("东禾医药"));
        QCOMPARE(hd.money("hdys").toString(), QStringLiteral("71.38"));
        QCOMPARE(hd.money("hdss").toString(), QStringLiteral("71.38"));
        QCOMPARE(hd.trimmed("hdczy"), QStringLiteral("0001"));
        QVERIFY(hd.dateTime("hdsj").isValid());
        QVERIFY(!hd.next());

        // The lines: kind 1, remark "*", warehouse "000", no expiry stored as NULL.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx WHERE Hdmxdh='JH2612140000' AND hdmxzl=1 AND hdmxbz='*'"
                            " AND hdmxck='000' AND hdmxghbm='G001'"),
                 3);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx WHERE hdmxbm='002' AND hdmxyxq IS NULL"), 2);
        QCOMPARE(money(con, "SELECT hdmxje FROM Hdmx WHERE hdmxbm='002' AND hdmxsl=2.5").toString(),
                 QStringLiteral("8.13"));

        // 001 was added to its batch; 002 made a batch in "000" without expiry, and the second
        // line found it; the batch in "002" is untouched.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE bh='001'"), 1);
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='001'"), 40.0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE bh='002' AND CkNum='000' AND yxq IS NULL AND ph='B9'"
                            " AND dw='卷'"),
                 1);
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='002' AND CkNum='000'"), 3.5);
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='002' AND CkNum='002'"), 7.5);

        // Prices: 001 (60 + 120) / 40; 002 first (8.125 + 8.775) / 10 = 1.69, then
        // (3.25 + 10 x 1.69) / 11 = 1.83; the old purchase price moved to xmjhj.
        db::Sql p(con, "SELECT Proid, cxj, jhj, xmjhj, xmtj FROM product ORDER BY Proid");
        p.exec();
        QVERIFY(p.next());
        QCOMPARE(p.money("cxj").toString(), QStringLiteral("4.50"));
        QCOMPARE(p.money("jhj").toString(), QStringLiteral("6.00"));
        QCOMPARE(p.money("xmjhj").toString(), QStringLiteral("4.00"));
        QVERIFY(p.toBool("xmtj"));
        QVERIFY(p.next());
        QCOMPARE(p.money("cxj").toString(), QStringLiteral("1.83"));
        QCOMPARE(p.money("jhj").toString(), QStringLiteral("3.25"));
        QCOMPARE(p.money("xmjhj").toString(), QStringLiteral("3.25"));
        QVERIFY(!p.toBool("xmtj")); // the second line's price equals the first's

        // A second receipt of the day counts on; the same batch with a new expiry is a new batch.
        const auto r2 = GoodsReceipt::Save(t->fdm(), receipt({line("001", "盒", "1", "6", "2028-01-31", "B1")}), kDay);
        QVERIFY2(r2.ok, qPrintable(r2.message));
        QCOMPARE(r2.number, QStringLiteral("JH2612140001"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE bh='001' AND CkNum='000'"), 2);
    }

    // Sold below zero at the desk (cost 8, stock -4), then 5 received at 10: the stock before the
    // receipt has no cost to average with, so the new cost is the receipt's 10.00, not
    // (50 - 32) / 1 = 18.00; the batch holds 1.
    void receiptAfterStockBelowZeroCostsItsPrice_data() { testdb::addEngineRows(); }
    void receiptAfterStockBelowZeroCostsItsPrice()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addSupplier(con);
        addItem(con, "001", "阿莫西林胶囊", "盒", "8.00", "8.00");
        addBatch(con, "001", "B1", QDate(), "盒", "000", -4);
        const auto r = GoodsReceipt::Save(t->fdm(), receipt({line("001", "盒", "5", "10", QString(), "B1")}), kDay);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(money(con, "SELECT cxj FROM product WHERE Proid='001'").toString(), QStringLiteral("10.00"));
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='001'"), 1.0);
    }

    // Keys of the line list as an operator uses them: a click on any cell of a line opens its
    // quantity; Enter walks quantity, price, expiry, batch, production date and on to the item
    // search after the last line; a new line starts at its quantity; nothing typed is dropped in
    // silence. The stored receipt holds what was typed into each box.
    void lineKeysWalkTheBoxesAndStoreTheQuantity_data() { testdb::addEngineRows(); }
    void lineKeysWalkTheBoxesAndStoreTheQuantity()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addSupplier(con);
        addItem(con, "002", "医用纱布", "卷", "3.25", "3.25");
        addItem(con, "003", "医用胶布", "卷", "1.50", "1.50");
        ui::ScopedAnswerer ans;
        TFkfjh w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        startWithGauze(w);
        QCOMPARE(w.RzListView1->rowCount(), 1);
        // The item list shows the purchase price as money, at the right.
        auto* items = w.findChild<QTableView*>(QStringLiteral("DBGridEh7"));
        QVERIFY(items);
        const int price = testgrid::shownColumn(items, QStringLiteral("进货价"));
        QVERIFY(price >= 0);
        QCOMPARE(items->model()->index(0, price).data().toString(), QStringLiteral("3.25"));
        QCOMPARE(items->model()->index(0, price).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
                     & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);

        QTableWidget* grid = w.RzListView1;
        auto openColumn = [grid] { return openLineColumn(grid); };
        // A click on the price opens the quantity box; typing there and Enter walks on.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 4)).center());
        QTRY_COMPARE(openColumn(), 3);
        const struct {
            const char* typed;
            int nextColumn;
        } steps[] = {{"5", 4}, {"2", 6}, {"20281231", 7}, {"B7", 8}};
        for (const auto& step : steps) {
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(step.typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(openColumn(), step.nextColumn);
        }
        const GoodsReceipt::Line typed = w.Lines().first();
        QCOMPARE(typed.quantity, QStringLiteral("5"));
        QCOMPARE(typed.price, QStringLiteral("2"));
        QCOMPARE(typed.amount, QStringLiteral("10.00"));
        QCOMPARE(typed.expiry, QStringLiteral("2028-12-31"));
        QCOMPARE(typed.batch, QStringLiteral("B7"));

        // A quantity typed into the production date is no date: said, and the box opens again.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(ans->last(), QStringLiteral("不是合法的日期！"));
        QTRY_COMPARE(openColumn(), 8);
        QVERIFY(w.Lines().first().produced.isEmpty());
        // The last line done, the next one starts in the item search.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.RzEdit4));
        w.RzEdit4->setText(QStringLiteral("胶布"));
        QTest::keyClick(w.RzEdit4, Qt::Key_Return);
        QCOMPARE(w.RzListView1->rowCount(), 2);
        // In the line list Enter opens the new line at its quantity.
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QTRY_COMPARE(openColumn(), 3);
        QCOMPARE(QApplication::focusWidget()->property("row").toInt(), 1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(openColumn(), 4);
        // A digit typed while no box is open goes into the current line's quantity.
        grid->setFocus();
        grid->setCurrentCell(0, 6);
        QTRY_COMPARE(openColumn(), -1);
        QTest::keyClick(grid, '7');
        QTRY_COMPARE(openColumn(), 3);
        QCOMPARE(QApplication::focusWidget()->property("row").toInt(), 0);
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(openColumn(), 4);
        grid->setFocus();
        QCOMPARE(w.Lines().first().quantity, QStringLiteral("7"));
        QCOMPARE(w.Lines().at(1).quantity, QStringLiteral("3"));

        grid->scrollToItem(grid->item(0, 8));
        QVERIFY(grid->horizontalScrollBar()->value() > grid->horizontalScrollBar()->minimum());
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='002' AND ph='B7'"), 7.0);
        QCOMPARE(number(con, "SELECT hdmxsl FROM Hdmx WHERE hdmxbm='002'"), 7.0);
        QCOMPARE(number(con, "SELECT hdmxsl FROM Hdmx WHERE hdmxbm='003'"), 3.0);
        QCOMPARE(money(con, "SELECT hdys FROM Hd").toString(), QStringLiteral("18.50"));
        QCOMPARE(db::dateTimeFrom(db::scalar(con, "SELECT yxq FROM kcmx WHERE bh='002'")).date(), QDate(2028, 12, 31));
        // Scrolled back to the left for the next receipt's lines.
        QCOMPARE(grid->horizontalScrollBar()->value(), grid->horizontalScrollBar()->minimum());
    }

    // A date refused with the message really shown and answered by a key: the date box is open
    // again with its text marked and takes what is typed next; a key typed into the line list
    // while no box is open goes to the refused box, never to the quantity. The receipt keeps the
    // quantity typed for 数量 and the date typed after the message.
    void refusedDateKeepsItsBoxAndTheQuantity_data() { testdb::addEngineRows(); }
    void refusedDateKeepsItsBoxAndTheQuantity()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        TFkfjh w;
        QVERIFY(openWithGauzeLine(con, w));
        QTableWidget* grid = w.RzListView1;
        auto openBox = [grid] { return openLineBox(grid); };
        auto openColumn = [grid] { return openLineColumn(grid); };
        auto type = [&](const QString& keys) {
            QTest::keyClicks(QApplication::focusWidget(), keys);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
        QTRY_COMPARE(openColumn(), 3);
        type(QStringLiteral("6"));
        QTRY_COMPARE(openColumn(), 4);
        type(QString());
        QTRY_COMPARE(openColumn(), 6);

        // Seven digits: no date. The message shows and Enter answers it.
        QStringList said;
        answerNextMessageByKey(&said);
        type(QStringLiteral("2027063"));
        QTRY_COMPARE(said, QStringList{QStringLiteral("不是合法的日期！")});
        QTRY_COMPARE(openColumn(), 6);
        QVERIFY(QApplication::activeWindow() == &w);
        QCOMPARE(openBox()->property("row").toInt(), 0);
        QCOMPARE(openBox()->selectedText(), openBox()->text());
        type(QStringLiteral("20270630"));
        QTRY_COMPARE(openColumn(), 7);
        QCOMPARE(w.Lines().first().expiry, QStringLiteral("2027-06-30"));

        // Refused again in the production date; the box is left for the line list before a key
        // is typed: the key still opens the refused box.
        type(QStringLiteral("B9"));
        QTRY_COMPARE(openColumn(), 8);
        answerNextMessageByKey(&said);
        type(QStringLiteral("20271345"));
        QTRY_COMPARE(said.size(), 2);
        QCOMPARE(said.last(), QStringLiteral("不是合法的日期！"));
        QTRY_COMPARE(openColumn(), 8);
        grid->setFocus();
        QTRY_COMPARE(openColumn(), -1);
        QTest::keyClick(grid, '2');
        QTRY_COMPARE(openColumn(), 8);
        QCOMPARE(openBox()->text(), QStringLiteral("2"));
        QTest::keyClicks(openBox(), QStringLiteral("0270101"));
        QTest::keyClick(openBox(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.RzEdit4));
        const GoodsReceipt::Line typed = w.Lines().first();
        QCOMPARE(typed.quantity, QStringLiteral("6"));
        QCOMPARE(typed.produced, QStringLiteral("2027-01-01"));

        answerNextMessageByKey(&said);
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(said.last(), QStringLiteral("保存成功！"));
        QCOMPARE(number(con, "SELECT hdmxsl FROM Hdmx WHERE hdmxbm='002'"), 6.0);
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='002' AND ph='B9'"), 6.0);
        QCOMPARE(money(con, "SELECT hdys FROM Hd").toString(), QStringLiteral("19.50"));
        QCOMPARE(money(con, "SELECT cxj FROM product WHERE Proid='002'").toString(), QStringLiteral("3.25"));
        QCOMPARE(db::dateTimeFrom(db::scalar(con, "SELECT yxq FROM kcmx WHERE bh='002'")).date(), QDate(2027, 6, 30));
    }

    // F5 while a date box holds seven digits (no Enter): the date is refused as Enter refuses
    // it, nothing is written, the line keeps what it had and that box is open again with the
    // keyboard; the right date typed there then saves.
    void saveStopsAtARefusedDate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("column");
        for (const char* engine : {"sqlite", "postgres"})
            for (const auto& [box, column] : {std::pair{"expiry", 6}, std::pair{"production date", 8}})
                QTest::addRow("%s/%s", engine, box) << QString::fromLatin1(engine) << column;
    }
    void saveStopsAtARefusedDate()
    {
        QUVELA_TEST_DB(t);
        QFETCH(int, column);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        TFkfjh w;
        QVERIFY(openWithGauzeLine(con, w));
        QTableWidget* grid = w.RzListView1;
        auto openColumn = [grid] { return openLineColumn(grid); };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
        QTRY_COMPARE(openColumn(), 3);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
        // Enter walks to the box under test.
        while (openColumn() != column) {
            const int was = openColumn();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(openColumn() > was);
        }
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2027063"));

        QStringList said;
        const AnswerEveryMessage answers(&said);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QTRY_COMPARE(said, QStringList{QStringLiteral("不是合法的日期！")});
        QTRY_COMPARE(openColumn(), column);
        QCOMPARE(openLineBox(grid)->property("row").toInt(), 0);
        QVERIFY(QApplication::activeWindow() == &w);
        verifyNothingSaved(con, 0);
        QCOMPARE(w.RzListView1->rowCount(), 1);
        QCOMPARE(w.Lines().first().quantity, QStringLiteral("4"));
        QVERIFY(w.Lines().first().expiry.isEmpty() && w.Lines().first().produced.isEmpty());

        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20270630"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QTRY_COMPARE(said.size(), 2);
        QCOMPARE(said.last(), QStringLiteral("保存成功！"));
        const char* stored = column == 6 ? "SELECT hdmxyxq FROM Hdmx" : "SELECT hdmxscrq FROM Hdmx";
        QCOMPARE(db::dateTimeFrom(db::scalar(con, stored)).date(), QDate(2027, 6, 30));
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='002'"), 4.0);
        QCOMPARE(w.RzListView1->rowCount(), 0);
    }

    void refusesBadReceipts_data() { testdb::addEngineRows(); }
    void refusesBadReceipts()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "001", "阿莫西林胶囊", "盒", "4.00", "4.00");
        addBatch(con, "001", "B1", QDate(), "盒", "000", 30);
        const struct {
            const char* what;
            QList<Line> lines;
            const char* message;
        } cases[] = {
            {"no lines", {}, "没有要保存的进货信息！"},
            {"negative", {line("001", "盒", "5", "6"), line("001", "盒", "-3", "6")}, "第2行 001 的数量必须是不小于0的数字！"},
            {"not a number", {line("001", "盒", "-", "6")}, "第1行 001 的数量必须是不小于0的数字！"},
            {"negative price", {line("001", "盒", "1", "-1")}, "第1行 001 的进价必须是不小于0的数字！"},
            {"bad expiry", {line("001", "盒", "1", "1", "2027-02-30")}, "第1行 001 的有效期至不是合法的日期！"},
            // Found inside the transaction, after the document row and a first line were written.
            {"unknown item", {line("001", "盒", "1", "6"), line("404", "盒", "1", "6")}, "第2行的项目 404 不存在！"},
        };
        for (const auto& c : cases) {
            const auto r = GoodsReceipt::Save(t->fdm(), receipt(c.lines), kDay);
            QVERIFY2(!r.ok, c.what);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            verifyNothingSaved(con, 1);
            QCOMPARE(number(con, "SELECT kc FROM kcmx"), 30.0);
            QCOMPARE(money(con, "SELECT jhj FROM product").toString(), QStringLiteral("4.00"));
        }
        auto noSupplier = receipt({line("001", "盒", "1", "6")});
        noSupplier.supplierCode = QStringLiteral("  ");
        QCOMPARE(GoodsReceipt::Save(t->fdm(), noSupplier, kDay).message, QStringLiteral("请输入要保存的供货商信息！"));
        verifyNothingSaved(con, 1);
    }

    void rollsBackOnFailure_data() { testdb::addEngineRows(); }
    void rollsBackOnFailure()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "001", "阿莫西林胶囊", "盒", "4.00", "4.00");
        addItem(con, "002", "医用纱布", "卷", "3.00", "3.00");
        // A batch table that refuses a batch of 1000 or more makes the second line's batch fail
        // after the first line has written its price, its line and its batch.
        stockfixtures::refuseBatchesFrom1000(con);

        const auto r = GoodsReceipt::Save(t->fdm(), receipt({line("001", "盒", "10", "6"), line("002", "卷", "5000", "1")}),
                                          kDay);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("保存失败！"));
        QVERIFY(r.number.isEmpty());
        verifyNothingSaved(con, 0);
        QCOMPARE(money(con, "SELECT jhj FROM product WHERE Proid='001'").toString(), QStringLiteral("4.00"));
        QCOMPARE(money(con, "SELECT cxj FROM product WHERE Proid='001'").toString(), QStringLiteral("4.00"));

        // The connection is usable again and the number was not used up.
        const auto ok = GoodsReceipt::Save(t->fdm(), receipt({line("001", "盒", "10", "6")}), kDay);
        QVERIFY2(ok.ok, qPrintable(ok.message));
        QCOMPARE(ok.number, kFirstNumber);
    }

    void linesFromSheet_data()
    {
        stockfixtures::addEngineFileRows({"receipt_lines.xls", "receipt_lines.xlsx"});
    }
    void linesFromSheet()
    {
        QFETCH(QString, file);
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString path = fixture(file);

        // A sheet without 批号 and a missing sheet: a message, no lines.
        const struct {
            const char* sheet;
            const char* message;
        } refused[] = {
            {"缺列", "Execl文件缺少表头 批号 ,请到Excel文件增加该表头！"},
            {"Sheet2", "Excel文件中没有名为 Sheet2 的工作表！"},
        };
        for (const auto& c : refused) {
            QList<Line> lines{line("x", "", "1", "1")};
            const auto r = GoodsReceipt::ReadSheet(path, &lines, QString::fromUtf8(c.sheet));
            QVERIFY(!r.ok);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            QVERIFY(lines.isEmpty());
        }

        QList<Line> lines;
        const auto read = GoodsReceipt::ReadSheet(path, &lines);
        QVERIFY2(read.ok, qPrintable(read.message));
        QCOMPARE(lines.size(), 3);
        const struct {
            const char *code, *name, *unit, *qty, *price, *amount, *expiry, *batch, *produced;
        } expected[] = {
            {"001", "阿莫西林胶囊", "盒", "10", "12.50", "125.00", "2027-06-30", "B001", "2025-01-01"},
            {"002", "医用纱布", "卷", "2.5", "3.25", "8.13", "", "", ""},
            {"010", "一次性针筒", "支", "100", "0.10", "10.00", "2028-12-31", "0012", "2025-02-03"},
        };
        for (int i = 0; i < 3; ++i) {
            const auto& e = expected[i];
            const Line& l = lines[i];
            QCOMPARE(l.code, QString::fromUtf8(e.code));
            QCOMPARE(l.name, QString::fromUtf8(e.name));
            QCOMPARE(l.unit, QString::fromUtf8(e.unit));
            QCOMPARE(l.quantity, QString::fromUtf8(e.qty));
            QCOMPARE(l.price, QString::fromUtf8(e.price));
            QCOMPARE(l.amount, QString::fromUtf8(e.amount));
            QCOMPARE(l.expiry, QString::fromUtf8(e.expiry));
            QCOMPARE(l.batch, QString::fromUtf8(e.batch));
            QCOMPARE(l.produced, QString::fromUtf8(e.produced));
        }
        QCOMPARE(GoodsReceipt::Total(lines).toString(), QStringLiteral("143.13"));

        // The lines save as they were read: codes and batch numbers keep their leading zeros.
        addSupplier(con);
        addItem(con, "001", "阿莫西林胶囊", "盒", "12.50", "12.50");
        addItem(con, "002", "医用纱布", "卷", "3.25", "3.25");
        addItem(con, "010", "一次性针筒", "支", "0.10", "0.10");
        const auto r = GoodsReceipt::Save(t->fdm(), receipt(lines), kDay);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(money(con, "SELECT hdys FROM Hd").toString(), QStringLiteral("143.13"));
        QCOMPARE(number(con, "SELECT kc FROM kcmx WHERE bh='010' AND ph='0012'"), 100.0);
        db::Sql b(con, "SELECT yxq, scrq FROM kcmx WHERE bh='001' AND ph='B001'");
        b.exec();
        QVERIFY(b.next());
        QCOMPARE(b.dateTime("yxq").date(), QDate(2027, 6, 30));
        QCOMPARE(b.dateTime("scrq").date(), QDate(2025, 1, 1));
    }

    void windowPicksImportsAndSaves_data() { testdb::addEngineRows(); }
    void windowPicksImportsAndSaves()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addSupplier(con);
        addItem(con, "001", "阿莫西林胶囊", "盒", "12.50", "12.50");
        addItem(con, "002", "医用纱布", "卷", "3.25", "3.25");
        addItem(con, "010", "一次性针筒", "支", "0.10", "0.10");
        ui::ScopedAnswerer ans;
        TFkfjh w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_nr='打开采购进货窗口' AND xtrz_lb='DK'"), 1);

        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("请输入要保存的供货商信息！"));

        // Typing in the supplier box lists the matches; Enter with one match takes it.
        w.RzEdit1->setText(QStringLiteral("东禾"));
        QVERIFY(w.llpanel->isVisible());
        QTest::keyClick(w.RzEdit1, Qt::Key_Return);
        QCOMPARE(w.labbm->text(), QStringLiteral("G001"));
        QCOMPARE(w.labxm->text(), QStringLiteral("东禾医药"));
        QVERIFY(!w.llpanel->isVisible());

        // Enter in the item search with one match adds it at its purchase price.
        w.RzEdit4->setText(QStringLiteral("纱布"));
        QTest::keyClick(w.RzEdit4, Qt::Key_Return);
        QCOMPARE(w.RzListView1->rowCount(), 1);
        QCOMPARE(w.Lines().first().code, QStringLiteral("002"));
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("3.25"));

        // Importing asks first, then reads "Sheet1" of the chosen workbook.
        ans->confirmAnswers << false;
        w.RzBitBtn7->click();
        QCOMPARE(w.RzListView1->rowCount(), 1);
        ans->nextOpenFile = fixture(QStringLiteral("receipt_lines.xlsx"));
        w.RzBitBtn7->click();
        QCOMPARE(w.RzListView1->rowCount(), 4);
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("146.38"));

        // Editing a line in place: the quantity recomputes amount and total, Enter moves to the price.
        const QModelIndex qty = w.RzListView1->model()->index(0, 3);
        w.RzListView1->setCurrentIndex(qty);
        w.RzListView1->edit(qty);
        auto* box = w.RzListView1->viewport()->findChild<QLineEdit*>();
        QVERIFY(box);
        box->setText(QStringLiteral("2"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(w.Lines().first().amount, QStringLiteral("6.50"));
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("149.63"));
        QTRY_COMPARE(w.RzListView1->currentIndex(), w.RzListView1->model()->index(0, 4));

        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 4);
        QCOMPARE(money(con, "SELECT hdys FROM Hd").toString(), QStringLiteral("149.63"));
        QCOMPARE(w.RzListView1->rowCount(), 0);
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("0.00"));
        QCOMPARE(w.labbm->text(), QStringLiteral("G001")); // the supplier stays for the next receipt

        // Closing with unsaved lines asks; no keeps the window open.
        w.AppendLine(line("001", "盒", "1", "12.50"));
        ans->confirmAnswers << false;
        w.close();
        QCOMPARE(ans->last(), QStringLiteral("有未保存的信息，是否退出？"));
        QVERIFY(w.isVisible());
        w.close();
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestGoodsReceipt)
#include "tst_goodsreceipt.moc"
