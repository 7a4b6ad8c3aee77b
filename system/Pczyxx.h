#pragma once
// "操作员信息": the editor of one operator, code, name and the whole rights row. Also the
// grouped rights check boxes that the operator list shows read-only.

#include <QDialog>
#include <QHash>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class Rights;

// Builds the group boxes of the rights that have a box (core/RightsTable.h) on `parent` and
// returns the panel holding them; boxes gets each check box by its column (also its object
// name). listCaptions: the captions of the operator list (group "客户管理", "系统数据维护",
// "本机所在站点").
QWidget* BuildRightBoxes(QWidget* parent, bool listCaptions, QHash<QString, QCheckBox*>* boxes);
// Ticks each box from the rights.
void ShowRights(const QHash<QString, QCheckBox*>& boxes, const Rights& rights);

class TFczyxx : public QDialog {
    Q_OBJECT
public:
    // An empty code: add mode (the code box is enabled); otherwise change mode for that
    // operator, whose name and rights are loaded (the code box is disabled).
    explicit TFczyxx(QWidget* parent = nullptr, const QString& changeCode = QString());

    bool IsChange() const { return m_change; }
    // The code of the operator saved here (empty when none was).
    QString SavedCode;

    QLineEdit* RzEdit1 = nullptr;   // 操作员工号
    QLineEdit* RzEdit2 = nullptr;   // 操作员姓名
    QHash<QString, QCheckBox*> Boxes;   // by UserQx column; the "健康体检" box (JKTJ) is hidden
    QPushButton* RzBitBtn2 = nullptr;   // 保存
    QPushButton* btnClose = nullptr;    // 关闭

public slots:
    void RzBitBtn2Click();

private:
    bool m_change = false;
};
