#pragma once
// "病历模版设置": writes one short template, a phrase for the complaint memo (kind 0) or the
// examination memo (kind 1) of the clinical record editor. After a save the data module's
// short-template list (ADOQjldw) holds the templates of that kind again.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFblmbsz : public QDialog {
    Q_OBJECT
public:
    // kind: the editor's TemplateKind; id: empty for a new template, else the BLMBid to change.
    TFblmbsz(QWidget* parent, int kind, const QString& id = QString());

    // What the next opening by name (OpenWindow("TFblmbsz", ...)) works on: the kind stays
    // until prepared again, the id is used by one opening only.
    static void Prepare(int kind, const QString& id = QString());
    static int PreparedKind();
    static QString TakePreparedId();

    int Kind() const { return m_kind; }

    QPlainTextEdit* RzMemo1 = nullptr;  // 模版内容
    QLabel* labid = nullptr;            // "id：" + the id
    QPushButton* RzBitBtn1 = nullptr;   // 确定
    QPushButton* RzBitBtn2 = nullptr;   // 取消

    // "确定"; true when saved (the dialog then closes).
    bool Save();

private:
    int m_kind = 0;
    QString m_id;
};
