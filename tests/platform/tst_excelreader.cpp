#include "common/LargeSheet.h"
#include "platform/excel/ExcelReader.h"
#include "platform/excel/Workbook.h"

#include "platform/process/LimitedRun.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <minizip/zip.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>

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

void addBothFormats(const char* base)
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << QString::fromUtf8(base) + QStringLiteral(".xls");
    QTest::newRow("xlsx") << QString::fromUtf8(base) + QStringLiteral(".xlsx");
}

// A part of a crafted .xlsx: `head`, then `body` written `times` times, then `tail`.
struct Part {
    const char* name;
    QByteArray head;
    QByteArray body = {};
    int times = 0;
    QByteArray tail = {};
};

bool writeZip(const QString& path, const QList<Part>& parts)
{
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!z)
        return false;
    bool ok = true;
    auto put = [&](const QByteArray& b) {
        ok = ok && (b.isEmpty() || zipWriteInFileInZip(z, b.constData(), unsigned(b.size())) == ZIP_OK);
    };
    for (const Part& p : parts) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip64(z, p.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_SPEED, 1) == ZIP_OK;
        put(p.head);
        for (int i = 0; i < p.times; ++i)
            put(p.body);
        put(p.tail);
        ok = ok && zipCloseFileInZip(z) == ZIP_OK;
    }
    return zipClose(z, nullptr) == ZIP_OK && ok;
}

// A workbook of one sheet "Sheet1" with these rows and shared strings.
QList<Part> workbookParts(const QByteArray& rows, const Part& sharedStrings)
{
    return {
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows
             + "</sheetData></worksheet>"},
        sharedStrings,
    };
}

Part sharedStrings(const QByteArray& items)
{
    return {"xl/sharedStrings.xml", "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>"};
}

