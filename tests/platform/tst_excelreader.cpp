#include "platform/excel/ExcelReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using excel::ExcelReader;
using excel::SheetTable;

namespace {

// The workbooks in tests/storeroom/data were written by LibreOffice from receipt_lines.fods:
// sheet "Sheet1" with the receipt headers in a shuffled order, sheet "缺列" without 批号 and
// sheet "坏行" whose second line has a quantity of 0.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("QUVELA_SOURCE_DIR") + QStringLiteral("/tests/storeroom/data/") + name;
}

const QStringList kReceiptHeaders = {"编码", "名称", "数量", "单位", "有效期至", "进价", "批号", "生产日期"};

} // namespace

class TestExcelReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("QUVELA_SOURCE_DIR"), "QUVELA_SOURCE_DIR names the source tree");
    }

    void readsSheetsByHeader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << QStringLiteral("receipt_lines.xls");
        QTest::newRow("xlsx") << QStringLiteral("receipt_lines.xlsx");
    }
    void readsSheetsByHeader()
    {
        QFETCH(QString, file);
        ExcelReader x;
        QVERIFY2(x.open(fixture(file)), qPrintable(x.errorString()));
        QCOMPARE(x.sheetNames(), QStringList({"Sheet1", "缺列", "坏行"}));

        SheetTable t;
        // Sheet names are compared without case, as the spreadsheet does.
        QVERIFY2(x.readSheet(QStringLiteral("sheet1"), &t, kReceiptHeaders), qPrintable(x.errorString()));
        QCOMPARE(t.sheetName, QStringLiteral("Sheet1"));
        QCOMPARE(t.rowCount(), 3);
        // The headers stand in another order than the import lists them.
        QCOMPARE(t.columnOf(QStringLiteral("进价")), 0);
        QCOMPARE(t.columnOf(QStringLiteral("编码")), 2);

        struct Expect {
            const char* header;
            QStringList cells;
        };
        const Expect expected[] = {
            {"编码", {"001", "002", "010"}},                     // codes stay text, leading zeros kept
            {"名称", {"阿莫西林胶囊", "医用纱布", "一次性针筒"}},
            {"批号", {"B001", "", "0012"}},
            {"数量", {"10", "2.5", "100"}},                      // numbers keep their value
            {"进价", {"12.5", "3.25", "0.1"}},
            {"有效期至", {"2027-06-30", "", "20281231"}},        // a date cell, a blank, a typed number
            {"生产日期", {"20250101", "", "2025-02-03"}},        // text cells stay as typed
            {"到货时间", {"2026-03-01 08:30:00", "", ""}},       // a date with a time of day
        };
        for (const Expect& e : expected) {
            for (int r = 0; r < 3; ++r)
                QCOMPARE(t.value(r, QString::fromUtf8(e.header)), e.cells[r]);
        }
        QVERIFY(t.value(0, QStringLiteral("没有这列")).isEmpty());
        QVERIFY(!t.isBlankRow(1));
    }

    void missingSheetOrColumnIsNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << QStringLiteral("receipt_lines.xls");
        QTest::newRow("xlsx") << QStringLiteral("receipt_lines.xlsx");
    }
    void missingSheetOrColumnIsNamed()
    {
        QFETCH(QString, file);
        ExcelReader x;
        QVERIFY(x.open(fixture(file)));
        SheetTable t;
        QVERIFY(!x.readSheet(QStringLiteral("Sheet9"), &t));
        QCOMPARE(x.error(), ExcelReader::Error::SheetMissing);
        QCOMPARE(x.missingName(), QStringLiteral("Sheet9"));
        QVERIFY(x.errorString().contains(QStringLiteral("Sheet9")));

        QVERIFY(!x.readSheet(QStringLiteral("缺列"), &t, kReceiptHeaders));
        QCOMPARE(x.error(), ExcelReader::Error::HeaderMissing);
        QCOMPARE(x.missingName(), QStringLiteral("批号"));
        QCOMPARE(x.errorString(), QStringLiteral("Execl文件缺少表头 批号 ,请到Excel文件增加该表头！"));

        // Without required headers the same sheet reads, and a later good read clears the error.
        QVERIFY(x.readSheet(QStringLiteral("缺列"), &t));
        QCOMPARE(x.error(), ExcelReader::Error::None);
        QCOMPARE(t.value(0, QStringLiteral("编码")), QStringLiteral("001"));
        QCOMPARE(t.firstMissing(kReceiptHeaders), QStringLiteral("批号"));
    }

    // LibreOffice stores formula results and empty text cells in ways the .xls library we used
    // could not read (a blank formula, a sheet that would not open); both formats read as shown.
    void formulaResultsAndEmptyTextCellsReadAsShown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << QStringLiteral("formula_cells.xls");
        QTest::newRow("xlsx") << QStringLiteral("formula_cells.xlsx");
    }
    void formulaResultsAndEmptyTextCellsReadAsShown()
    {
        QFETCH(QString, file);
        ExcelReader x;
        QVERIFY2(x.open(fixture(file)), qPrintable(x.errorString()));
        SheetTable t;
        QVERIFY2(x.readSheet(QStringLiteral("Sheet1"), &t), qPrintable(x.errorString()));
        QCOMPARE(t.rowCount(), 2);
        const struct {
            const char* header;
            const char* first;
            const char* second;
        } expected[] = {
            {"编码", "001", "002"},
            {"名称", "医用纱布", "一次性针筒"},   // a text formula; plain text
            {"数量", "5", ""},                    // a number formula; an empty text cell
            {"进价", "2.5", "#DIV/0!"},           // a rounded result; an error result
            {"有效期至", "2027-06-30", ""},       // a date formula
            {"备注", "", ""},                     // an empty text cell; a formula giving ""
            {"已核对", "TRUE", "是"},             // a yes/no formula
        };
        for (const auto& e : expected) {
            QCOMPARE(t.value(0, QString::fromUtf8(e.header)), QString::fromUtf8(e.first));
            QCOMPARE(t.value(1, QString::fromUtf8(e.header)), QString::fromUtf8(e.second));
        }
    }

    void unreadableFilesAreRefused()
    {
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        auto head = [](const QString& name, int n) {
            QFile f(fixture(name));
            return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
        };
        write(QStringLiteral("text.xls"), "编码,名称\n001,纱布\n");
        write(QStringLiteral("cut.xlsx"), head(QStringLiteral("receipt_lines.xlsx"), 1500));
        write(QStringLiteral("cut.xls"), head(QStringLiteral("receipt_lines.xls"), 1500));
        write(QStringLiteral("empty.xlsx"), QByteArray());

        const struct {
            const char* name;
            ExcelReader::Error error;
        } cases[] = {
            {"none.xls", ExcelReader::Error::FileMissing},
            {"text.xls", ExcelReader::Error::Unreadable},
            {"cut.xlsx", ExcelReader::Error::Unreadable},
            {"cut.xls", ExcelReader::Error::Unreadable},
            {"empty.xlsx", ExcelReader::Error::Unreadable},
        };
        for (const auto& c : cases) {
            ExcelReader x;
            const QString name = QString::fromUtf8(c.name);
            QVERIFY2(!x.open(dir.filePath(name)), c.name);
            QCOMPARE(x.error(), c.error);
            QVERIFY2(x.errorString().contains(name), qPrintable(x.errorString()));
            QVERIFY(x.sheetNames().isEmpty());
            SheetTable t;
            QVERIFY(!x.readSheet(QStringLiteral("Sheet1"), &t));
        }
    }
};

QTEST_GUILESS_MAIN(TestExcelReader)
#include "tst_excelreader.moc"
