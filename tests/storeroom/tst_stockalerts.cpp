// Current stock and the stock alerts: low and high stock against empty and zero limits, the
// expiry window, and the batch write-off as one transaction.

#include "common/GridColumns.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pdqkc.h"
#include "storeroom/StockAlerts.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

using testdb::TestDatabase;

namespace {

// An item; an empty limit text is no limit (NULL).
void addItem(const QSqlDatabase& con, const QString& code, const QString& lower, const QString& upper,
             const QString& name = QString())
{
    db::Sql q(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,cxj,xsj,xmkc,Upweight,downweight)"
                   " VALUES(:id,:name,:brife,'0000XHP','0000XHP','盒',2.5,4,TRUE,:up,:down)");
    q.bind(":id", code).bind(":name", name.isEmpty() ? "品" + code : name).bind(":brife", code.toLower());
    if (upper.isEmpty())
        q.bindNull(":up");
    else
        q.bind(":up", upper.toDouble());
    if (lower.isEmpty())
        q.bindNull(":down");
    else
        q.bind(":down", lower.toDouble());
    q.exec();
}

qlonglong addBatch(const QSqlDatabase& con, const QString& code, const QString& warehouse, double kc,
                   const QDate& expiry = QDate(), const QString& batch = "B1")
{
    db::Sql q(con, "INSERT INTO kcmx(bh,ph,yxq,scrq,CkNum,kc,Kcbszt) VALUES(:bh,:ph,:yxq,:scrq,:ck,:kc,FALSE)");
    q.bind(":bh", code).bind(":ph", batch).bind(":scrq", QDate(2025, 1, 1)).bind(":ck", warehouse).bind(":kc", kc);
    if (expiry.isValid())
        q.bind(":yxq", expiry);
    else
        q.bindNull(":yxq");
    q.exec();
    return db::scalar(con, "SELECT MAX(kcid) FROM kcmx").toLongLong();
}

QStringList run(const QSqlDatabase& con, const SqlStatement& s, const QString& field)
{
    db::Sql q(con, s.sql);
    for (auto it = s.params.begin(); it != s.params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    QStringList out;
    while (q.next())
        out << q.trimmed(field);
    return out;
}

double stockOf(const QSqlDatabase& con, qlonglong kcid)
{
    return db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:id", {{":id", kcid}}).toDouble();
}

int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }

} // namespace

