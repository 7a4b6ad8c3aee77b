#pragma once
// Report templates: Mustache over HTML kept in the program folder's "Report" folder under the
// system's report names ("结帐单58.html"). Variables are plain values ({{操作员}}), data sets
// are sections ({{#frxDBDtt1}}...{{/frxDBDtt1}}). A report is previewed, printed to a named
// printer with a number of copies (the print dialog when no printer is named) or written to PDF.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QWidget;

namespace report {

class Report {
public:
    Report();
    ~Report();

    // The folder that holds the templates (AppDir + "Report/").
    static void setTemplateDir(const QString& dir);
    static QString templateDir();

    // Loads "<name>.html"; false when missing or broken (error() tells why), and nothing is kept
    // from an earlier template.
    bool load(const QString& name);
    QString name() const;
    QString error() const;

    // A plain value: escaped as text, so nothing typed by a client or an operator can break the page.
    void setVariable(const QString& name, const QVariant& value);
    // A data set: rows of named values, shown by the section of that name.
    void setDataSet(const QString& name, const QList<QVariantMap>& rows);
    // A data set from bound SQL (column names as keys, money columns in "0.00").
    void setDataSetFromSql(const QString& name, const QSqlDatabase& db, const QString& sql,
                           const QVariantMap& params = {});
    void clearData();

    // The filled-in page; empty with error() set when rendering failed.
    QString renderHtml();

    // Paper width in millimetres (58, 76, 80); 0 = A4. The page height follows the content.
    void setPaperWidthMm(int mm);

    // Modal preview window; false when the template could not be rendered.
    bool preview(QWidget* parent = nullptr);
    // A preview that a window embeds; the caller owns the widget.
    QWidget* createPreviewWidget(QWidget* parent);
    // Refreshes an embedded preview made by createPreviewWidget after the data changed.
    void refreshPreviewWidget(QWidget* previewWidget);
    // Prints `copies` copies on the named printer; an empty name shows the print dialog.
    bool print(const QString& printerName, int copies = 1, QWidget* parent = nullptr);
    bool printToPdf(const QString& fileName);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace report
