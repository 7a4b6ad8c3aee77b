/*
 * Builds the rights check boxes and the operator editor dialog. RightBoxes() holds the fixed list
 * of rights with their group and captions. BuildRightBoxes() turns that list into grouped check
 * boxes keyed by right column, and ShowRights() ticks them from a Rights set. TFczyxx uses these
 * to add a new operator or, given a code, to edit one. It loads the operator through
 * operators::find() and, on save, collects every box into a Rights for operators::add() or
 * operators::change(), setting SavedCode only when the save succeeds.
 */
#include "core/Pczyxx.h"

#include "core/DbFailure.h"
#include "core/Operators.h"
#include "core/PWxts.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

const QList<RightBox>& RightBoxes()
{
    // The list is built once, on the first call. Entries of one group must stay next to each
    // other, because BuildRightBoxes() opens a new group box whenever the group changes.
    static const QList<RightBox> boxes = [] {
        const QString front = QStringLiteral("前台管理");
        const QString reports = QStringLiteral("查询报表");
        const QString basic = QStringLiteral("基础资料设置");
        const QString system = QStringLiteral("系统设置");
        const QString clients = QStringLiteral("客户信息管理");
        const QString store = QStringLiteral("库房设置");
        // list is the caption used in list mode when given; visible false creates the box hidden.
        auto b = [](const QString& col, const QString& group, const char16_t* caption, const char16_t* list = nullptr,
                    bool visible = true) {
            return RightBox{col, group, QString::fromUtf16(caption), list ? QString::fromUtf16(list) : QString(),
                            visible};
        };
        return QList<RightBox>{
            b(QStringLiteral("QT_TJKH"), front, u"添加客户"),
            b(QStringLiteral("QT_TJYP"), front, u"添加药品"),
            b(QStringLiteral("QT_SCYP"), front, u"删除药品"),
            b(QStringLiteral("QT_SFJZ"), front, u"结账"),
            b(QStringLiteral("QT_QX"), front, u"开钱箱"),
            b(QStringLiteral("JKTJ"), front, u"健康体检", nullptr, false),
            b(QStringLiteral("CX_CSMX"), reports, u"项目销售查询"),
            b(QStringLiteral("CX_FKFS"), reports, u"付款方式明细"),
            b(QStringLiteral("CX_JZD"), reports, u"结帐单查询"),
            b(QStringLiteral("CX_CZD"), reports, u"充值单查询"),
            b(QStringLiteral("JC_XMZL"), basic, u"项目资料设置"),
            b(QStringLiteral("JC_ZKFS"), basic, u"客户类别及折扣设置"),
            b(QStringLiteral("JC_YGZL"), basic, u"员工资料设置"),
            b(QStringLiteral("JC_FKFS"), basic, u"付款方式设置"),
            b(QStringLiteral("JC_YHSZ"), basic, u"系统用户设置"),
            b(QStringLiteral("JC_ZDSZ"), basic, u"工作站点设置"),
            b(QStringLiteral("WH_IP"), system, u"服务器配置"),
            b(QStringLiteral("WH_CS"), system, u"系统参数设置"),
            b(QStringLiteral("WH_SJ"), system, u"系统初始化", u"系统数据维护"),
            b(QStringLiteral("WH_ZD"), system, u"本机所在收银点", u"本机所在站点"),
            b(QStringLiteral("XtGG"), system, u"系统公告"),
            b(QStringLiteral("KH_TJ"), clients, u"添加客户信息"),
            b(QStringLiteral("KH_XG"), clients, u"修改客户信息"),
            b(QStringLiteral("KH_SC"), clients, u"删除客户信息"),
            b(QStringLiteral("KH_LRBL"), clients, u"录入病历"),
            b(QStringLiteral("KH_yfk"), clients, u"预付款充值"),
            b(QStringLiteral("KH_JC"), clients, u"计次充值"),
            b(QStringLiteral("KH_CJJF"), clients, u"积分冲减"),
            b(QStringLiteral("KF_JH"), store, u"采购进货"),
            b(QStringLiteral("KF_BS"), store, u"库房报损"),
            b(QStringLiteral("KF_PD"), store, u"库房盘点"),
            b(QStringLiteral("KF_PDCX"), store, u"盘点查询"),
            b(QStringLiteral("KF_JHCX"), store, u"采购查询"),
            b(QStringLiteral("KF_BSCX"), store, u"报损查询"),
            b(QStringLiteral("KF_DB"), store, u"库房调拨"),
            b(QStringLiteral("KF_DBCX"), store, u"调拨查询"),
            b(QStringLiteral("KF_KCBJ"), store, u"库存报警"),
            b(QStringLiteral("KF_KC"), store, u"当前库存"),
            b(QStringLiteral("KF_YXQ"), store, u"有效期报警"),
            b(QStringLiteral("KF_CK"), store, u"仓库设置"),
            b(QStringLiteral("KF_GHS"), store, u"供货商设置"),
            b(QStringLiteral("KF_KCPHB"), store, u"库存平衡表"),
            b(QStringLiteral("KF_LY"), store, u"库房领用"),
            b(QStringLiteral("KF_LYCX"), store, u"领用查询"),
        };
    }();
    return boxes;
}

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
    for (const RightBox& r : RightBoxes()) {
        // The group name is kept as a property of the current group box so the next right can be
        // compared with it. A group that reappeared after another would get a second box.
        if (!group || group->property("group").toString() != r.Group) {
            QString title = r.Group;
            // Only the shown title changes in list mode; the property keeps the real group name
            // used for the comparison.
            if (listCaptions && title == QStringLiteral("客户信息管理"))
                title = QStringLiteral("客户管理");
            group = new QGroupBox(title, panel);
            group->setProperty("group", r.Group);
            inner = new QGridLayout(group);
            // Two columns of groups; the storeroom takes the whole width below the others.
            const bool wide = r.Group == QStringLiteral("库房设置");
            if (wide)
                grid->addWidget(group, groups / 2 + (groups % 2), 0, 1, 2);
            else
                grid->addWidget(group, groups / 2, groups % 2);
            ++groups;
            shown = 0;
        }
        // The list caption is used only in list mode and only when the right has one.
        const QString caption = listCaptions && !r.ListCaption.isEmpty() ? r.ListCaption : r.EditorCaption;
        auto* box = new QCheckBox(caption, group);
        box->setObjectName(r.Column);
        // A hidden box is still created and registered under its column, so it is shown and saved
        // with the others. It takes no layout cell and does not advance shown.
        box->setVisible(r.Visible);
        if (r.Visible) {
            // Storeroom boxes run four to a row, the others two. For example, the fifth visible
            // storeroom box (shown 4) lands at row 1, column 0.
            const int perRow = r.Group == QStringLiteral("库房设置") ? 4 : 2;
            inner->addWidget(box, shown / perRow, shown % perRow);
            ++shown;
        }
        boxes->insert(r.Column, box);
    }
    // A stretch row after the last used row keeps the groups at the top when the panel grows.
    grid->setRowStretch(grid->rowCount(), 1);
    return panel;
}

