/*
 * Dialog that sets the quantity, sale unit and price of one item line and hands the result back
 * through the session instead of through the dialog. The constructor fills the unit list from
 * pricing::unitsOf and shows the price of the unit it picks. Each time the chosen unit changes,
 * unitChosen writes that unit's price into the price field and its ratio into
 * Sess().ChargeLineDraft. Confirm checks quantity and price, writes the whole draft, sets
 * DialogResultFlag to true and accepts. Cancel sets the flag to false and rejects. Enter moves
 * through quantity, unit and price, then confirms.
 */
#include "frontdesk/Psfxmtj.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFsfxmtj::TFsfxmtj(const pricing::Item& item, bool unitsEnabled, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFsfxmtj"));
    setWindowTitle(QStringLiteral("项目添加"));
    auto* grid = new QGridLayout;
    labbm = new QLabel(item.code.trimmed(), this);
    labbm->setObjectName(QStringLiteral("labbm"));
    labbm->setVisible(false);
    labmc = new QLabel(item.name, this);
    labmc->setObjectName(QStringLiteral("labmc"));
    RzEdit1 = new QLineEdit(QStringLiteral("1"), this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    // Digits and one decimal point only.
    const QRegularExpression number(QStringLiteral("\\d*\\.?\\d*"));
    // Each validator is parented to its edit, so it is deleted with the edit. Empty text and a
    // lone "." pass the pattern, so the checks in Confirm still run on whatever is typed.
    RzEdit1->setValidator(new QRegularExpressionValidator(number, RzEdit1));
    RzEdit2->setValidator(new QRegularExpressionValidator(number, RzEdit2));
    grid->addWidget(new QLabel(QStringLiteral("项目名称："), this), 0, 0);
    grid->addWidget(labmc, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("数量："), this), 1, 0);
    grid->addWidget(RzEdit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("单位："), this), 2, 0);
    grid->addWidget(RzComboBox1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("单价："), this), 3, 0);
    grid->addWidget(RzEdit2, 3, 1);
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    // The list is loaded before the combo is filled, so combo index i always matches m_units[i];
    // unitChosen and Confirm depend on that.
    m_units = pricing::unitsOf(Fdm->ADOCon, item);
    for (const pricing::SaleUnit& u : m_units)
        RzComboBox1->addItem(u.unit);
    RzComboBox1->setEnabled(unitsEnabled);
    // A locked unit list stays on the base unit, which the operator could not change.
    if (!m_units.isEmpty())
        RzComboBox1->setCurrentIndex(unitsEnabled ? pricing::defaultUnitIndex(int(m_units.size())) : 0);
    // Called directly because the connect below comes later, so nothing reacts to the initial
    // selection. With an empty list the index is -1, unitChosen returns at once, and the price
    // field stays empty.
    unitChosen(RzComboBox1->currentIndex());
    // Another unit brings its own price.
    connect(RzComboBox1, &QComboBox::currentIndexChanged, this, &TFsfxmtj::unitChosen);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFsfxmtj::Cancel);

    ui::installFormKeys(this);
    for (QWidget* w : {static_cast<QWidget*>(RzEdit1), static_cast<QWidget*>(RzComboBox1), static_cast<QWidget*>(RzEdit2)})
        w->installEventFilter(this);
    RzEdit1->setFocus();
    RzEdit1->selectAll();
}

void TFsfxmtj::unitChosen(int index)
{
    // Guards the -1 the combo reports when it has no items, and any index past the loaded list.
    if (index < 0 || index >= m_units.size())
        return;
    // Price is shown with three decimals, e.g. 12.5 becomes "12.500"; the ratio uses up to ten
    // significant digits, e.g. 0.5 becomes "0.5".
    RzEdit2->setText(QString::number(m_units[index].price, 'f', 3));
    Sess().ChargeLineDraft.UnitRatio = QString::number(m_units[index].ratio, 'g', 10);
}

bool TFsfxmtj::Confirm()
{
    double quantity = 0, price = 0;
    // Quantity must be strictly positive, so 0 is refused. The price check below accepts 0, so a
    // line may be free.
    if (!ChargeLines::parseNumber(RzEdit1->text(), &quantity) || quantity <= 0) {
        ui::ShowInfo(ChargeLines::msgBadQuantity());
        RzEdit1->setFocus();
        return false;
    }
    if (!ChargeLines::parseNumber(RzEdit2->text(), &price) || price < 0) {
        ui::ShowInfo(ChargeLines::msgBadPrice());
        RzEdit2->setFocus();
        return false;
    }
    const int i = RzComboBox1->currentIndex();
    // Without a valid selection a default-constructed SaleUnit is used. Its empty unit name leaves
    // the draft's SaleUnit as it was (see the check below).
    const pricing::SaleUnit unit = (i >= 0 && i < m_units.size()) ? m_units[i] : pricing::SaleUnit{};
    ChargeLineDraftState& d = Sess().ChargeLineDraft;
    Sess().DialogResultFlag = true;
    // Quantity and price are stored as typed, only trimmed, while BaseQuantity is recomputed and
    // formatted to five decimals, e.g. 2.5 becomes "2.50000".
    d.Quantity = RzEdit1->text().trimmed();
    d.UnitPrice = RzEdit2->text().trimmed();
    d.UnitRatio = QString::number(unit.ratio, 'g', 10);
    if (!unit.unit.isEmpty())
        d.SaleUnit = unit.unit;
    d.BaseQuantity = QString::number(ChargeLines::baseQuantity(quantity, unit.ratio), 'f', 5);
    accept();
    return true;
}

void TFsfxmtj::Cancel()
{
    // The flag is cleared so a caller reading the session sees the refusal, even though unitChosen
    // may already have written a ratio into the draft.
    Sess().DialogResultFlag = false;
    reject();
}

// Only Enter and Return on the three filtered fields are handled here; every other key or object
// goes to the base filter.
bool TFsfxmtj::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(obj, ev);
    if (obj == RzEdit1) {
        // The unit combo is skipped when it has one entry or fewer, or when it is locked, so Enter
        // goes straight on to the price or to Confirm.
        if (RzComboBox1->count() > 1 && RzComboBox1->isEnabled())
            RzComboBox1->setFocus();
        else if (RzEdit2->isEnabled())
            RzEdit2->setFocus();
        else
            Confirm();
        // Returning true consumes the key, so it does not also reach the form key handling
        // installed on the dialog.
        return true;
    }
    if (obj == RzComboBox1) {
        if (RzEdit2->isEnabled())
            RzEdit2->setFocus();
        else
            Confirm();
        return true;
    }
    if (obj == RzEdit2) {
        Confirm();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}
