#pragma once
// What the stock document queries and the stock windows share: a document list beside the
// lines of the chosen document, the time window of two date pickers, warehouse boxes with
// "all" first, footers with counts and sums, and exports of what a grid shows.

#include "platform/ui/ListGrid.h"
#include "storeroom/StockQueries.h"

#include <QDialog>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <vector>

namespace db {
class DbError;
}

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;

namespace storequery {

// A quantity as the lists show it: five places, trailing zeros dropped ("1.5").
QString quantityText(double value);
// Reads every row of a model's query.
void fetchAll(QSqlQueryModel* model);
// A number read from a list cell (a double on the embedded engine, decimal text on the server).
double numberOf(const QVariant& value);
// Sum of one column over every row of a model (the model is fetched to its end).
double columnSum(QSqlQueryModel* model, const QString& field);
int columnOf(QSqlQueryModel* model, const QString& field);

// Fills a warehouse box from base: `allText` first, then the names; `codes` gets "" for the
// first entry and the codes after it. Selects the warehouse `preselect` when it is listed.
void fillWarehouses(QComboBox* box, QStringList* codes, const QString& allText, const QString& preselect = QString());

// The two date pickers of a query's time window ("DateTimePicker1", "DateTimePicker2"): today
// in both, shown as "yyyy-MM-dd", with a calendar.
void makeDatePickers(QWidget* parent, QDateEdit** from, QDateEdit** to);

// Exports the columns a grid shows, with its titles, through ui::ExportGrid as an Excel workbook.
void exportShown(QTableView* grid, QSqlQueryModel* source);

// A grid's columns: field, title and kind, in display order; the fields not listed stay hidden.
using GridSpec = QList<ListColumn>;
// A grid set up read-only and sortable, showing the columns of `spec`. Returns the list proxy the
// grid shows (`proxy` when given, made on the model with the same columns; else a new one).
ListGridProxy* setUpGrid(QTableView* grid, QSqlQueryModel* model, const GridSpec& spec, ListGridProxy* proxy = nullptr);
// Titles, visibility and order again after the model got a new query; columns as wide as what
// they show.
void applySpec(QTableView* grid);
// Runs `s` into the grid's model and shows its columns again. A query that fails leaves the grid
// empty (rows of an earlier query would pass for the answer) and shows "查询失败！" with the
// reason; false then. A lost connection is thrown.
bool showQuery(QTableView* grid, QSqlQueryModel* model, const SqlStatement& s);

// The category tree of the stock windows: a root "项目分类" (code "YPFL") with every category
// below it, expanded.
void fillCategoryTree(QTreeWidget* tree);
// The code of the chosen category; empty when none is chosen.
QString chosenCategory(const QTreeWidget* tree);

// Shows "无数据" over a grid while its model has no rows.
void markEmpty(QTableView* grid);

} // namespace storequery

// A query window over the documents of one kind: filters and the time window at the top, the
// document list on the left, the chosen document's header and lines on the right.
class StockQueryForm : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        MovementKind kind = MovementKind::Purchase;
        QString caption;
        QString startLabel = QStringLiteral("开始日期[含]：");
        QString endLabel = QStringLiteral("截止日期[含]：");
        QString queryCaption = QStringLiteral("统计");
        bool exportButton = true;
        // Header fields beyond number, remark and operator: field, label.
        std::vector<std::pair<QString, QString>> headerFields;
        bool maximised = true;
    };

    QDateEdit* DateTimePicker1 = nullptr;   // first day
    QDateEdit* DateTimePicker2 = nullptr;   // last day
    QPushButton* RzBitBtn1 = nullptr;       // query
    QPushButton* RzBitBtn2 = nullptr;       // "导出" (null where the window has none)
    QTableView* cxGrid2 = nullptr;          // documents
    QTableView* cxGrid1 = nullptr;          // lines
    QLabel* DocumentFooter = nullptr;       // "信息N项"
    QLabel* LineFooter = nullptr;           // count, quantity and amount sums

    QSqlQueryModel* documents() const { return m_documents; }
    QSqlQueryModel* lines() const { return m_lines; }
    // The number of the chosen document (empty when none).
    QString CurrentDocument() const;
    // The text a header label shows for a field of the chosen document.
    QString HeaderText(const QString& field) const;

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    // Lines of the chosen document.
    void cxGrid2CellClick();

protected:
    StockQueryForm(const Setup& setup, QWidget* parent);
    // Filters of the window: a labelled control in the filter panel.
    void addFilter(const QString& label, QWidget* control);
    // Ends the set-up (call at the end of the subclass's constructor).
    void finish();
    // The window's filter from its controls.
    virtual StockQueries::Filter filter() const = 0;
    // True when the query lists lines straight into the line grid instead of documents.
    virtual bool linesOnly() const { return false; }
    StockQueries::Filter baseFilter() const;

private:
    // After a query the database refused (the operator told): the grids are emptied.
    void queryFailed();
    void showHeader();
    void updateFooters();
    void keepDocumentColumnsInSight();

    Setup m_setup;
    QWidget* m_left = nullptr;              // the document list's panel
    QGridLayout* m_filters = nullptr;
    int m_filterCount = 0;
    QSqlQueryModel* m_documents = nullptr;
    QSqlQueryModel* m_lines = nullptr;
    QSortFilterProxyModel* m_documentProxy = nullptr;
    QSortFilterProxyModel* m_lineProxy = nullptr;
    std::vector<std::pair<QString, QLabel*>> m_header;
};
