/*
 * Fills HTML Mustache templates with values and data sets, and lays the result out for preview or
 * printing. A Report loads template text from a file or from given source and checks that it
 * parses. It then gathers variables and row lists into one object tree keyed by ASCII-folded
 * names. renderHtml runs the renderer over that tree through a case-folding context and returns
 * the page. preview, print and the embedded pane each call renderHtml first and then printHtml,
 * which lays the page out at 96 px per inch. Every report shares the process-wide template folder
 * and the optional print sink.
 */
#include "platform/report/Report.h"

#include "platform/db/Money.h"
#include "platform/db/Sql.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSqlField>
#include <QSqlRecord>
#include <QTextDocument>

#include <kainjow/mustache.hpp>

#include <algorithm>
#include <cmath>

namespace report {

namespace mus = kainjow::mustache;

namespace {

// Empty means the default folder beside the executable; setTemplateDir keeps a non-empty value
// ending in '/'.
QString g_templateDir;
// When set, preview reports each job to it before opening its window, and print hands the job to
// it instead of to a printer.
PrintSink g_sink;

// Template names and column names compare without regard to ASCII case; other characters
// (Chinese variable names) are kept as they are.
std::string foldKey(const QString& name)
{
    // Only bytes A–Z are lowered; bytes of multibyte UTF-8 characters are all 0x80 or above, so
    // Chinese names pass unchanged. Example: " SYD_Bt1 " becomes "syd_bt1".
    std::string s = name.trimmed().toStdString();
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The same folding without trimming, used for the names the template asks for.
std::string foldKey(const std::string& name)
{
    std::string s = name;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The lookup of variables for the renderer: the stack of sections, names folded, no partials
// (a value can never be read as a template).
class FoldedContext : public mus::basic_context<std::string> {
public:
    // The newest section goes to the front, so get() searches the innermost section first.
    void push(const mus::data* data) override { m_items.insert(m_items.begin(), data); }
    void pop() override { m_items.erase(m_items.begin()); }

    // Folds the name, splits it on dots and tries each section from innermost outward; the first
    // section where every part resolves wins, and nullptr renders nothing. Example: "Head.Total"
    // gives ["head","total"], so it is found through the section holding "head".
    const mus::data* get(const std::string& rawName) const override
    {
        // "." is the innermost item itself, as inside a section over a list of plain values.
        if (rawName == ".")
            return m_items.empty() ? nullptr : m_items.front();
        const std::string name = foldKey(rawName);
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            const size_t dot = name.find('.', start);
            // Each pass takes the text up to the next dot. For "a.b" that is "a" (start then 2),
            // then "b" when no dot remains.
            parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        for (const mus::data* item : m_items) {
            const mus::data* var = item;
            for (const std::string& p : parts) {
                var = var->get(p);
                if (!var)
                    break;
            }
            if (var)
                return var;
        }
        return nullptr;
    }

    // Partials always resolve to nothing, so {{>x}} renders empty.
    const mus::data* get_partial(const std::string&) const override { return nullptr; }

private:
    std::vector<const mus::data*> m_items;
};

// A number as the reports show it: whole numbers without decimals, others with at least two
// and at most five decimals ("12.50", "0.125").
QString formatNumber(double v)
{
    // NaN and infinity give empty text, which toData turns into false.
    if (std::isnan(v) || std::isinf(v))
        return QString();
    // Values within 1e-9 of a whole number print without decimals. Example: 12.0000000001 becomes
    // "12".
    if (std::fabs(v - std::round(v)) < 1e-9)
        return QString::number(qint64(std::llround(v)));
    QString s = QString::number(v, 'f', 5);
    // Trailing zeros are cut while more than two decimals remain. Example: "12.50000" becomes
    // "12.50" (the '.' sits at index 2, so cutting stops at size 5); "0.12500" becomes "0.125".
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 3)
        s.chop(1);
    return s;
}

// A value for the template: escaped text, or false when empty (so that a section on it is skipped).
mus::data toData(const QVariant& v, bool money = false, bool boolean = false)
{
    // An invalid or NULL value is false, so a section on it is skipped.
    if (!v.isValid() || v.isNull())
        return mus::data(false);
    // Money columns take Money's own text whatever type the engine returned.
    if (money)
        return mus::data(Money::fromVariant(v).toString().toStdString());
    // A real bool keeps its value. Text in a bool column is true only for "1", "true" or "t" after
    // trimming and lowering, so a section on it shows only then.
    if (boolean || v.typeId() == QMetaType::Bool) {
        if (v.typeId() == QMetaType::Bool)
            return mus::data(v.toBool());
        const QString s = v.toString().trimmed().toLower();
        return mus::data(s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t"));
    }
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        text = formatNumber(v.toDouble());
        break;
    case QMetaType::QDateTime:
        text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case QMetaType::QDate:
        text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    default:
        // A Money held in the variant prints through its own formatting.
        if (v.userType() == qMetaTypeId<Money>())
            text = v.value<Money>().toString();
        else
            text = v.toString();
    }
    // Whitespace-only text also counts as empty.
    if (text.trimmed().isEmpty())
        return mus::data(false);
    // Text is escaped here once; renderHtml turns the renderer's own escaping off.
    return mus::data(escapeHtml(text).toStdString());
}

// Every key is folded, so a template reaches a column in any ASCII case.
mus::data rowToData(const QVariantMap& row)
{
    mus::data obj(mus::data::type::object);
    for (auto it = row.begin(); it != row.end(); ++it)
        obj.set(foldKey(it.key()), toData(it.value()));
    return obj;
}

// Families are tried in order so that Chinese text finds a CJK font where one is installed; 9 pt
// is the base size.
QFont reportFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Sans SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
                   QStringLiteral("sans-serif")});
    f.setPointSizeF(9);
    return f;
}

} // namespace

