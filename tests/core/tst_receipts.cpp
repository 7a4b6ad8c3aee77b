/*
 * Tests receipt printing against a test database and the shipped HTML templates. Helpers put a
 * three-line bill with split payments into the operator's scratch table, set up station row '000'
 * and print the bill through TFDMRep. A Capture object swaps the report print sink and the raw
 * printer sink for recorders and answers modal dialogs, so each block can check the print job, the
 * drawer bytes and what the operator was told. The shipped templates are also rendered to PDF and
 * read back with pdftotext. The tests point Fdm and the session at the test database before
 * printing and clear Fdm at the end.
 */
#include "common/PdfOut.h"
#include "common/TestDb.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/print/RawPrint.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Resolves the shipped Report folder, with a trailing slash, from the environment variable when it
// is set, otherwise from two levels above this source file, so templates are found without an
// install step.
QString shippedReportDir()
{
    const QString env = qEnvironmentVariable("QUVELA_SOURCE_DIR");
    const QString root = env.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..") : env;
    return QDir::cleanPath(root + QStringLiteral("/Report")) + QLatin1Char('/');
}

// The text of a PDF with all white space removed (narrow receipts wrap long names).
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    // If pdftotext does not finish within 30 seconds or cannot start, the result is an empty
    // string, so every later contains check fails rather than the test hanging.
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// Everything the report layer and the drawer sent, and what the operator was told.
struct Capture {
    // One entry per job the report layer handed to the sink, whether it was a preview or a print.
    QList<report::PrintJob> jobs;
    // Printer queue and bytes for each raw send, which is how the drawer pulse is observed.
    QList<QPair<QString, QByteArray>> raw;
    QStringList told;          // message boxes and tips
    int previewDialogs = 0;
    // Returned by the print sink; setting it to false makes the report layer see a printer that
    // refuses the job.
    bool printerWorks = true;
    ui::ScopedAnswerer ans;

    // Both sinks are installed here and cleared in the destructor, so the recording is scoped to
    // one block and each new Capture starts with empty lists.
    Capture()
    {
        report::Report::setPrintSink([this](const report::PrintJob& j) {
            jobs << j;
            return printerWorks;
        });
        print::setRawSink([this](const QString& printer, const QByteArray& bytes) {
            raw << qMakePair(printer, bytes);
            return true;
        });
        // Answers each modal dialog with 0 so nothing blocks, counts preview windows and keeps the
        // text of TFWxts tips, so messages() can report what the operator saw.
        ans->onModal = [this](QDialog* d) {
            if (qobject_cast<QPrintPreviewDialog*>(d))
                ++previewDialogs;
            if (auto* tip = qobject_cast<TFWxts*>(d))
                told << tip->labtip->text();
            return 0;
        };
    }
    ~Capture()
    {
        report::Report::setPrintSink(nullptr);
        print::setRawSink(nullptr);
    }
    // Tip texts first, then the message boxes that the answerer collected.
    QStringList messages() { return told + ans->messages; }
};

// Copies the shipped .html templates into the app's Report folder, which is where the receipt
// tests load them from; QFile::copy leaves an existing file in place.
void copyTemplates(const QString& appDir)
{
    QDir().mkpath(appDir + QStringLiteral("Report"));
    const QDir src(shippedReportDir());
    for (const QString& f : src.entryList({QStringLiteral("*.html")}, QDir::Files))
        QFile::copy(src.filePath(f), appDir + QStringLiteral("Report/") + f);
}

// Rewrites station row '000' with the print, width, copies, preview and drawer settings, plus a
// fixed drawer queue name and a header title that the assertions look for.
void setStation(const QSqlDatabase& con, bool printOn, const QString& width, int copies, bool preview, bool drawer)
{
    db::Sql(con, QStringLiteral("UPDATE Syd SET SYD_DYJ=:p, SYD_DYFM=:w, SYD_DYFS=:c, SYD_ZJDY=:v, SYD_Box=:b, "
                                "SYD_DYJMC=:q, SYD_BT1=:t WHERE syd_bm='000'"))
        .bind(":p", printOn)
        .bind(":w", width)
        .bind(":c", copies)
        .bind(":v", preview)
        .bind(":b", drawer)
        .bind(":q", "DRAWER-Q")
        .bind(":t", "测试宠物医院")
        .exec();
}

