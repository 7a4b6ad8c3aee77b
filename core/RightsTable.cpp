/*
 * Builds the rights table once, on the first call, with one row per UserQx column: six groups with
 * 45 rows in all, in the editor's order. Every later call returns the same list, so Rights::names
 * and the operator windows all see one order.
 */
#include "core/RightsTable.h"

const QList<RightDef>& RightsTable()
{
    // The lambda runs once, as the static is initialised; callers hold a reference to this list,
    // which lives until the process ends.
    static const QList<RightDef> table = [] {
        const QString front = QStringLiteral("前台管理");
        const QString reports = QStringLiteral("查询报表");
        const QString basic = QStringLiteral("基础资料设置");
        const QString system = QStringLiteral("系统设置");
        const QString clients = QStringLiteral("客户信息管理");
        const QString store = QStringLiteral("库房设置");
        // Turns each row into a RightDef. A null caption gives an empty Caption, so hasBox is
        // false, as for KH_yy. A null list caption leaves ListCaption empty, so the operator list
        // falls back to the editor's caption.
        auto r = [](const char* code, const QString& group, const char16_t* caption,
                    const char16_t* list = nullptr, bool visible = true) {
            return RightDef{QString::fromLatin1(code), group, caption ? QString::fromUtf16(caption) : QString(),
                            list ? QString::fromUtf16(list) : QString(), visible};
        };
        return QList<RightDef>{
            r("QT_TJKH", front, u"添加客户"),
            r("QT_TJYP", front, u"添加药品"),
            r("QT_SCYP", front, u"删除药品"),
            r("QT_SFJZ", front, u"结账"),
            r("QT_QX", front, u"开钱箱"),
            r("JKTJ", front, u"健康体检", nullptr, false),
            r("CX_CSMX", reports, u"项目销售查询"),
            r("CX_FKFS", reports, u"付款方式明细"),
            r("CX_JZD", reports, u"结帐单查询"),
            r("CX_CZD", reports, u"充值单查询"),
            r("JC_XMZL", basic, u"项目资料设置"),
            r("JC_ZKFS", basic, u"客户类别及折扣设置"),
            r("JC_YGZL", basic, u"员工资料设置"),
            r("JC_FKFS", basic, u"付款方式设置"),
            r("JC_YHSZ", basic, u"系统用户设置"),
            r("JC_ZDSZ", basic, u"工作站点设置"),
            r("WH_IP", system, u"服务器配置"),
            r("WH_CS", system, u"系统参数设置"),
            r("WH_SJ", system, u"系统初始化", u"系统数据维护"),
            r("WH_ZD", system, u"本机所在收银点", u"本机所在站点"),
            r("XtGG", system, u"系统公告"),
            r("KH_TJ", clients, u"添加客户信息"),
            r("KH_XG", clients, u"修改客户信息"),
            r("KH_SC", clients, u"删除客户信息"),
            r("KH_LRBL", clients, u"录入病历"),
            r("KH_yfk", clients, u"预付款充值"),
            r("KH_JC", clients, u"计次充值"),
            r("KH_CJJF", clients, u"积分冲减"),
            r("KH_yy", clients, nullptr),
            r("KF_JH", store, u"采购进货"),
            r("KF_BS", store, u"库房报损"),
            r("KF_PD", store, u"库房盘点"),
            r("KF_PDCX", store, u"盘点查询"),
            r("KF_JHCX", store, u"采购查询"),
            r("KF_BSCX", store, u"报损查询"),
            r("KF_DB", store, u"库房调拨"),
            r("KF_DBCX", store, u"调拨查询"),
            r("KF_KCBJ", store, u"库存报警"),
            r("KF_KC", store, u"当前库存"),
            r("KF_YXQ", store, u"有效期报警"),
            r("KF_CK", store, u"仓库设置"),
            r("KF_GHS", store, u"供货商设置"),
            r("KF_KCPHB", store, u"库存平衡表"),
            r("KF_LY", store, u"库房领用"),
            r("KF_LYCX", store, u"领用查询"),
        };
    }();
    return table;
}
