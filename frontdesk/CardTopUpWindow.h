#pragma once
// What the prepaid (TFhycz) and the count (TFjccz) top-up windows share: the client found by
// card number, the amount received and the amount or uses credited, the introducing staff
// member, the two options kept in the settings ("打印储值小票", "充值成功后关闭该窗口"),
// "确定" and "关闭", Enter moving along the fields, and the steps of "确定" around the
// window's own check and save.

#include "frontdesk/TopUps.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

class CardTopUpWindow : public QDialog {
    Q_OBJECT
public:
    // Enter in the card field: finds the client by card number.
    bool LookUpCardClient();
    // The client the next "确定" tops up; empty after a save.
    QString ClientId() const { return m_clientId; }

    QLineEdit* hybh_ed = nullptr;      // "客户卡号："
    QLineEdit* edKhxm = nullptr;       // "客户姓名："
    QLineEdit* edKhxb = nullptr;       // "客户性别："
    QLineEdit* edKhdj = nullptr;       // "客户等级："
    QLineEdit* RzEdit1 = nullptr;      // "实收现金："
    QLineEdit* RzEdit2 = nullptr;      // "卡内充值：" / "卡内充次："
    QComboBox* RzComboBox1 = nullptr;  // "介绍员工："
    QCheckBox* RzCheckBox1 = nullptr;  // "打印储值小票"
    QCheckBox* RzCheckBox2 = nullptr;  // "充值成功后关闭该窗口"
    QPushButton* RzBitBtn1 = nullptr;  // "确定"
    QPushButton* RzBitBtn2 = nullptr;  // "关闭"

protected:
    // Names the window and makes the card and client fields, the first of its focus order.
    CardTopUpWindow(QWidget* parent, const QString& objectName, const QString& title);

    QLineEdit* box(const QString& name, bool readOnly);
    // RzEdit1 and RzEdit2, both "0": digits, "-" and "." in the first, `creditedPattern` in
    // the second.
    void makeAmountBoxes(const QString& creditedPattern);
    // 介绍员工, the options, 确定 and 关闭, made where they stand in the focus order.
    void makeTail();
    // The caption and field rows: the card and client rows, then `more`.
    QGridLayout* fieldGrid(const QList<std::pair<QString, QWidget*>>& more);
    // The options with 确定 and 关闭 on the right.
    QHBoxLayout* optionsRow();
    // Fills the staff box and the options, wires 关闭 and the options, and lets Enter move
    // from each field of `enterChain` to the next (the card field looks the client up).
    void finish(const QList<QWidget*>& enterChain);

    // The client found: the window shows what it adds.
    virtual void showClient(const topups::CardClient& client) = 0;

    // 确定 after the window's check: a refusal is shown with the focus on its field; the
    // question asked; then `save` runs. After a save its message shows, the cash drawer opens
    // when the settings ask, `afterSave` runs with the client saved for, the client fields
    // and `alsoClear` are emptied and the window closes when asked.
    bool confirmAndSave(const topups::Result& check, const QString& question,
                        const std::function<topups::Result()>& save,
                        const std::function<void(const topups::Result&, const QString&)>& afterSave,
                        const QList<QLineEdit*>& alsoClear);

    bool eventFilter(QObject* obj, QEvent* ev) override;

    QWidget* m_itemBox = nullptr;      // the field of a refusal about the item, when there is one
    QString m_clientId;
    QString m_clientName;
};
