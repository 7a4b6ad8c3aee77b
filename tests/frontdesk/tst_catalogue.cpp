#include "common/GridColumns.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/Categories.h"
#include "frontdesk/Pxmzlsz.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TreeNodes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {

int count(const QSqlDatabase& con, const QString& sql)
{
    return db::scalar(con, sql).toInt();
}

QString maxIdCode(const QSqlDatabase& con, const QString& parent)
{
    return QStringLiteral("%1").arg(db::scalar(con, "SELECT MAX(id) FROM ProdKind").toInt(), 4, 10, QLatin1Char('0'))
        + parent;
}

CategoryNode top(const QString& code)
{
    CategoryNode n;
    n.code = code;
    n.name = code;
    n.sign = QStringLiteral("0");
    n.level = 0;
    n.sremark = code;
    return n;
}

void insertItem(const QSqlDatabase& con, const QString& code, const QString& name, const QString& kind,
                const QString& brife = QString(), const QString& barCode = QString())
{
    db::Sql(con, "INSERT INTO product(Proid,name,Skinid,kinid,brife,BarCode) VALUES(:c,:n,:k,:k2,:b,:bar)")
        .bind(":c", code)
        .bind(":n", name)
        .bind(":k", kind)
        .bind(":k2", kind)
        .bind(":b", brife)
        .bind(":bar", barCode)
        .exec();
}

QStringList search(const QSqlDatabase& con, const QString& text, const QString& kind)
{
    QVariantMap params;
    db::Sql q(con, Categories::itemSearchSql(con, text, kind, &params));
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    QStringList codes;
    while (q.next())
        codes << q.trimmed("Proid");
    return codes;
}

QStringList logRows(const QSqlDatabase& con)
{
    QStringList out;
    db::Sql q(con, "SELECT xtrz_nr, xtrz_lb FROM xtrz ORDER BY xtrz_nr");
    q.exec();
    while (q.next())
        out << q.str("xtrz_nr") + QLatin1Char('|') + q.str("xtrz_lb");
    return out;
}

