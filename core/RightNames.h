#pragma once
// The rights that the rules moving money check themselves, whoever calls them; the windows
// check the same rights first and show their own messages.

#include <QString>

namespace rights {

inline const QString kAddLine = QStringLiteral("QT_TJYP");      // "添加药品"
inline const QString kDeleteLine = QStringLiteral("QT_SCYP");   // "删除药品"
inline const QString kCheckout = QStringLiteral("QT_SFJZ");     // "结账"; voiding a bill undoes one
inline const QString kPrepaidTopUp = QStringLiteral("KH_yfk");  // "预付款充值"
inline const QString kCountTopUp = QStringLiteral("KH_JC");     // "计次充值"
inline const QString kPoints = QStringLiteral("KH_CJJF");       // "积分冲减"

// The refusal of a rule called for an operator without the right.
inline const QString kMsgNoRight = QStringLiteral("没有该操作的权限！");

} // namespace rights
