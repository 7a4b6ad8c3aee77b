#include "core/Session.h"

const QStringList& Rights::names()
{
    static const QStringList n = {
        QStringLiteral("QT_TJKH"), QStringLiteral("QT_TJYP"), QStringLiteral("QT_SCYP"), QStringLiteral("QT_SFJZ"),
        QStringLiteral("QT_QX"),   QStringLiteral("JKTJ"),    QStringLiteral("XtGG"),    QStringLiteral("KH_TJ"),
        QStringLiteral("KH_XG"),   QStringLiteral("KH_SC"),   QStringLiteral("KH_LRBL"), QStringLiteral("CX_CSMX"),
        QStringLiteral("CX_FKFS"), QStringLiteral("CX_JZD"),  QStringLiteral("JC_XMZL"), QStringLiteral("JC_ZKFS"),
        QStringLiteral("JC_YGZL"), QStringLiteral("JC_FKFS"), QStringLiteral("JC_YHSZ"), QStringLiteral("JC_ZDSZ"),
        QStringLiteral("WH_IP"),   QStringLiteral("WH_CS"),   QStringLiteral("WH_SJ"),   QStringLiteral("WH_ZD"),
        QStringLiteral("KH_yy"),   QStringLiteral("KF_JH"),   QStringLiteral("KF_JHCX"), QStringLiteral("KF_BS"),
        QStringLiteral("KF_BSCX"), QStringLiteral("KF_PD"),   QStringLiteral("KF_PDCX"), QStringLiteral("KF_DB"),
        QStringLiteral("KF_DBCX"), QStringLiteral("KF_KC"),   QStringLiteral("KF_KCBJ"), QStringLiteral("KF_YXQ"),
        QStringLiteral("KF_CK"),   QStringLiteral("KF_GHS"),  QStringLiteral("KF_LY"),   QStringLiteral("KF_LYCX"),
        QStringLiteral("KF_KCPHB"), QStringLiteral("KH_JC"),  QStringLiteral("KH_yfk"),  QStringLiteral("KH_CJJF"),
        QStringLiteral("CX_CZD"),
    };
    return n;
}

void Rights::grantAll()
{
    for (const QString& r : names())
        set(r, true);
}

Session& Sess()
{
    static Session s;
    return s;
}