QStringList gridCodes(TFxmzlsz& w)
{
    QStringList codes;
    for (int r = 0; r < w.Model()->rowCount(); ++r)
        codes << w.Model()->record(r).value("Proid").toString();
    return codes;
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void init() { Sess().OperatorCode = QStringLiteral("Admin"); }

    // A code is the greatest row id as four digits followed by the parent's code; levels,
    // Remark and SRemark follow the parent; a taken code is passed over.
    void categoryCodes_data() { testdb::addEngineRows(); }
    void categoryCodes()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString expectA = maxIdCode(con, "0000SFXM");
        const CategoryNode a = Categories::add(con, top("0000SFXM"));
        QCOMPARE(a.code, expectA);
        QVERIFY(a.code.endsWith("0000SFXM") && a.code.size() == 12);
        QCOMPARE(a.level, 1);
        QCOMPARE(a.remark, a.code);
        QCOMPARE(a.sremark, QStringLiteral("0000SFXM"));
        const CategoryNode b = Categories::add(con, top("0000SFXM"));
        QVERIFY(b.code != a.code);
        const CategoryNode c = Categories::add(con, a, QStringLiteral("口服"));
        QVERIFY(c.code.endsWith(a.code));
        QCOMPARE(c.level, 2);
        QCOMPARE(c.remark, a.code);
        QCOMPARE(c.sremark, QStringLiteral("0000SFXM"));
        const QString expectD = maxIdCode(con, "YPFL");
        const CategoryNode d = Categories::add(con, Categories::rootNode());
        QCOMPARE(d.code, expectD);
        QCOMPARE(d.level, 0);
        QCOMPARE(d.remark, QString());
        QCOMPARE(d.sremark, d.code);

        db::Sql q(con, "SELECT kindname, Parent, sign, leve, Remark, SRemark FROM ProdKind WHERE kinid=:k");
        q.bind(":k", c.code).exec();
        QVERIFY(q.next());
        QCOMPARE(q.trimmed("kindname"), QStringLiteral("口服"));
        QCOMPARE(q.trimmed("Parent"), a.code);
        QCOMPARE(q.trimmed("sign"), QStringLiteral("1"));
        QCOMPARE(q.toInt("leve"), 2);
        QCOMPARE(q.trimmed("Remark"), a.code);
        QCOMPARE(q.trimmed("SRemark"), QStringLiteral("0000SFXM"));

        // A row that already holds the code the maximum gives is passed over.
        const QString taken = maxIdCode(con, "0000XHP");
        db::Sql(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve) VALUES(:k,'占用','x','1',5)")
            .bind(":k", taken)
            .exec();
        const QString busy = maxIdCode(con, "0000XHP");
        db::Sql(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve) VALUES(:k,'占用','x','1',5)")
            .bind(":k", busy)
            .exec();
        const CategoryNode e = Categories::add(con, top("0000XHP"));
        QVERIFY(e.code != busy && e.code.endsWith("0000XHP"));

        // Leaves: no sub-categories, in row order; a row without a parent does not empty the list.
        db::exec(con, "INSERT INTO ProdKind(kinid,kindname,sign,leve) VALUES('ORPHAN','孤','1',0)");
        QStringList leaves;
        for (const CategoryNode& n : Categories::leaves(con))
            leaves << n.code;
        QVERIFY(leaves.contains(b.code) && leaves.contains(c.code) && leaves.contains("ORPHAN"));
        QVERIFY(!leaves.contains(a.code) && !leaves.contains("0000SFXM"));
    }

    // A category filter takes in its whole branch; the text matches code, name, initials in any
    // case and bar code, literally.
    void branchFilterAndSearch_data() { testdb::addEngineRows(); }
    void branchFilterAndSearch()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const CategoryNode a = Categories::add(con, top("0000SFXM"), "药品");
        const CategoryNode c = Categories::add(con, a, "口服");
        const CategoryNode b = Categories::add(con, top("0000SFXM"), "检查");
        insertItem(con, "00001", "阿莫西林", c.code, "AMXL", "690001");
        insertItem(con, "00002", "血常规", b.code, "XCG");
        insertItem(con, "00003", "O'Brien 100%", "0000XHP", "OBRIEN");
        insertItem(con, "00004", "耗材_A", "0000XHP");
        // Ordered by category code, then item code.
        QCOMPARE(search(con, "", "0000SFXM"),
                 c.code < b.code ? QStringList({"00001", "00002"}) : QStringList({"00002", "00001"}));
        QCOMPARE(search(con, "", a.code), QStringList{"00001"});
        QCOMPARE(search(con, "", c.code), QStringList{"00001"});
        QCOMPARE(search(con, "", Categories::RootCode).size(), 4);
        QCOMPARE(search(con, "", QString()).size(), 4);
        const struct {
            const char* text;
            QStringList codes;
        } cases[] = {
            {"amxl", {"00001"}},          // initials, lower case
            {"6900", {"00001"}},          // bar code
            {"0000", {"00003", "00004", "00001", "00002"}}, // by category code, then item code
            {"o'brien", {"00003"}},       // a quote is searched literally
            {"100%", {"00003"}},
            {"_", {"00004"}},             // a typed wildcard is literal
            {"%", {"00003"}},
            {" 血常规 ", {"00002"}},       // trimmed
        };
        for (const auto& cs : cases)
            QCOMPARE(search(con, QString::fromUtf8(cs.text), QString()), cs.codes);
        QCOMPARE(search(con, "xcg", a.code), QStringList());
        QCOMPARE(search(con, "xcg", "0000SFXM"), QStringList{"00002"});
    }

    // Delivered categories, categories with children and categories with items are kept; a
    // category with items takes no sub-category; renames and deletes are logged.
    void refusalsAndLog_data() { testdb::addEngineRows(); }
    void refusalsAndLog()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString kept = QStringLiteral("系统默认不允许修改或删除！");
        CategoryNode a = Categories::add(con, top("0000XHP"), "针剂");
        const CategoryNode c = Categories::add(con, a, "小针");
        CategoryNode delivered = a;
        delivered.sign = QStringLiteral("0");
        for (const CategoryNode& n : {Categories::rootNode(), top("0000ZSYM"), delivered}) {
            QCOMPARE(Categories::renameRefusal(n), kept);
            QCOMPARE(Categories::deleteRefusal(con, n), kept);
        }
        CategoryNode topSigned = top("0000XZMR");
        topSigned.sign = QStringLiteral("1");
        QCOMPARE(Categories::deleteRefusal(con, topSigned), kept);

        QCOMPARE(Categories::remove(con, a), QStringLiteral("请删除当前目录下的分类！"));
        insertItem(con, "00001", "针", c.code);
        QCOMPARE(Categories::addRefusal(con, c), QStringLiteral("当前目录已经存在具体的信息，不能再添加子目录！"));
        QCOMPARE(Categories::addRefusal(con, a), QString());
        QCOMPARE(Categories::remove(con, c), QStringLiteral("当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ProdKind"), 6);
        QVERIFY(logRows(con).isEmpty());

        // Two renames log the loaded name, then the first new name, as the old name.
        Categories::rename(con, a, "注射剂");
        a.name = QStringLiteral("注射剂");
        Categories::rename(con, a, "注射");
        db::exec(con, "DELETE FROM product");
        QCOMPARE(Categories::remove(con, c), QString());
        QStringList expected{"删除小针|SCXG", "修改注射剂 为 注射|SCXG", "修改针剂 为 注射剂|SCXG"};
        expected.sort();
        QCOMPARE(logRows(con), expected);
        QCOMPARE(db::scalar(con, "SELECT kindname FROM ProdKind WHERE kinid=:k", {{":k", a.code}}).toString(),
                 QStringLiteral("注射"));
    }

    // The window: a failed insert adds no node; a failed rename is neither shown nor logged;
    // the double-click refuses delivered categories as the menu does; the list follows the tree.
    void catalogueWindow_data() { testdb::addEngineRows(); }
    void catalogueWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const CategoryNode a = Categories::add(con, top("0000SFXM"), "药品");
        db::exec(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve) VALUES('0100SYS','出厂','0000SFXM','0',1)");
        insertItem(con, "00001", "阿莫西林", a.code);
        insertItem(con, "00002", "棉签", "0000XHP");
        db::exec(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('00002','000',4)");
        db::exec(con, "UPDATE product SET xsj=12.5 WHERE Proid='00001'");

        ui::ScopedAnswerer ans;
        TFxmzlsz w;
        QCOMPARE(w.RzTreeView1->topLevelItemCount(), 1);
        QCOMPARE(w.RzTreeView1->topLevelItem(0)->text(0), QStringLiteral("项目分类"));
        QCOMPARE(w.RzTreeView1->topLevelItem(0)->childCount(), 4);
        QVERIFY(w.FindNode(a.code));
        QCOMPARE(ui::NodeData(w.FindNode(a.code)).value(3), a.code); // Remark kept on the node
        QCOMPARE(gridCodes(w), QStringList({"00002", "00001"})); // "0000XHP" sorts first
        // Prices show three places.
        auto* grid = w.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
        QVERIFY(grid);
        const int price = testgrid::shownColumn(grid, QStringLiteral("销售价"));
        QVERIFY(price >= 0);
        QCOMPARE(grid->model()->index(1, price).data().toString(), QStringLiteral("12.500"));

        w.RzTreeView1->setCurrentItem(w.FindNode("0000SFXM"));
        QCOMPARE(gridCodes(w), QStringList{"00001"});
        w.RzEdit1->setText(QStringLiteral("mian"));
        QCOMPARE(gridCodes(w), QStringList());
        w.RzEdit1->clear();

        // Adding under a category that has items is refused.
        w.RzTreeView1->setCurrentItem(w.FindNode(a.code));
        w.RzBitBtn11->click();
        QCOMPARE(ans->last(), QStringLiteral("当前目录已经存在具体的信息，不能再添加子目录！"));
        QCOMPARE(w.FindNode(a.code)->childCount(), 0);

        // The double-click refuses the delivered sub-category just like the menu item.
        w.RzTreeView1->setCurrentItem(w.FindNode("0100SYS"));
        w.RzTreeView1DblClick();
        QCOMPARE(ans->last(), QStringLiteral("系统默认不允许修改或删除！"));
        ans->messages.clear();
        w.N2Click();
        QCOMPARE(ans->messages, QStringList{"系统默认不允许修改或删除！"});

        // A rename that works is stored and logged.
        QTreeWidgetItem* node = w.FindNode(a.code);
        w.RenameNode(node, QStringLiteral(" 西药 "));
        QCOMPARE(node->text(0), QStringLiteral("西药"));
        QCOMPARE(logRows(con), QStringList{"修改药品 为 西药|SCXG"});

        // Adding under the top-level category works and starts with "新类别".
        w.RzTreeView1->setCurrentItem(w.FindNode("0000ZSYM"));
        w.RzBitBtn11->click();
        QCOMPARE(w.FindNode("0000ZSYM")->childCount(), 1);
        QCOMPARE(w.FindNode("0000ZSYM")->child(0)->text(0), QStringLiteral("新类别"));
        QCOMPARE(w.RzTreeView1->currentItem(), w.FindNode("0000ZSYM")->child(0));

        // An item with stock is kept, and the operator is told why without being asked.
        w.RzTreeView1->setCurrentItem(w.FindNode("0000XHP"));
        QCOMPARE(w.CurrentItemCode(), QStringLiteral("00002"));
        ans->messages.clear();
        w.RzBitBtn13->click();
        QCOMPARE(ans->messages, QStringList{"当前项目还有库存,不能删除！"});
        db::exec(con, "DELETE FROM kcmx");
        w.RzBitBtn13->click();
        QCOMPARE(ans->last(), QStringLiteral("真的要删除 棉签 吗？"));
        QCOMPARE(gridCodes(w), QStringList());

        // With the categories gone, inserts and renames fail: nothing is shown or logged as done.
        db::exec(con, "DROP TABLE ProdKind");
        const int children = w.FindNode("0000ZSYM")->childCount();
        w.RzTreeView1->setCurrentItem(w.FindNode("0000ZSYM"));
        w.RzBitBtn11->click();
        QCOMPARE(ans->last(), QStringLiteral("添加失败！"));
        QCOMPARE(w.FindNode("0000ZSYM")->childCount(), children);
        w.RenameNode(node, QStringLiteral("中药"));
        QCOMPARE(ans->last(), QStringLiteral("操作失败！"));
        QCOMPARE(node->text(0), QStringLiteral("西药"));
        QCOMPARE(ui::NodeData(node).value(1), QStringLiteral("西药"));
        QCOMPARE(logRows(con), QStringList{"修改药品 为 西药|SCXG"});
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