// A bill "2505180007" of client "0000000123": three lines in the operator's scratch table,
// two cash payments and one card payment.
void makeBill(testdb::TestDatabase& t)
{
    const QSqlDatabase con = t.con();
    // The scratch table is a temporary table shaped like Tlbxf and named LSAdmin, matching the
    // Session::ScratchTable the tests set.
    db::exec(con, db::dialectFor(con).createTempLike(QStringLiteral("LSAdmin"), QStringLiteral("Tlbxf")));
    struct L { const char *fth, *lbbm, *lbmc, *xmmc, *xsdw; double sl, xsdj, dqdj; };
    // Line totals at the current price dqdj are 1 x 57 = 57, 2 x 57 = 114 and 1 x 80.5 = 80.5,
    // which makes 251.5 in all; the first two lines share category 0001, so that category totals
    // 171.
    const L lines[] = {{"1", "0001", "注射疫苗", "狂犬疫苗", "支", 1, 60, 57},
                       {"2", "0001", "注射疫苗", "犬瘟热疫苗", "支", 2, 60, 57},
                       {"3", "0003", "洗澡美容", "洗澡<大型犬>", "次", 1, 80.5, 80.5}};
    for (const L& l : lines)
        db::Sql(con, QStringLiteral("INSERT INTO LSAdmin(fth,lbbm,lbmc,xmmc,xsdw,xssl,xsdj,dqdj) "
                                    "VALUES(:f,:b,:m,:x,:d,:s,:y,:q)"))
            .bind(":f", l.fth).bind(":b", l.lbbm).bind(":m", l.lbmc).bind(":x", l.xmmc).bind(":d", l.xsdw)
            .bind(":s", l.sl).bind(":y", l.xsdj).bind(":q", l.dqdj)
            .exec();
    // The two cash rows of 12 and 3.5 must be summed to 15.50 on the receipt; with the 236 card
    // row they add up to 251.50, the payable amount.
    for (const auto& [mc, je] : {std::pair{"现金", "12"}, std::pair{"现金", "3.5"}, std::pair{"储值卡", "236"}})
        db::Sql(con, QStringLiteral("INSERT INTO Fkmx(fkZdh,fkmc,fkje) VALUES('2505180007',:m,:j)"))
            .bind(":m", mc).bind(":j", Money::fromString(QString::fromUtf8(je))).exec();
    // The name contains angle brackets to prove that values are HTML-escaped; the 832 balance
    // appears later on the top-up slip.
    db::Sql(con, QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empname,Empcode,Empje,Empjf) VALUES('0000000123',:n,'HY9',:j,15)"))
        .bind(":n", "李<四>").bind(":j", Money::fromString("832")).exec();
}

bool printBill(TFDMRep& rep, bool category = false)
{
    TFDMRep::ReceiptArgs a;
    a.BillNo = QStringLiteral("2505180007");
    a.Time = QStringLiteral("05-18 14:32");
    // Payable equals the sum of the bill lines, and Paid minus Change is 260.00 - 8.50 = 251.50.
    a.Payable = QStringLiteral("251.50");
    a.Paid = QStringLiteral("260.00");
    a.Change = QStringLiteral("8.50");
    a.Type = QStringLiteral("结账单");
    a.Discount = QStringLiteral("6.00");
    a.HandTag = QStringLiteral("王医生");
    a.ClientId = QStringLiteral("0000000123");
    a.Points = QStringLiteral("251");
    return rep.PrintReceipt(category ? TFDMRep::ReceiptKind::Category : TFDMRep::ReceiptKind::Detail, a);
}

} // namespace

class TestReceipts : public QObject {
    Q_OBJECT
private slots:
    void templateFollowsPaperWidth()
    {
        // Width text is trimmed, so ' 76 ' picks the 76 template; any other text, including empty
        // and 60, gives the plain name and 0 mm.
        const struct { const char* width; const char* name; int mm; } cases[] = {
            {"58", "结帐单58", 58}, {" 76 ", "结帐单76", 76}, {"80", "结帐单80", 80},
            {"其它", "结帐单", 0}, {"", "结帐单", 0}, {"60", "结帐单", 0},
        };
        for (const auto& c : cases) {
            QCOMPARE(TFDMRep::TemplateFor(QStringLiteral("结帐单"), QString::fromUtf8(c.width)), QString::fromUtf8(c.name));
            QCOMPARE(TFDMRep::PaperWidthMm(QString::fromUtf8(c.width)), c.mm);
        }
    }

