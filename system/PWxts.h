#pragma once
// The tip window: a small shaped window that tells the operator why an action was refused
// or what happened. The caller sets the text of labtip and shows it modally; Esc, Enter and
// the close button end it.

#include "core/Tip.h"

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

class TFWxts : public QDialog {
    Q_OBJECT
public:
    explicit TFWxts(QWidget* parent = nullptr);

    QWidget* RzFormShape1 = nullptr;   // the window's picture; its outline is the window's shape
    QLabel* labtip = nullptr;          // the message
    QToolButton* SpeedButton1 = nullptr; // closes the window

public slots:
    void SpeedButton1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};
