#include "common/GridColumns.h"
#include "common/ShownLines.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "model/Levels.h"
#include "frontdesk/Phjsf.h"
#include "frontdesk/Psfxmtj.h"
#include "platform/db/Sql.h"
#include "platform/ui/DeskSetUp.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using testdb::TestDatabase;

namespace {

const QString kStore = QStringLiteral("001");
const QString kClient = QStringLiteral("0000000101");

void addKind(const QSqlDatabase& con, const QString& kinid, const QString& name, const QString& parent)
{
    db::Sql(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve) VALUES(:a,:b,:c,'1',1)")
        .bind(":a", kinid).bind(":b", name).bind(":c", parent).exec();
}

void addItem(const QSqlDatabase& con, const QString& code, const QString& name, const QString& kind, double price,
             bool stockKept, const QString& brife = QString())
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,Usesl) VALUES(:a,:b,:j,:k,'盒',:p,:s,0)")
        .bind(":a", code).bind(":b", name).bind(":j", brife).bind(":k", kind).bind(":p", price).bind(":s", stockKept)
        .exec();
}

int addBatch(const QSqlDatabase& con, const QString& item, double kc, const QString& store = kStore,
             const QDate& expiry = QDate(2030, 1, 1))
{
    db::Sql(con, "INSERT INTO kcmx(bh,CkNum,kc,yxq,ph) VALUES(:a,:b,:c,:d,'P1')")
        .bind(":a", item).bind(":b", store).bind(":c", kc).bind(":d", expiry).exec();
    return db::scalar(con, "SELECT MAX(kcid) FROM kcmx").toInt();
}

double stockOf(const QSqlDatabase& con, int kcid)
{
    return db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:k", {{":k", kcid}}).toDouble();
}

// The client's line as the pricing screen shows it.
ShownLine shownOf(const ChargeLines& cl, const QString& pkid)
{
    ShownLine s;
    testlines::shown(cl, kClient, pkid, &s);
    return s;
}

// A line as stored; false when there is no such line.
bool stored(const QSqlDatabase& con, const QString& pkid, PendingLine* out)
{
    db::Sql q(con, "SELECT xmmc,xsdj,dzbl,dqdj,xssl,Hssl,xfje,Kcid,xfjc FROM Tlbxf WHERE Pkid=:p");
    q.bind(":p", pkid).exec();
    if (!q.next())
        return false;
    out->itemName = q.trimmed("xmmc");
    out->listPrice = q.toDouble("xsdj");
    out->ratio = q.toDouble("dzbl");
    out->unitPrice = q.toDouble("dqdj");
    out->quantity = q.toDouble("xssl");
    out->baseQuantity = q.toDouble("Hssl");
    out->amount = q.money("xfje");
    out->batchId = q.toInt("Kcid");
    out->kind = q.trimmed("xfjc");
    return true;
}

// An item as 添加 reads it.
pricing::ItemToAdd itemToAdd(const QSqlDatabase& con, const QString& code)
{
    pricing::ItemToAdd known;
    pricing::readItemToAdd(con, code, kClient, kStore, &known);
    return known;
}

// The rows of an item list: each item's code and its stock here.
QStringList listed(const QAbstractItemModel* m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString().trimmed() + QLatin1Char('=')
                + QString::number(m->index(r, 4).data().toDouble());
    return out;
}

// The empty item box's list as a search reads it now.
QStringList emptyBoxList(const QSqlDatabase& con, const QString& kind = QString())
{
    QSqlQueryModel m;
    pricing::searchItems(con, &m, QString(), kind, kStore);
    return listed(&m);
}

int usesOf(const QSqlDatabase& con, const QString& item)
{
    return db::scalar(con, "SELECT Usesl FROM product WHERE Proid=:p", {{":p", item}}).toInt();
}

int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

// A sample shop: a category branch, a stock-kept drug with extra units, a service, a client.
void seed(const QSqlDatabase& con)
{
    addKind(con, "00010000SFXM", "药品", "0000SFXM");
    addKind(con, "000100010000SFXM", "针剂", "00010000SFXM");
    addItem(con, "D1", "阿莫西林", "000100010000SFXM", 20.0, true, "amxl");
    addItem(con, "S1", "体检", "0000SFXM", 50.0, false, "tj");
    db::Sql(con, "INSERT INTO ypdw(Ypid,xsdw,hsbl,Price) VALUES('D1','片',10,2.5)").exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,Empname,Empdj) VALUES(:k,'张三','0001')").bind(":k", kClient).exec();
}

NewChargeLine line(const QString& item, const QString& qty, const QString& price, const QString& batch = "-1")
{
    NewChargeLine l;
    l.itemCode = item;
    l.quantity = qty;
    l.kind = chargeline::kNormal;
    l.unitRatio = "1";
    l.baseQuantity = qty;
    l.baseUnit = "盒";
    l.saleUnit = "盒";
    l.batchId = batch;
    l.unitPrice = price;
    l.clientId = kClient;
    l.clientName = "张三";
    l.doctorCode = "Y01";
    l.operatorCode = "001";
    return l;
}

QStringList fieldNames(const QSqlDatabase& con, const QString& table)
{
    QSqlQuery q(con);
    q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
    QStringList out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

QStringList lower(QStringList l)
{
    for (QString& s : l)
        s = s.toLower();
    return l;
}

} // namespace

