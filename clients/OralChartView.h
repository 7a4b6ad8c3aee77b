#pragma once
// The three examination tabs of the oral chart: each finding item as a caption (or a name
// field) beside a two-by-two tooth cross of four cells, and the two memos. Every cell and
// memo is named after its EmpMouth column.

#include <QMap>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

class OralChartView {
public:
    // Adds the three tabs to the page control; the pages belong to it.
    explicit OralChartView(QTabWidget* pages);

    QMap<QString, QString> values() const;   // column -> trimmed text
    void setValues(const QMap<QString, QString>& values);  // missing columns become empty
    void clear();
    QWidget* field(const QString& column) const;

private:
    QWidget* buildTab(int tabIndex);

    QMap<QString, QLineEdit*> m_cells;
    QMap<QString, QPlainTextEdit*> m_memos;
};
