#pragma once
// "药品信息管理": adds an item (code box enabled, stays open for the next one) or changes one
// (code box disabled, closes after the save).

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class TFspxx : public QDialog {
    Q_OBJECT
public:
    // editCode empty: add mode with the next five-digit code proposed; else the item to change.
    explicit TFspxx(QWidget* parent = nullptr, const QString& editCode = QString());
    ~TFspxx() override;

    bool IsAdding() const;
    // The code of the last item saved (empty: nothing saved).
    QString SavedCode() const { return m_savedCode; }
    // Category codes parallel to the entries of splb_com.
    const QStringList& KindCodes() const { return m_kindCodes; }

    QLineEdit* spbh_ed = nullptr;       // "药品编号："
    QLineEdit* spmc_ed = nullptr;       // "药品名称："
    QComboBox* splb_com = nullptr;      // "药品类别："
    QComboBox* RzComboBox1 = nullptr;   // "药品规格："
    QComboBox* jldw_com = nullptr;      // "计量单位："
    QLineEdit* spjj_ed = nullptr;       // "药品进价："
    QLineEdit* RzEdit2 = nullptr;       // "成本价格："
    QLineEdit* RzEdit3 = nullptr;       // "条形编码："
    QLineEdit* dqkc = nullptr;          // "销售价格："
    QLineEdit* RzEdit1 = nullptr;       // "药品简拼："
    QLineEdit* sxsl_ed = nullptr;       // "库存上限："
    QLineEdit* xxsl_ed = nullptr;       // "库存下限："
    QLineEdit* pzwh = nullptr;          // "批准文号："
    QLineEdit* sccj = nullptr;          // "生产厂家："
    QTextEdit* bzsm_me = nullptr;       // "主要成份："
    QTextEdit* dxgxrich = nullptr;      // "对象功效："
    QTextEdit* userich = nullptr;       // "使用方法："
    QTextEdit* zysx = nullptr;          // "注意事项："
    QCheckBox* RzCheckBox1 = nullptr;   // "支持库存"
    QCheckBox* RzCheckBox2 = nullptr;   // "计次项目"
    QPushButton* RzBitBtn1 = nullptr;   // "保存"
    QPushButton* RzBitBtn2 = nullptr;   // "关闭"
    QPushButton* RzBitBtn7 = nullptr;   // "更多" beside the unit
    QPushButton* RzBitBtn3 = nullptr;   // "更多" beside the package size

public slots:
    void RzBitBtn1Click();
    void RzBitBtn7Click();
    void RzBitBtn3Click();

private:
    void fillDictionary(QComboBox* box, const QString& kind);
    void fillKinds(const QString& selectCode);
    void loadItem(const QString& code);
    void checkNumberBox(QLineEdit* box, const QString& message, bool refocus, bool isPrice);

    QStringList m_kindCodes;
    QString m_savedCode;
};
