// Excel exports write amounts and quantities as number cells shown with two decimals, while
// codes and phone numbers stay text: the query grids and the storeroom's shown-grid export, on
// both engines, read back from the written workbook.
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "frontdesk/QueryGrid.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridExport.h"
#include "storeroom/StockQueryForm.h"

#include <QHash>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

using testdb::TestDatabase;

namespace {

// Returns the raw bytes of one entry inside the zip archive that an .xlsx file is. If the archive
// or the entry can't be opened, it returns an empty array, so the XML readers below find nothing
// and secondRow gives an empty list. The 0 passed to unzLocateFile leaves name matching to the
// platform's default case handling.
QByteArray zipEntry(const QString& file, const char* name)
{
    unzFile z = unzOpen(file.toLocal8Bit().constData());
    if (!z)
        return {};
    QByteArray out;
    if (unzLocateFile(z, name, 0) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        char buf[4096];
        int n = 0;
        // Reads in 4096-byte chunks until minizip reports 0 for end of data or a negative value
        // for an error. Either way the bytes read so far are kept.
        while ((n = unzReadCurrentFile(z, buf, sizeof buf)) > 0)
            out.append(buf, n);
        unzCloseCurrentFile(z);
    }
    unzClose(z);
    return out;
}

// The cells of the first sheet's second row as "number 12.5 0.00" or "text": the cell kind, the
// stored value of a number and its shown format.
QStringList secondRow(const QString& file)
{
    // Formats: cellXfs index -> numFmtId; built-in 2 is "0.00".
    QList<int> xfs;
    // Built-in number formats are not listed as numFmt elements in styles.xml, so id 2 is entered
    // here. Custom formats the workbook declares are added by the loop.
    QHash<int, QString> codes{{2, QStringLiteral("0.00")}};
    QXmlStreamReader st(zipEntry(file, "xl/styles.xml"));
    // Only xf elements inside cellXfs are collected. The xf elements under cellStyleXfs would
    // otherwise shift positions, and a cell's s attribute indexes cellXfs by position.
    bool inXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == QLatin1String("numFmt"))
            codes.insert(st.attributes().value("numFmtId").toInt(), st.attributes().value("formatCode").toString());
        else if (st.isStartElement() && st.name() == QLatin1String("cellXfs"))
            inXfs = true;
        else if (st.isEndElement() && st.name() == QLatin1String("cellXfs"))
            inXfs = false;
        else if (inXfs && st.isStartElement() && st.name() == QLatin1String("xf"))
            xfs << st.attributes().value("numFmtId").toInt();
    }
    QStringList cells;
    QXmlStreamReader x(zipEntry(file, "xl/worksheets/sheet1.xml"));
    bool inRow = false;
    // Holds the t and s attributes of the last c element seen, which the following v belongs to. A
    // cell with no v element adds no entry.
    QString kind, style;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row"))
            inRow = x.attributes().value("r") == QLatin1String("2");
        else if (inRow && x.isStartElement() && x.name() == QLatin1String("c")) {
            kind = x.attributes().value("t").toString();
            style = x.attributes().value("s").toString();
        } else if (inRow && x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            // A missing t marks a number. Example: s="1", where xfs[1] is 2, maps to "0.00" and
            // gives "number 1234.5 0.00". A missing s reads as index 0, and a format id absent
            // from codes yields an empty format.
            if (kind.isEmpty() || kind == QLatin1String("n"))
                cells << QStringLiteral("number %1 %2").arg(v, codes.value(xfs.value(style.toInt())));
            else
                cells << QStringLiteral("text");
        }
    }
    return cells;
}

// The code has a leading zero and the phone is all digits. Both would change form as numbers,
// which is why they are expected as text.
void seed(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpPhone,Empje) "
                 "VALUES('0000000001','K001','0012','张三','13900000001',1234.5)").exec();
}

// sl is 1234.5 / 3 = 411.5 exactly, so both engines store the same value.
const char* kSql = "SELECT Empcode, EmpPhone, Empje, Empje/3 AS sl, Empname FROM Emp_jbzl";
// One entry per selected column, in the same order as kSql.
const QStringList kExpected{"text", "text", "number 1234.5 0.00", "number 411.5 0.00", "text"};

} // namespace

class TestExcelNumbers : public QObject {
    Q_OBJECT
private slots:
    void queryGrid_data() { testdb::addEngineRows(); }
    void queryGrid()
    {
        QUVELA_TEST_DB(t);
        // Code under test reaches the data module through the global Fdm, so Fdm is pointed at
        // this database before anything runs.
        Fdm = &t->fdm();
        seed(t->con());
        QSqlQueryModel source;
        // Money and Quantity are the column kinds expected to come out as number cells. The Text
        // columns cover the code, the phone and the name.
        querygrid::GridModel grid(&source, {{"Empcode", "客户编号", ListColumn::Text}, {"EmpPhone", "电话", ListColumn::Text},
                                            {"Empje", "余额", ListColumn::Money}, {"sl", "数量", ListColumn::Quantity, 5},
                                            {"Empname", "姓名", ListColumn::Text}});
        querygrid::Query q;
        q.sql = QString::fromLatin1(kSql);
        querygrid::fill(t->con(), &grid, q);
        QCOMPARE(grid.rowCount(), 1);
        ui::ScopedAnswerer ans;
        // The save dialog is answered with a name that has no extension, and the workbook is then
        // read from "grid.xlsx", so the export supplies the extension.
        ans->nextSaveFile = t->appDir() + "grid";
        QTableView view;
        view.setModel(&grid);
        ui::ExportGrid(&view, ui::ExcelExport);
        QCOMPARE(ans->last(), QStringLiteral("导出成功！"));
        QCOMPARE(secondRow(t->appDir() + "grid.xlsx"), kExpected);
    }

    void storeroomShownGrid_data() { testdb::addEngineRows(); }
    void storeroomShownGrid()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        QSqlQueryModel source;
        // Unlike the query grid, this model carries no column kinds, yet the same cell kinds and
        // formats are expected.
        querygrid::open(t->con(), &source, {QString::fromLatin1(kSql), {}});
        QCOMPARE(source.rowCount(), 1);
        QTableView view;
        view.setModel(&source);
        ui::ScopedAnswerer ans;
        ans->nextSaveFile = t->appDir() + "shown";
        storequery::exportShown(&view, &source);
        QCOMPARE(ans->last(), QStringLiteral("导出成功！"));
        QCOMPARE(secondRow(t->appDir() + "shown.xlsx"), kExpected);
    }
};

QTEST_MAIN(TestExcelNumbers)
#include "tst_excelnumbers.moc"