// Escaping runs before the <br/> is inserted so the tag itself stays unescaped. CRLF is collapsed
// first so one break gives one tag; "a\r\nb" becomes "a<br/>b".
QString escapeHtml(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return out;
}

// loaded is true only after loadSource accepted non-empty, parseable text; root holds the
// variables and data sets.
struct Report::Impl {
    QString name;
    QString source;
    QString error;
    bool loaded = false;
    int paperWidthMm = 0;
    mus::data root{mus::data::type::object};
};

Report::Report() : d(std::make_unique<Impl>()) {}
Report::~Report() = default;

void Report::setTemplateDir(const QString& dir)
{
    g_templateDir = dir;
    // The slash lets templatePath append the file name directly.
    if (!g_templateDir.isEmpty() && !g_templateDir.endsWith(QLatin1Char('/')))
        g_templateDir += QLatin1Char('/');
}

QString Report::templateDir()
{
    if (g_templateDir.isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/Report/");
    return g_templateDir;
}

QString Report::templatePath(const QString& name) { return templateDir() + name + QStringLiteral(".html"); }

void Report::setPrintSink(PrintSink sink) { g_sink = std::move(sink); }

// State is reset first, so any failure leaves no earlier template loaded.
bool Report::load(const QString& name)
{
    d->loaded = false;
    d->source.clear();
    d->name = name;
    const QString path = templatePath(name);
    // Names come from the program, but never let one reach outside the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String(".."))) {
        d->error = QStringLiteral("报表模板名称无效：%1").arg(name);
        return false;
    }
    QFile f(path);
    if (!f.exists()) {
        d->error = QStringLiteral("报表模板不存在：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        d->error = QStringLiteral("报表模板无法读取：%1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The file's bytes are read as UTF-8.
    return loadSource(name, QString::fromUtf8(f.readAll()));
}

bool Report::loadSource(const QString& name, const QString& source)
{
    d->name = name;
    d->loaded = false;
    d->source.clear();
    // Parsed here only to validate; renderHtml parses the stored source again.
    mus::mustache tmpl(source.toStdString());
    if (!tmpl.is_valid()) {
        d->error = QStringLiteral("报表模板有误（%1）：%2").arg(name, QString::fromStdString(tmpl.error_message()));
        return false;
    }
    // Whitespace-only source is rejected even though it parses.
    if (source.trimmed().isEmpty()) {
        d->error = QStringLiteral("报表模板为空：%1").arg(name);
        return false;
    }
    d->source = source;
    d->loaded = true;
    d->error.clear();
    return true;
}

QString Report::name() const { return d->name; }
QString Report::source() const { return d->source; }
QString Report::error() const { return d->error; }

// Variables and data sets share one namespace keyed by the folded name.
void Report::setVariable(const QString& name, const QVariant& value) { d->root.set(foldKey(name), toData(value)); }

void Report::setDataSet(const QString& name, const QList<QVariantMap>& rows)
{
    mus::data list(mus::data::type::list);
    for (const QVariantMap& r : rows)
        list.push_back(rowToData(r));
    d->root.set(foldKey(name), list);
}

// The same as the five-argument form with no money columns.
void Report::setDataSetFromSql(const QString& name, const QSqlDatabase& db, const QString& sql, const QVariantMap& params)
{
    setDataSetFromSql(name, db, sql, params, {});
}

void Report::setDataSetFromSql(const QString& name, const QSqlDatabase& db, const QString& sql,
                               const QVariantMap& params, const QStringList& moneyColumns)
{
    // Each parameter is bound by its map key before the single exec.
    db::Sql q(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    // The column layout is read once, so the money and bool flags are worked out per column rather
    // than per row.
    const QSqlRecord rec = q.query().record();
    QList<bool> money, boolean;
    for (int i = 0; i < rec.count(); ++i) {
        bool m = false;
        for (const QString& c : moneyColumns)
            m = m || rec.fieldName(i).compare(c, Qt::CaseInsensitive) == 0;
        money << m;
        // A column declared bool turns stored 1/0 or text into true/false.
        boolean << (rec.field(i).metaType().id() == QMetaType::Bool);
    }
    mus::data list(mus::data::type::list);
    while (q.next()) {
        mus::data obj(mus::data::type::object);
        for (int i = 0; i < rec.count(); ++i)
            obj.set(foldKey(rec.fieldName(i)), toData(q.value(i), money[i], boolean[i]));
        list.push_back(obj);
    }
    d->root.set(foldKey(name), list);
}

// Drops every variable and data set; the loaded template stays.
void Report::clearData() { d->root = mus::data(mus::data::type::object); }

QString Report::renderHtml()
{
    // An error from load or loadSource is kept; a generic message is used only when none was
    // recorded.
    if (!d->loaded) {
        if (d->error.isEmpty())
            d->error = QStringLiteral("没有载入报表模板！");
        return QString();
    }
    mus::mustache tmpl(d->source.toStdString());
    if (!tmpl.is_valid()) {
        d->error = QStringLiteral("报表模板有误（%1）：%2").arg(d->name, QString::fromStdString(tmpl.error_message()));
        return QString();
    }
    // Values are escaped once when they are set; {{x}} and {{{x}}} then print them alike.
    tmpl.set_custom_escape([](const std::string& s) { return s; });
    FoldedContext ctx;
    // root is the outermost section, so top-level names resolve inside any nesting.
    ctx.push(&d->root);
    const std::string out = tmpl.render(ctx);
    // Rendering can also fail, so validity is checked again afterwards.
    if (!tmpl.is_valid()) {
        d->error = QStringLiteral("报表模板有误（%1）：%2").arg(d->name, QString::fromStdString(tmpl.error_message()));
        return QString();
    }
    // A successful render clears any earlier error, so a refreshed pane shows no stale message.
    d->error.clear();
    return QString::fromStdString(out);
}

// A negative width clamps to 0, which means A4.
void Report::setPaperWidthMm(int mm) { d->paperWidthMm = std::max(0, mm); }
int Report::paperWidthMm() const { return d->paperWidthMm; }

void Report::printHtml(const QString& html, int paperWidthMm, QPrinter* printer)
{
    // The layout works in pixels of 96 per inch whatever the printer's resolution, so that
    // sizes given in px mean the same on a thermal printer, in a PDF and in the preview;
    // print() scales the page onto the printer's page rectangle.
    constexpr qreal dpi = 96.0;
    // The tiny image only fixes the layout's resolution. 96 / 0.0254 gives about 3780 dots per
    // metre.
    QImage device(4, 4, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(dpi / 0.0254));
    device.setDotsPerMeterY(qRound(dpi / 0.0254));
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDefaultFont(reportFont());
    // No document margin, because the page layout supplies the margins.
    doc.setDocumentMargin(0);
    doc.setHtml(html);

    // Example at 58 mm: the text width is 53 mm, about 200 px. Content 400 px tall is about 105.8
    // mm, so the page is 105.8 + 7 + 3 = 115.8 mm, and never less than 30 mm.
    if (paperWidthMm > 0) {
        const QMarginsF margins(2.5, 2.0, 2.5, 5.0);
        const qreal textWidthMm = paperWidthMm - margins.left() - margins.right();
        doc.setTextWidth(textWidthMm / 25.4 * dpi);
        const qreal contentMm = doc.size().height() / dpi * 25.4;
        const qreal pageMm = std::max<qreal>(30.0, contentMm + margins.top() + margins.bottom() + 3.0);
        // An exact-match custom size, so the printer does not snap to a standard paper.
        const QPageSize size(QSizeF(paperWidthMm, pageMm), QPageSize::Millimeter,
                             QStringLiteral("%1mm").arg(paperWidthMm), QPageSize::ExactMatch);
        printer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    } else {
        // A4 is forced only for PDF output; a real printer keeps its own paper with 12 mm margins.
        if (printer->outputFormat() == QPrinter::PdfFormat)
            printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    }
    // Without this the document lays itself out with 2 cm margins inside the page, which
    // leaves room for two characters a line on receipt paper.
    const QRectF page = printer->pageRect(QPrinter::Millimeter);
    // Example: A4 less 12 mm margins is 186 × 273 mm, about 703 × 1032 px, so the document
    // paginates at the printable area.
    doc.setPageSize(QSizeF(page.width() / 25.4 * dpi, page.height() / 25.4 * dpi));
    doc.print(printer);
}

bool Report::preview(QWidget* parent, const QString& printerName, int copies)
{
    // A render failure returns false with error() set, and no window opens.
    const QString html = renderHtml();
    if (html.isEmpty())
        return false;
    // With a sink set, the preview job is only reported; its answer is ignored and copies pass as
    // given.
    if (g_sink) {
        PrintJob job;
        job.kind = PrintJob::Preview;
        job.report = d->name;
        job.printer = printerName;
        job.copies = copies;
        job.paperWidthMm = d->paperWidthMm;
        job.html = html;
        g_sink(job);
    }
    QPrinter printer(QPrinter::HighResolution);
    const QString name = printerName.trimmed();
    // A blank or uninstalled name leaves the system's default printer.
    if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name))
        printer.setPrinterName(name);
    printer.setCopyCount(std::max(1, copies));
    printer.setDocName(d->name);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("打印预览 - %1").arg(d->name));
    // The page and width are captured by value, so every repaint of the dialog uses the same page.
    const int width = d->paperWidthMm;
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [html, width](QPrinter* p) { printHtml(html, width, p); });
    prepareKeyboardPreview(&dlg, parent);
    // True once the window closes, whether or not anything was printed.
    ui::ShowModal(&dlg);
    return true;
}