    // Every template the program prints is shipped, renders its sample values and keeps its
    // Chinese text in the PDF.
    void shippedTemplatesRenderToPdf()
    {
        QTemporaryDir out;
        // Renders straight from the shipped folder rather than from an app copy, so a template
        // missing from the source tree fails here.
        report::Report::setTemplateDir(shippedReportDir());
        // When this is set, each rendered PDF is also copied to that folder for inspection.
        const QString keep = qEnvironmentVariable("QUVELA_KEEP_REPORTS");
        const QStringList shipped = QDir(shippedReportDir()).entryList({QStringLiteral("*.html")}, QDir::Files);
        QStringList names;
        for (const QString& file : shipped)
            names << QFileInfo(file).completeBaseName();
        // The four slips in each paper width and A4, and the three reports of their own.
        for (const QString& base : {QStringLiteral("结帐单"), QStringLiteral("结帐分类单"), QStringLiteral("充值单"),
                                   QStringLiteral("未结单")})
            for (const QString& w : {QStringLiteral("58"), QStringLiteral("76"), QStringLiteral("80"), QString()})
                QVERIFY2(names.contains(base + w), qPrintable(base + w));
        for (const QString& own : {QStringLiteral("口腔处方"), QStringLiteral("历史病历"), QStringLiteral("换班管理")})
            QVERIFY2(names.contains(own), qPrintable(own));
        for (const QString& name : names) {
            report::Report r;
            QVERIFY2(r.load(name), qPrintable(r.error()));
            // FillSampleData supplies per-template sample values, and the expectations below look
            // for those values in the PDF text.
            TFDMRep::FillSampleData(r, name);
            const QString pdf = out.filePath(name + QStringLiteral(".pdf"));
            QVERIFY2(testpdf::writePdf(r, pdf), qPrintable(name + r.error()));
            if (!keep.isEmpty())
                QFile::copy(pdf, keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
            // Expected strings are written without spaces because all whitespace is stripped from
            // the extracted text.
            const QString text = pdfText(pdf);
            QStringList expect;
            if (name.startsWith(QStringLiteral("结帐分类单")))
                expect << QStringLiteral("注射疫苗") << QStringLiteral("171.00") << QStringLiteral("268.00")
                       << QStringLiteral("Tavik宠物医院") << QStringLiteral("储值卡");
            else if (name.startsWith(QStringLiteral("结帐单")) || name.startsWith(QStringLiteral("未结单")))
                expect << QStringLiteral("犬瘟热细小二联疫苗") << QStringLiteral("114.00") << QStringLiteral("2505180007")
                       << QStringLiteral("谢谢惠顾");
            else if (name.startsWith(QStringLiteral("充值单")))
                expect << QStringLiteral("CZ2505180003") << QStringLiteral("1100.00") << QStringLiteral("张小明");
            else if (name == QStringLiteral("口腔处方"))
                expect << QStringLiteral("阿莫西林克拉维酸钾片") << QStringLiteral("壹佰捌拾陆元整") << QStringLiteral("慢性牙龈炎");
            else if (name == QStringLiteral("历史病历"))
                expect << QStringLiteral("牙龈红肿，探诊出血") << QStringLiteral("术后当日禁食硬物") << QStringLiteral("超声波洁牙");
            else if (name == QStringLiteral("换班管理"))
                expect << QStringLiteral("洗澡美容套餐") << QStringLiteral("2000.00") << QStringLiteral("交班[Admin]");
            // Fails for a shipped template that none of the branches above recognises, which would
            // otherwise pass with no checks at all.
            QVERIFY(!expect.isEmpty());
            for (const QString& e : expect)
                QVERIFY2(text.contains(e), qPrintable(name + QStringLiteral(": ") + e));
        }
    }

    void checkoutReceiptFollowsStation_data() { testdb::addEngineRows(); }
    void checkoutReceiptFollowsStation()
    {
        QUVELA_TEST_DB(t);
        // Fdm is a global that TFDMRep reads; it points at this database until it is cleared at
        // the end of the test.
        Fdm = &t->fdm();
        copyTemplates(t->appDir());
        makeBill(*t);
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().ScratchTable = QStringLiteral("LSAdmin");
        Sess().StationCode = QStringLiteral("000");
        // The padded printer setting must reach the job trimmed, as the printer assertion below
        // shows.
        Fdm->SettingsFile->writeString(cfg::sydPrint, QStringLiteral(" POS-58 "));
        TFDMRep rep;

        // Detail receipt on 58 mm, two copies, straight to the printer, then the drawer.
        {
            Capture cap;
            setStation(t->con(), true, "58", 2, false, true);
            // printBill returns true here because a receipt was printed.
            QVERIFY(printBill(rep));
            QCOMPARE(cap.jobs.size(), 1);
            const report::PrintJob& j = cap.jobs.first();
            QCOMPARE(j.kind, report::PrintJob::Print);
            QCOMPARE(j.report, QStringLiteral("结帐单58"));
            QCOMPARE(j.printer, QStringLiteral("POS-58"));
            QCOMPARE(j.copies, 2);
            QCOMPARE(j.paperWidthMm, 58);
            // Lines grouped from the scratch table, payments summed per method, values escaped.
            QVERIFY(j.html.contains(QStringLiteral("犬瘟热疫苗")));
            // 114.00 is 2 x 57 for the second vaccine line.
            QVERIFY(j.html.contains(QStringLiteral("114.00")));
            QVERIFY(j.html.contains(QStringLiteral("洗澡&lt;大型犬&gt;")));
            QVERIFY(j.html.contains(QStringLiteral("15.50")));
            // A single cash row must not appear on its own; only the per-method sum of 15.50 is
            // shown.
            QVERIFY(!j.html.contains(QStringLiteral(">12.00<")));
            QVERIFY(j.html.contains(QStringLiteral("236.00")));
            QVERIFY(j.html.contains(QStringLiteral("李&lt;四&gt;")));
            QVERIFY(j.html.contains(QStringLiteral("测试宠物医院")));
            // Exactly one raw send, to the station's drawer queue, follows the printed receipt.
            QCOMPARE(cap.raw.size(), 1);
            QCOMPARE(cap.raw.first().first, QStringLiteral("DRAWER-Q"));
            QVERIFY(cap.messages().isEmpty());
        }
        // A station that does not print: no receipt and the drawer stays shut.
        {
            Capture cap;
            setStation(t->con(), false, "58", 1, false, true);
            // With printing off, PrintReceipt returns false even though the drawer flag is set.
            QVERIFY(!printBill(rep));
            QVERIFY(cap.jobs.isEmpty());
            QVERIFY(cap.raw.isEmpty());
            QVERIFY(cap.messages().isEmpty());
        }
        // Any other width takes the plain template on A4; the category receipt groups by category;
        // no drawer unless the station asks for it.
        {
            Capture cap;
            setStation(t->con(), true, "其它", 1, false, false);
            QVERIFY(printBill(rep, true));
            QCOMPARE(cap.jobs.size(), 1);
            QCOMPARE(cap.jobs.first().report, QStringLiteral("结帐分类单"));
            // 0 mm marks the plain template chosen for width text that is none of 58, 76 or 80.
            QCOMPARE(cap.jobs.first().paperWidthMm, 0);
            QVERIFY(cap.jobs.first().html.contains(QStringLiteral("注射疫苗")));
            // 171.00 is the total of category 0001, 57 + 114.
            QVERIFY(cap.jobs.first().html.contains(QStringLiteral("171.00")));
            QVERIFY(cap.raw.isEmpty());
        }
        // Preview first: shown in the preview window, the drawer opens afterwards.
        {
            Capture cap;
            setStation(t->con(), true, "80", 1, true, true);
            QVERIFY(printBill(rep));
            QCOMPARE(cap.jobs.size(), 1);
            // With preview on, the job is a Preview and exactly one preview window opens, yet the
            // drawer still gets its pulse.
            QCOMPARE(cap.jobs.first().kind, report::PrintJob::Preview);
            QCOMPARE(cap.jobs.first().report, QStringLiteral("结帐单80"));
            QCOMPARE(cap.previewDialogs, 1);
            QCOMPARE(cap.raw.size(), 1);
        }
        // Printing was attempted, whatever became of the receipt: the drawer opens for the cash.
        // The printer refuses (the operator is told); a station with no receipt printer set gets
        // the print dialog, which is cancelled; a missing template prints nothing (not the
        // template of the last receipt).
        const QByteArray kick("\x1B\x70\x00\x3C\xFF", 5);
        {
            Capture cap;
            // The sink records the job and then reports failure, so one job, one drawer send and
            // one message are expected.
            cap.printerWorks = false;
            setStation(t->con(), true, "76", 1, false, true);
            QVERIFY(!printBill(rep));
            QCOMPARE(cap.jobs.size(), 1);
            QCOMPARE(cap.raw.size(), 1);
            // These pulse bytes are checked again in the next case of this group.
            QCOMPARE(cap.raw.first().second, kick);
            QCOMPARE(cap.messages().size(), 1);
        }
        {
            Capture cap;
            // Clearing the print sink sends the job down the real print path; the Capture
            // destructor clears it again, so the order does no harm.
            report::Report::setPrintSink(nullptr);   // the real print path, up to its dialog
            Fdm->SettingsFile->writeString(cfg::sydPrint, QString());
            int dialogs = 0;
            // This replaces Capture's handler, so no preview counts or tips are recorded in this
            // block; rejecting the print dialog cancels the print.
            cap.ans->onModal = [&](QDialog* d) {
                dialogs += qobject_cast<QPrintDialog*>(d) ? 1 : 0;
                return int(QDialog::Rejected);
            };
            setStation(t->con(), true, "76", 1, false, true);
            QVERIFY(!printBill(rep));
            QCOMPARE(dialogs, 1);
            QCOMPARE(cap.raw.size(), 1);
            QCOMPARE(cap.raw.first().first, QStringLiteral("DRAWER-Q"));
            QCOMPARE(cap.raw.first().second, kick);
            QVERIFY(cap.messages().isEmpty());
            // Restores the printer setting so the blocks that follow see the same station
            // configuration.
            Fdm->SettingsFile->writeString(cfg::sydPrint, QStringLiteral(" POS-58 "));
        }
        {
            Capture cap;
            // Deleting the 76 template forces the missing-template path, and the single message
            // must name that template.
            QVERIFY(QFile::remove(t->appDir() + QStringLiteral("Report/结帐单76.html")));
            setStation(t->con(), true, "76", 1, false, true);
            QVERIFY(!printBill(rep));
            QVERIFY(cap.jobs.isEmpty());
            QCOMPARE(cap.raw.size(), 1);
            QCOMPARE(cap.messages().size(), 1);
            QVERIFY(cap.messages().first().contains(QStringLiteral("结帐单76")));
        }
        // No station row: nothing at all, without a message.
        {
            Capture cap;
            // No Syd row has code 999; the code is restored afterwards so later blocks use station
            // 000 again.
            Sess().StationCode = QStringLiteral("999");
            QVERIFY(!printBill(rep));
            QVERIFY(cap.jobs.isEmpty() && cap.raw.isEmpty() && cap.messages().isEmpty());
            Sess().StationCode = QStringLiteral("000");
        }
        Fdm = nullptr;
    }

    void topUpSlipAlwaysPreviews_data() { testdb::addEngineRows(); }
    void topUpSlipAlwaysPreviews()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        copyTemplates(t->appDir());
        makeBill(*t);
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().StationCode = QStringLiteral("000");
        TFDMRep rep;
        Capture cap;
        // Even a station that prints no receipts shows the slip; never a drawer pulse.
        setStation(t->con(), false, "80", 3, false, true);
        QVERIFY(rep.PrintTopUpSlip("CZ2505180003", "2025-05-18 14:40:12", "1000.00", "1100.00", "100.00", "0000000123"));
        QCOMPARE(cap.jobs.size(), 1);
        const report::PrintJob& j = cap.jobs.first();
        QCOMPARE(j.kind, report::PrintJob::Preview);
        QCOMPARE(j.report, QStringLiteral("充值单80"));
        QCOMPARE(j.copies, 1);
        QVERIFY(j.html.contains(QStringLiteral("1100.00")));
        // 832.00 is the balance that makeBill stored for the client id passed here.
        QVERIFY(j.html.contains(QStringLiteral("832.00")));
        QVERIFY(j.html.contains(QStringLiteral("充值")));
        QCOMPARE(cap.previewDialogs, 1);
        QVERIFY(cap.raw.isEmpty());
        Fdm = nullptr;
    }
};

QTEST_MAIN(TestReceipts)
#include "tst_receipts.moc"
