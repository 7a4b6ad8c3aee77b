/*
 * Shows a short message on a frameless, rounded blue plate. The operator closes it with the ×
 * button, Esc or Enter, and drags it by the plate. The label ignores the mouse, so presses reach
 * the plate, whose event filter moves the window. Each show grows the height to fit the wrapped
 * text and centres the window, and each resize recuts the mask to the rounded outline. ShowTip
 * chooses a parent and shows the tip modally.
 */
#include "system/PWxts.h"

#include "system/Pmain.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 90;
constexpr int kRadius = 18;

// The design picture of the tip: a rounded blue plate with a lighter rim.
class TipShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0.0, QColor(0x3a, 0x7b, 0xd5));
        g.setColorAt(1.0, QColor(0x1c, 0x4a, 0x92));
        QPainterPath path;
        // The outline is inset one pixel so the 2-pixel rim is not cut off at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
        p.fillPath(path, g);
        p.setPen(QPen(QColor(0xb8, 0xd4, 0xf5), 2));
        p.drawPath(path);
    }
};

} // namespace

TFWxts::TFWxts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FWxts"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);

    RzFormShape1 = new TipShape(this);
    RzFormShape1->setObjectName(QStringLiteral("RzFormShape1"));
    RzFormShape1->setGeometry(0, 0, kWidth, kHeight);
    // The plate covers the whole dialog, so presses land on it rather than on the dialog.
    RzFormShape1->installEventFilter(this);

    labtip = new QLabel(RzFormShape1);
    labtip->setObjectName(QStringLiteral("labtip"));
    labtip->setText(QStringLiteral("真的要删除吗？"));
    labtip->setWordWrap(true);
    labtip->setAlignment(Qt::AlignCenter);
    QFont f = labtip->font();
    f.setBold(true);
    f.setPixelSize(24);
    labtip->setFont(f);
    labtip->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Making the text 70 pixels narrower than the plate keeps it clear of the × button, which
    // starts 42 pixels from the right edge.
    labtip->setGeometry(20, 8, kWidth - 70, kHeight - 16);
    labtip->setAttribute(Qt::WA_TransparentForMouseEvents); // drags go to the picture

    SpeedButton1 = new QToolButton(RzFormShape1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("×"));
    SpeedButton1->setAutoRaise(true);
    // The button never takes focus, so keys reach the dialog's keyPressEvent.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { color: white; font-weight: bold; font-size: 18px;"
                                               " border: none; background: transparent; }"
                                               "QToolButton:hover { color: #ffd27f; }"));
    SpeedButton1->setGeometry(kWidth - 42, 10, 28, 28);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFWxts::SpeedButton1Click);
}

void TFWxts::SpeedButton1Click() { close(); }

void TFWxts::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SpeedButton1Click();
        return;
    default:
        e->accept(); // other keys do nothing
    }
}

void TFWxts::showEvent(QShowEvent* e)
{
    // A text that wraps makes the plate taller: every line shows whole.
    const int textWidth = kWidth - 70;
    // Example: if the label needs 96 pixels at width 410, textHeight is max(74, 104) = 104 and the
    // window grows to 120. A text needing at most 66 keeps 74 and the base height of 90.
    const int textHeight = std::max(kHeight - 16, labtip->heightForWidth(textWidth) + 8);
    setFixedSize(kWidth, textHeight + 16);
    RzFormShape1->setGeometry(0, 0, kWidth, textHeight + 16);
    labtip->setGeometry(20, 8, textWidth, textHeight);
    // Centred on the main window; before it shows (the login), on the caller's window.
    QWidget* over = Fmain && Fmain->isVisible() ? Fmain : (parentWidget() ? parentWidget()->window() : nullptr);
    const QRect area = over && over->isVisible() ? over->frameGeometry()
                                                 : (screen() ? screen()->availableGeometry() : QRect());
    // With no window and no screen the area is invalid, and the position is left as it is.
    if (area.isValid())
        move(area.center() - rect().center());
    QDialog::showEvent(e);
}

void TFWxts::resizeEvent(QResizeEvent* e)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The corners outside the rounded outline are cut away, so they neither show nor take clicks.
    // A new height set in showEvent gets a matching mask here.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    QDialog::resizeEvent(e);
}

bool TFWxts::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == RzFormShape1) {
        if (ev->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(ev);
            if (me->button() == Qt::LeftButton) {
                m_dragging = true;
                // Keeping the press point's offset from the window corner lets the window follow
                // the cursor without jumping.
                m_dragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
        } else if (ev->type() == QEvent::MouseMove && m_dragging) {
            move(static_cast<QMouseEvent*>(ev)->globalPosition().toPoint() - m_dragOffset);
            return true;
        } else if (ev->type() == QEvent::MouseButtonRelease) {
            // Releasing any button ends the drag.
            m_dragging = false;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void ShowTip(const QString& text, QWidget* parent)
{
    // When no parent is given, the active window is used first, then the main window.
    if (!parent)
        parent = QApplication::activeWindow();
    if (!parent)
        parent = Fmain;
    // w is a local, so the dialog is destroyed when ShowTip returns.
    TFWxts w(parent);
    w.labtip->setText(text);
    ui::ShowModal(&w);
}