QByteArray inlineCell(const QByteArray& ref, const QByteArray& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The header row of the crafted sheets: 编码 and 名称.
const QByteArray kHeaderRow = "<row r=\"1\">" + inlineCell("A1", "编码") + inlineCell("B1", "名称") + "</row>";

QByteArray nested(const QByteArray& text, int depth)
{
    return QByteArray("<x>").repeated(depth) + text + QByteArray("</x>").repeated(depth);
}

// The reader program's peak memory over every file it was given; the sanitizer build's shadow
// memory and quarantine add to it.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 kChildPeakMb = 1500;
#else
constexpr qint64 kChildPeakMb = 400;
#endif

// Peak resident memory in MB of this program, or of the largest child it waited for.
qint64 peakMegabytes(int who)
{
    struct rusage u;
    getrusage(who, &u);
    return qint64(u.ru_maxrss) / 1024;
}

// Processor time in ms of this program (all its threads), or of the children it waited for:
// what a file costs to read, whatever else the machine is doing meanwhile.
qint64 processorMs(int who)
{
    struct rusage u;
    getrusage(who, &u);
    return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000 + (qint64(u.ru_utime.tv_usec) + u.ru_stime.tv_usec) / 1000;
}

// A crafted file may cost the reader and the desk this much processor time together, far
// below the reader's own limit (a file that reached that limit would be refused as too long
// to read, a different message).
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 kCraftedProcessorMs = 20000;
#else
constexpr qint64 kCraftedProcessorMs = 8000;
#endif

// The output of `sh -c 'echo $$; exec sleep 1000'` is the sleeper's process id; true when that
// process is gone (ended and waited for), false while it still runs (then it is ended here).
bool sleeperGone(const QByteArray& output)
{
    bool ok = false;
    const pid_t pid = pid_t(output.trimmed().toLongLong(&ok));
    if (!ok || pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    ::kill(pid, SIGKILL);
    return false;
}

} // namespace

class TestExcelReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("QUVELA_SOURCE_DIR"), "QUVELA_SOURCE_DIR names the source tree");
    }

    void readsSheetsByHeader_data() { addBothFormats("receipt_lines"); }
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

    void missingSheetOrColumnIsNamed_data() { addBothFormats("receipt_lines"); }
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
    void formulaResultsAndEmptyTextCellsReadAsShown_data() { addBothFormats("formula_cells"); }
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

    // Files made to break a reader: each is read to its value or refused with a message, quickly
    // and within bounded memory, and the desk goes on.
    void craftedWorkbooksAreReadOrRefused_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<int>("bombMegabytes");
        QTest::addColumn<QString>("name");     // 名称 of the first line, when the sheet reads
        QTest::addColumn<QString>("refusal");  // part of the message, when it is refused

        const int deep = 80000;
        const QByteArray line2 = "<row r=\"2\">" + inlineCell("A2", "001");
        QTest::newRow("text nested 80,000 deep in a cell")
            << QByteArray(kHeaderRow + line2 + inlineCell("B2", nested("深", deep)) + "</row>") << QByteArray()
            << 0 << QStringLiteral("深") << QString();
        QTest::newRow("text nested 80,000 deep in a shared string")
            << QByteArray(kHeaderRow + line2 + "<c r=\"B2\" t=\"s\"><v>0</v></c></row>")
            << QByteArray("<si><t>" + nested("深", deep) + "</t></si>") << 0 << QStringLiteral("深") << QString();
        QTest::newRow("elements nested 80,000 deep beside a value")
            << QByteArray(kHeaderRow + line2 + "<c r=\"B2\" t=\"inlineStr\">" + nested("", deep) + "<is><t>深</t></is></c></row>")
            << QByteArray() << 0 << QStringLiteral("深") << QString();
        QTest::newRow("escapes in a shared string")
            << QByteArray(kHeaderRow + line2 + "<c r=\"B2\" t=\"s\"><v>0</v></c></row>")
            << QByteArray("<si><t>x_x0001_y</t></si>") << 0 << QStringLiteral("x\x01y") << QString();
        QTest::newRow("escapes in an inline string")
            << QByteArray(kHeaderRow + line2 + inlineCell("B2", "a_x005F_x0041_b_x4e2d__x12_") + "</row>") << QByteArray()
            << 0 << QStringLiteral("a_x0041_b中_x12_") << QString();
        QTest::newRow("a value in the last cell XFD1048576")
            << QByteArray(kHeaderRow + "<row r=\"1048576\">" + inlineCell("XFD1048576", "远") + "</row>") << QByteArray()
            << 0 << QString() << QStringLiteral("第 1048576 行");
        const struct {
            const char* tag;
            QByteArray row;
        } badNumbers[] = {
            {"row -2147483648", "<row r=\"-2147483648\">" + inlineCell("A2", "001") + "</row>"},
            {"row 4294967298", "<row r=\"4294967298\"><c t=\"inlineStr\"><is><t>001</t></is></c></row>"},
            {"cell A-2147483648", "<row>" + inlineCell("A-2147483648", "001") + "</row>"},
            {"cell B99999999999", "<row>" + inlineCell("B99999999999", "001") + "</row>"},
            {"cell XFE2", "<row>" + inlineCell("XFE2", "001") + "</row>"},
        };
        for (const auto& b : badNumbers) {
            QTest::newRow(b.tag) << QByteArray(kHeaderRow + b.row) << QByteArray() << 0 << QString()
                                 << QStringLiteral("无法读取Excel文件 crafted.xlsx 的工作表 Sheet1");
        }
        QTest::newRow("shared strings unpacking to 80 MB")
            << QByteArray(kHeaderRow) << QByteArray() << 80 << QString() << QStringLiteral("解压后的数据超过 64 MB");
    }
    void craftedWorkbooksAreReadOrRefused()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, shared);
        QFETCH(int, bombMegabytes);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crafted.xlsx"));
        Part strings = sharedStrings(shared);
        if (bombMegabytes > 0) {
            strings.body = QByteArray("<si><t>炸弹</t></si>").repeated(1 << 16); // 1 MB
            strings.times = bombMegabytes;
            strings.head.chop(int(qstrlen("</sst>")));
            strings.tail = "</sst>";
        }
        QVERIFY(writeZip(path, workbookParts(rows, strings)));
        QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);

        const qint64 peakBefore = peakMegabytes(RUSAGE_SELF);
        const qint64 deskBefore = processorMs(RUSAGE_SELF);
        const qint64 readerBefore = processorMs(RUSAGE_CHILDREN);
        ExcelReader x;
        SheetTable t;
        const bool read = x.open(path) && x.readSheet(QStringLiteral("Sheet1"), &t, {"编码", "名称"});
        const qint64 desk = processorMs(RUSAGE_SELF) - deskBefore;
        const qint64 reader = processorMs(RUSAGE_CHILDREN) - readerBefore;
        QVERIFY2(desk + reader < kCraftedProcessorMs,
                 qPrintable(QStringLiteral("processor time: the reader %1 ms, the desk %2 ms").arg(reader).arg(desk)));
        if (refusal.isEmpty()) {
            QVERIFY2(read, qPrintable(x.errorString()));
            QCOMPARE(t.value(0, QStringLiteral("名称")), name);
        } else {
            QVERIFY(!read);
            QCOMPARE(x.error(), ExcelReader::Error::Unreadable);
            QVERIFY2(x.errorString().contains(refusal), qPrintable(x.errorString()));
        }
        QVERIFY2(peakMegabytes(RUSAGE_SELF) - peakBefore < 50, "the desk's memory grew");
        QVERIFY2(peakMegabytes(RUSAGE_CHILDREN) < kChildPeakMb, qPrintable(QString::number(peakMegabytes(RUSAGE_CHILDREN))));
    }

    // One value far to the right (XFD1) beside a long sheet: only the cells with values are kept.
    void farRightValueKeepsSheetSmall()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
        QByteArray rows = "<row r=\"1\">" + inlineCell("A1", "编码") + inlineCell("B1", "名称") + inlineCell("XFD1", "远") + "</row>";
        for (int r = 2; r <= 3001; ++r) {
            const QByteArray n = QByteArray::number(r);
            rows += "<row r=\"" + n + "\">" + inlineCell("A" + n, n) + inlineCell("B" + n, "纱布" + n) + "</row>";
        }
        QVERIFY(writeZip(path, workbookParts(rows, sharedStrings({}))));
        const qint64 peakBefore = peakMegabytes(RUSAGE_SELF);
        ExcelReader x;
        SheetTable t;
        QVERIFY2(x.open(path) && x.readSheet(QStringLiteral("Sheet1"), &t), qPrintable(x.errorString()));
        QCOMPARE(t.rowCount(), 3000);
        QCOMPARE(t.headers.size(), 16384);
        QCOMPARE(t.columnOf(QStringLiteral("远")), 16383);
        QCOMPARE(t.value(2999, QStringLiteral("名称")), QStringLiteral("纱布3001"));
        QVERIFY(t.value(2999, QStringLiteral("远")).isEmpty());
        QVERIFY2(peakMegabytes(RUSAGE_SELF) - peakBefore < 30, "the desk's memory grew");
    }

    // A large honest sheet: the desk keeps little more than its cells' text, taken as it arrives.
    void largeSheetKeepsTheDeskNearItsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.xlsx"));
        constexpr int kRows = 25000, kColumns = 12; // 300,000 cells
        QStringList headers;
        for (int c = 0; c < kColumns; ++c)
            headers << QStringLiteral("列%1").arg(c);
        QVERIFY(testsheets::writeLargeSheet(path, QStringLiteral("Sheet1"), headers, kRows, [](int r, int c) -> QVariant {
            return c % 2 ? QVariant(r * 0.25 + c) : QVariant(QStringLiteral("品%1-%2").arg(r).arg(c));
        }));
        const qint64 peakBefore = peakMegabytes(RUSAGE_SELF);
        ExcelReader x;
        SheetTable t;
        QVERIFY2(x.open(path) && x.readSheet(QStringLiteral("Sheet1"), &t, headers), qPrintable(x.errorString()));
        QCOMPARE(t.rowCount(), kRows);
        qint64 chars = 0;
        for (int r = 0; r < kRows; ++r) {
            for (const QString& h : headers)
                chars += t.value(r, h).size();
        }
        QCOMPARE(t.value(kRows - 1, QStringLiteral("列10")), QStringLiteral("品25000-10"));
        QCOMPARE(t.value(0, QStringLiteral("列1")), QStringLiteral("1.25"));
        QVERIFY(chars > 2000000);
