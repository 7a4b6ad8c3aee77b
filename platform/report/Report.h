#pragma once
// Report templates: Mustache over HTML kept in the program folder's "Report" folder under the
// system's report names ("结帐单58.html"). Variables are plain values ({{操作员}}), data sets
// are sections ({{#frxDBDtt1}}...{{/frxDBDtt1}}). A report is previewed, printed to a named
// printer with a number of copies (the print dialog when no printer is named).
//
// Names are looked up without regard to ASCII case, so a template may write {{SYD_BT1}} or
// {{syd_bt1}} whatever case the database engine gives its column names. Every value reaches
// the page escaped (also through {{{x}}}), line breaks become <br>; an empty or NULL value is
// false for a section, so {{#syd_bt1}}<p>{{syd_bt1}}</p>{{/syd_bt1}} leaves out an empty line.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;
class QWidget;

namespace report {

// A finished page handed to the printer or the preview; tests capture them through
// setPrintSink instead of printing.
struct PrintJob {
    enum Kind { Print, Preview };
    Kind kind = Print;
    QString report;        // template name
    QString printer;       // empty: the print dialog
    int copies = 1;
    int paperWidthMm = 0;  // 0 = A4
    QString html;
};
using PrintSink = std::function<bool(const PrintJob&)>;

class Report {
public:
    Report();
    ~Report();

    // The folder that holds the templates (AppDir + "Report/").
    static void setTemplateDir(const QString& dir);
    static QString templateDir();
    // templateDir() + name + ".html"
    static QString templatePath(const QString& name);

    // Tests: every print and preview goes to the sink, which answers whether it "printed"
    // (nullptr: real printers again). A preview still opens through ui::ShowModal.
    static void setPrintSink(PrintSink sink);

    // Loads "<name>.html"; false when missing or broken (error() tells why), and nothing is kept
    // from an earlier template.
    bool load(const QString& name);
    // Loads a template from text (the designer's unsaved source) under a name.
    bool loadSource(const QString& name, const QString& source);
    QString name() const;
    QString source() const;
    QString error() const;

    // A plain value: escaped as text, so nothing typed by a client or an operator can break the page.
    void setVariable(const QString& name, const QVariant& value);
    // A data set: rows of named values, shown by the section of that name.
    void setDataSet(const QString& name, const QList<QVariantMap>& rows);
    // A data set from bound SQL (column names as keys, money columns in "0.00"). A database
    // error goes to the caller (db::DbError).
    void setDataSetFromSql(const QString& name, const QSqlDatabase& db, const QString& sql,
                           const QVariantMap& params = {});
    // The same, with the columns that hold money named, so that they read "0.00" on every
    // engine (SQLite hands back whole amounts as integers).
    void setDataSetFromSql(const QString& name, const QSqlDatabase& db, const QString& sql,
                           const QVariantMap& params, const QStringList& moneyColumns);
    void clearData();

    // The filled-in page; empty with error() set when rendering failed.
    QString renderHtml();

    // Paper width in millimetres (58, 76, 80); 0 = A4. The page height follows the content.
    void setPaperWidthMm(int mm);
    int paperWidthMm() const;

    // Modal preview window, whose print button prints on the named printer (the print dialog
    // lets the operator confirm); false when the template could not be rendered.
    bool preview(QWidget* parent = nullptr, const QString& printerName = QString(), int copies = 1);
    // A preview that a window embeds; the caller owns the widget.
    QWidget* createPreviewWidget(QWidget* parent);
    // Refreshes an embedded preview made by createPreviewWidget after the data changed.
    void refreshPreviewWidget(QWidget* previewWidget);
    // Prints `copies` copies on the named printer; an empty name (or a printer that is not
    // installed) shows the print dialog. False when nothing was printed (error() tells why;
    // empty when the operator cancelled the dialog).
    bool print(const QString& printerName, int copies = 1, QWidget* parent = nullptr);

    // Lays html out on the printer's page: a receipt width gets a page exactly as tall as its
    // content, A4 is paginated. Used by print and preview alike.
    static void printHtml(const QString& html, int paperWidthMm, QPrinter* printer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Text as HTML: & < > " ' escaped, line breaks as <br>.
QString escapeHtml(const QString& text);

} // namespace report
