#pragma once
// TFkhjbxx, "基本信息": adds a client or changes one, with the first visit, the medical history
// ticks, the health flags and the oral chart. Add mode stays open for the next client after a
// save; edit mode (the card number box disabled) closes after one save.

#include <QDialog>
#include <QString>
#include <QStringList>

class OralChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFkhjbxx : public QDialog {
    Q_OBJECT
public:
    // An empty client id opens the editor for a new client, any other the client to change.
    explicit TFkhjbxx(QWidget* parent = nullptr, const QString& clientId = QString());
    ~TFkhjbxx() override;

    bool isEditMode() const;

    QLineEdit* RzEdit1 = nullptr;       // 客户卡号
    QLineEdit* RzEdit2 = nullptr;       // 卡自编号
    QLineEdit* RzEdit3 = nullptr;       // 客户姓名
    QComboBox* RzComboBox2 = nullptr;   // 客户等级
    QComboBox* RzComboBox1 = nullptr;   // 客户性别
    QLineEdit* RzEdit5 = nullptr;       // 移动电话
    QLineEdit* RzEdit6 = nullptr;       // 固定电话
    QComboBox* RzComboBox3 = nullptr;   // 客户来源
    QDateEdit* RzDateTimeEdit1 = nullptr;        // 出生日期, may stay empty
    QLineEdit* RzEdit7 = nullptr;       // 联系地址
    QDateTimeEdit* wwDBDateTimePicker2 = nullptr; // 初诊时间, may stay empty
    QComboBox* RzComboBox4 = nullptr;   // 初诊医师
    QLineEdit* RzEdit9 = nullptr;       // 过敏史
    QLineEdit* RzEdit10 = nullptr;      // 初诊备注
    QCheckBox* RzCheckBox1 = nullptr;   // 支持积分
    QGroupBox* RzCheckGroup1 = nullptr; // 心脏病
    QGroupBox* RzCheckGroup2 = nullptr; // 血液病
    QGroupBox* RzCheckGroup3 = nullptr; // 传染病
    QCheckBox* RzCheckBox2 = nullptr;   // 服用阿司匹林
    QCheckBox* RzCheckBox3 = nullptr;   // 糖尿病
    QCheckBox* RzCheckBox4 = nullptr;   // 怀孕/哺乳
    QLineEdit* RzEdit11 = nullptr;      // 高(低)血压
    QLineEdit* RzEdit12 = nullptr;      // 口腔麻醉反应
    QPlainTextEdit* RzMemo1 = nullptr;  // 备注
    QTabWidget* RzPageControl1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;   // 保存
    QPushButton* RzBitBtn3 = nullptr;   // 更多 (client sources)
    QPushButton* RzBitBtn4 = nullptr;   // 取消
    QPushButton* RzBitBtn5 = nullptr;   // 设更多 (heart diseases)
    QPushButton* RzBitBtn6 = nullptr;   // 设更 多 (blood diseases)
    QPushButton* RzBitBtn7 = nullptr;   // 设更 多 (infectious diseases)

    OralChartView* chart() const { return m_chart; }
    // Empty value of the two date boxes.
    static QDate emptyDate();

    // Birth date and first-visit time, invalid when the box is empty.
    QDate birthDate() const;
    void setBirthDate(const QDate& d);
    QDateTime firstVisit() const;
    void setFirstVisit(const QDateTime& dt);

    // The ticked names of a disease group (0 heart, 1 blood, 2 infectious), in list order.
    QStringList tickedNames(int group) const;
    void setTicked(int group, const QString& name, bool on);

signals:
    // A client was saved; the client list searches again.
    void saved(const QString& clientId);

public slots:
    void RzBitBtn2Click();  // 保存
    void RzBitBtn3Click();  // 更多
    void RzBitBtn5Click();
    void RzBitBtn6Click();
    void RzBitBtn7Click();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void buildForm();
    void FormCreate();
    void FormShow();
    void loadSources();
    // Fills a disease group from its dictionary kind, ticking the names found in `stored`.
    void loadCheckGroup(int group, const QString& stored);
    // Every field as a new client's form shows it.
    void clearForNextClient();
    void openDictionary(const QString& kind);
    void reloadDiseases(int group);

    QString m_clientId;
    QStringList m_levelCodes;
    QString m_storedDisease[3];
    OralChartView* m_chart = nullptr;
};
