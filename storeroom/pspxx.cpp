/*
 * Adds or changes one item of the item store in a single dialog. The constructor builds the boxes,
 * sets the order Enter and Tab follow, and wires the checks. It then either proposes the next code
 * (add) or loads the item and disables the code box (change); that enabled state is the mode
 * IsAdding reads. Prices and limits are checked box by box as the focus leaves them, and the whole
 * form is checked by ItemStore::check on saving. The save writes through ItemStore and then either
 * prepares the next entry or closes the dialog.
 */
#include "storeroom/pspxx.h"

#include "core/DbFailure.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/Categories.h"
#include "platform/db/Decimal.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "model/ItemStore.h"
#include "core/StoreLook.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Up to four decimals, with trailing zeros and a bare point removed: 12.5 gives "12.5000" and then
// "12.5"; 3 gives "3.0000" and then "3"; 100 gives "100.0000" and then "100", because the match
// must reach the end of the text.
QString numberText(double v)
{
    return QString::number(v, 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

TFspxx::TFspxx(QWidget* parent, const QString& editCode) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFspxx"));
    setWindowTitle(QStringLiteral("药品信息管理"));

    // Helpers that create a child box and set its objectName from the given name.
    auto edit = [this](QLineEdit*& box, const char* name, const QString& text = QString()) {
        box = new QLineEdit(text, this);
        box->setObjectName(QString::fromLatin1(name));
    };
    auto memo = [this](QTextEdit*& box, const char* name) {
        box = new QTextEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        // Memo boxes take plain text only, and Tab leaves the box instead of inserting a tab.
        box->setAcceptRichText(false);
        box->setTabChangesFocus(true);
    };
    auto combo = [this](QComboBox*& box, const char* name, bool editable) {
        box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(editable);
    };
    edit(spbh_ed, "spbh_ed");
    edit(spmc_ed, "spmc_ed");
    // Only the package-size box is editable: a size can be typed freely, while category and unit
    // must be picked from their lists.
    combo(splb_com, "splb_com", false);
    combo(RzComboBox1, "RzComboBox1", true);
    combo(jldw_com, "jldw_com", false);
    edit(spjj_ed, "spjj_ed", QStringLiteral("0.00"));
    edit(RzEdit2, "RzEdit2", QStringLiteral("0.00"));
    edit(RzEdit3, "RzEdit3");
    edit(dqkc, "dqkc", QStringLiteral("0.00"));
    edit(RzEdit1, "RzEdit1");
    edit(sxsl_ed, "sxsl_ed", QStringLiteral("0.00"));
    edit(xxsl_ed, "xxsl_ed", QStringLiteral("0"));
    edit(pzwh, "pzwh");
    edit(sccj, "sccj");
    memo(bzsm_me, "bzsm_me");
    memo(dxgxrich, "dxgxrich");
    memo(userich, "userich");
    memo(zysx, "zysx");
    RzCheckBox1 = new QCheckBox(QStringLiteral("支持库存"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox2 = new QCheckBox(QStringLiteral("计次项目"), this);
    RzCheckBox2->setObjectName(QStringLiteral("RzCheckBox2"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("保存"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭"));
    RzBitBtn7 = formparts::button(this, QStringLiteral("RzBitBtn7"), QStringLiteral("更多"));
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("更多"));
    // Enter passes the "更多" buttons by.
    RzBitBtn7->setFocusPolicy(Qt::ClickFocus);
    RzBitBtn3->setFocusPolicy(Qt::ClickFocus);

    spbh_ed->setMaxLength(50);
    spmc_ed->setMaxLength(200);
    RzEdit1->setMaxLength(255);
    RzEdit3->setMaxLength(100);
    pzwh->setMaxLength(100);
    sccj->setMaxLength(200);
    // The code, the prices, the initials and the limits are typed without an input method.
    for (QLineEdit* box : {spbh_ed, spjj_ed, RzEdit2, dqkc, RzEdit1, sxsl_ed, xxsl_ed})
        storelook::noInputMethod(box);
    // Only digits and points can be typed. A text such as "1.2.3" still passes and is left to
    // checkNumberBox and the save's check.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    for (QLineEdit* box : {spjj_ed, RzEdit2, dqkc, sxsl_ed, xxsl_ed})
        box->setValidator(digits);

    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a caption in grid column col*2 and its box in col*2+1, with an optional button to the
    // box's right and the box taking the stretch; col 0 and col 1 thus make two caption/box pairs
    // per row.
    auto pair = [&](const QString& caption, QWidget* w, int col, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(caption, this), row, col * 2);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(w, 1);
            h->addWidget(extra);
            grid->addLayout(h, row, col * 2 + 1);
        } else {
            grid->addWidget(w, row, col * 2 + 1);
        }
    };
    pair(QStringLiteral("药品编号："), spbh_ed, 0);
    pair(QStringLiteral("药品名称："), spmc_ed, 1);
    ++row;
    pair(QStringLiteral("药品类别："), splb_com, 0);
    pair(QStringLiteral("药品规格："), RzComboBox1, 1, RzBitBtn3);
    ++row;
    pair(QStringLiteral("计量单位："), jldw_com, 0, RzBitBtn7);
    pair(QStringLiteral("药品进价："), spjj_ed, 1);
    ++row;
    pair(QStringLiteral("成本价格："), RzEdit2, 0);
    pair(QStringLiteral("条形编码："), RzEdit3, 1);
    ++row;
    pair(QStringLiteral("销售价格："), dqkc, 0);
    pair(QStringLiteral("药品简拼："), RzEdit1, 1);
    ++row;
    pair(QStringLiteral("库存上限："), sxsl_ed, 0);
    pair(QStringLiteral("库存下限："), xxsl_ed, 1);
    ++row;
    pair(QStringLiteral("批准文号："), pzwh, 0);
    pair(QStringLiteral("生产厂家："), sccj, 1);
    ++row;
    pair(QStringLiteral("主要成份："), bzsm_me, 0);
    pair(QStringLiteral("对象功效："), dxgxrich, 1);
    ++row;
    pair(QStringLiteral("使用方法："), userich, 0);
    pair(QStringLiteral("注意事项："), zysx, 1);
    ++row;
    auto* checks = new QHBoxLayout;
    checks->addWidget(RzCheckBox1);
    checks->addWidget(RzCheckBox2);
    checks->addStretch();
    // The check boxes sit in the last row, starting under the first pair's box and spanning the
    // three columns to its right.
    grid->addLayout(checks, row, 1, 1, 3);

    auto* note = new QLabel(QStringLiteral("提示：库存上限，库存下限分别指库存超过多少，库存低于多少进行库存报警。"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The order Enter follows.
    const QList<QWidget*> order{spbh_ed, spmc_ed, splb_com, RzComboBox1, jldw_com, spjj_ed, RzEdit2, RzEdit3, dqkc,
                                RzEdit1, sxsl_ed, xxsl_ed, pzwh, sccj, bzsm_me, dxgxrich, userich, zysx,
                                RzCheckBox1, RzCheckBox2, RzBitBtn1, RzBitBtn2};
    // Chains each widget to the next one in the list, from the code box to "关闭".
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Enter walks the memo boxes too, up to "注意事项".
    ui::setEnterOrder({bzsm_me, dxgxrich, userich, zysx});

    // Each change of the name regenerates the initials. loadItem therefore sets the stored
    // initials after the name.
    connect(spmc_ed, &QLineEdit::textChanged, this,
            [this](const QString& name) { RzEdit1->setText(ItemStore::shortCode(name)); });
    // The cost follows the purchase price as it is typed. loadItem sets the stored cost after the
    // price so that the stored value stays.
    connect(spjj_ed, &QLineEdit::textChanged, RzEdit2, &QLineEdit::setText);
    // Only the purchase price, sale price, cost and the two limits are checked when editing ends;
    // the last two arguments choose, box by box, whether the focus returns and whether price rules
    // apply.
    connect(spjj_ed, &QLineEdit::editingFinished, this,
            [this] { checkNumberBox(spjj_ed, QStringLiteral("请正确填写商品进价！"), false, true); });
    connect(dqkc, &QLineEdit::editingFinished, this,
            [this] { checkNumberBox(dqkc, QStringLiteral("请正确填写商品售价！"), true, true); });
    connect(sxsl_ed, &QLineEdit::editingFinished, this,
            [this] { checkNumberBox(sxsl_ed, QStringLiteral("请正确填写上限数量！"), false, false); });
    connect(RzEdit2, &QLineEdit::editingFinished, this,
            [this] { checkNumberBox(RzEdit2, QStringLiteral("请正确填写成本价格！"), true, true); });
    connect(xxsl_ed, &QLineEdit::editingFinished, this,
            [this] { checkNumberBox(xxsl_ed, QStringLiteral("请正确填写下限数量！"), false, false); });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFspxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFspxx::RzBitBtn7Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFspxx::RzBitBtn3Click);

    // The lists are filled before any item is loaded so that loadItem can select the stored unit.
    // Clearing the selection afterwards leaves both boxes empty for a new item.
    fillDictionary(jldw_com, QStringLiteral("JLDW"));
    fillDictionary(RzComboBox1, QStringLiteral("GG"));
    jldw_com->setCurrentIndex(-1);
    RzComboBox1->setCurrentIndex(-1);
    RzComboBox1->setEditText(QString());

    const QString code = editCode.trimmed();
    if (code.isEmpty()) {
        fillKinds(QString());
        // Add mode proposes the next item code. Change mode disables the code box, which also
        // makes IsAdding false.
        spbh_ed->setText(ItemStore::nextItemCode(Fdm->ADOCon));
    } else {
        spbh_ed->setEnabled(false);
        loadItem(code);
    }

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
    (IsAdding() ? spbh_ed : spmc_ed)->setFocus();
}

// The enabled state of the code box is the only mode flag; enabling it anywhere else would switch
// the save to adding.
bool TFspxx::IsAdding() const { return spbh_ed->isEnabled(); }

// Refills a dictionary box and keeps its current text: an entry still in the list is selected
// again, an editable box keeps the typed text, and a fixed box ends up with nothing selected.
void TFspxx::fillDictionary(QComboBox* box, const QString& kind)
{
    const QString current = box->currentText();
    box->clear();
    box->addItems(ItemStore::dictionary(Fdm->ADOCon, kind));
    const int i = box->findText(current);
    if (i >= 0)
        box->setCurrentIndex(i);
    else if (box->isEditable())
        box->setEditText(current);
    else
        box->setCurrentIndex(-1);
}

// Lists only the leaf categories and keeps m_kindCodes parallel to the entries, so entry i of the
// box stands for code m_kindCodes[i]. A code that is not among the leaves gives index −1, so
// nothing is selected.
void TFspxx::fillKinds(const QString& selectCode)
{
    splb_com->clear();
    m_kindCodes.clear();
    dbfailure::done("item categories", [&] {
        for (const CategoryNode& n : Categories::leaves(Fdm->ADOCon)) {
            splb_com->addItem(n.name);
            m_kindCodes << n.code;
        }
    });
    splb_com->setCurrentIndex(selectCode.isEmpty() ? -1 : int(m_kindCodes.indexOf(selectCode.trimmed())));
}

void TFspxx::loadItem(const QString& code)
{
    const std::optional<Item> it = ItemStore::load(Fdm->ADOCon, code);
    // An unknown code keeps the code shown, leaves the other boxes empty and selects no category.
    if (!it) {
        spbh_ed->setText(code);
        fillKinds(QString());
        return;
    }
    fillKinds(it->Skinid);
    spbh_ed->setText(it->Proid);
    spmc_ed->setText(it->name);                 // fills the short code, replaced below
    // findText gives −1 when the stored unit is not in the list.
    jldw_com->setCurrentIndex(jldw_com->findText(it->degree));
    if (jldw_com->currentIndex() < 0 && !it->degree.isEmpty()) {
        jldw_com->addItem(it->degree);          // a unit no longer in the dictionary stays as stored
        jldw_com->setCurrentIndex(jldw_com->count() - 1);
    }
    // A stored value that is no price shows empty, and the save asks for one.
    auto priceShown = [](const std::optional<qint64>& units) {
        return units ? ItemStore::priceText(*units) : QString();
    };
    spjj_ed->setText(priceShown(it->jhj));      // copies into the cost, replaced below
    dqkc->setText(priceShown(it->xsj));
    // The limits are shown without trailing zeros; a missing value leaves the box empty.
    sxsl_ed->setText(it->Upweight ? numberText(*it->Upweight) : QString());
    xxsl_ed->setText(it->downweight ? numberText(*it->downweight) : QString());
    RzComboBox1->setEditText(it->standard);
    dxgxrich->setPlainText(it->efficacy);
    bzsm_me->setPlainText(it->element);
    userich->setPlainText(it->manual);
    zysx->setPlainText(it->tip);
    pzwh->setText(it->pzwh);
    sccj->setText(it->sccj);
    RzEdit1->setText(it->brife);
    // The cost shows "0.00": to the cent, halves away from zero.
    RzEdit2->setText(it->cxj ? db::decimalText((*it->cxj + (*it->cxj < 0 ? -50 : 50)) / 100, 2) : QString());
    RzEdit3->setText(it->BarCode);
    RzCheckBox1->setChecked(it->xmkc);
    RzCheckBox2->setChecked(it->xmJC);
}

TFspxx::~TFspxx()
{
    // A box that holds the focus when the window is freed loses it while QDialog takes the window
    // apart, after this part of it is gone: its editingFinished must no longer reach the checks.
    for (QLineEdit* box : {spjj_ed, dqkc, sxsl_ed, RzEdit2, xxsl_ed})
        disconnect(box, &QLineEdit::editingFinished, this, nullptr);
}

// A price box passes only when ItemStore::price parses it; a limit box passes when it is empty or
// ItemStore::number parses it. A failing box shows the message, and only the sale and cost boxes
// take the focus back.
void TFspxx::checkNumberBox(QLineEdit* box, const QString& message, bool refocus, bool isPrice)
{
    // A price box takes what the save takes; a limit box may be left empty.
    if (isPrice ? bool(ItemStore::price(box->text()))
                : box->text().trimmed().isEmpty() || bool(ItemStore::number(box->text())))
        return;
    ui::ShowInfo(message);
    if (refocus)
        box->setFocus();
}

void TFspxx::RzBitBtn7Click()
{
    // The dictionary kind is passed to the "TFJkzdxx" window through the session. After OpenWindow
    // returns, the box is refilled from the dictionary and keeps its current choice.
    Sess().KindCode = QStringLiteral("JLDW");
    OpenWindow(QStringLiteral("TFJkzdxx"), this);
    fillDictionary(jldw_com, Sess().KindCode);
}

void TFspxx::RzBitBtn3Click()
{
    Sess().KindCode = QStringLiteral("GG");
    OpenWindow(QStringLiteral("TFJkzdxx"), this);
    fillDictionary(RzComboBox1, Sess().KindCode);
}

void TFspxx::RzBitBtn1Click()
{
    const ui::WaitCursor wait;

    // The mode is read once, before anything else, because a successful add refills the boxes.
    const bool adding = IsAdding();
    ItemForm f;
    f.code = spbh_ed->text();
    f.name = spmc_ed->text();
    f.brife = RzEdit1->text();
    const int kind = splb_com->currentIndex();
    f.kindText = splb_com->currentText();
    // An index outside m_kindCodes, such as −1 when nothing is chosen, gives an empty category
    // code for the check to judge.
    f.kindCode = kind >= 0 && kind < m_kindCodes.size() ? m_kindCodes[kind] : QString();
    f.standard = RzComboBox1->currentText();
    f.unit = jldw_com->currentText();
    f.purchase = spjj_ed->text();
    f.cost = RzEdit2->text();
    f.sale = dqkc->text();
    f.upper = sxsl_ed->text();
    f.lower = xxsl_ed->text();
    f.element = bzsm_me->toPlainText();
    f.efficacy = dxgxrich->toPlainText();
    f.manual = userich->toPlainText();
    f.tip = zysx->toPlainText();
    f.pzwh = pzwh->text();
    f.sccj = sccj->text();
    f.barCode = RzEdit3->text();
    f.stockKept = RzCheckBox1->isChecked();
    f.counted = RzCheckBox2->isChecked();

    // The check returns either a message with the field to focus or, in c.item, the item to write.
    const ItemStore::Check c = ItemStore::check(Fdm->ADOCon, f, adding);
    if (!c.message.isEmpty()) {
        ui::ShowInfo(c.message);
        QWidget* focus = nullptr;
        switch (c.field) {
        case ItemStore::Field::Kind: focus = splb_com; break;
        case ItemStore::Field::Code: focus = spbh_ed; break;
        case ItemStore::Field::Name: focus = spmc_ed; break;
        case ItemStore::Field::Unit: focus = jldw_com; break;
        case ItemStore::Field::Purchase: focus = spjj_ed; break;
        case ItemStore::Field::Cost: focus = RzEdit2; break;
        case ItemStore::Field::Sale: focus = dqkc; break;
        case ItemStore::Field::Upper: focus = sxsl_ed; break;
        case ItemStore::Field::Lower: focus = xxsl_ed; break;
        case ItemStore::Field::None: break;
        }
        if (focus)
            focus->setFocus();
        return;
    }

    // Adding inserts and changing updates; an update that matches no row becomes the refusal
    // "保存失败！".
    const auto refused = dbfailure::attempt("item save", QStringLiteral("保存失败！"), Fdm->ADOCon, [&] {
        if (adding)
            ItemStore::add(Fdm->ADOCon, c.item);
        else if (!ItemStore::update(Fdm->ADOCon, c.item))
            throw dbfailure::Refusal{QStringLiteral("保存失败！")};
    });
    if (refused) {
        // Another workstation stored the same code since the check.
        const bool taken = adding && refused->byDatabase && ItemStore::exists(Fdm->ADOCon, c.item.Proid);
        ui::ShowInfo(taken ? QStringLiteral("药品编号已存在！") : refused->message);
        if (taken)
            spbh_ed->setFocus();
        return;
    }

    // Kept for SavedCode so that the caller can find the last item saved.
    m_savedCode = c.item.Proid;
    if (adding) {
        // In add mode the dialog stays open for the next item: a new code is proposed when one can
        // be read, and clearing the name also clears the initials through textChanged. In change
        // mode the dialog closes with accept.
        const QString next = ItemStore::nextItemCode(Fdm->ADOCon);
        if (!next.isEmpty())
            spbh_ed->setText(next);
        spmc_ed->clear();
        spmc_ed->setFocus();
    } else {
        accept();
    }
    ui::ShowInfo(QStringLiteral("操作成功！"));
}
