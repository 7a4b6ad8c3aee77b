#pragma once
// "供货商信息": adds a supplier (code box enabled) or changes one (code box disabled).
// It saves on its "保存" button, on Ctrl+S and on Enter in the remark; typing never saves.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTextEdit;

class TFzjghs : public QDialog {
    Q_OBJECT
public:
    // editCode empty: add mode with the next code proposed; else the supplier to change.
    explicit TFzjghs(QWidget* parent = nullptr, const QString& editCode = QString());

    bool IsAdding() const;
    // The code of the last save attempt, for the list to position on (empty: none).
    QString SavedCode() const { return m_savedCode; }

    QLineEdit* Ghscode_ed = nullptr;    // "编    号："
    QLineEdit* ghsname_ed = nullptr;    // "企业名称："
    QLineEdit* Address_ed = nullptr;    // "地    址："
    QLineEdit* kind_ed = nullptr;       // "法人代表："
    QLineEdit* Telphone_ed = nullptr;   // "联系电话："
    QLineEdit* lxr_ed = nullptr;        // "联系人："
    QLineEdit* tax_ed = nullptr;        // "营业执照："
    QLineEdit* account_ed = nullptr;    // "开户行及账号："
    QLineEdit* jyfw_ed = nullptr;       // "经营范围："
    QLineEdit* status_ed = nullptr;     // "依法经营状况："
    QLineEdit* zycp_ed = nullptr;       // "主要产品："
    QLineEdit* xkzCode_ed = nullptr;    // "许可证编号："
    QLineEdit* zlrz_ed = nullptr;       // "质量认证："
    QTextEdit* Remark_me = nullptr;     // "备注信息："
    QPushButton* bc_but = nullptr;      // "保存"
    QPushButton* RzBitBtn2 = nullptr;   // "关闭[Esc]"

public slots:
    void bc_butClick();

signals:
    // After every save attempt that reached the database, with the code saved: the list behind
    // the editor reopens on it while the editor stays open for the next entry.
    void Saved(const QString& code);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QString m_savedCode;
    QString m_proposed;   // the code last proposed in the code box, drawn when saved with it
};
