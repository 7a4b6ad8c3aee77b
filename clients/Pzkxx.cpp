/*
 * Sets a customer level's discount rule for one item or one item category, either as a ratio or as
 * a member price. The constructor shows the level and target names read-only and keeps their
 * trimmed codes and the category flag in hidden labels. F2, the confirm button and Enter in the
 * price field all call Confirm. Confirm sends only the value of the chosen mode to levels::setRule
 * and closes the dialog with accept when the result is ok.
 */
#include "clients/Pzkxx.h"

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
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

TFzkxx::TFzkxx(const QString& levelName, const QString& levelCode, const QString& targetName,
               const QString& targetCode, bool category, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFzkxx"));
    setWindowTitle(QStringLiteral("项目折扣维护"));
    auto label = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto edit = [this](const QString& name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        return e;
    };
    RzLabel1 = label(QStringLiteral("RzLabel1"), QStringLiteral("客户等级："));
    RzEdit2 = edit(QStringLiteral("RzEdit2"), levelName);
    RzEdit2->setReadOnly(true);
    labzkbm = label(QStringLiteral("labzkbm"), levelCode.trimmed());
    labzkbm->setVisible(false);
    RzLabel5 = label(QStringLiteral("RzLabel5"), category ? QStringLiteral("项目类型：") : QStringLiteral("项目名称："));
    RzEdit1 = edit(QStringLiteral("RzEdit1"), targetName);
    RzEdit1->setReadOnly(true);
    xmlbbm = label(QStringLiteral("xmlbbm"), targetCode.trimmed());
    xmlbbm->setVisible(false);
    // A category flag of "1" for a category and "0" for a single item. Confirm compares it with
    // "1" to get the bool.
    lbbm = label(QStringLiteral("lbbm"), category ? QStringLiteral("1") : QStringLiteral("0"));
    lbbm->setVisible(false);
    RzRadioButton1 = new QRadioButton(QStringLiteral("打折比率："), this);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    // Ratio mode is checked by default and RzEdit3 starts at "1", so confirming unchanged sends a
    // ratio of 1.
    RzRadioButton1->setChecked(true);
    RzRadioButton2 = new QRadioButton(QStringLiteral("会 员 价："), this);
    RzRadioButton2->setObjectName(QStringLiteral("RzRadioButton2"));
    RzEdit3 = edit(QStringLiteral("RzEdit3"), QStringLiteral("1"));
    RzEdit4 = edit(QStringLiteral("RzEdit4"), QString());
    // The pattern accepts only digits with at most one point, for example 0.85 or 12. It also
    // accepts empty text and a lone point. The range is not checked here.
    const QRegularExpression number(QStringLiteral("\\d*\\.?\\d*"));
    RzEdit3->setValidator(new QRegularExpressionValidator(number, RzEdit3));
    RzEdit4->setValidator(new QRegularExpressionValidator(number, RzEdit4));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认[F2]"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));

    auto* g = new QGridLayout;
    g->addWidget(RzLabel1, 0, 0);
    g->addWidget(RzEdit2, 0, 1);
    g->addWidget(RzLabel5, 1, 0);
    g->addWidget(RzEdit1, 1, 1);
    g->addWidget(RzRadioButton1, 2, 0);
    g->addWidget(RzEdit3, 2, 1);
    g->addWidget(RzRadioButton2, 3, 0);
    g->addWidget(RzEdit4, 3, 1);
    auto* note1 = new QLabel(QStringLiteral("折扣比率输入一个大于0,且不大于1的小数,如八五折输入0.85,1为不打折。"), this);
    auto* note2 = new QLabel(QStringLiteral("在会员价和折扣比率同时存在的情况下,折扣比率无效。"), this);
    note1->setWordWrap(true);
    note2->setWordWrap(true);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(RzBitBtn1);
    b->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(g);
    outer->addWidget(note1);
    outer->addWidget(note2);
    outer->addLayout(b);

    // Confirm's bool result is dropped; a failure has already shown its message and moved the
    // focus.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, [this] { Confirm(); });
    ui::installFormKeys(this);
    // Only the price field gets the Enter handling below.
    RzEdit4->installEventFilter(this);
    RzEdit3->setFocus();
}

bool TFzkxx::Confirm()
{
    // Only the checked mode's text is sent, so a value left in the other field is ignored.
    const bool ratio = RzRadioButton1->isChecked();
    const levels::Result r = levels::setRule(Fdm->ADOCon, labzkbm->text(), xmlbbm->text(),
                                             lbbm->text() == QLatin1String("1"), ratio ? levels::kRatio : levels::kPrice,
                                             ratio ? RzEdit3->text() : RzEdit4->text());
    if (!r.ok) {
        ui::ShowInfo(r.message);
        (ratio ? RzEdit3 : RzEdit4)->setFocus();
        return false;
    }
    accept();
    return true;
}

bool TFzkxx::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == RzEdit4 && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        // Both the main Return key and the keypad Enter confirm and are consumed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Confirm();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}
