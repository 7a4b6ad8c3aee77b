/*
 * Exercises report::Report, which fills templates with {{name}} tags, sections and inverted
 * sections from variables and named data sets. It renders them to HTML, print jobs, a preview
 * dialog or a PDF. Templates are loaded by name from a static template directory or given directly
 * through loadSource. Printing goes to a static print sink; the tests install a lambda that
 * collects PrintJob records and reset the sink to nullptr, since it is shared by every Report.
 * ui::ScopedAnswerer records the messages shown and supplies answers to confirmations and modal
 * dialogs.
 */
#include "common/PdfOut.h"
#include "common/TestDb.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using report::Report;

namespace {

// Writes name.html under dir as UTF-8. A failing QVERIFY here returns only from this helper, and
// the test it was called from keeps running.
void writeTemplate(const QString& dir, const QString& name, const QString& source)
{
    QFile f(dir + QLatin1Char('/') + name + QStringLiteral(".html"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(source.toUtf8());
}

// Waits up to 30 seconds and returns standard output as UTF-8. A program that is not found yields
// empty text, which the callers' pattern checks then reject.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The preview as the keyboard finds it: the print button has the focus, Ctrl+P and Enter on
// the button print, and the window lies within the screen's free area.
void checkKeyboardPreview(QPrintPreviewDialog* dlg, int* printed)
{
    dlg->show();
    QApplication::setActiveWindow(dlg);
    QVERIFY(QTest::qWaitForWindowActive(dlg));
    // frameGeometry includes the window frame, so the whole window must fit in the screen's
    // available area, not just its contents.
    QVERIFY(dlg->screen()->availableGeometry().contains(dlg->frameGeometry()));
    QAction* print = report::previewPrintAction(dlg);
    QVERIFY(print);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("printButton"));
    // Qt's print dialog would follow: the printing itself is tested apart.
    print->disconnect();
    // The earlier disconnect stops the real print dialog from opening; the spy still counts every
    // triggered emission.
    QSignalSpy spy(print, &QAction::triggered);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    // Ctrl+P must trigger exactly once; Return on the focused print button should add a second
    // trigger, which the test checks as printed == 2.
    QCOMPARE(spy.count(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    *printed = int(spy.count());
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    // Names fold case: the rows carry xmmc and SL while the template asks for XMMC and sl.
    void valuesAreEscapedAndNamesFoldCase()
    {
        Report r;
        QVERIFY(r.loadSource(QStringLiteral("t"),
                             QStringLiteral("<p>{{收银员}}</p><p>{{{收银员}}}</p><p>{{&收银员}}</p>"
                                            "{{#frxDBDtt1}}[{{XMMC}}|{{sl}}|{{#flag}}Y{{/flag}}{{^flag}}N{{/flag}}]{{/frxDBDtt1}}"
                                            "{{^frxDBDtt2}}无付款{{/frxDBDtt2}}{{#空}}不应出现{{/空}}{{>收银员}}")));
        // Typed text with markup, quotes, a line break and template syntax stays text.
        r.setVariable(QStringLiteral("收银员"), QStringLiteral("<b>A&B</b>'\"\n{{#x}}"));
        r.setVariable(QStringLiteral("空"), QString());
        r.setDataSet(QStringLiteral("frxDBDtt1"),
                     {{{QStringLiteral("xmmc"), QStringLiteral("狂犬疫苗")}, {QStringLiteral("SL"), 2.5}, {QStringLiteral("flag"), true}},
                      {{QStringLiteral("xmmc"), QStringLiteral("洗澡")}, {QStringLiteral("SL"), 3.0}, {QStringLiteral("flag"), false}}});
        r.setDataSet(QStringLiteral("frxDBDtt2"), {});
        const QString html = r.renderHtml();
        QVERIFY2(r.error().isEmpty(), qPrintable(r.error()));
        // <, >, & and both quotes become entities, the line break becomes <br/>, and {{#x}} inside
        // a value stays literal text instead of being parsed as a section.
        const QString escaped = QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt;&#39;&quot;<br/>{{#x}}");
        // The plain, triple-brace and & forms must all give the escaped text, so there are exactly
        // three copies; {{>收银员}} must not add a fourth.
        QCOMPARE(html.count(escaped), 3);
        QVERIFY(!html.contains(QStringLiteral("<b>")));
        // The expected text fixes how doubles print, 2.5 as 2.50 and 3.0 as 3. A true flag renders
        // the section and a false one the inverted section.
        QVERIFY(html.contains(QStringLiteral("[狂犬疫苗|2.50|Y][洗澡|3|N]")));
        // An empty data set renders its inverted section. A variable set to an empty string
        // renders no {{#空}} section.
        QVERIFY(html.contains(QStringLiteral("无付款")));
        QVERIFY(!html.contains(QStringLiteral("不应出现")));
    }

    // The data rows come from testdb::addEngineRows, so dataSetFromSql runs once per row.
    void dataSetFromSql_data() { testdb::addEngineRows(); }
    void dataSetFromSql()
    {
        QUVELA_TEST_DB(t);
        // Three payments for bill B1: 12 and 3.5 as 现金, 236 as 储值卡, so grouping gives 现金 a total
        // of 15.50.
        for (const char* je : {"12", "3.5", "236"})
            db::Sql(t->con(), QStringLiteral("INSERT INTO Fkmx(fkZdh,fkmc,fkje) VALUES('B1',:m,:j)"))
                .bind(":m", QString::fromUtf8(je) == QStringLiteral("236") ? "储值卡" : "现金")
                .bind(":j", Money::fromString(QString::fromUtf8(je)))
                .exec();
        Report r;
        QVERIFY(r.loadSource(QStringLiteral("t"), QStringLiteral("{{#pay}}[{{FKMC}}={{je}}]{{/pay}}"
                                                                 "{{#syd}}<{{syd_mc}}|{{#SYD_DYJ}}on{{/SYD_DYJ}}|"
                                                                 "{{^syd_box}}nobox{{/syd_box}}|{{syd_dyfs}}>{{/syd}}")));
        // JE in the last argument matches the query's je alias regardless of case. The expected
        // 15.50 and 236.00 show that listed columns print with two decimals.
        r.setDataSetFromSql(QStringLiteral("pay"), t->con(),
                            QStringLiteral("SELECT SUM(fkje) AS je, fkmc FROM Fkmx WHERE fkZdh=:z GROUP BY fkmc ORDER BY fkmc DESC"),
                            {{QStringLiteral(":z"), QStringLiteral("B1")}}, {QStringLiteral("JE")});
        // The Syd row with syd_bm 000 must render as 默认收银点, a true SYD_DYJ, a syd_box that is
        // empty or false, and syd_dyfs 1.
        r.setDataSetFromSql(QStringLiteral("syd"), t->con(), QStringLiteral("SELECT * FROM Syd WHERE syd_bm=:bm"),
                            {{QStringLiteral(":bm"), QStringLiteral("000")}});
        const QString html = r.renderHtml();
        QCOMPARE(html, QStringLiteral("[现金=15.50][储值卡=236.00]<默认收银点|on|nobox|1>"));
        // A query on an unknown column throws db::DbError rather than leaving the data set empty.
        QVERIFY_THROWS_EXCEPTION(db::DbError, r.setDataSetFromSql(QStringLiteral("x"), t->con(), QStringLiteral("SELECT nope FROM Syd")));
    }

    // A missing or broken template is an error, nothing of an earlier template is kept and
    // nothing reaches the printer.
    void missingOrBrokenTemplatePrintsNothing()
    {
        QTemporaryDir dir;
        // setTemplateDir is static and applies to every Report until changed, so each test that
        // loads by name sets its own.
        Report::setTemplateDir(dir.path());
        writeTemplate(dir.path(), QStringLiteral("good"), QStringLiteral("<p>旧模板</p>"));
        writeTemplate(dir.path(), QStringLiteral("broken"), QStringLiteral("<p>{{#frxDBDtt1}}未闭合</p>"));
        QList<report::PrintJob> jobs;
        Report::setPrintSink([&](const report::PrintJob& j) { jobs << j; return true; });
        ui::ScopedAnswerer ans;

        Report r;
        // The good template printed first must leave nothing behind once the loads below fail.
        QVERIFY(r.load(QStringLiteral("good")));
        QVERIFY(r.print(QStringLiteral("P1")));
        QCOMPARE(jobs.size(), 1);
        const struct { const char* name; const char* says; } cases[] = {
            {"missing", "不存在"}, {"broken", "有误"}, {"../good", "无效"}, {"", "无效"}};
        for (const auto& c : cases) {
            QVERIFY(!r.load(QString::fromUtf8(c.name)));
            QVERIFY2(r.error().contains(QString::fromUtf8(c.says)), qPrintable(r.error()));
            QVERIFY(r.renderHtml().isEmpty());
            QVERIFY(!r.print(QStringLiteral("P1")));
            QVERIFY(!r.preview());
        }
        // Still only the job printed before the failed loads.
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(ans->modalResult, 0);
        Report::setPrintSink(nullptr);
    }

    void previewPrintsFromTheKeyboard()
    {
        QTemporaryDir dir;
        Report::setTemplateDir(dir.path());
        writeTemplate(dir.path(), QStringLiteral("slip"), QStringLiteral("<p>收费小票</p>"));
        ui::ScopedAnswerer ans;
        int printed = 0;
        ans->onModal = [&](QDialog* d) {
            // Only a print preview dialog is checked; every modal dialog gets 0 back.
            if (auto* dlg = qobject_cast<QPrintPreviewDialog*>(d))
                checkKeyboardPreview(dlg, &printed);
            return 0;
        };
        Report r;
        QVERIFY(r.load(QStringLiteral("slip")));
        QVERIFY(r.preview());
        QCOMPARE(printed, 2);
    }

    void printJobCarriesPrinterCopiesAndWidth()
    {
        QList<report::PrintJob> jobs;
        Report::setPrintSink([&](const report::PrintJob& j) { jobs << j; return true; });
        Report r;
        QVERIFY(r.loadSource(QStringLiteral("小票"), QStringLiteral("<p>{{x}}</p>")));
        r.setVariable(QStringLiteral("x"), 7);
        r.setPaperWidthMm(76);
        // The printer name is trimmed, " POS " becoming "POS", and 0 copies becomes 1.
        QVERIFY(r.print(QStringLiteral(" POS "), 0));
        QVERIFY(r.print(QStringLiteral("POS"), 3));
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs[0].printer, QStringLiteral("POS"));
        QCOMPARE(jobs[0].copies, 1);
        QCOMPARE(jobs[1].copies, 3);
        // The paper width, the name given to loadSource and the rendered HTML all travel with the
        // job; 7 set as an int renders as 7.
        QCOMPARE(jobs[1].paperWidthMm, 76);
        QCOMPARE(jobs[1].report, QStringLiteral("小票"));
        QCOMPARE(jobs[1].html, QStringLiteral("<p>7</p>"));
        Report::setPrintSink(nullptr);
    }

    // A 58 mm receipt is a page 58 mm wide as tall as its content, whose Chinese text survives
    // in the PDF with whole lines (not two characters a line).
    void pdfOn58mmPaperKeepsChineseText()
    {
        QTemporaryDir dir;
        Report r;
        QVERIFY(r.loadSource(QStringLiteral("r"), QStringLiteral("<p style=\"font-size:9pt\">{{title}}</p>"
                                                                "{{#rows}}<p>{{xmmc}}</p>{{/rows}}")));
        r.setVariable(QStringLiteral("title"), QStringLiteral("宠物医院收费小票"));
        QList<QVariantMap> rows;
        for (int i = 0; i < 60; ++i)
            rows << QVariantMap{{QStringLiteral("xmmc"), QStringLiteral("项目%1").arg(i)}};
        r.setDataSet(QStringLiteral("rows"), rows);
        r.setPaperWidthMm(58);
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY2(testpdf::writePdf(r, pdf), qPrintable(r.error()));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        QVERIFY2(m.hasMatch(), qPrintable(info));
        // 58 mm is 58 / 25.4 × 72 ≈ 164.4 points; 1.5 points of tolerance absorbs pdfinfo's
        // rounding.
        QVERIFY(qAbs(m.captured(1).toDouble() - 58 / 25.4 * 72) < 1.5);
        // 300 points is about 106 mm.
        QVERIFY(m.captured(2).toDouble() > 300);  // sixty lines: taller than any fixed slip
        // A single page: the page grows with the content instead of splitting it.
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
        // -layout keeps lines as laid out, so finding the whole title in the text shows it was not
        // broken into short pieces.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("宠物医院收费小票")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("项目59")));
    }

    // The designer edits a template beside a live preview with sample values and saves it.
    void designerPreviewsAndSaves()
    {
        QTemporaryDir dir;
        Report::setTemplateDir(dir.path());
        writeTemplate(dir.path(), QStringLiteral("单据"), QStringLiteral("<p>{{收款}}</p>"));
        ui::ScopedAnswerer ans;
        // The callback puts sample values into the Report used for the preview.
        report::DesignerWindow w(QStringLiteral("单据"), [](Report& r) { r.setVariable(QStringLiteral("收款"), QStringLiteral("88.00")); });
        QCOMPARE(w.previewPane()->html(), QStringLiteral("<p>88.00</p>"));
        QCOMPARE(w.previewPane()->previewWidget()->pageCount(), 1);
        w.sourceEdit()->setPlainText(QStringLiteral("<h1>收款 {{收款}}</h1>"));
        // refreshPreview renders the edited source again with the same sample values.
        w.refreshPreview();
        QCOMPARE(w.previewPane()->html(), QStringLiteral("<h1>收款 88.00</h1>"));
        w.sourceEdit()->setPlainText(QStringLiteral("{{#a}}"));
        w.refreshPreview();
        // An unclosed section shows an error in the preview pane, worded like the error for a
        // broken template.
        QVERIFY(w.previewPane()->errorText().contains(QStringLiteral("有误")));
        w.sourceEdit()->setPlainText(QStringLiteral("<p>新格式 {{收款}}</p>"));
        QVERIFY(w.isModified());
        // save writes the source to templatePath("单据") and clears the modified flag.
        QVERIFY(w.save());
        QVERIFY(!w.isModified());
        QFile f(Report::templatePath(QStringLiteral("单据")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("<p>新格式 {{收款}}</p>"));
        // Closing with unsaved changes asks; "no" keeps the file as it was.
        w.sourceEdit()->setPlainText(QStringLiteral("<p>未保存</p>"));
        // The queued false answers the single confirmation that reject asks, and messages.size()
        // == 1 shows it asked exactly once.
        ans->confirmAnswers << false;
        w.reject();
        QCOMPARE(ans->messages.size(), 1);
        Report r;
        QVERIFY(r.load(QStringLiteral("单据")));
        // Loading from disk again returns the saved text, not the unsaved edit.
        QCOMPARE(r.source(), QStringLiteral("<p>新格式 {{收款}}</p>"));
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
