// The current stock per item sums the batches per item before it joins the items and prices the
// sums: the rows and every column stay those of grouping the joined rows by every item column.
#include "common/TestDb.h"
#include "platform/db/Sql.h"
#include "storeroom/StockAlerts.h"

#include <QSqlRecord>
#include <QTest>

using testdb::TestDatabase;

namespace {

// The list as it read when it grouped the joined rows by the item's columns.
SqlStatement groupedByItemColumns(const QSqlDatabase& con, const QString& category, const QString& store,
                                  const QString& text)
{
    // Reference query: it joins batches to items and categories and groups by every item column,
    // so each item's batch quantities and priced values are summed in one pass.
    SqlStatement s;
    s.sql = "SELECT p.Proid, p.name, SUM(k.kc) AS sl, p.degree, p.standard, p.cxj, SUM(k.kc*p.cxj) AS kcje, p.xsj,"
            " SUM(k.kc*p.xsj) AS xsje, p.Upweight, pk.kindname, p.downweight, p.sccj, p.pzwh"
            " FROM kcmx k JOIN product p ON k.bh=p.Proid JOIN ProdKind pk ON pk.kinid=p.Skinid WHERE 1=1";
    if (!category.isEmpty()) {
        // The category, store and text filters mirror the arguments given to ItemStock; category
        // and text are matched anywhere in the value through likeCi.
        s.sql += " AND " + db::likeCi(con, "p.Skinid", ":kind");
        s.params.insert(":kind", db::containsPattern(category));
    }
    if (!store.isEmpty()) {
        s.sql += " AND k.CkNum=:CkNum";
        s.params.insert(":CkNum", store);
    }
    if (!text.isEmpty()) {
        // The text must appear in the item code, the name or the initials.
        s.sql += " AND (" + db::likeCi(con, "k.bh", ":t1") + " OR " + db::likeCi(con, "p.name", ":t2") + " OR "
            + db::likeCi(con, "p.brife", ":t3") + ")";
        for (const char* p : {":t1", ":t2", ":t3"})
            s.params.insert(p, db::containsPattern(text));
    }
    // The category name is grouped as well, so each output row stays one item.
    s.sql += " GROUP BY p.Proid, p.name, pk.kindname, p.sccj, p.pzwh, p.Upweight, p.downweight, p.degree, p.standard,"
             " p.cxj, p.xsj ORDER BY p.Proid";
    return s;
}

// Runs a statement and returns every row as strings, so the results of two queries compare cell by
// cell.
QList<QStringList> read(const QSqlDatabase& con, const SqlStatement& s)
{
    db::Sql q(con, s.sql);
    for (auto it = s.params.begin(); it != s.params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.query().record().count(); ++c) {
            // Figures to the nine decimals of a stock value: the embedded engine keeps them as
            // binary doubles, whose last bits follow the order of the arithmetic.
            const QVariant v = q.value(c);
            bool number = false;
            const double d = v.toString().toDouble(&number);
            // Values typed as strings stay as text; any other value that parses as a number is
            // fixed to nine places.
            row << (number && v.typeId() != QMetaType::QString ? QString::number(d, 'f', 9) : v.toString());
        }
        out << row;
    }
    return out;
}

} // namespace

class TestItemStock : public QObject {
    Q_OBJECT
private slots:
    void sameRowsAsGroupingByItemColumns_data() { testdb::addEngineRows(); }
    void sameRowsAsGroupingByItemColumns()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO ProdKind(kinid,kindname) VALUES('01','药品')");
        db::exec(con, "INSERT INTO ProdKind(kinid,kindname) VALUES('0101','针剂')");
        db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,standard,cxj,xsj,sccj,pzwh)"
                      " VALUES('P1','阿莫西林','AMXL','0101','盒','10片',2.5,3.75,'厂甲','国药准字1')");
        db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,cxj,xsj) VALUES('P2','Vitamin C','VC','01','瓶',0.1,0.3)");
        // No kind: not listed.
        db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,cxj,xsj) VALUES('P3','无类别','WLB','99',1,2)");
        // P4 has no batches, so the inner join drops it.
        db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,cxj,xsj) VALUES('P4','无库存','WKC','01',1,2)");
        // Stores alternate by position, 000 then 001. P1 therefore totals 2.75 overall and 1.25 in
        // store 001 after its -1 batch.
        const QList<QPair<QString, QString>> batches{{"P1", "1.5"}, {"P1", "2.25"}, {"P2", "0.7"}, {"P2", "0.1"},
                                                     {"P3", "4"},   {"P1", "-1"}};
        int i = 0;
        for (const auto& b : batches)
            db::Sql(con, "INSERT INTO kcmx(bh,kc,CkNum) VALUES(:bh,:kc,:ck)")
                .bind(":bh", b.first).bind(":kc", b.second).bind(":ck", i++ % 2 ? "001" : "000").exec();

        struct Filter {
            QString category, store, text;
        };
        // The filters cover no filter, each store, a category code, Latin text in a different
        // case, Chinese text, and all three filters at once.
        const QList<Filter> filters{{"", "", ""}, {"", "000", ""}, {"", "001", ""}, {"0101", "", ""},
                                    {"", "", "vitamin"}, {"", "", QStringLiteral("阿莫")}, {"01", "000", "p"}};
        for (const Filter& f : filters) {
            const QList<QStringList> now = read(con, StockAlerts::ItemStock(con, f.category, f.store, f.text));
            QCOMPARE(now, read(con, groupedByItemColumns(con, f.category, f.store, f.text)));
        }
        // Only P1 and P2 are listed: P3's category does not exist and P4 has no stock.
        QCOMPARE(read(con, StockAlerts::ItemStock(con, "", "", "")).size(), 2);
    }
};

QTEST_MAIN(TestItemStock)
#include "tst_itemstock.moc"
