/*
 * Tests two storeroom windows against a throwaway test database. The first test checks that the
 * hub paints a background picture only once the image file sits under the application folder. The
 * second checks that the purchase-query window refills both its document grid and its line grid on
 * every query. Each test points the global Fdm at the test database's data module before it builds
 * a window, because the windows read through it. addDoc writes real documents through the stock
 * layer for the query to find, and firstLine reads the document number back from the line grid's
 * model.
 */
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pkfgl.h"
#include "storeroom/Pkfjhmx.h"
#include "storeroom/StockModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

using testdb::TestDatabase;

namespace {

// Writes one purchase header and one line of quantity 2 that share the number, supplier and time.
// A query filtered by that supplier and day therefore finds exactly this document and its single
// line.
void addDoc(const QSqlDatabase& con, const QString& number, const QString& supplier, const QString& item)
{
    StockDocument h;
    h.hddjh = number;
    h.hdlx = QStringLiteral("JH");
    h.hdghsgm = supplier;
    h.hdczy = QStringLiteral("0001");
    h.hdsj = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    stock::insertDocument(con, h);
    StockDocumentLine l;
    l.Hdmxdh = number;
    l.hdmxbm = item;
    l.hdmxmc = item;
    l.hdmxsl = 2;
    l.hdmxghbm = supplier;
    l.hdmxsj = h.hdsj;
    l.hdmxzl = MovementKind::Purchase;
    stock::insertLine(con, l);
}

// Returns the first row's document number, or an empty string when the model has no rows. An empty
// grid then fails the comparison instead of reading a missing record. The value is trimmed so that
// surrounding spaces do not affect the comparison.
QString firstLine(const QSqlQueryModel* m)
{
    return m->rowCount() ? m->record(0).value("Hdmxdh").toString().trimmed() : QString();
}

} // namespace

class TestStoreroomWindows : public QObject {
    Q_OBJECT
private slots:
    // The hub shows the storeroom picture from the program folder behind its buttons.
    void hubPicture()
    {
        auto t = TestDatabase::make("sqlite");
        QVERIFY(t);
        // Fdm must point at this database's data module before any window is built.
        Fdm = &t->fdm();
        {
            // This hub is built before the image file exists, so it must leave its background
            // unfilled.
            TFkfgl without;
            QVERIFY(!without.autoFillBackground());
        }
        // The hub looks for the picture under image/ in the application folder. The test copies it
        // there from the source directory named by QUVELA_SOURCE_DIR.
        QVERIFY(QDir().mkpath(t->appDir() + "image"));
        QVERIFY(QFile::copy(qEnvironmentVariable("QUVELA_SOURCE_DIR") + "/image/kfgl.jpg",
                            t->appDir() + "image/kfgl.jpg"));
        TFkfgl hub;
        QVERIFY(hub.autoFillBackground());
        const QImage picture = hub.palette().brush(QPalette::Window).textureImage();
        // The test expects both the texture brush and the window to take the picture's 720 by 473
        // size.
        QCOMPARE(picture.size(), QSize(720, 473));
        QCOMPARE(hub.size(), QSize(720, 473));
    }

    // A new document query shows the lines of its own first document, not those of the document
    // clicked before; a query the database refuses empties the grids and says so.
    void queryWindowKeepsNoStaleRows_data() { testdb::addEngineRows(); }
    void queryWindowKeepsNoStaleRows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // There are two suppliers with one document each, so each supplier filter selects a
        // different single document.
        db::exec(con, "INSERT INTO ghs(Ghscode,ghsname) VALUES('000','默认供货商')");
        db::exec(con, "INSERT INTO ghs(Ghscode,ghsname) VALUES('001','二号供货商')");
        addDoc(con, "JH01", "000", "AMX");
        addDoc(con, "JH02", "001", "DF");

        ui::ScopedAnswerer ans;
        TFkfjhmx w;
        w.DateTimePicker1->setDate(QDate(2026, 3, 10));
        w.DateTimePicker2->setDate(QDate(2026, 3, 10));
        // The supplier combo is chosen by the index of the code in SupplierCodes, which holds the
        // codes behind the combo entries.
        w.RzComboBox1->setCurrentIndex(w.SupplierCodes.indexOf("001"));
        w.RzBitBtn1->click();
        // The first query selects JH02 and fills the line grid with its line. The second query
        // must replace that line.
        QCOMPARE(w.CurrentDocument(), QString("JH02"));
        QCOMPARE(firstLine(w.lines()), QString("JH02"));

        w.RzComboBox1->setCurrentIndex(w.SupplierCodes.indexOf("000"));
        w.RzBitBtn1->click();
        // After switching to supplier 000 only JH01 is listed, and the line grid must follow it
        // rather than keep JH02's line.
        QCOMPARE(w.documents()->rowCount(), 1);
        QCOMPARE(w.CurrentDocument(), QString("JH01"));
        QCOMPARE(firstLine(w.lines()), QString("JH01"));

        // Dropping the header table makes the next query fail in the database. The window must
        // show the failure message and empty both grids rather than keep the previous rows.
        db::exec(con, "DROP TABLE Hd");
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QString("查询失败！"));
        QCOMPARE(w.documents()->rowCount(), 0);
        QCOMPARE(w.lines()->rowCount(), 0);
    }
};

QTEST_MAIN(TestStoreroomWindows)
#include "tst_storeroomwindows.moc"
