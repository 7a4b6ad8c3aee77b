// Exporting what a grid shows: the visible columns in their shown order, to a workbook or to
// tab-separated text, with the operator told how it went.

#include "platform/ui/Dialogs.h"
#include "platform/ui/GridExport.h"

#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    void exportGrid()
    {
        QTemporaryDir dir;
        // The file holds what the grid shows: no hidden key column, the columns in their shown order.
        QStandardItemModel model(0, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("zkmxcode")});
        QTableView grid;
        grid.setModel(&model);
        grid.setColumnHidden(2, true);
        ui::ScopedAnswerer ans;
        ans->nextSaveFile = dir.filePath("list");
        ui::ExportGrid(&grid, ui::ExcelExport); // empty grid: no dialog, no message
        QVERIFY(ans->messages.isEmpty());
        model.appendRow({new QStandardItem("001"), new QStandardItem("猫粮\t大袋"), new QStandardItem("KEY")});
        ui::ExportGrid(&grid, ui::ExcelExport);
        QCOMPARE(ans->last(), QStringLiteral("导出成功！"));
        QFile xlsx(dir.filePath("list.xlsx"));
        QVERIFY(xlsx.open(QIODevice::ReadOnly));
        QVERIFY(xlsx.read(2) == "PK");
        ans->nextSaveFile = dir.filePath("list.txt");
        ui::ExportGrid(&grid, ui::TextExport);
        QFile txt(dir.filePath("list.txt"));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(txt.readAll()), QStringLiteral("编码\t名称\n001\t猫粮 大袋\n"));
        grid.horizontalHeader()->moveSection(1, 0);
        ui::ExportGrid(&grid, ui::TextExport);
        txt.seek(0);
        QCOMPARE(QString::fromUtf8(txt.readAll()), QStringLiteral("名称\t编码\n猫粮 大袋\t001\n"));
        ans->nextSaveFile = dir.filePath("no-such-folder/list");
        ui::ExportGrid(&grid, ui::TextExport);
        QCOMPARE(ans->last(), QStringLiteral("导出失败！"));
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
