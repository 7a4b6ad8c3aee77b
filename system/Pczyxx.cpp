/*
 * Builds the grouped rights check boxes used by both the operator list and the operator editor,
 * ticks them from a Rights value, and runs the editor dialog. In change mode the editor loads the
 * operator's code, name and rights through operators::find. Saving gathers every box in Boxes into
 * a Rights value and calls operators::add or operators::change. Each SaveResult then becomes a
 * tip; on Saved, SavedCode is recorded and the dialog accepts.
 */
#include "system/Pczyxx.h"

#include "core/DbFailure.h"
#include "core/Operators.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/RightsTable.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Walks RightsTable in order and starts a new group box each time a right's group differs from the
// previous box's group. The rights of one group must therefore be consecutive, or that group
// appears twice.
QWidget* BuildRightBoxes(QWidget* parent, bool listCaptions, QHash<QString, QCheckBox*>* boxes)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("RightsPanel"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    QGroupBox* group = nullptr;
    QGridLayout* inner = nullptr;
    int groups = 0;
    int shown = 0;
    for (const RightDef& r : RightsTable()) {
        if (!r.hasBox())
            continue;
        // The group's real name is kept as a property, because the shown title may have been
        // renamed for the list.
        if (!group || group->property("group").toString() != r.Group) {
            QString title = r.Group;
            if (listCaptions && title == QStringLiteral("客户信息管理"))
                title = QStringLiteral("客户管理");
            group = new QGroupBox(title, panel);
            group->setProperty("group", r.Group);
            inner = new QGridLayout(group);
            // Two columns of groups; the storeroom takes the whole width below the others.
            const bool wide = r.Group == QStringLiteral("库房设置");
            // Ordinary groups fill two columns at (groups/2, groups%2): the third group, groups=2,
            // goes to row 1, column 0. The wide storeroom group at groups=3 takes row 1+1=2 across
            // both columns, below the half-filled row 1.
            if (wide)
                grid->addWidget(group, groups / 2 + (groups % 2), 0, 1, 2);
            else
                grid->addWidget(group, groups / 2, groups % 2);
            ++groups;
            shown = 0;
        }
        // The list caption replaces the normal caption only for the list, and only when it is not
        // empty.
        const QString caption = listCaptions && !r.ListCaption.isEmpty() ? r.ListCaption : r.Caption;
        auto* box = new QCheckBox(caption, group);
        box->setObjectName(r.Code);
        // Hidden boxes are still created and stored in boxes, so ShowRights ticks them and the
        // editor saves them, but they take no cell in the group.
        box->setVisible(r.Visible);
        if (r.Visible) {
            // The storeroom group lays out four boxes per row and the others two. With two per
            // row, the fifth visible box (shown=4) lands at row 2, column 0.
            const int perRow = r.Group == QStringLiteral("库房设置") ? 4 : 2;
            inner->addWidget(box, shown / perRow, shown % perRow);
            ++shown;
        }
        boxes->insert(r.Code, box);
    }
    // An empty stretching row after the last group keeps the groups at the top of the panel.
    grid->setRowStretch(grid->rowCount(), 1);
    return panel;
}

// Every box in the map is set, so rights that are absent untick boxes that were ticked before.
void ShowRights(const QHash<QString, QCheckBox*>& boxes, const Rights& rights)
{
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        it.value()->setChecked(rights.has(it.key()));
}

// ------------------------------------------------------------------------------- TFczyxx

TFczyxx::TFczyxx(QWidget* parent, const QString& changeCode) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFczyxx"));
    setWindowTitle(QStringLiteral("操作员信息"));
    // A code of only spaces counts as add mode.
    m_change = !changeCode.trimmed().isEmpty();

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setMaxLength(20);
    // Input methods are off for the code box, so keys go in directly.
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setMaxLength(50);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("操作员工号："), this));
    head->addWidget(RzEdit1);
    head->addSpacing(16);
    head->addWidget(new QLabel(QStringLiteral("操作员姓名："), this));
    head->addWidget(RzEdit2);
    head->addStretch(1);

    QWidget* rights = BuildRightBoxes(this, false, &Boxes);

    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("保存"));
    btnClose = formparts::button(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(btnClose);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(rights, 1);
    lay->addLayout(buttons);

    setTabOrder(RzEdit1, RzEdit2);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFczyxx::RzBitBtn2Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    if (m_change) {
        RzEdit1->setEnabled(false);
        RzEdit1->setText(changeCode.trimmed());
        // readShown returning false leaves the save button disabled. When the read succeeds but
        // find returns nothing, the boxes stay unticked and the button stays enabled.
        if (!dbfailure::readShown("operator editor", Fdm->ADOCon, nullptr, [&] {
                if (const auto op = operators::find(Fdm->ADOCon, changeCode)) {
                    RzEdit1->setText(op->Code);
                    RzEdit2->setText(op->Name);
                    ShowRights(Boxes, op->Rights);
                }
            }))
            // Empty boxes would pass for the operator's rights and a save would clear them.
            RzBitBtn2->setEnabled(false);
    }

    ui::installFormKeys(this);
    (m_change ? RzEdit2 : RzEdit1)->setFocus();
}

void TFczyxx::RzBitBtn2Click()
{
    // The code is trimmed and checked for empty here before any database work. In change mode it
    // comes from the disabled box, filled at construction.
    const QString code = RzEdit1->text().trimmed();
    if (code.isEmpty()) {
        ShowTip(QStringLiteral("操作员工号不能为空！"), this);
        RzEdit1->setFocus();
        return;
    }
    // Built from every box, the hidden ones included. A change therefore writes back the hidden
    // rights exactly as they were loaded.
    Rights rights;
    for (auto it = Boxes.cbegin(); it != Boxes.cend(); ++it)
        rights.set(it.key(), it.value()->isChecked());

    ui::WaitCursor wait;
    operators::SaveResult r = operators::SaveResult::NotFound;
    QString failure;
    // When the work fails, failure gets the message and r stays NotFound. The failure text is
    // checked before the result.
    dbfailure::done("operator save", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
        r = m_change ? operators::change(Fdm->ADOCon, Sess().Rights, code, RzEdit2->text(), rights)
                     : operators::add(Fdm->ADOCon, Sess().Rights, code, RzEdit2->text(), rights);
    }, &failure);
    wait.restore();
    if (!failure.isEmpty()) {
        ShowTip(failure, this);
        return;
    }
    switch (r) {
    case operators::SaveResult::Saved:
        // Only a saved operator sets SavedCode; the operator list uses it to make that operator
        // current.
        SavedCode = code;
        accept();
        return;
    case operators::SaveResult::EmptyCode:
        ShowTip(QStringLiteral("操作员工号不能为空！"), this);
        RzEdit1->setFocus();
        return;
    case operators::SaveResult::CodeExists:
        ShowTip(QStringLiteral("该工号已经存在！"), this);
        RzEdit1->setFocus();
        return;
    case operators::SaveResult::SystemDefault:
        ShowTip(QStringLiteral("系统默认不能进行修改！"), this);
        return;
    case operators::SaveResult::NoRight:
        ShowTip(operators::noRightText(), this);
        return;
    case operators::SaveResult::NotFound:
        ShowTip(QStringLiteral("操作失败！"), this);
        return;
    }
}
