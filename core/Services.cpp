#include "core/Services.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTreeWidget>
#include <QTreeWidgetItem>

void WriteLog(const QString& text, const QString& kind)
{
    db::Sql q(Fdm->ADOCon, QStringLiteral("INSERT INTO xtrz(xtrz_Czy,xtrz_sj,xtrz_nr,xtrz_lb) VALUES(:czy,%1,:nr,:lb)")
                               .arg(db::dialectFor(Fdm->ADOCon).nowExpr()));
    q.bind(QStringLiteral(":czy"), Sess().OperatorCode)
        .bind(QStringLiteral(":nr"), text)
        .bind(QStringLiteral(":lb"), kind)
        .exec();
}

QStringList NodeData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toStringList() : QStringList();
}

namespace {

struct KindRow {
    QString code, name, sign;
};

bool isRootKind(const QString& code)
{
    return code == QLatin1String("0000SFXM") || code == QLatin1String("0000XHP") || code == QLatin1String("0000XZMR")
        || code == QLatin1String("0000ZSYM");
}

} // namespace

void LoadProductKindTree(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& parentCode)
{
    // One query for the whole table, then the tree is built depth first in memory.
    QMultiHash<QString, KindRow> children;
    QStringList order;
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT kinid, kindname, sign, Parent FROM ProdKind ORDER BY kinid"));
    q.exec();
    while (q.next()) {
        const QString p = q.trimmed(QStringLiteral("Parent"));
        children.insert(p, KindRow{q.trimmed(QStringLiteral("kinid")), q.trimmed(QStringLiteral("kindname")),
                                   q.trimmed(QStringLiteral("sign"))});
    }
    std::function<void(QTreeWidgetItem*, const QString&)> add = [&](QTreeWidgetItem* under, const QString& code) {
        QList<KindRow> rows = children.values(code);
        std::sort(rows.begin(), rows.end(), [](const KindRow& a, const KindRow& b) { return a.code < b.code; });
        for (const KindRow& r : rows) {
            auto* node = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(tree);
            node->setText(0, r.name);
            node->setData(0, Qt::UserRole, QStringList{r.code, r.name, r.sign});
            node->setData(0, Qt::UserRole + 1, isRootKind(r.code) ? 3 : 1); // image index
            add(node, r.code);
        }
    };
    add(parent, parentCode);
}

double DaysBetween(const QDateTime& start, const QDateTime& end)
{
    return double(start.msecsTo(end)) / 86400000.0;
}

void SearchProducts(const QString& text, const QString& kind)
{
    QString sql = QStringLiteral("SELECT * FROM product WHERE 1=1");
    QVariantMap params;
    const QSqlDatabase& c = Fdm->ADOCon;
    if (!text.isEmpty()) {
        sql += QStringLiteral(" AND (%1 OR %2 OR %3 OR %4)")
                   .arg(db::likeCi(c, QStringLiteral("Proid"), QStringLiteral(":t1")),
                        db::likeCi(c, QStringLiteral("name"), QStringLiteral(":t2")),
                        db::likeCi(c, QStringLiteral("brife"), QStringLiteral(":t3")),
                        db::likeCi(c, QStringLiteral("BarCode"), QStringLiteral(":t4")));
        const QString pat = db::containsPattern(text);
        for (const char* k : {":t1", ":t2", ":t3", ":t4"})
            params.insert(QString::fromLatin1(k), pat);
    }
    if (!kind.isEmpty()) {
        sql += QStringLiteral(" AND ") + db::likeCi(c, QStringLiteral("Skinid"), QStringLiteral(":kind"));
        params.insert(QStringLiteral(":kind"), db::containsPattern(kind));
    }
    Fdm->OpenQuery(Fdm->ADOQcpxm, sql, params);
}