void ShowRights(const QHash<QString, QCheckBox*>& boxes, const Rights& rights)
{
    // Every registered box is set, so a right missing from `rights` is unticked rather than left
    // as it was.
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        it.value()->setChecked(rights.has(it.key()));
}

// ------------------------------------------------------------------------------- TFczyxx

TFczyxx::TFczyxx(QWidget* parent, const QString& changeCode) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFczyxx"));
    setWindowTitle(QStringLiteral("操作员信息"));
    // A blank code opens the dialog for a new operator; any other code makes it an editor of that
    // operator.
    m_change = !changeCode.trimmed().isEmpty();

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setMaxLength(20);
    // The code field takes no input method text.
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

    RzBitBtn2 = new QPushButton(QStringLiteral("保存"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {RzBitBtn2, btnClose})
        b->setAutoDefault(false);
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
        // The trimmed code shows even when find() returns nothing. Name and boxes then stay empty,
        // and a save reports NotFound.
        RzEdit1->setText(changeCode.trimmed());
        try {
            if (const auto op = operators::find(Fdm->ADOCon, changeCode)) {
                RzEdit1->setText(op->Code);
                RzEdit2->setText(op->Name);
                ShowRights(Boxes, op->Rights);
            }
        } catch (const db::DbError& e) {
            // A lost connection is passed on to the caller; other database errors disable Save and
            // show a message.
            if (e.isConnectionLost())
                throw;
            // Empty boxes would pass for the operator's rights and a save would clear them.
            RzBitBtn2->setEnabled(false);
            ui::ShowInfo(dbfailure::message("operator editor", QStringLiteral("查询失败！"), Fdm->ADOCon, e));
        }
    }

    ui::installFormKeys(this);
    (m_change ? RzEdit2 : RzEdit1)->setFocus();
}

void TFczyxx::RzBitBtn2Click()
{
    const QString code = RzEdit1->text().trimmed();
    if (code.isEmpty()) {
        ShowTip(QStringLiteral("操作员工号不能为空！"), this);
        RzEdit1->setFocus();
        return;
    }
    Rights rights;
    // Every registered box is read, the hidden ones included, to make the rights passed to the
    // save.
    for (auto it = Boxes.cbegin(); it != Boxes.cend(); ++it)
        rights.set(it.key(), it.value()->isChecked());

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor if a lost connection is rethrown below. On the normal path it
    // is dismissed and the cursor is restored before any tip is shown.
    auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    operators::SaveResult r = operators::SaveResult::NotFound;
    QString failure;
    try {
        // The name is passed untrimmed; add() and change() trim it themselves.
        r = m_change ? operators::change(Fdm->ADOCon, Sess().Rights, code, RzEdit2->text(), rights)
                     : operators::add(Fdm->ADOCon, Sess().Rights, code, RzEdit2->text(), rights);
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        failure = dbfailure::message("operator save", QStringLiteral("操作失败！"), Fdm->ADOCon, e);
    }
    cursor.dismiss();
    QGuiApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        ShowTip(failure, this);
        return;
    }
    switch (r) {
    case operators::SaveResult::Saved:
        // SavedCode is the trimmed code, set only after a successful save and before the dialog is
        // accepted.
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
