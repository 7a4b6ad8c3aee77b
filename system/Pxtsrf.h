#pragma once
// "系统输入法设置": this computer's input method for Chinese text boxes and the picture behind
// the main window, kept in its settings file. The desktop's own input method serves the
// Chinese boxes; the name chosen here is kept for the windows that ask for it.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFxtsrf : public QDialog {
    Q_OBJECT
public:
    // inputMethods: the names to offer (default: the ones installed here).
    explicit TFxtsrf(QWidget* parent = nullptr, const QStringList* inputMethods = nullptr);

    QComboBox* RzComboBox1 = nullptr;   // 默认输入法
    QCheckBox* RzCheckBox1 = nullptr;   // 全部使用中文
    QLineEdit* RzEdit1 = nullptr;       // 软件背景图
    QPushButton* RzBitBtn3 = nullptr;   // 选择
    QPushButton* RzBitBtn1 = nullptr;   // 确定
    QPushButton* RzBitBtn2 = nullptr;   // 关闭

    void FormShow();

public slots:
    void RzBitBtn1Click();
    void RzBitBtn3Click();
};