// The pricing screen by keys, after it has come in front: D2, its last unit, added by Enter,
// Enter; then Enter, Enter in the empty box adds nothing, though another desk has sold D3 out
// meanwhile; then S2 added, which its use moves up the list.
void drivePricingScreen(TFhjsf* w, const QSqlDatabase& con, int d3,
                        const std::function<bool(QWidget*)>& toFront)
{
    auto* item = w->findChild<QLineEdit*>("RzEdit2");
    auto* items = w->findChild<QTableView*>("DBGridEh2");
    auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
    auto addByKeys = [&](const char* code) {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(item));
        QTest::keyClicks(item, code);
        QCOMPARE(items->model()->rowCount(), 1);
        press(Qt::Key_Return); // to 数量
        press(Qt::Key_Return); // one item listed: added
        QVERIFY(toFront(w));   // back from the line dialog when there was one
    };
    const int linesBefore = count(con, "SELECT COUNT(*) FROM Tlbxf");

    addByKeys("D2");
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), linesBefore + 1);
    QVERIFY(item->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(item));
    QCOMPARE(listed(items->model()), QStringList({"S1=0", "D3=5", "D1=10", "S2=0"}));
    QCOMPARE(listed(items->model()), emptyBoxList(con));

    // Another desk sells D3 out; Enter, Enter in the empty box: to 数量, then to the list.
    db::Sql(con, "UPDATE kcmx SET kc=0 WHERE kcid=:k").bind(":k", d3).exec();
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->findChild<QLineEdit*>("RzEdit3")));
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(items));
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), linesBefore + 1);
    QCOMPARE(listed(items->model()), QStringList({"S1=0", "D1=10", "S2=0"}));

    // Back to the box; S2 added moves up past D1, which has no use yet.
    QTest::mouseClick(item, Qt::LeftButton);
    addByKeys("S2");
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), linesBefore + 2);
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE xmbm='S2' AND xfje=20"), 1);
    QCOMPARE(listed(items->model()), QStringList({"S1=0", "S2=0", "D1=10"}));
    QCOMPARE(listed(items->model()), emptyBoxList(con));
}

class TestChargeLines : public QObject {
    Q_OBJECT
private slots:
    // The pricing screen on the clinic's network: the client picker as a keystroke runs it in
    // at most 3 round trips on the server, a line added with the pending lines shown again in at
    // most 2 (the call of the line add's routine, the lines), each statement prepared once on the
    // connection.
    void pricingScreenRoundTrips_data() { testdb::addEngineRows(); }
    void pricingScreenRoundTrips()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const int kc = addBatch(con, "D1", 50);
        TFhjsf w;
        auto measured = [&](const char* what, qint64 most, const std::function<void()>& run) {
            qint64 trips = 0;
            for (int round = 0; round < 2; ++round) {
                const qint64 before = db::roundTrips(con);
                run();
                trips = db::roundTrips(con) - before;
            }
            qInfo("%s: %s in %lld round trips", t->isPostgres() ? "postgres" : "sqlite", what, trips);
            if (t->isPostgres())
                QVERIFY2(trips <= most, qPrintable(QStringLiteral("%1: %2").arg(what).arg(trips)));
        };
        for (const QString& text : {QStringLiteral("张"), QStringLiteral("张三"), QStringLiteral("0101")}) {
            measured(qPrintable(text), 3, [&] {
                w.FindClientOrDoctor(text);
                QCOMPARE(w.findChild<QTableView*>("DBGridEh4")->model()->rowCount(), 1);
            });
        }
        Sess().CurrentPatient.ClientId = kClient;
        int lines = 0;
        measured("line added, pending lines shown", 2, [&] {
            QVERIFY(w.AddChargeLine("D1", "1", chargeline::kNormal, QString(), "1", "1", QStringLiteral("盒"), QString(),
                                    QString(), QString(), "001", QString::number(kc), "20", QStringLiteral("盒")));
            w.LoadPendingLines(kClient, QString(), QStringLiteral("张三"));
            QCOMPARE(w.PendingModel()->rowCount(), ++lines);
        });

        // 添加 through the window, with prices locked and by default (the line dialog answered by
        // 确定): the item with its batch and the client's uses read at once, the line, the pending
        // lines; the line dialog, handed the item, reads only its further units. The list shown
        // after is the empty box's, not read again.
        {
            ui::ScopedAnswerer ans;
            ans->onModal = [](QDialog* d) {
                d->findChild<QPushButton*>("RzBitBtn1")->click();
                return d->result();
            };
            auto* items = w.findChild<QTableView*>("DBGridEh2");
            auto* itemBox = w.findChild<QLineEdit*>("RzEdit2");
            QHash<bool, qint64> trips;
            double taken = lines; // a box each so far
            for (const bool locked : {true, false}) {
                Sess().LockSalePrice = locked;
                for (int round = 0; round < 2; ++round) {
                    itemBox->setText("D1"); // typed: the list shows the item
                    QCOMPARE(items->model()->rowCount(), 1);
                    items->setCurrentIndex(items->model()->index(0, 0));
                    const qint64 before = db::roundTrips(con);
                    w.AddCurrentItem();
                    trips[locked] = db::roundTrips(con) - before;
                    QVERIFY2(ans->messages.isEmpty(), qPrintable(ans->last()));
                    QCOMPARE(w.PendingModel()->rowCount(), ++lines);
                    taken += locked ? 1 : 0.1; // the dialog starts on the tablet, ten to the box
                    QVERIFY(itemBox->text().isEmpty());
                    QCOMPARE(listed(items->model()), emptyBoxList(con));
                }
                qInfo("%s: 添加 through the window, %s, in %lld round trips", t->isPostgres() ? "postgres" : "sqlite",
                      locked ? "prices locked" : "line dialog", trips[locked]);
            }
            if (t->isPostgres()) {
                QVERIFY2(trips[true] <= 3, qPrintable(QString::number(trips[true])));
                QVERIFY2(trips[false] <= 4, qPrintable(QString::number(trips[false])));
            }
            // The line dialog costs the item's further units alone, on either engine.
            QCOMPARE(trips[false] - trips[true], 1);
            QCOMPARE(stockOf(con, kc), 50.0 - taken);
        }