QWidget* Report::createPreviewWidget(QWidget* parent)
{
    // The pane is created with the given parent and filled immediately.
    auto* w = new PreviewPane(parent);
    refreshPreviewWidget(w);
    return w;
}

void Report::refreshPreviewWidget(QWidget* previewWidget)
{
    // A widget that is not a PreviewPane is ignored.
    auto* pane = qobject_cast<PreviewPane*>(previewWidget);
    if (!pane)
        return;
    const QString html = renderHtml();
    if (html.isEmpty())
        pane->showError(d->error);
    else
        pane->showPage(html, d->paperWidthMm);
}

bool Report::print(const QString& printerName, int copies, QWidget* parent)
{
    const QString html = renderHtml();
    if (html.isEmpty())
        return false;
    const QString name = printerName.trimmed();
    // With a sink, no printer or dialog is used and the sink's answer is the result; copies clamp
    // to at least 1.
    if (g_sink) {
        PrintJob job;
        job.kind = PrintJob::Print;
        job.report = d->name;
        job.printer = name;
        job.copies = std::max(1, copies);
        job.paperWidthMm = d->paperWidthMm;
        job.html = html;
        if (!g_sink(job)) {
            d->error = QStringLiteral("打印失败：%1").arg(name);
            return false;
        }
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(d->name);
    printer.setCopyCount(std::max(1, copies));
    // An uninstalled name falls back to the dialog, like an empty one.
    const bool known = !name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name);
    if (known) {
        printer.setPrinterName(name);
    } else {
        QPrintDialog dlg(&printer, parent);
        if (ui::ShowModal(&dlg) != QDialog::Accepted) {
            // Cancelling clears the error, so callers can tell a cancel from a failure.
            d->error.clear();
            return false;
        }
    }
    printHtml(html, d->paperWidthMm, &printer);
    // The printer's state after printing decides the result.
    if (printer.printerState() == QPrinter::Error) {
        d->error = QStringLiteral("打印失败：%1").arg(printer.printerName());
        return false;
    }
    return true;
}

} // namespace report