class TestStockAlerts : public QObject {
    Q_OBJECT
private slots:
    // Low: stock at or below the lower limit; high: at or above the upper. An empty limit is no
    // limit, 0 is a limit; a stock-kept item without a batch in the warehouse stands at 0, a
    // charge item without stock is not listed.
    void levelsWithEmptyAndZeroLimits_data() { testdb::addEngineRows(); }
    void levelsWithEmptyAndZeroLimits()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "A", "", "");        addBatch(con, "A", "000", 0);       // no limits at all
        addItem(con, "B", "0", "0");      addBatch(con, "B", "000", 0);       // zero limits: at both
        addItem(con, "C", "5", "");       addBatch(con, "C", "000", 5);       // at the lower limit
        addItem(con, "D", "5", "20");     addBatch(con, "D", "000", 6);       // between
        addItem(con, "E", "", "10");      addBatch(con, "E", "000", 12);      // over the upper
        addItem(con, "F", "5", "");       addBatch(con, "F", "000", 3);       // 3 here, 6 in all
                                          addBatch(con, "F", "001", 3);
        addItem(con, "G", "5", "");       addBatch(con, "G", "001", 1);       // no batch in 000
        addItem(con, "H", "5", "");                                           // no batch at all
        addItem(con, "S", "5", "");                                           // a charge item
        db::exec(con, "UPDATE product SET xmkc=FALSE, Skinid='0000SFXM' WHERE Proid='S'");

        using L = StockAlerts::Level;
        struct Case {
            QString warehouse;
            L level;
            QStringList items;
        };
        const Case cases[] = {
            {"000", L::Low, {"B", "C", "F", "G", "H"}},
            {"000", L::High, {"B", "E"}},
            {"000", L::All, {"A", "B", "C", "D", "E", "F", "G", "H"}},
            {"", L::Low, {"B", "C", "G", "H"}},
            {"", L::High, {"B", "E"}},
        };
        for (const Case& c : cases)
            QCOMPARE(run(con, StockAlerts::LevelAlert(con, c.warehouse, QString(), c.level), "Proid"), c.items);
        // The category tree narrows the list to its branch; the root is every category.
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "", QString(), L::All, "0000SFXM"), "Proid"), QStringList{});
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "", QString(), L::All, "YPFL"), "Proid").size(), 8);
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "000", "h", L::All), "dqkc").value(0).toDouble(), 0.0);
        // The summed stock over every warehouse.
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "", "f", L::All), "dqkc").value(0).toDouble(), 6.0);
        // The text matches code, name, short name or bar code, with "%" typed literally.
        db::exec(con, "UPDATE product SET BarCode='69%01' WHERE Proid='D'");
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "000", "9%0", L::All), "Proid"), QStringList{"D"});

        // Row marks: above the upper limit, at the lower, at the upper (winning when both are equal).
        using M = StockAlerts::Mark;
        struct MarkCase {
            QVariant kc, up, down;
            M mark;
        };
        const MarkCase marks[] = {
            {12.0, 10.0, QVariant(), M::AboveUpper}, {5.0, 20.0, 5.0, M::AtLower},  {0.0, 0.0, 0.0, M::AtUpper},
            {"10.00000", "10.00000", QVariant(), M::AtUpper}, {3.0, QVariant(), 5.0, M::AtLower},
            {3.0, QVariant(), QVariant(), M::None},  {25.0, QVariant(), 5.0, M::None},
            // Stock summed in binary: 0.7 + 0.1 is the lower limit 0.8, not below it.
            {0.7 + 0.1, QVariant(), 0.8, M::AtLower}, {0.7 + 0.1, 0.8, QVariant(), M::AtUpper},
        };
        for (const MarkCase& m : marks)
            QCOMPARE(StockAlerts::LevelMark(m.kc, m.up, m.down), m.mark);
        QCOMPARE(StockAlerts::MarkColour(M::AtUpper), QColor(252, 124, 56));
    }

    // Batches of the warehouse that expire within n days of today, expired ones included.
    void expiryWindow_data() { testdb::addEngineRows(); }
    void expiryWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QDate today(2026, 5, 20);
        addItem(con, "X", "", "");
        addBatch(con, "X", "000", 1, today.addDays(-3), "expired");
        addBatch(con, "X", "000", 0, today, "today");
        addBatch(con, "X", "000", 1, today.addDays(1), "tomorrow");
        addBatch(con, "X", "000", 1, today.addDays(30), "month");
        addBatch(con, "X", "001", 1, today, "elsewhere");
        addBatch(con, "X", "000", 1, QDate(), "none");
        struct Case {
            int days;
            QStringList batches;
        };
        const Case cases[] = {
            {0, {"expired", "today"}},
            {1, {"expired", "today", "tomorrow"}},
            {29, {"expired", "today", "tomorrow"}},
            {30, {"expired", "today", "tomorrow", "month"}},
            {-1, {"expired", "today"}},
        };
        for (const Case& c : cases)
            QCOMPARE(run(con, StockAlerts::Expiring("000", today, c.days), "ph"), c.batches);
    }

    // A write-off lowers exactly that batch and records it with a log row, all or nothing.
    void writeOffOneTransaction_data() { testdb::addEngineRows(); }
    void writeOffOneTransaction()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        Sess().OperatorCode = "0007";
        const QSqlDatabase con = t->con();
        addItem(con, "W", "", "");
        db::exec(con, "UPDATE product SET sccj='厂甲', pzwh='国药准字' WHERE Proid='W'");
        const qlonglong b = addBatch(con, "W", "001", 10, QDate(2027, 1, 31), "W-1");
        const qlonglong other = addBatch(con, "W", "001", 10, QDate(2027, 1, 31), "W-2");
        using R = StockAlerts::WriteOff;

        QCOMPARE(StockAlerts::WriteOffBatch(*Fdm, b, "2.5", "0007", QDate(2026, 6, 1)), R::Done);
        QCOMPARE(stockOf(con, b), 7.5);
        QCOMPARE(stockOf(con, other), 10.0);
        db::Sql r(con, "SELECT * FROM kcbs");
        r.exec();
        QVERIFY(r.next());
        QCOMPARE(r.trimmed("Kcbs_bm"), QString("W"));
        QCOMPARE(r.toDouble("Kcbs_sl"), 2.5);
        QCOMPARE(r.trimmed("Kcbs_ph"), QString("W-1"));
        QCOMPARE(r.value("Kcbs_kcid").toLongLong(), b);
        QCOMPARE(r.trimmed("Kcbs_ck"), QString("001"));
        QCOMPARE(r.toDouble("Kcbs_cbj"), 2.5);
        QCOMPARE(r.trimmed("Kcbs_sccj"), QString("厂甲"));
        QCOMPARE(r.trimmed("Kcbs_pzwh"), QString("国药准字"));
        QCOMPARE(r.dateTime("Kcbs_yxq").date(), QDate(2027, 1, 31));
        QCOMPARE(r.dateTime("Kcbs_date"), QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        QCOMPARE(r.trimmed("Kcbs_czy"), QString("0007"));
        QVERIFY(!r.next());
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='BS' AND xtrz_Czy='0007'"), 1);

        // Refused quantities change nothing: not a number, 0, below 0, above the stock.
        struct Case {
            QString qty;
            R result;
        };
        const Case refused[] = {{"", R::BadQuantity},   {"abc", R::BadQuantity}, {"0", R::BadQuantity},
                                {"-2", R::BadQuantity}, {"7.50001", R::OverStock}};
        for (const Case& c : refused) {
            QCOMPARE(StockAlerts::WriteOffBatch(*Fdm, b, c.qty, "0007"), c.result);
            QCOMPARE(stockOf(con, b), 7.5);
        }
        QCOMPARE(StockAlerts::WriteOffBatch(*Fdm, 999999, "1", "0007"), R::OverStock);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcbs"), 1);

        // The whole stock is accepted and leaves the batch at 0.
        QCOMPARE(StockAlerts::WriteOffBatch(*Fdm, b, "7.5", "0007"), R::Done);
        QCOMPARE(stockOf(con, b), 0.0);

        // When the record cannot be written, the stock change goes back with it.
        db::exec(con, "DROP TABLE kcbs");
        QCOMPARE(StockAlerts::WriteOffBatch(*Fdm, other, "1", "0007"), R::Failed);
        QCOMPARE(stockOf(con, other), 10.0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='BS'"), 2);
        QCOMPARE(StockAlerts::Message(R::OverStock), QString("报损的数量超过当前库存，该操作无效！"));
    }

    // The current-stock window: item stock summed over the warehouses, and a double-click on a
    // batch asks, takes the quantity and writes it off.
    void currentStockWindow_data() { testdb::addEngineRows(); }
    void currentStockWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        Sess().OperatorCode = "0007";
        Sess().Rights.set("KF_BS", true);
        const QSqlDatabase con = t->con();
        addItem(con, "K1", "", "", "阿莫西林");
        const qlonglong b = addBatch(con, "K1", "000", 4);
        addBatch(con, "K1", "001", 0);

        TFdqkc w;
        w.RzEdit1->setText("阿莫");
        QCOMPARE(w.items()->rowCount(), 1);
        QCOMPARE(w.items()->record(0).value("sl").toDouble(), 4.0);
        QCOMPARE(w.items()->record(0).value("kcje").toDouble(), 10.0);
        // The list keeps the places of each column: stock four, amounts three.
        const QAbstractItemModel* shown = w.DBGridEh1->model();
        QCOMPARE(shown->index(0, testgrid::shownColumn(w.DBGridEh1, QStringLiteral("当前库存"))).data().toString(),
                 QStringLiteral("4.0000"));
        QCOMPARE(shown->index(0, testgrid::shownColumn(w.DBGridEh1, QStringLiteral("库存金额"))).data().toString(),
                 QStringLiteral("10.000"));
        w.DBGridEh1->setCurrentIndex(w.DBGridEh1->model()->index(0, 0));
        QCOMPARE(w.itemBatches()->rowCount(), 2);

        w.RzEdit2->setText("k1");
        w.RzBitBtn3->click();
        QCOMPARE(w.batches()->rowCount(), 2);
        // Select the batch with stock.
        for (int r = 0; r < w.DBGridEh3->model()->rowCount(); ++r)
            if (w.batches()->record(r).value("kcid").toLongLong() == b)
                w.DBGridEh3->setCurrentIndex(w.DBGridEh3->model()->index(r, 0));

        ui::ScopedAnswerer ans;
        ans->confirmAnswers << false;
        w.DBGridEh3DblClick();
        QCOMPARE(ans->last(), QString("确认要报损 阿莫西林 吗？"));
        QCOMPARE(stockOf(con, b), 4.0);

        ans->onModal = [](QDialog* d) {
            d->findChild<QLineEdit*>("Edit")->setText("1.5");
            return int(QDialog::Accepted);
        };
        w.DBGridEh3DblClick();
        QCOMPARE(ans->last(), QString("操作成功！"));
        QCOMPARE(stockOf(con, b), 2.5);
        QCOMPARE(w.batches()->rowCount(), 2);
    }

    // The level alert over 50,000 batches is one quick query.
    void levelAlertOnManyBatches_data() { testdb::addEngineRows(); }
    void levelAlertOnManyBatches()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // 5,000 items with ten batches each in two warehouses, made by the database itself.
        db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,downweight,Upweight)"
                      " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000)"
                      " SELECT 'P' || i, '品' || i, 'p' || i, '0000XHP', '0000XHP', 6, 100 FROM n");
        db::exec(con, "INSERT INTO kcmx(bh,ph,CkNum,kc,Kcbszt)"
                      " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<49999)"
                      " SELECT 'P' || (i/10+1), 'B' || i, CASE WHEN i%2=0 THEN '000' ELSE '001' END,"
                      " CASE WHEN i/10+1<=100 THEN 0 ELSE 1 END, FALSE FROM n");
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx"), 50000);
        QElapsedTimer clock;
        clock.start();
        // Items 1..100 hold 0; the others 10 in all, 5 in each warehouse.
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "", QString(), StockAlerts::Level::Low), "Proid").size(), 100);
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "000", QString(), StockAlerts::Level::Low), "Proid").size(), 5000);
        QCOMPARE(run(con, StockAlerts::LevelAlert(con, "001", "p49", StockAlerts::Level::All), "Proid").size(), 111);
        const qint64 ms = clock.elapsed();
        qInfo("three level alerts over 50,000 batches: %lld ms", ms);
        // How fast belongs to the benchmark; this only catches a plan that walks the batches once
        // per item (minutes), far above what any load adds.
        QVERIFY2(ms < 120000, qPrintable(QStringLiteral("three level alerts over 50,000 batches took %1 ms").arg(ms)));
    }
};

QTEST_MAIN(TestStockAlerts)
#include "tst_stockalerts.moc"
