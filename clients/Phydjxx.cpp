/*
 * Adds client levels with a code, a name and a stored-value ratio. Confirm hands the raw text of
 * the three fields to levels::addLevel, which checks it and writes it. A rejected field keeps
 * every input and focuses that field. Any other outcome emits saved, proposes the next code and
 * clears the name, so the dialog stays ready for the next level. Enter in the ratio field runs
 * Confirm as well.
 */
#include "clients/Phydjxx.h"

#include "model/Levels.h"
#include "core/Pdm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFhydjxx::TFhydjxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFhydjxx"));
    setWindowTitle(QStringLiteral("客户类别信息设置"));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    djmc_ed = new QLineEdit(this);
    djmc_ed->setObjectName(QStringLiteral("djmc_ed"));
    // The ratio starts at "1".
    RzEdit1 = new QLineEdit(QStringLiteral("1"), this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    // Accepts digits with at most one dot, such as "1.5"; an empty field or a lone "." also passes
    // here, so addLevel has to judge those.
    RzEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*\\.?\\d*")), RzEdit1));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("编码"), this), 0, 0);
    g->addWidget(RzEdit2, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("(编号不能为空且不能重复，可以取默认值)"), this), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("等级名称"), this), 1, 0);
    g->addWidget(djmc_ed, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("(等级名称不能为空，可以是会员卡名称)"), this), 1, 2);
    g->addWidget(new QLabel(QStringLiteral("储值比率"), this), 2, 0);
    g->addWidget(RzEdit1, 2, 1);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(RzBitBtn1);
    b->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(g);
    outer->addLayout(b);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);
    // A code is proposed before the operator types, and again after each save attempt.
    proposeCode();
    ui::installFormKeys(this);
    // The filter is installed after the form keys, so Enter in the ratio field reaches Confirm
    // first.
    RzEdit1->installEventFilter(this);
    RzEdit2->setFocus();
}

void TFhydjxx::proposeCode()
{
    RzEdit2->setText(Fdm->NextCode(QStringLiteral("zkfsbm"), QStringLiteral("zkfs"), QString(), QStringLiteral("0000")));
}

bool TFhydjxx::Confirm()
{
    const levels::Result r = levels::addLevel(Fdm->ADOCon, RzEdit2->text(), djmc_ed->text(), RzEdit1->text());
    // Two kinds of failure: one tied to a field, where nothing was written, and one without a
    // field, which still resets the form.
    if (!r.ok && r.field != levels::Field::None) {
        // A field the operator has to correct: nothing was written.
        ui::ShowInfo(r.message);
        (r.field == levels::Field::Code ? RzEdit2 : r.field == levels::Field::Name ? djmc_ed : RzEdit1)->setFocus();
        return false;
    }
    if (!r.ok)
        ui::ShowInfo(r.message);
    emit saved();
    proposeCode();
    // The ratio is kept for the next level; only the name is cleared.
    djmc_ed->clear();
    RzEdit2->setFocus();
    return r.ok;
}

bool TFhydjxx::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == RzEdit1 && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        // The event is consumed, so Enter in this field does nothing beyond Confirm.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Confirm();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}