        // 结账 through the window, from the button to the screen back at the walk-in client
        // (the second bill counted: the first prepares the statements of the connection).
        RegisterAllOpeners();
        ui::ScopedAnswerer ans;
        ans->onModal = [](QDialog* d) {
            d->findChild<QPushButton*>("RzBitBtn2")->click();
            return d->result();
        };
        for (int bill = 0; bill < 2; ++bill) {
            Sess().CurrentPatient.ClientId = kClient;
            if (bill > 0)
                QVERIFY(w.AddChargeLine("D1", "1", chargeline::kNormal, QString(), "1", "1", QStringLiteral("盒"),
                                        QString(), QString(), QString(), "001", QString::number(kc), "20",
                                        QStringLiteral("盒")));
            w.LoadPendingLines(kClient, QString(), QStringLiteral("张三"));
            const qint64 before = db::roundTrips(con);
            w.Checkout();
            const qint64 trips = db::roundTrips(con) - before;
            QVERIFY2(ans->messages.isEmpty(), qPrintable(ans->last()));
            QCOMPARE(Sess().CurrentPatient.ClientId, chargeline::kWalkInId);
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh=:k", {{":k", kClient}}).toInt(), 0);
            qInfo("%s: 结账 through the window in %lld round trips", t->isPostgres() ? "postgres" : "sqlite", trips);
            if (t->isPostgres() && bill > 0)
                QVERIFY2(trips <= 7, qPrintable(QString::number(trips)));
        }
    }

    // After 添加 the item box is empty, and the list and the keys are those of the empty box:
    // the item whose last unit the add took is gone, the item added moves up by its use, and
    // Enter, Enter in the empty box reaches the list without adding anything, also when another
    // desk has meanwhile sold an item out. Through the window as the program opens it, by keys,
    // with prices locked (no dialog) and by default (the line dialog answered by Enter).
    void afterAddListAndKeysAreTheEmptyBoxs_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("locked");
        for (const char* engine : {"sqlite", "postgres"})
            for (const bool locked : {true, false})
                QTest::addRow("%s, %s", engine, locked ? "prices locked" : "line dialog") << QString::fromLatin1(engine)
                                                                                          << locked;
    }
    void afterAddListAndKeysAreTheEmptyBoxs()
    {
        QUVELA_TEST_DB(t);
        QFETCH(bool, locked);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        addItem(con, "D2", "头孢", "000100010000SFXM", 30.0, true, "tb");
        addItem(con, "D3", "布洛芬", "000100010000SFXM", 12.0, true, "blf");
        addItem(con, "S2", "复诊", "0000SFXM", 20.0, false, "fz");
        addBatch(con, "D1", 10);
        const int lastOne = addBatch(con, "D2", 1);
        const int d3 = addBatch(con, "D3", 5);
        db::Sql(con, "UPDATE product SET Usesl=5 WHERE Proid='S1'").exec();
        db::Sql(con, "UPDATE product SET Usesl=1 WHERE Proid='D3'").exec();
        QCOMPARE(emptyBoxList(con), QStringList({"S1=0", "D3=5", "D1=10", "D2=1", "S2=0"}));

        ui::setUpDesk();
        Sess().LockSalePrice = locked;
        Sess().PricingClientPreset = false;
        RegisterAllOpeners();
        ui::ScopedAnswerer ans;
        TFhjsf* screen = nullptr;
        int dialogs = 0;
        auto toFront = [](QWidget* w) {
            w->show();
            w->activateWindow();
            return QTest::qWaitForWindowActive(w);
        };
        ans->onModal = [&](QDialog* d) {
            if (auto* w = qobject_cast<TFhjsf*>(d)) {
                screen = w;
                if (toFront(w))
                    drivePricingScreen(w, con, d3, toFront);
                return 0;
            }
            // The line dialog, shown over the screen: Enter from field to field until it closes.
            ++dialogs;
            d->show();
            for (int step = 0; step < 4 && d->isVisible() && d->focusWidget(); ++step)
                QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            return d->result();
        };
        QVERIFY(OpenWindow(QStringLiteral("TFhjsf")));
        QVERIFY(screen);
        QVERIFY2(!QTest::currentTestFailed(), "the screen's steps failed");
        QCOMPARE(dialogs, locked ? 0 : 2);
        QVERIFY2(ans->messages.isEmpty(), qPrintable(ans->last()));
        // Two lines, the last of D2 sold: its batch at 0, not below.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 2);
        QCOMPARE(stockOf(con, lastOne), 0.0);
    }

    void init()
    {
        Sess() = Session();
        Sess().Rights.grantAll();
        Sess().OperatorCode = "001";
        Sess().StoreCode = kStore;
    }

    // The one column list is the schema's, and every copy between the three tables keeps rows whole.
    void layoutAndCopies_data() { testdb::addEngineRows(); }
    void layoutAndCopies()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QFile f(qEnvironmentVariable("QUVELA_SOURCE_DIR") + "/db/schema/frontdesk.sql");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString declared;
        for (const QString& l : QString::fromUtf8(f.readAll()).split('\n'))
            if (l.startsWith("-- CHARGE_LINE_COLUMNS:"))
                declared = l.mid(l.indexOf(':') + 1).trimmed();
        QCOMPARE(chargeline::columnList(), declared);
        QCOMPARE(chargeline::columns().size(), chargeline::kColumnCount);
        QCOMPARE(fieldNames(con, "Tlbxf"), lower(chargeline::columns()));
        QCOMPARE(fieldNames(con, "lbxf"), lower(chargeline::columns()));

        seed(con);
        ChargeLines cl(DeskContext(t->fdm(), Sess()));
        QVERIFY(cl.addLine(line("S1", "2", "50")).ok);
        QVERIFY(cl.addLine(line("S1", "1", "50")).ok);
        const QString scratch = chargeline::scratchTableName("001");
        QCOMPARE(scratch, QStringLiteral("LS001"));
        QCOMPARE(chargeline::pendingToScratch(con, scratch, kClient, "001"), 2);
        QCOMPARE(fieldNames(con, scratch), lower(chargeline::columns()));
        db::Sql(con, "UPDATE LS001 SET JZdh='2601010001'").exec();
        QCOMPARE(chargeline::scratchToSettled(con, scratch), 2);
        QCOMPARE(chargeline::pendingToScratch(con, scratch, kClient, "001"), 2); // filled again from scratch
        db::exec(con, "DELETE FROM Tlbxf");
        QCOMPARE(chargeline::settledToScratch(con, scratch, "2601010001"), 2);
        QCOMPARE(chargeline::settledToPending(con, "2601010001"), 2);
        // A reversal: the same columns with negated quantities.
        QCOMPARE(chargeline::copyLines(con, "lbxf", "lbxf", "JZdh=:z", {{":z", "2601010001"}},
                                       {{"xssl", "-xssl"}, {"XFJE", "-xfje"}, {"Hssl", "-Hssl"}}),
                 2);
        QCOMPARE(db::scalar(con, "SELECT SUM(xfje) FROM lbxf").toDouble(), 0.0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM lbxf WHERE xfjc='正常' AND jbbc='*'"), 4);

        // Names from data are checked before they reach SQL.
        QVERIFY(db::isSafeIdentifier(chargeline::scratchTableName("0 1;drop")));
        QVERIFY_THROWS_EXCEPTION(db::DbError, chargeline::resetScratch(con, "LS1;DROP TABLE ver"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, chargeline::copyLines(con, "Tlbxf", "lbxf x", QString()));
    }

    // One transaction writes the line, bumps the use count and takes the base quantity from the batch.
    void addLineWritesLineUseCountAndStock_data() { testdb::addEngineRows(); }
    void addLineWritesLineUseCountAndStock()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const int kc = addBatch(con, "D1", 3);
        ChargeLines cl(DeskContext(t->fdm(), Sess()));

        // 5 tablets at 2.50 with 10 tablets to the box: half a box leaves the batch.
        NewChargeLine l = line("D1", "5", "2.5", QString::number(kc));
        l.unitRatio = "10";
        l.saleUnit = "片";
        l.baseQuantity = QString::number(ChargeLines::baseQuantity(5, 10));
        const ChargeLineResult r = cl.addLine(l);
        QVERIFY2(r.ok, qPrintable(r.message));
        const QString prefix = QDate::currentDate().toString("yyMMdd");
        QVERIFY(r.pkid.startsWith(prefix));
        QCOMPARE(r.pkid.size(), 11);
        QCOMPARE(stockOf(con, kc), 2.5);
        QCOMPARE(usesOf(con, "D1"), 1);

        PendingLine p;
        QVERIFY(stored(con, r.pkid, &p));
        QCOMPARE(p.itemName, QStringLiteral("阿莫西林"));
        QCOMPARE(p.listPrice, 2.5);
        QCOMPARE(p.ratio, 1.0);
        QCOMPARE(p.unitPrice, 2.5);
        QCOMPARE(p.quantity, 5.0);
        QCOMPARE(p.baseQuantity, 0.5);
        QCOMPARE(p.amount.toString(), QStringLiteral("12.50"));
        QCOMPARE(p.batchId, kc);
        QCOMPARE(p.kind, chargeline::kNormal);
        db::Sql q(con, "SELECT lbbm,lbmc,xsdw,Hsdw,Hsbl,khbh,khxm,Users,ysgh,jbbc,xmjp,xfzs,xfmr,xfbz,xmzs,JZdh,xfsj,jbsj"
                       " FROM Tlbxf WHERE Pkid=:p");
        q.bind(":p", r.pkid).exec();
        QVERIFY(q.next());
        QCOMPARE(q.trimmed("lbbm"), QStringLiteral("000100010000SFXM"));
        QCOMPARE(q.trimmed("lbmc"), QStringLiteral("针剂"));
        QCOMPARE(q.trimmed("xsdw"), QStringLiteral("片"));
        QCOMPARE(q.trimmed("Hsdw"), QStringLiteral("盒"));
        QCOMPARE(q.toDouble("Hsbl"), 10.0);
        QCOMPARE(q.trimmed("khbh"), kClient);
        QCOMPARE(q.trimmed("khxm"), QStringLiteral("张三"));
        QCOMPARE(q.trimmed("Users"), QStringLiteral("001"));
        QCOMPARE(q.trimmed("ysgh"), QStringLiteral("Y01"));
        for (const char* c : {"jbbc", "xmjp", "xfzs", "xfmr", "xfbz"})
            QCOMPARE(q.trimmed(c), QStringLiteral("*"));
        QCOMPARE(q.toInt("xmzs"), 0);
        QVERIFY(q.value("JZdh").isNull());
        QVERIFY(q.dateTime("xfsj").isValid());
        QCOMPARE(q.dateTime("jbsj"), q.dateTime("xfsj"));

        // A line without a batch takes no stock.
        const ChargeLineResult s = cl.addLine(line("S1", "1.5", "50"));
        QVERIFY(s.ok);
        QVERIFY(stored(con, s.pkid, &p));
        QCOMPARE(p.batchId, -1);
        QCOMPARE(p.amount.toString(), QStringLiteral("75.00"));
        QCOMPARE(stockOf(con, kc), 2.5);
        QCOMPARE(testlines::listed(cl, kClient), QStringList({s.pkid, r.pkid}));
    }

    // Refused lines leave nothing: no line, no use count, no stock taken, the counter unmoved.
    void addLineRefusals_data() { testdb::addEngineRows(); }
    void addLineRefusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const int kc = addBatch(con, "D1", 2);
        const int other = addBatch(con, "S1", 9); // a batch of another item
        ChargeLines cl(DeskContext(t->fdm(), Sess()));
        const QString counter = db::scalar(con, "SELECT code FROM LbOrder WHERE lb='ZJXF'").toString();
        const QString b = QString::number(kc);
        struct Case {
            NewChargeLine l;
            QString message;
        };
        NewChargeLine badRatio = line("D1", "1", "20", b);
        badRatio.unitRatio = "0";
        NewChargeLine badBase = line("D1", "1", "20", b);
        badBase.baseQuantity = "-1";
        NewChargeLine badKind = line("D1", "1", "20", b);
        badKind.kind = "赠送";
        const QList<Case> cases{
            {line("D1", "-1", "20", b), ChargeLines::msgBadQuantity()},
            {line("D1", "0", "20", b), ChargeLines::msgBadQuantity()},
            {line("D1", "1--", "20", b), ChargeLines::msgBadQuantity()},
            {line("D1", "abc", "20", b), ChargeLines::msgBadQuantity()},
            {line("D1", "1", "-2", b), ChargeLines::msgBadPrice()},
            {line("D1", "1", "2;x", b), ChargeLines::msgBadPrice()},
            {badRatio, ChargeLines::msgBadQuantity()},
            {badBase, ChargeLines::msgBadQuantity()},
            {badKind, ChargeLines::msgAddFailed()},
            {line("D1", "1", "20", "1 OR 1=1"), ChargeLines::msgAddFailed()},
            {line("NOPE", "1", "20"), ChargeLines::msgAddFailed()},
            {line("D1", "1", "20", "99999"), ChargeLines::msgNoStock()},        // batch gone
            {line("D1", "1", "20", QString::number(other)), ChargeLines::msgNoStock()}, // not this item's
        };
        ui::ScopedAnswerer ans;
        for (const Case& c : cases) {
            const ChargeLineResult r = cl.addLine(c.l);
            QVERIFY2(!r.ok, qPrintable(c.l.quantity + "/" + c.l.batchId));
            QCOMPARE(r.message, c.message);
        }
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
        QCOMPARE(usesOf(con, "D1"), 0);
        QCOMPARE(stockOf(con, kc), 2.0);
        QCOMPARE(stockOf(con, other), 9.0);
        QCOMPARE(db::scalar(con, "SELECT code FROM LbOrder WHERE lb='ZJXF'").toString(), counter);
        // What is on the shelf is sold before its receipt is keyed in: the batch goes below zero.
        QVERIFY(cl.addLine(line("D1", "2", "20", b)).ok);
        QCOMPARE(stockOf(con, kc), 0.0);
        QVERIFY(cl.addLine(line("D1", "1.5", "20", b)).ok);
        QCOMPARE(stockOf(con, kc), -1.5);
    }

    // A database failure at the stock step rolls the line and the use count back with it.
    void failingStockUpdateLeavesNothing_data() { testdb::addEngineRows(); }
    void failingStockUpdateLeavesNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const int kc = addBatch(con, "D1", 5);
        db::exec(con, "ALTER TABLE kcmx RENAME TO kcmx_away");
        ChargeLines cl(DeskContext(t->fdm(), Sess()));
        const ChargeLineResult r = cl.addLine(line("D1", "1", "20", QString::number(kc)));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, ChargeLines::msgAddFailed());
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
        QCOMPARE(usesOf(con, "D1"), 0);
        QCOMPARE(db::transactionDepth(con), 0);
        db::exec(con, "ALTER TABLE kcmx_away RENAME TO kcmx");
        QCOMPARE(stockOf(con, kc), 5.0);
        QVERIFY(cl.addLine(line("D1", "1", "20", QString::number(kc))).ok); // the connection is still usable
    }

    // Deleting gives back exactly the line's base quantity and removes that line only.
    void deleteGivesBackBaseQuantity_data() { testdb::addEngineRows(); }
    void deleteGivesBackBaseQuantity()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const int kc = addBatch(con, "D1", 4);
        ChargeLines cl(DeskContext(t->fdm(), Sess()));
        NewChargeLine tablets = line("D1", "3", "2.5", QString::number(kc));
        tablets.unitRatio = "10";
        tablets.baseQuantity = "0.3";
        const ChargeLineResult a = cl.addLine(tablets);
        const ChargeLineResult b = cl.addLine(line("D1", "1", "20", QString::number(kc)));
        QVERIFY(a.ok && b.ok);
        QCOMPARE(stockOf(con, kc), 2.7);
        const ShownLine shownA = shownOf(cl, a.pkid);
        QVERIFY(cl.deleteLine(shownA).ok);
        QCOMPARE(stockOf(con, kc), 3.0);
        QCOMPARE(testlines::listed(cl, kClient), QStringList{b.pkid});
        // Deleting it again changes nothing, and says why.
        QCOMPARE(cl.deleteLine(shownA).message, ChargeLines::msgLineGone());
        QCOMPARE(stockOf(con, kc), 3.0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz"), 0);

        // A line from a clinical record stays.
        db::Sql(con, "UPDATE Tlbxf SET Cfid='BL01' WHERE Pkid=:p").bind(":p", b.pkid).exec();
        QCOMPARE(cl.deleteLine(shownOf(cl, b.pkid)).message, ChargeLines::msgFromRecord());
        QCOMPARE(testlines::listed(cl, kClient), QStringList{b.pkid});
        QCOMPARE(stockOf(con, kc), 3.0);

        // The batch has gone meanwhile: the line goes, the log row says what could not go back.
        db::Sql(con, "UPDATE Tlbxf SET Cfid=NULL").exec();
        db::Sql(con, "DELETE FROM kcmx").exec();
        QVERIFY(cl.deleteLine(shownOf(cl, b.pkid)).ok);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='XGSC' AND xtrz_nr=:n",
                       {{":n", "划价收费删除项目阿莫西林_阿莫西林数量1"}}),
                 1);
    }

    // A count line needs uses left for its quantity, counting the client's other pending count lines.
    void countPackageLimits_data() { testdb::addEngineRows(); }
    void countPackageLimits()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('S1','体检',3,:k)").bind(":k", kClient).exec();
        db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('S1','体检',5,'0000000999')").exec();
        ChargeLines cl(DeskContext(t->fdm(), Sess()));
        auto countLine = [](const QString& qty) {
            NewChargeLine l = line("S1", qty, "50");
            l.kind = chargeline::kCount;
            return l;
        };
        QCOMPARE(cl.countUsesLeft(kClient, "S1"), 3.0);
        const ChargeLineResult r = cl.addLine(countLine("2"));
        QVERIFY(r.ok);
        PendingLine p;
        QVERIFY(stored(con, r.pkid, &p));
        QCOMPARE(p.listPrice, 50.0);
        QCOMPARE(p.ratio, 0.0);
        QCOMPARE(p.unitPrice, 0.0);
        QVERIFY(p.amount.isZero());
        QCOMPARE(p.kind, chargeline::kCount);
        QCOMPARE(cl.countUsesLeft(kClient, "S1"), 1.0);
        // A normal line of the same item does not use the package.
        QVERIFY(cl.addLine(line("S1", "4", "50")).ok);
        QCOMPARE(cl.countUsesLeft(kClient, "S1"), 1.0);
        const ChargeLineResult over = cl.addLine(countLine("2"));
        QVERIFY(!over.ok);
        QCOMPARE(over.message, ChargeLines::msgCountShort(1));
        QVERIFY(cl.addLine(countLine("1")).ok);
        QCOMPARE(cl.countUsesLeft(kClient, "S1"), 0.0);
        QVERIFY(!cl.addLine(countLine("1")).ok);
        // Deleting a pending count line frees its uses again.
        QVERIFY(cl.deleteLine(shownOf(cl, r.pkid)).ok);
        QCOMPARE(cl.countUsesLeft(kClient, "S1"), 2.0);
        // A client without a package has no uses.
        QCOMPARE(cl.countUsesLeft(chargeline::kWalkInId, "S1"), 0.0);
    }

    // Two workstations draw distinct ids from the one counter; an id already taken is stepped over.
    void lineIdsUniqueAcrossConnections_data() { testdb::addEngineRows(); }
    void lineIdsUniqueAcrossConnections()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        TFdm second(t->appDir());
        QVERIFY(second.DataModuleCreate());
        ChargeLines a(DeskContext(t->fdm(), Sess()));
        ChargeLines b(DeskContext(second, Sess()));
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            ids << a.addLine(line("S1", "1", "50")).pkid;
            ids << b.addLine(line("S1", "1", "50")).pkid;
        }
        const QString prefix = QDate::currentDate().toString("yyMMdd");
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(ids[i], prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
        // A line written past the counter (an older workstation) keeps its id; the next line steps over it.
        db::Sql(con, "INSERT INTO Tlbxf(Pkid,khbh,xmbm) VALUES(:p,'X','S1')").bind(":p", prefix + "00006").exec();
        db::Sql(con, "INSERT INTO lbxf(Pkid,khbh,xmbm) VALUES(:p,'X','S1')").bind(":p", prefix + "00007").exec();
        QCOMPARE(b.addLine(line("S1", "1", "50")).pkid, prefix + "00008");
        // The key refuses a second pending line with one id.
        try {
            db::Sql(con, "INSERT INTO Tlbxf(Pkid) VALUES(:p)").bind(":p", prefix + "00008").exec();
            QFAIL("duplicate line id accepted");
        } catch (const db::DbError& e) {
            QVERIFY(e.isUniqueViolation());
        }
        QCOMPARE(count(con, "SELECT COUNT(DISTINCT Pkid) FROM Tlbxf"), count(con, "SELECT COUNT(*) FROM Tlbxf"));
    }

    // Units, prices and numbers as the line dialog uses them; the item list and the batches.
    void unitsPricesAndLists_data() { testdb::addEngineRows(); }
    void unitsPricesAndLists()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const QList<pricing::SaleUnit> units = pricing::unitsOf(con, itemToAdd(con, "D1").item);
        QCOMPARE(units.size(), 2);
        QCOMPARE(units[0].unit, QStringLiteral("盒"));
        QCOMPARE(units[0].price, 20.0);
        QCOMPARE(units[0].ratio, 1.0);
        QCOMPARE(units[1].unit, QStringLiteral("片"));
        QCOMPARE(units[1].price, 2.5);
        QCOMPARE(units[1].ratio, 10.0);
        QCOMPARE(pricing::defaultUnitIndex(1), 0);
        QCOMPARE(pricing::defaultUnitIndex(2), 1);
        QCOMPARE(pricing::unitsOf(con, itemToAdd(con, "S1").item).size(), 1);
        pricing::ItemToAdd none;
        QVERIFY(!pricing::readItemToAdd(con, "nothing", kClient, kStore, &none));
        QCOMPARE(ChargeLines::baseQuantity(5, 10), 0.5);
        QCOMPARE(ChargeLines::baseQuantity(1, 3), 0.33333);

        const struct {
            const char* text;
            bool ok;
            double value;
        } numbers[] = {{"2", true, 2}, {" 2.50 ", true, 2.5}, {".5", true, 0.5}, {"-1", true, -1},
                       {"1e3", false, 0}, {"1--", false, 0}, {"", false, 0}, {"1,5", false, 0}, {"inf", false, 0}};
        for (const auto& n : numbers) {
            double v = 0;
            QCOMPARE(ChargeLines::parseNumber(n.text, &v), n.ok);
            if (n.ok)
                QCOMPARE(v, n.value);
        }

        // Stock-kept items show only with stock above 0 in this warehouse.
        addItem(con, "D2", "头孢", "000100010000SFXM", 30.0, true, "tb");
        addBatch(con, "D2", 4, "002");
        addBatch(con, "D2", 0);
        QSqlQueryModel m;
        auto codes = [&m] {
            QStringList out;
            for (int r = 0; r < m.rowCount(); ++r)
                out << m.data(m.index(r, 0)).toString().trimmed();
            out.sort();
            return out;
        };
        pricing::searchItems(con, &m, QString(), QString(), kStore);
        QCOMPARE(codes(), QStringList({"S1"}));
        const int kc = addBatch(con, "D1", 1);
        pricing::searchItems(con, &m, QString(), QString(), kStore);
        QCOMPARE(codes(), QStringList({"D1", "S1"}));
        pricing::searchItems(con, &m, "AMX", QString(), kStore); // initials, any case
        QCOMPARE(codes(), QStringList({"D1"}));
        pricing::searchItems(con, &m, QString(), "00010000SFXM", kStore); // the whole branch
        QCOMPARE(codes(), QStringList({"D1"}));
        pricing::searchItems(con, &m, "%", QString(), kStore); // typed wildcards match literally
        QCOMPARE(codes(), QStringList());

        const QList<pricing::Batch> batches = itemToAdd(con, "D1").batches;
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches[0].kcid, kc);
        QCOMPARE(itemToAdd(con, "D2").batches.size(), 1); // empty batches included
        QCOMPARE(itemToAdd(con, "S1").batches.size(), 0);  // not stock-kept
    }

    // The line dialog starts on the last extra unit; another unit brings its price; the base
    // quantity follows the unit's ratio.
    void lineDialogUnitAndPrice_data() { testdb::addEngineRows(); }
    void lineDialogUnitAndPrice()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        TFsfxmtj d(itemToAdd(t->con(), "D1").item, true);
        auto* units = d.findChild<QComboBox*>("RzComboBox1");
        auto* qty = d.findChild<QLineEdit*>("RzEdit1");
        auto* price = d.findChild<QLineEdit*>("RzEdit2");
        QCOMPARE(units->currentText(), QStringLiteral("片"));
        QCOMPARE(price->text(), QStringLiteral("2.500"));
        QCOMPARE(qty->text(), QStringLiteral("1"));
        units->setCurrentIndex(0);
        QCOMPARE(price->text(), QStringLiteral("20.000"));
        units->setCurrentIndex(1);
        qty->setText("5");
        price->setText("2.4");
        QVERIFY(d.Confirm());
        const ChargeLineDraftState& draft = Sess().ChargeLineDraft;
        QVERIFY(Sess().DialogResultFlag);
        QCOMPARE(draft.SaleUnit, QStringLiteral("片"));
        QCOMPARE(draft.UnitPrice, QStringLiteral("2.4"));
        QCOMPARE(draft.UnitRatio, QStringLiteral("10"));
        QCOMPARE(draft.BaseQuantity, QStringLiteral("0.50000"));
        qty->setText("0");
        QVERIFY(!d.Confirm());
        QCOMPARE(ans->last(), ChargeLines::msgBadQuantity());
        // A locked unit list stays on the base unit.
        TFsfxmtj locked(itemToAdd(t->con(), "D1").item, false);
        QCOMPARE(locked.findChild<QComboBox*>("RzComboBox1")->currentText(), QStringLiteral("盒"));
    }

    // A sale unit whose ratio is 1/n at four decimals holds exactly n base units: a box of 3
    // stored as 0.3333 takes 3 from the batch, not 3.0003, and a member price per base unit
    // prices the box at 3 times it.
    void unitRatiosOfWholeBaseUnitsAreExact_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("base");
        QTest::addColumn<QString>("memberAmount");   // at a member price of 10 per base unit
        QTest::newRow("box of 3") << 0.3333 << 10.0 << 30.0 << "300.00";
        QTest::newRow("box of 3, five places") << 0.33333 << 1.0 << 3.0 << "30.00";
        QTest::newRow("box of 6") << 0.1667 << 2.0 << 12.0 << "120.00";
        QTest::newRow("box of 12") << 0.0833 << 1.0 << 12.0 << "120.00";
        QTest::newRow("10 tablets to the box") << 10.0 << 5.0 << 0.5 << "5.00";
        QTest::newRow("two and a half") << 0.4 << 2.0 << 5.0 << "50.00";
        QTest::newRow("base unit") << 1.0 << 3.0 << 3.0 << "30.00";
    }
    void unitRatiosOfWholeBaseUnitsAreExact()
    {
        QFETCH(double, ratio);
        QFETCH(double, quantity);
        QFETCH(double, base);
        QFETCH(QString, memberAmount);
        QCOMPARE(ChargeLines::baseQuantity(quantity, ratio), base);
        levels::Rule member;
        member.kind = levels::Rule::MemberPrice;
        member.memberPrice = 10;
        QCOMPARE(levels::applyRule(member, 99, quantity, ratio).amount.toString(), memberAmount);
    }

    // Through the line dialog and the line: two boxes of 3 (ratio 0.3333) take 6 from the batch.
    void boxOfThreeTakesThreePerBox_data() { testdb::addEngineRows(); }
    void boxOfThreeTakesThreePerBox()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        db::Sql(con, "INSERT INTO ypdw(Ypid,xsdw,hsbl,Price) VALUES('D1','大盒',0.3333,60)").exec();
        const int kc = addBatch(con, "D1", 10);
        ui::ScopedAnswerer ans;
        TFsfxmtj d(itemToAdd(t->con(), "D1").item, true);
        auto* units = d.findChild<QComboBox*>("RzComboBox1");
        units->setCurrentIndex(units->findText(QStringLiteral("大盒")));
        d.findChild<QLineEdit*>("RzEdit1")->setText("2");
        d.findChild<QLineEdit*>("RzEdit2")->setText("60");
        QVERIFY(d.Confirm());
        const ChargeLineDraftState& draft = Sess().ChargeLineDraft;
        QCOMPARE(draft.BaseQuantity, QStringLiteral("6.00000"));
        NewChargeLine l = line("D1", draft.Quantity, draft.UnitPrice, QString::number(kc));
        l.unitRatio = draft.UnitRatio;
        l.saleUnit = draft.SaleUnit;
        l.baseQuantity = draft.BaseQuantity;
        const ChargeLineResult r = ChargeLines(DeskContext(t->fdm(), Sess())).addLine(l);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(stockOf(con, kc), 4.0);
    }

    // Who may add and delete: the buttons follow the rights, and so do Enter and double-click.
    void pricingScreenRights_data() { testdb::addEngineRows(); }
    void pricingScreenRights()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        Sess().LockSalePrice = true; // no line dialog: the quantity field's quantity at list price
        ui::ScopedAnswerer ans;
        {
            Sess().Rights.set("QT_TJYP", false);
            Sess().Rights.set("QT_SCYP", false);
            Sess().Rights.set("QT_SFJZ", false);
            TFhjsf w;
            w.show();
            QVERIFY(!w.findChild<QPushButton*>("RzBitBtn6")->isEnabled());
            QVERIFY(!w.findChild<QPushButton*>("RzBitBtn10")->isEnabled());
            QVERIFY(!w.findChild<QPushButton*>("RzBitBtn4")->isEnabled());
            QCOMPARE(w.property("ClientId").toString(), chargeline::kWalkInId);
            auto* item = w.findChild<QLineEdit*>("RzEdit2");
            auto* qty = w.findChild<QLineEdit*>("RzEdit3");
            item->setText("S1");
            qty->setFocus();
            QTest::keyClick(qty, Qt::Key_Return);
            w.AddCurrentItem(); // the handler behind the button, double-click and Enter
            QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
            QVERIFY(ans->messages.contains(TFhjsf::msgNoRight()));
        }
        {
            Sess().Rights.set("QT_TJYP", true);
            Sess().Rights.set("QT_SCYP", true);
            Sess().Rights.set("QT_SFJZ", true);
            TFhjsf w;
            w.show();
            QVERIFY(w.findChild<QPushButton*>("RzBitBtn6")->isEnabled());
            QVERIFY(w.findChild<QPushButton*>("RzBitBtn10")->isEnabled());
            auto* item = w.findChild<QLineEdit*>("RzEdit2");
            auto* qty = w.findChild<QLineEdit*>("RzEdit3");
            item->setText("S1");
            qty->setText("2");
            qty->setFocus();
            QTest::keyClick(qty, Qt::Key_Return); // one item listed: Enter adds it
            QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh=:k AND xssl=2 AND xfje=100",
                           {{":k", chargeline::kWalkInId}}),
                     1);
            QVERIFY(item->text().isEmpty());
            QCOMPARE(w.PendingModel()->rowCount(), 1);
            ans->confirmAnswers << true;
            w.findChild<QPushButton*>("RzBitBtn10")->click();
            QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
            // The checkout needs lines to settle.
            w.findChild<QPushButton*>("RzBitBtn4")->click();
            QCOMPARE(ans->last(), QStringLiteral("没有发现有结账的信息！"));
        }
    }

    // The pricing screen by the keyboard, with the desk's keys as the program sets them up: the
    // line's time in the one date-time form on both engines; "浏览客户" gives the keyboard to the
    // client list, Tab reaches its "确定", Enter picks and the client field has the keyboard back;
    // the closed category tree is no Tab stop (opened it is one, closed under the keyboard it
    // passes the keyboard on).
    void pricingScreenKeyboard_data() { testdb::addEngineRows(); }
    void pricingScreenKeyboard()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        ui::setUpDesk();
        Sess().LockSalePrice = true;
        ui::ScopedAnswerer ans;
        TFhjsf w;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* item = w.findChild<QLineEdit*>("RzEdit2");
        auto* qty = w.findChild<QLineEdit*>("RzEdit3");
        item->setText("S1");
        qty->setFocus();
        QTest::keyClick(qty, Qt::Key_Return);
        auto* pending = w.findChild<QTableView*>("DBGridEh1");
        const int time = testgrid::shownColumn(pending, QStringLiteral("录单时间"));
        QVERIFY(time >= 0);
        const QString shown = pending->model()->index(0, time).data().toString();
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        QVERIFY2(form.match(shown).hasMatch(), qPrintable(shown));

        QTest::mouseClick(w.findChild<QPushButton*>("RzBitBtn1"), Qt::LeftButton);
        auto* clients = w.findChild<QTableView*>("DBGridEh4");
        QVERIFY(clients->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(clients));
        const QString chosen = clients->model()->index(clients->currentIndex().row(), 0).data().toString().trimmed();
        QTest::keyClick(clients, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.findChild<QPushButton*>("RzBitBtn3")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!clients->isVisible());
        QCOMPARE(w.property("ClientId").toString(), chosen);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.findChild<QLineEdit*>("RzEdit1")));

        auto* tree = w.findChild<QTreeWidget*>("cptree");
        auto tabRound = [&] {
            QSet<QWidget*> seen;
            item->setFocus();
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (QApplication::focusWidget() == item)
                    break;
                seen << QApplication::focusWidget();
            }
            return seen;
        };
        const QSet<QWidget*> closed = tabRound();
        QVERIFY(closed.contains(qty) && closed.contains(pending));
        QVERIFY(!closed.contains(tree));
        auto* split = w.findChild<QSplitter*>("RzSizePanel1");
        split->setSizes({200, 200});
        QTRY_VERIFY(tree->height() > 0);
        QVERIFY(tabRound().contains(tree));
        tree->setFocus();
        split->setSizes({1, 0});
        QTRY_VERIFY(QApplication::focusWidget() != tree);
        QVERIFY(!tabRound().contains(tree));
    }
};

QTEST_MAIN(TestChargeLines)
#include "tst_chargelines.moc"