#ifndef __SANITIZE_ADDRESS__ // the sanitizer build keeps freed memory in quarantine
        // About 6 MB of text and places; the whole answer decoded and sorted at once took ten times that.
        const qint64 grew = peakMegabytes(RUSAGE_SELF) - peakBefore;
        QVERIFY2(grew < 24, qPrintable(QString::number(grew)));
#else
        Q_UNUSED(peakBefore);
#endif
    }

    // A sheet of more than a million values is refused with a message before it fills the desk.
    void sheetBeyondTheCellLimitIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.xlsx"));
        QList<Part> parts = workbookParts(kHeaderRow, sharedStrings({}));
        Part& sheet = parts[2];
        const qsizetype end = sheet.head.indexOf("</sheetData>");
        sheet.tail = sheet.head.mid(end);
        sheet.head.truncate(end);
        sheet.body = "<row>" + QByteArray("<c><v>1</v></c>").repeated(11) + "</row>"; // no references: one after the other
        sheet.times = 95000;
        QVERIFY(writeZip(path, parts));
        ExcelReader x;
        SheetTable t;
        QVERIFY(x.open(path));
        QVERIFY(!x.readSheet(QStringLiteral("Sheet1"), &t));
        QCOMPARE(x.error(), ExcelReader::Error::Unreadable);
        QVERIFY2(x.errorString().contains(QStringLiteral("超过 1000000 个")), qPrintable(x.errorString()));
    }

    // The imports list a workbook's sheets when it is chosen and read a sheet when the operator
    // confirms: the file is read once, and again only once it changed.
    void unchangedFileIsReadOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("once.xlsx"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("receipt_lines.xlsx")), path));
        const int before = ExcelReader::filesRead();
        ExcelReader x;
        QVERIFY(x.open(path));
        QCOMPARE(x.sheetNames().size(), 3);
        ExcelReader again;
        SheetTable t;
        QVERIFY(again.open(path) && again.readSheet(QStringLiteral("Sheet1"), &t, kReceiptHeaders));
        QCOMPARE(ExcelReader::filesRead(), before + 1);

        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(fixture(QStringLiteral("formula_cells.xlsx")), path));
        QVERIFY(again.open(path) && again.readSheet(QStringLiteral("Sheet1"), &t));
        QCOMPARE(ExcelReader::filesRead(), before + 2);
        QCOMPARE(t.value(0, QStringLiteral("名称")), QStringLiteral("医用纱布"));
    }

    // Real workbooks with one byte changed, a few hundred of them: each reads or is refused with
    // a message, and the desk goes on.
    void mutatedWorkbooksNeverEndTheDesk()
    {
        QTemporaryDir dir;
        QRandomGenerator random(20261214);
        int opened = 0, refused = 0;
        for (const char* name : {"receipt_lines.xls", "formula_cells.xls", "receipt_lines.xlsx", "formula_cells.xlsx"}) {
            QFile f(fixture(QString::fromUtf8(name)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray original = f.readAll();
            for (int i = 0; i < 80; ++i) {
                QByteArray bytes = original;
                const qsizetype at = qsizetype(random.bounded(quint32(bytes.size())));
                bytes[at] = char(bytes[at] ^ char(1 + random.bounded(255)));
                const QString path = dir.filePath(QStringLiteral("%1-%2").arg(i).arg(QString::fromUtf8(name)));
                QFile m(path);
                QVERIFY(m.open(QIODevice::WriteOnly));
                m.write(bytes);
                m.close();
                ExcelReader x;
                if (!x.open(path)) {
                    QVERIFY(!x.errorString().isEmpty());
                    ++refused;
                    continue;
                }
                ++opened;
                for (const QString& sheet : x.sheetNames()) {
                    SheetTable t;
                    QVERIFY(x.readSheet(sheet, &t) || !x.errorString().isEmpty());
                }
                QFile::remove(path);
            }
        }
        QVERIFY(opened > 0 && refused > 0);
        QVERIFY2(peakMegabytes(RUSAGE_CHILDREN) < kChildPeakMb, qPrintable(QString::number(peakMegabytes(RUSAGE_CHILDREN))));
    }

    // The reader program's ends the desk turns into messages: a crash, processor time run out,
    // a child blocked past the wall-clock backstop, a memory limit that holds, too much output; and
    // its output handed on piece by piece, refused, or cut short by a cancel.
    void limitedRunReportsCrashTimeoutAndMemory()
    {
        using process::RunResult;
        process::Limits limits;
        limits.backstopMs = 60000;   // a backstop no run here reaches but the one that waits for it
        limits.memoryBytes = 64LL * 1024 * 1024;
        QCOMPARE(process::runLimited(QStringLiteral("/bin/sh"), {"-c", "kill -SEGV $$"}, limits).status, RunResult::Status::Crashed);
        // Ended at the backstop, not waited for: the sleeper is gone when the run returns.
        const QStringList sleeper{"-c", "echo $$; exec sleep 1000"};
        QByteArray said;
        const auto keep = [&said](const QByteArray& piece) {
            said += piece;
            return true;
        };
        process::Limits shortBackstop = limits;
        shortBackstop.backstopMs = 1000;
        QCOMPARE(process::runLimited(QStringLiteral("/bin/sh"), sleeper, shortBackstop, keep).status, RunResult::Status::TimedOut);
        QVERIFY2(sleeperGone(said), said.constData());
#ifndef __SANITIZE_ADDRESS__  // the sanitizer build sets no address-space limit
        // 200 MB in one string cannot be had under a limit of 64 MB.
        const RunResult big = process::runLimited(QStringLiteral("/usr/bin/awk"),
                                                  {"BEGIN { s = sprintf(\"%200000000s\", \"\"); print length(s) }"}, limits);
        QVERIFY(big.status != RunResult::Status::Finished || big.exitCode != 0);
#endif
        const RunResult done = process::runLimited(QStringLiteral("/bin/sh"), {"-c", "printf abc; exit 4"}, limits);
        QCOMPARE(done.status, RunResult::Status::Finished);
        QCOMPARE(done.exitCode, 4);
        QCOMPARE(done.output, QByteArray("abc"));

        // A child that only works is ended by its processor time, not by the clock.
        process::Limits work = limits;
        work.cpuSeconds = 1;
        work.backstopMs = 60000;
        QCOMPARE(process::runLimited(QStringLiteral("/bin/sh"), {"-c", "while :; do :; done"}, work).status,
                 RunResult::Status::OutOfTime);

        limits.backstopMs = 20000;
        QByteArray taken;
        const RunResult piecewise = process::runLimited(QStringLiteral("/bin/sh"), {"-c", "printf abc; sleep 0.2; printf def"}, limits,
                                                        [&](const QByteArray& piece) {
                                                            taken += piece;
                                                            return true;
                                                        });
        QCOMPARE(piecewise.status, RunResult::Status::Finished);
        QCOMPARE(taken, QByteArray("abcdef"));
        QVERIFY(piecewise.output.isEmpty());
        QCOMPARE(process::runLimited(QStringLiteral("/bin/sh"), {"-c", "yes"}, limits, [](const QByteArray&) { return false; }).status,
                 RunResult::Status::Refused);
        // A cancel ends the child as soon as it has said who it is.
        std::atomic<bool> cancelled{false};
        said.clear();
        QCOMPARE(process::runLimited(QStringLiteral("/bin/sh"), sleeper, limits,
                                     [&](const QByteArray& piece) {
                                         said += piece;
                                         if (said.endsWith('\n'))
                                             cancelled = true;
                                         return true;
                                     },
                                     &cancelled)
                     .status,
                 RunResult::Status::Cancelled);
        QVERIFY2(sleeperGone(said), said.constData());
        limits.maxOutputBytes = 1000;
        QCOMPARE(process::runLimited(QStringLiteral("/bin/sh"), {"-c", "yes"}, limits).status, RunResult::Status::TooMuchOutput);
    }

    // The reader's answer is taken as it arrives, in pieces of any size, and every bound is
    // checked before anything is kept: a damaged or lying answer is refused.
    void readerAnswerIsCheckedAsItArrives()
    {
        QByteArray stream;
        excel::WorkbookWriter w([&](const QByteArray& block) {
            stream += block;
            return true;
        });
        w.beginSheet(QStringLiteral("Sheet1"));
        w.cell(0, 1, QStringLiteral("名称"));
        w.cell(0, 0, QStringLiteral("编码"));
        w.cell(1, 0, QStringLiteral("001"));
        w.progress(500);
        w.cell(1, 1, QStringLiteral("纱布"));
        w.cell(1, 0, QStringLiteral("002")); // of two cells in one place the later counts
        w.cell(2, 3, QStringLiteral(" \u3000"));
        w.beginSheet(QStringLiteral("坏"));
        w.cell(0, 0, QStringLiteral("x"));
        w.refuseSheet(QStringLiteral("无法读取"));
        QVERIFY(w.finish());

        for (const qsizetype piece : {qsizetype(1), qsizetype(7), stream.size()}) {
            excel::WorkbookDecoder d;
            for (qsizetype at = 0; at < stream.size(); at += piece) {
                QVERIFY(!d.complete());
                QVERIFY(d.feed(stream.mid(at, piece)));
            }
            QVERIFY(d.complete());
            QCOMPARE(d.permille(), 500);
            const excel::Workbook book = d.take();
            QCOMPARE(book.sheets.size(), 2);
            const excel::SheetData& s = book.sheets[0];
            QStringList cells;
            for (const auto& c : s.cells)
                cells << QStringLiteral("%1,%2=%3").arg(c.row()).arg(c.column()).arg(s.textOf(c));
            QCOMPARE(cells, QStringList({"0,0=编码", "0,1=名称", "1,0=002", "1,1=纱布", QStringLiteral("2,3= \u3000")}));
            QCOMPARE(s.firstRow, 0);
            QCOMPARE(s.lastRow, 1); // a row of blanks is no content
            QCOMPARE(book.sheets[1].refusal, QStringLiteral("无法读取"));
            QVERIFY(book.sheets[1].cells.isEmpty());
        }

        auto number = [](quint32 v) {
            QByteArray b(4, 0);
            qToLittleEndian(v, b.data());
            return b;
        };
        auto text = [&](const QByteArray& utf8) { return number(quint32(utf8.size())) + utf8; };
        const QByteArray head = "QSR2";
        const QByteArray sheet = "S" + text("Sheet1");
        auto cell = [&](quint32 row, quint32 column, const QByteArray& t) { return "C" + number(row) + number(column) + text(t); };
        const struct {
            const char* name;
            QByteArray bytes;
        } damaged[] = {
            {"cut short", stream.chopped(1)},
            {"another form", "QSR1" + stream.mid(4)},
            {"cell before any sheet", head + cell(0, 0, "a") + "E"},
            {"row beyond the bounds", head + sheet + cell(quint32(excel::limits::kMaxRows), 0, "a") + "E"},
            {"column beyond the bounds", head + sheet + cell(0, quint32(excel::limits::kMaxColumns), "a") + "E"},
            {"text longer than the reader may send", head + sheet + "C" + number(0) + number(0) + number(0xFFFFFFF0u)},
            {"sheet name longer than any", head + "S" + number(1u << 30)},
            {"cell after its sheet was refused", head + sheet + "R" + text("x") + cell(0, 0, "a") + "E"},
            {"sheet after an unreadable file", head + "U" + text("x") + sheet + "E"},
            {"bytes after the end", stream + "E"},
            {"unknown record", head + "Z" + "E"},
            {"progress beyond the whole", head + "P" + QByteArray("\xE9\x03", 2) + "E"}, // 1001 thousandths
        };
        for (const auto& c : damaged) {
            excel::WorkbookDecoder d;
            const bool fed = d.feed(c.bytes);
            QVERIFY2(!fed || !d.complete(), c.name);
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
