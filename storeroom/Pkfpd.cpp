/*
 * Stocktake window built on StockDocForm. Grid rows are turned into Stocktake::Line values by
 * FromCells and back by Cells, and each button works on that list. Export copies batch quantities
 * into the lines, import reads a sheet and places its rows, and the temporary store writes the
 * lines to an .xlsx. Save writes the whole count built by CurrentCount. The warehouse combo is
 * filled once, then disabled, and m_codes is read by its index.
 */
#include "storeroom/Pkfpd.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SheetReadDialog.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/StoreWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

using ui::WaitCursor;

// Returns -1 when base is not among the codes.
int selectBase(const QStringList& codes, const QString& base) { return int(codes.indexOf(base)); }

} // namespace

TFkfpd::TFkfpd(QWidget* parent)
    : StockDocForm(parent, QStringLiteral("Fkfpd"), QStringLiteral("库房盘点"), Stocktake::GridHeaders(),
                   Stocktake::ColCounted, 682, false)
{
    setWindowState(windowState() | Qt::WindowMaximized);
    RzBitBtn2->setText(QStringLiteral("全部导出"));
    RzBitBtn6 = new QPushButton(QStringLiteral("单个导出"), RzSizePanel1);
    RzBitBtn6->setObjectName(QStringLiteral("RzBitBtn6"));
    m_searchRow->addWidget(RzBitBtn6);

    m_partyRow->addWidget(new QLabel(QStringLiteral("盘点仓库："), this));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setMinimumWidth(120);
    m_partyRow->addWidget(RzComboBox1);
    fillWarehouses(RzComboBox1, &m_codes, &selectBase);
    // The warehouse stays as fillWarehouses chose it; the user cannot change it.
    RzComboBox1->setEnabled(false);
    m_remarkLabel->setText(QStringLiteral("采购备注："));
    RzEdit3->setReadOnly(true);
    // The batch id and the time its system quantity was read go with each line but are not shown.
    AdvStringGrid1->setColumnHidden(Stocktake::ColBatchId, true);
    AdvStringGrid1->setColumnHidden(Stocktake::ColReadAt, true);

    RzBitBtn4 = new QPushButton(QStringLiteral("导入盘点表格"), this);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    RzBitBtn5 = new QPushButton(QStringLiteral("暂存盘点信息"), this);
    RzBitBtn5->setObjectName(QStringLiteral("RzBitBtn5"));
    m_buttonRow->addWidget(RzBitBtn4);
    m_buttonRow->addWidget(RzBitBtn5);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkfpd::RzBitBtn2Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkfpd::RzBitBtn6Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFkfpd::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFkfpd::RzBitBtn5Click);
    finishForm(QStringLiteral("打开库房盘点"));
}

QList<Stocktake::Line> TFkfpd::Lines() const
{
    QList<Stocktake::Line> out;
    for (int r = 0; r < LineCount(); ++r)
        out << Stocktake::FromCells(RowCells(r));
    return out;
}

void TFkfpd::SetLines(const QList<Stocktake::Line>& lines)
{
    const QList<Stocktake::Line> before = Lines();
    for (int r = 0; r < LineCount() && r < lines.size(); ++r) {
        const QStringList cells = Stocktake::Cells(lines[r]);
        if (cells != Stocktake::Cells(before[r]))
            SetRowCells(r, cells);
    }
}

Stocktake::Count TFkfpd::CurrentCount() const
{
    Stocktake::Count c;
    // With an empty combo the index is -1, so both the code and the name come out empty.
    const int at = RzComboBox1->currentIndex();
    c.warehouseCode = m_codes.value(at);
    c.warehouseName = at >= 0 ? RzComboBox1->currentText().trimmed() : QString();
    c.remark = RzEdit3->text();
    c.operatorCode = Sess().OperatorCode;
    c.lines = Lines();
    return c;
}

void TFkfpd::RzBitBtn6Click()
{
    const int row = CurrentBatchRow();
    if (row < 0)
        return;
    QList<Stocktake::Line> lines = Lines();
    // CopyBatch gives the row it changed, or a negative value, and only that row is written back;
    // afterBatchTaken runs either way.
    const int at = Stocktake::CopyBatch(&lines, BatchAt(row));
    if (at >= 0)
        SetRowCells(at, Stocktake::Cells(lines[at]));
    afterBatchTaken();
}

void TFkfpd::RzBitBtn2Click()
{
    WaitCursor wait;
    QList<StockDocs::Batch> batches;
    // Only as many batches are collected as the grid has lines.
    for (int r = 0; r < BatchCount() && r < LineCount(); ++r)
        batches << BatchAt(r);
    QList<Stocktake::Line> lines = Lines();
    Stocktake::CopyAll(&lines, batches);
    SetLines(lines);
}

void TFkfpd::RzBitBtn4Click()
{
    const QString file = storewin::askSheet1Workbook(this);
    // An empty name means the file choice was cancelled.
    if (file.isEmpty())
        return;
    QList<Stocktake::Line> rows;
    Stocktake::Result r;
    {
        WaitCursor wait;
        ui::SheetReadDialog reading(this);
        r = Stocktake::ReadSheet(file, &rows, QStringLiteral("Sheet1"), &reading);
        // A row without a system quantity is counted against the stock as it is now.
        if (r.ok)
            Stocktake::FillSystemQuantities(*Fdm, CurrentCount().warehouseCode, &rows);
    }
    if (!r.ok) {
        if (!r.message.isEmpty()) // empty: the operator cancelled the reading
            ui::ShowInfo(r.message);
        return;
    }
    // The sheet rows are placed into the current lines, and SetLines writes back only the rows
    // that changed.
    QList<Stocktake::Line> lines = Lines();
    Stocktake::PlaceRows(&lines, rows);
    SetLines(lines);
    // Rows beyond the grid's last line: say how many were left out.
    if (!r.message.isEmpty())
        ui::ShowInfo(r.message);
}

void TFkfpd::RzBitBtn5Click()
{
    // Commits a cell still being edited, so its value is in Lines().
    commitEditing();
    QString file = ui::GetSaveFileName(this, QStringLiteral("选择导入导出目录"), QStringLiteral("文件(*.xlsx)"),
                                       Stocktake::SheetFileName());
    if (file.isEmpty())
        return;
    // The check ignores case, so "count.XLSX" is kept while "count" becomes "count.xlsx".
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    Stocktake::Result r;
    {
        WaitCursor wait;
        r = Stocktake::WriteSheet(file, Lines());
    }
    if (!r.ok)
        ui::ShowInfo(r.message);
}

void TFkfpd::RzBitBtn3Click()
{
    // Commits an open cell before the count is built, so that the last edit is saved.
    commitEditing();
    const Stocktake::Count count = CurrentCount();
    Stocktake::Result r;
    {
        WaitCursor wait;
        r = Stocktake::Save(*Fdm, count);
    }
    // The message is shown on both success and failure.
    ui::ShowInfo(r.message);
    if (!r.ok)
        return;
    // Only after a successful save: the item filter is reset, the batch list reloaded and the grid
    // cleared, in that order.
    storewin::resetItemFilter(RzEdit4, RzTreeView1, m_root);
    LoadDocumentBatchList();
    ClearGrid();
}
