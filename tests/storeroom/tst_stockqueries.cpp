// Stock document queries: each kind found by its time window (both days whole) and by text,
// the party filters each kind keeps in its own columns, and a typed "%" taken literally.

#include "common/TestDb.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "core/SettingsKeys.h"
#include "storeroom/Pkfbscx.h"
#include "storeroom/Pkfdbtj.h"
#include "storeroom/Pkfjhmx.h"
#include "storeroom/Pkflycx.h"
#include "storeroom/Pkfpdtj.h"
#include "storeroom/StockModel.h"
#include "storeroom/StockQueries.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

using testdb::TestDatabase;
using Filter = StockQueries::Filter;
using KeywordOn = StockQueries::KeywordOn;

namespace {

const QDate kFrom(2026, 3, 10);
const QDate kTo(2026, 3, 12);

struct Doc {
    QString number;
    QDateTime time;
    QString party;      // hdghsgm / hdmxghbm
    QString target;     // hdghsmc / hdmxck
    QString op;
    QString remark;
    QString itemCode, itemName, itemInitials;
};

void addDoc(const QSqlDatabase& con, MovementKind kind, const Doc& d)
{
    StockDocument h;
    h.hddjh = d.number;
    h.hdlx = int(kind) == 9 ? QStringLiteral("QT") : stock::documentKind(kind);
    h.hdghsgm = d.party;
    h.hdghsmc = d.target;
    h.hdczy = d.op;
    h.hdbz = d.remark;
    h.hdsj = d.time;
    stock::insertDocument(con, h);
    StockDocumentLine l;
    l.Hdmxdh = d.number;
    l.hdmxbm = d.itemCode;
    l.hdmxmc = d.itemName;
    l.hdmxjp = d.itemInitials;
    l.hdmxsl = 2;
    l.hdmxdj = 1.5;
    l.hdmxje = Money::fromString(QStringLiteral("3.00"));
    l.hdmxghbm = d.party;
    l.hdmxbz = d.remark;
    l.hdmxsj = d.time;
    l.hdmxczy = d.op;
    l.hdmxzl = kind;
    l.hdmxph = QStringLiteral("P-") + d.number.right(2);
    l.hdmxck = d.target;
    stock::insertLine(con, l);
}

// The values of one column of a statement's rows, in order.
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

Filter window(MovementKind kind)
{
    Filter f;
    f.kind = kind;
    f.from = kFrom;
    f.to = kTo;
    return f;
}

// Four documents of the kind around the window [kFrom, kTo], and one inside it that is of no
// kind the queries know.
void addWindowDocs(const QSqlDatabase& con, MovementKind kind)
{
    const QString k = stock::documentKind(kind);
    addDoc(con, kind, {k + "01", QDateTime(kFrom, QTime(0, 0, 0)), "000", "T1", "0001", "首日", "AMX01", "阿莫西林", "amxl"});
    addDoc(con, kind, {k + "02", QDateTime(kTo, QTime(23, 59, 59)), "001", "T2", "0002", "末日", "DF02", "碘伏", "df"});
    addDoc(con, kind, {k + "03", QDateTime(kFrom.addDays(-1), QTime(23, 59, 59)), "000", "T1", "0001", "前一天", "AMX01", "阿莫西林", "amxl"});
    addDoc(con, kind, {k + "04", QDateTime(kTo.addDays(1), QTime(0, 0, 0)), "000", "T1", "0001", "后一天", "AMX01", "阿莫西林", "amxl"});
    addDoc(con, static_cast<MovementKind>(9), {k + "09", QDateTime(kFrom.addDays(1), QTime(12, 0)), "000", "T1", "0001",
                                               "别的单", "AMX01", "阿莫西林", "amxl"});
}

} // namespace

class TestStockQueries : public QObject {
    Q_OBJECT
private slots:
    void eachKindByWindowAndText_data() { testdb::addEngineRows(); }
    void eachKindByWindowAndText()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const MovementKind kinds[] = {MovementKind::Purchase, MovementKind::Transfer, MovementKind::Loss,
                                      MovementKind::Stocktake, MovementKind::Requisition};
        for (MovementKind kind : kinds)
            addWindowDocs(con, kind);

        for (MovementKind kind : kinds) {
            const QString k = stock::documentKind(kind);
            Filter f = window(kind);
            // Both bounds whole: 00:00:00 of the first day and 23:59:59 of the last.
            QCOMPARE(run(con, StockQueries::Documents(con, f), "hddjh"), (QStringList{k + "02", k + "01"}));
            QCOMPARE(run(con, StockQueries::Lines(con, f), "Hdmxdh"), (QStringList{k + "02", k + "01"}));

            // Text on the lines, case-insensitive: code, name or initials.
            struct Case {
                KeywordOn on;
                QString text;
                QStringList docs;
            };
            const Case cases[] = {
                {KeywordOn::Items, "amx", {k + "01"}},           {KeywordOn::Items, "碘", {k + "02"}},
                {KeywordOn::Items, "DF", {k + "02"}},            {KeywordOn::ItemsWide, "p-02", {k + "02"}},
                {KeywordOn::ItemsWide, "末日", {k + "02"}},      {KeywordOn::Items, "末日", {}},
                {KeywordOn::Remark, "首", {k + "01"}},           {KeywordOn::Operator, "0002", {k + "02"}},
                {KeywordOn::Items, "   ", {k + "02", k + "01"}},
            };
            for (const Case& c : cases) {
                f.keywordOn = c.on;
                f.keyword = c.text;
                QCOMPARE(run(con, StockQueries::Documents(con, f), "hddjh"), c.docs);
                QCOMPARE(run(con, StockQueries::Lines(con, f), "Hdmxdh"), c.docs);
            }

            // A window that starts after it ends lists nothing.
            Filter reversed = window(kind);
            std::swap(reversed.from, reversed.to);
            QVERIFY(run(con, StockQueries::Documents(con, reversed), "hddjh").isEmpty());
            // The lines of one document.
            QCOMPARE(run(con, StockQueries::LinesOf(k + "02"), "hdmxbm"), QStringList{"DF02"});
        }
    }

    // Each kind keeps its parties in its own columns: the supplier or source warehouse in
    // hdghsgm, the destination warehouse or the person's code in hdghsmc (lines: hdmxck).
    void partyFilters_data() { testdb::addEngineRows(); }
    void partyFilters()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addWindowDocs(con, MovementKind::Transfer);
        addWindowDocs(con, MovementKind::Requisition);
        addWindowDocs(con, MovementKind::Loss);
        struct Case {
            MovementKind kind;
            QString party, target, op;
            QStringList docs;
        };
        const Case cases[] = {
            {MovementKind::Transfer, "001", "", "", {"DB02"}},
            {MovementKind::Transfer, "", "T1", "", {"DB01"}},
            {MovementKind::Transfer, "000", "T2", "", {}},
            {MovementKind::Requisition, "", "T2", "", {"LY02"}},
            {MovementKind::Loss, "000", "", "0001", {"BS01"}},
            {MovementKind::Loss, "", "", "0002", {"BS02"}},
        };
        for (const Case& c : cases) {
            Filter f = window(c.kind);
            f.partyCode = c.party;
            f.targetCode = c.target;
            f.operatorCode = c.op;
            QCOMPARE(run(con, StockQueries::Documents(con, f), "hddjh"), c.docs);
            QCOMPARE(run(con, StockQueries::Lines(con, f), "Hdmxdh"), c.docs);
        }
    }

    // "%" and "_" typed by the operator are the characters themselves.
    void typedWildcardsAreLiteral_data() { testdb::addEngineRows(); }
    void typedWildcardsAreLiteral()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QDateTime at(kFrom, QTime(9, 0));
        addDoc(con, MovementKind::Stocktake, {"PD01", at, "000", "库", "0001", "", "G50", "50%葡萄糖", "ptt"});
        addDoc(con, MovementKind::Stocktake, {"PD02", at.addSecs(60), "000", "库", "0001", "", "G55", "500ml葡萄糖", "ptt"});
        addDoc(con, MovementKind::Stocktake, {"PD03", at.addSecs(120), "000", "库", "0001", "", "G_1", "葡萄糖", "ptt"});
        Filter f = window(MovementKind::Stocktake);
        f.keyword = "50%";
        QCOMPARE(run(con, StockQueries::Documents(con, f), "hddjh"), QStringList{"PD01"});
        QCOMPARE(run(con, StockQueries::Lines(con, f), "Hdmxdh"), QStringList{"PD01"});
        f.keyword = "%";
        QCOMPARE(run(con, StockQueries::Documents(con, f), "hddjh"), QStringList{"PD01"});
        f.keyword = "g_";
        QCOMPARE(run(con, StockQueries::Documents(con, f), "hddjh"), QStringList{"PD03"});
    }

    // The purchase query lists documents, shows the clicked one's header and lines, and in
    // its line mode puts the lines straight into the line grid.
    void purchaseWindow_data() { testdb::addEngineRows(); }
    void purchaseWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO ghs(Ghscode,ghsname) VALUES('000','默认供货商')");
        db::exec(con, "INSERT INTO ghs(Ghscode,ghsname) VALUES('001','二号供货商')");
        addWindowDocs(con, MovementKind::Purchase);

        TFkfjhmx w;
        QCOMPARE(w.RzComboBox1->currentText(), QString("所有供货商"));
        w.DateTimePicker1->setDate(kFrom);
        w.DateTimePicker2->setDate(kTo);
        w.RzComboBox1->setCurrentIndex(w.SupplierCodes.indexOf("001"));
        w.RzBitBtn1->click();
        QCOMPARE(w.documents()->rowCount(), 1);
        QCOMPARE(w.DocumentFooter->text(), QString("信息1项"));
        w.cxGrid2->setCurrentIndex(w.cxGrid2->model()->index(0, 1));
        QCOMPARE(w.CurrentDocument(), QString("JH02"));
        QCOMPARE(w.lines()->rowCount(), 1);
        QVERIFY(w.LineFooter->text().contains("3.00"));

        w.RzComboBox1->setCurrentIndex(0);
        w.RzComboBox2->setCurrentIndex(1);   // 货单明细
        w.RzEdit2->setText("amx");
        w.RzBitBtn1->click();
        QCOMPARE(w.lines()->rowCount(), 1);
        QCOMPARE(w.lines()->record(0).value("Hdmxdh").toString().trimmed(), QString("JH01"));
    }

    // The stocktake query opens on this computer's warehouse: "000" when System.ini has no
    // [BASE] line, the named one when it has.
    void stocktakeQueryOpensOnThisWarehouse_data() { testdb::addEngineRows(); }
    void stocktakeQueryOpensOnThisWarehouse()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        db::exec(t->con(), "INSERT INTO base(code,mc) VALUES('001','二号库房')");
        QVERIFY(Fdm->SettingsFile->readString(cfg::BASE, QString()).isEmpty());
        {
            TFkfpdtj w;
            QCOMPARE(w.RzComboBox1->currentText(), QString("默认库房"));
        }
        Fdm->SettingsFile->writeString(cfg::BASE, "001");
        TFkfpdtj w;
        QCOMPARE(w.RzComboBox1->currentText(), QString("二号库房"));
    }

    // Every stock-document query shows a full document number whole: the column is as wide as
    // its text, and in the four windows with the document list beside the lines, the list's
    // panel is wide enough that no column of it is cut, also on a 1024x768 screen.
    void documentNumbersShowWhole_data() { testdb::addEngineRows(); }
    void documentNumbersShowWhole()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QDateTime now = QDateTime::currentDateTime();
        const struct {
            MovementKind kind;
            const char* number;
        } docs[] = {{MovementKind::Loss, "BS26121400000012"},
                    {MovementKind::Transfer, "DB26121400000012"},
                    {MovementKind::Stocktake, "PD26121400000012"},
                    {MovementKind::Purchase, "JH26121400000012"},
                    {MovementKind::Requisition, "LY26121400000012"}};
        for (const auto& d : docs)
            addDoc(con, d.kind, {d.number, now, "000", "000", "0001", "", "AMX01", "阿莫西林", "amxl"});
        TFkfbscx loss;
        TFkfdbtj transfer;
        TFkfpdtj stocktake;
        TFkfjhmx purchase;
        TFkflycx requisition;
        QDialog* windows[] = {&loss, &transfer, &stocktake, &purchase, &requisition};
        for (int i = 0; i < 5; ++i) {
            windows[i]->resize(1024, 768);   // maximised where the window opens so
            windows[i]->show();
            windows[i]->findChild<QPushButton*>("RzBitBtn1")->click();
            const QString number = QString::fromLatin1(docs[i].number);
            bool found = false;
            for (QTableView* grid : windows[i]->findChildren<QTableView*>()) {
                const QAbstractItemModel* m = grid->model();
                for (int c = 0; c < m->columnCount() && m->rowCount() > 0; ++c) {
                    if (grid->isColumnHidden(c) || m->index(0, c).data().toString().trimmed() != number)
                        continue;
                    found = true;
                    QVERIFY2(grid->columnWidth(c) > grid->fontMetrics().horizontalAdvance(number) + 6, docs[i].number);
                }
            }
            QVERIFY2(found, docs[i].number);
            if (auto* form = qobject_cast<StockQueryForm*>(windows[i])) {
                QTRY_VERIFY2(form->cxGrid2->horizontalHeader()->length() <= form->cxGrid2->viewport()->width(),
                             docs[i].number);
                QVERIFY(form->cxGrid2->isVisible());
            }
        }
    }
};

QTEST_MAIN(TestStockQueries)
#include "tst_stockqueries.moc"
