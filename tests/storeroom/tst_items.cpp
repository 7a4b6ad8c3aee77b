/*
 * Exercises the item editor and its store: the next proposed code, the save checks and their
 * messages, how limits and prices are stored and read back, the editor window's add and edit round
 * trip, delete refusals, and per-day stock document numbers with a retry on a collision. Each test
 * builds its own database and points the global Fdm at it, so code that reaches the global uses
 * the same data. Tests whose _data slot calls addEngineRows run once per engine. The others create
 * a SQLite database directly. Where the window is driven, a ui::ScopedAnswerer is in scope and its
 * last() gives the most recent message shown.
 */
#include "common/TestDb.h"
#include "core/IMCode.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Decimal.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "model/ItemStore.h"
#include "storeroom/StockModel.h"
#include "storeroom/pspxx.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

// Seeded by seedLookups as a child of 0000XHP, so it is a leaf the editor can offer; soundForm and
// many assertions use it.
const QString kLeaf = QStringLiteral("00040000XHP");

// A leaf category under "0000XHP" and the two dictionaries the editor offers.
void seedLookups(const QSqlDatabase& con)
{
    // The two JLDW rows give the unit combo two entries to pick between; the GG row is the value
    // the editor test later enters as the standard.
    db::exec(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve,Remark,SRemark)"
                  " VALUES('00040000XHP','针剂','0000XHP','1',1,'00040000XHP','0000XHP')");
    db::exec(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('JLDW','支')");
    db::exec(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('JLDW','盒')");
    db::exec(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('GG','10ml')");
}

// Inserts a minimal product under kLeaf, with unit 支 and sale price 12, to occupy a code or give
// the delete checks an item to refuse.
void insertItem(const QSqlDatabase& con, const QString& code, const QString& name = QStringLiteral("x"))
{
    db::Sql(con, "INSERT INTO product(Proid,name,Skinid,kinid,degree,xsj) VALUES(:c,:n,'00040000XHP','00040000XHP','支',12)")
        .bind(":c", code)
        .bind(":n", name)
        .exec();
}

// A form that passes every check. Each saveChecks row breaks one field of it, and the limit and
// price tests change only the fields under test. brife is derived from the name with the same call
// the editor window's initials are compared against.
ItemForm soundForm()
{
    ItemForm f;
    f.code = QStringLiteral("00001");
    f.name = QStringLiteral("阿莫西林");
    f.brife = PinyinCode(f.name, 2, 255);
    f.kindCode = kLeaf;
    f.kindText = QStringLiteral("针剂");
    f.unit = QStringLiteral("支");
    f.purchase = QStringLiteral("1.5");
    f.cost = QStringLiteral("1.5");
    f.sale = QStringLiteral("3");
    f.upper = QStringLiteral("0.00");
    f.lower = QStringLiteral("0");
    return f;
}

} // namespace

class TestItems : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so every save has an operator code.
    void init() { Sess().OperatorCode = QStringLiteral("Admin"); }

    // The editor proposes the next five-digit code; codes of any other shape are passed over.
    void nextItemCodeFromFiveDigitCodesOnly_data() { testdb::addEngineRows(); }
    void nextItemCodeFromFiveDigitCodesOnly()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // With no products the first proposal is 00000.
        QCOMPARE(ItemStore::nextItemCode(con), QStringLiteral("00000"));
        insertItem(con, "00000");
        QCOMPARE(ItemStore::nextItemCode(con), QStringLiteral("00001"));
        insertItem(con, "00041");
        // An import's prefixed codes, a longer number and a five-letter code change nothing.
        for (const char* other : {"A00099", "YP0001", "Z9999", "123456", "abcde", "9999"})
            insertItem(con, QString::fromLatin1(other));
        // 00041 is the highest code that is five characters, all digits, so 00042 follows: 9999
        // has four characters, 123456 has six, and Z9999 and abcde are not all digits.
        QCOMPARE(ItemStore::nextItemCode(con), QStringLiteral("00042"));
        // With 99999 taken there is no five-digit code left above the highest.
        insertItem(con, "99999");
        QCOMPARE(ItemStore::nextItemCode(con), QString()); // nothing left to propose
    }

    // The editor's checks, in their order, with the message each gives.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Each row blanks or garbles one field of the sound form. The whitespace-only code and
        // name rows show that values are trimmed before the emptiness check. The kind row clears
        // kindText, not kindCode.
        QTest::newRow("no category") << "kind" << "" << "商品类别不能为空！";
        QTest::newRow("no code") << "code" << "  " << "商品编号不能为空！";
        QTest::newRow("no name") << "name" << " " << "商品名称不能为空";
        QTest::newRow("no unit") << "unit" << "" << "计量单位不能为空";
        QTest::newRow("purchase") << "purchase" << "1.2.3" << "请正确输入药品进价！";
        QTest::newRow("empty cost") << "cost" << "" << "请正确输入药品成本价！";
        QTest::newRow("sale") << "sale" << "." << "请正确输入药品销售价！";
        QTest::newRow("upper") << "upper" << "5..0" << "请正确填写上限数量！";
        QTest::newRow("lower") << "lower" << "x" << "请正确填写下限数量！";
        // 00009 is inserted by the test body, so this row trips only the duplicate check.
        QTest::newRow("taken code") << "code" << "00009" << "药品编号已存在！";
        // The untouched form must give an empty message.
        QTest::newRow("sound") << "" << "" << "";
    }
    void saveChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        seedLookups(t->con());
        insertItem(t->con(), "00009");
        ItemForm f = soundForm();
        // Maps each row's field name to the form string it overwrites; the sound row has an empty
        // field and leaves the form alone.
        QHash<QString, QString*> boxes{{"kind", &f.kindText}, {"code", &f.code},       {"name", &f.name},
                                       {"unit", &f.unit},     {"purchase", &f.purchase}, {"cost", &f.cost},
                                       {"sale", &f.sale},     {"upper", &f.upper},     {"lower", &f.lower}};
        if (!field.isEmpty())
            *boxes.value(field) = value;
        // true selects the add-mode checks.
        const ItemStore::Check c = ItemStore::check(t->con(), f, true);
        QCOMPARE(c.message, message);
        // The duplicate check belongs to adding only.
        if (message == QLatin1String("药品编号已存在！"))
            QVERIFY(ItemStore::check(t->con(), f, false).message.isEmpty());
    }

    // Empty limits are stored as NULL, "0" as 0, a number as itself.
    void limitsEmptyVersusZero_data() { testdb::addEngineRows(); }
    void limitsEmptyVersusZero()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seedLookups(t->con());
        const struct {
            const char* code;
            const char* upper;
            const char* lower;
        } cases[] = {{"00001", "", ""}, {"00002", "0", "0.00"}, {"00003", "12.5", " 3 "}};
        for (const auto& c : cases) {
            ItemForm f = soundForm();
            f.code = QString::fromLatin1(c.code);
            f.upper = QString::fromLatin1(c.upper);
            f.lower = QString::fromLatin1(c.lower);
            const ItemStore::Check chk = ItemStore::check(t->con(), f, true);
            QVERIFY2(chk.message.isEmpty(), qPrintable(chk.message));
            // check returns the parsed item, and add stores that item rather than the raw form
            // strings.
            ItemStore::add(t->con(), chk.item);
        }
        // Reads both limit columns directly, so NULL and 0 can be told apart.
        auto limits = [&](const char* code) {
            db::Sql q(t->con(), "SELECT Upweight, downweight FROM product WHERE Proid=:c");
            q.bind(":c", code).exec();
            q.next();
            return std::make_pair(q.value("Upweight"), q.value("downweight"));
        };
        QVERIFY(limits("00001").first.isNull());
        QVERIFY(limits("00001").second.isNull());
        QVERIFY(!limits("00002").first.isNull());
        QCOMPARE(limits("00002").first.toDouble(), 0.0);
        QVERIFY(!limits("00002").second.isNull());
        QCOMPARE(limits("00003").first.toDouble(), 12.5);
        QCOMPARE(limits("00003").second.toDouble(), 3.0);
        const auto loaded = ItemStore::load(t->con(), "00001");
        // load maps NULL limits to empty optionals.
        QVERIFY(loaded && !loaded->Upweight && !loaded->downweight);
    }

    // The editor window adds an item with the name's pinyin initials, stays open with the next
    // code, and in edit mode shows the stored values (the stored initials win) and saves changes.
    void editorAddEditRoundTrip_data() { testdb::addEngineRows(); }
    void editorAddEditRoundTrip()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seedLookups(t->con());
        ui::ScopedAnswerer ans;
        {
            // Built without a code, the window opens in add mode and proposes the next free code.
            TFspxx w;
            QVERIFY(w.IsAdding());
            QCOMPARE(w.spbh_ed->text(), QStringLiteral("00000"));
            // Only leaf categories are offered, sorted by code; the parent 0000XHP is absent.
            QCOMPARE(w.KindCodes(), QStringList({"0000SFXM", "0000XZMR", "0000ZSYM", kLeaf}));
            w.splb_com->setCurrentIndex(int(w.KindCodes().indexOf(kLeaf)));
            w.spmc_ed->setText(QStringLiteral("宠物医院 Vet-1"));
            // Setting the name fills the initials. The Chinese characters give their first letters
            // and the Latin part is uppercased with the space and hyphen dropped, giving CWYY
            // followed by VET1.
            QCOMPARE(w.RzEdit1->text(), PinyinCode(QStringLiteral("宠物医院 Vet-1"), 2, 255));
            QCOMPARE(w.RzEdit1->text(), QStringLiteral("CWYYVET1"));
            w.jldw_com->setCurrentIndex(w.jldw_com->findText(QStringLiteral("盒")));
            w.RzComboBox1->setEditText(QStringLiteral("10ml"));
            w.spjj_ed->clear();
            // Typed with key clicks instead of setText, so the editor reacts as it does to user
            // input.
            QTest::keyClicks(w.spjj_ed, "2.5");
            QCOMPARE(w.RzEdit2->text(), w.spjj_ed->text()); // the purchase price fills the cost
            // Cost is then overridden, so purchase and cost are stored as different values.
            w.RzEdit2->setText(QStringLiteral("2.25"));
            w.dqkc->setText(QStringLiteral("8"));
            // An empty upper limit must be stored as NULL.
            w.sxsl_ed->clear();
            w.RzEdit3->setText(QStringLiteral("6901234567892"));
            w.zysx->setPlainText(QStringLiteral("避光"));
            w.RzCheckBox1->setChecked(true);
            // RzBitBtn1 saves; the success message is read back through the answerer.
            w.RzBitBtn1->click();
            QCOMPARE(ans->last(), QStringLiteral("操作成功！"));
            QCOMPARE(w.SavedCode(), QStringLiteral("00000"));
            QCOMPARE(w.spbh_ed->text(), QStringLiteral("00001"));
            QVERIFY(w.spmc_ed->text().isEmpty());
            QVERIFY(w.RzEdit1->text().isEmpty());
            QCOMPARE(w.jldw_com->currentText(), QStringLiteral("盒")); // kept for the next item
        }
        auto it = ItemStore::load(t->con(), "00000");
        QVERIFY(it);
        QCOMPARE(it->name, QStringLiteral("宠物医院 Vet-1"));
        QCOMPARE(it->brife, QStringLiteral("CWYYVET1"));
        QCOMPARE(it->Skinid, kLeaf);
        // Both kinid and Fylx receive the chosen category code, and xmjhj keeps the purchase price
        // as a plain number.
        QCOMPARE(db::scalar(t->con(), "SELECT kinid FROM product").toString(), kLeaf);
        QCOMPARE(db::scalar(t->con(), "SELECT Fylx FROM product").toString(), kLeaf);
        QCOMPARE(db::scalar(t->con(), "SELECT xmjhj FROM product").toDouble(), 2.5);
        QCOMPARE(it->degree, QStringLiteral("盒"));
        QCOMPARE(it->standard, QStringLiteral("10ml"));
        // Prices come back in ten-thousandths: 2.5 is 25000, the overridden cost 2.25 is 22500,
        // and the sale price 8 typed into dqkc is 80000.
        QCOMPARE(it->jhj.value_or(-1), 25000);
        QCOMPARE(it->cxj.value_or(-1), 22500);
        QCOMPARE(it->xsj.value_or(-1), 80000);
        // sxsl_ed was cleared, so the upper limit is empty; the lower limit was left as the editor
        // filled it and stored 0.
        QVERIFY(!it->Upweight);
        QCOMPARE(it->downweight.value_or(-1), 0.0);
        QCOMPARE(it->BarCode, QStringLiteral("6901234567892"));
        QCOMPARE(it->tip, QStringLiteral("避光"));
        // Of the two flags, only xmkc is set.
        QVERIFY(it->xmkc && !it->xmJC);

        // Changes the stored initials, so the edit window can be seen showing the stored initials
        // instead of deriving them from the name.
        db::exec(t->con(), "UPDATE product SET brife='CW' WHERE Proid='00000'");
        {
            // Passing a code opens the window in edit mode on that item.
            TFspxx w(nullptr, QStringLiteral("00000"));
            QVERIFY(!w.IsAdding());
            QCOMPARE(w.splb_com->currentText(), QStringLiteral("针剂"));
            QCOMPARE(w.RzEdit1->text(), QStringLiteral("CW"));
            QCOMPARE(w.RzEdit2->text(), QStringLiteral("2.25"));
            // A NULL upper limit shows empty and a lower limit of 0 shows as 0, while the cost
            // keeps its two places.
            QCOMPARE(w.sxsl_ed->text(), QString());
            QCOMPARE(w.xxsl_ed->text(), QStringLiteral("0"));
            w.dqkc->setText(QStringLiteral("9.5"));
            // Changing the name derives the initials again, so the stored CW becomes ML.
            w.spmc_ed->setText(QStringLiteral("猫粮"));
            w.RzBitBtn1->click();
            QCOMPARE(ans->last(), QStringLiteral("操作成功！"));
            // Unlike adding, a save in edit mode accepts and closes the dialog.
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        it = ItemStore::load(t->con(), "00000");
        QCOMPARE(it->xsj.value_or(-1), 95000);
        QCOMPARE(it->name, QStringLiteral("猫粮"));
        QCOMPARE(it->brife, QStringLiteral("ML"));
        QCOMPARE(it->cxj.value_or(-1), 22500);
        // The edit updated the existing row instead of adding one.
        QCOMPARE(db::scalar(t->con(), "SELECT COUNT(*) FROM product").toInt(), 1);
    }

    // A price is stored as the pricing screen can take it and as both engines keep it: four
    // places (rounded, halves away from zero), fifteen significant digits, from 0 up to the
    // largest amount. Anything else is refused with the message of its box; the stored value,
    // read back as the engine's own text, is the same on both engines.
    void pricesBothEnginesKeep_data() { testdb::addEngineRows(); }
    void pricesBothEnginesKeep()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedLookups(con);
        const QString purchase = QStringLiteral("请正确输入药品进价！"), cost = QStringLiteral("请正确输入药品成本价！"),
                      sale = QStringLiteral("请正确输入药品销售价！");
        const struct {
            const char* box;      // "purchase", "cost" or "sale"
            const char* typed;
            qint64 stored;        // ten-thousandths; -1: refused with the box's message
        } cases[] = {
            {"sale", "12.34567", 123457},
            {"sale", "0.00005", 1},
            {"purchase", " 0.125 ", 1250},
            {"sale", "9999999999999.99", 99999999999999900},   // the largest amount
            {"cost", "99999999999.9999", 999999999999999},     // fifteen digits
            {"sale", "10000000000000", -1},
            {"sale", "9999999999999.995", -1},
            {"purchase", "123456789012.3456", -1},              // sixteen digits
            {"cost", "1e14", -1},
            {"sale", "1e300", -1},
            {"sale", "-5", -1},
            {"purchase", "inf", -1},
        };
        // Each row gets its own code, counting up from 00001, so accepted rows never collide;
        // refused rows still use up a number.
        int code = 0;
        for (const auto& c : cases) {
            const QString box = QString::fromLatin1(c.box);
            ItemForm f = soundForm();
            f.code = QStringLiteral("%1").arg(++code, 5, 10, QLatin1Char('0'));
            (box == "purchase" ? f.purchase : box == "cost" ? f.cost : f.sale) = QString::fromLatin1(c.typed);
            const ItemStore::Check chk = ItemStore::check(con, f, true);
            if (c.stored < 0) {
                QCOMPARE(chk.message, box == "purchase" ? purchase : box == "cost" ? cost : sale);
                // Besides the message, a refusal reports which field it concerns.
                QCOMPARE(chk.field, box == "purchase" ? ItemStore::Field::Purchase
                                    : box == "cost"   ? ItemStore::Field::Cost
                                                      : ItemStore::Field::Sale);
                continue;
            }
            QVERIFY2(chk.message.isEmpty(), qPrintable(chk.message));
            ItemStore::add(con, chk.item);
            const QString column = box == "purchase" ? "jhj" : box == "cost" ? "cxj" : "xsj";
            // Casting to text reads the value as the engine itself renders it. Parsing that text
            // at four places turns it back into ten-thousandths, so both engines must hold the
            // same exact decimal.
            const QString text = db::scalar(con, QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM product WHERE Proid=:c")
                                                     .arg(column),
                                            {{":c", f.code}})
                                     .toString();
            qint64 units = -1;
            QVERIFY2(db::parseDecimal(text, 4, &units, false), qPrintable(text));
            QCOMPARE(units, c.stored);
            // load must yield the same units, not only the same column text.
            const std::optional<Item> loaded = ItemStore::load(con, f.code);
            QCOMPARE((box == "purchase" ? loaded->jhj : box == "cost" ? loaded->cxj : loaded->xsj).value_or(-1), c.stored);
        }
        // Five of the twelve rows are accepted.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM product").toInt(), 5);
    }

    // In the editor a price refused at the save names its box and puts the focus there.
    void editorRefusedPriceFocusesItsBox()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        seedLookups(t->con());
        ui::ScopedAnswerer ans;
        TFspxx w;
        // The window must be shown and active for the focus assertions to mean anything.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.splb_com->setCurrentIndex(int(w.KindCodes().indexOf(kLeaf)));
        w.spmc_ed->setText(QStringLiteral("阿莫西林"));
        w.jldw_com->setCurrentIndex(0);
        const struct {
            QLineEdit* box;
            const char* message;
        } cases[] = {{w.spjj_ed, "请正确输入药品进价！"}, {w.RzEdit2, "请正确输入药品成本价！"}, {w.dqkc, "请正确输入药品销售价！"}};
        for (const auto& c : cases) {
            // All three boxes are reset to a valid price first, so only the current case's box is
            // refused.
            for (QLineEdit* box : {w.spjj_ed, w.RzEdit2, w.dqkc})
                box->setText(QStringLiteral("1.5"));
            c.box->clear();
            // This is 1e13, just past the largest amount.
            QTest::keyClicks(c.box, "10000000000000");
            w.RzBitBtn1->click();
            QCOMPARE(ans->last(), QString::fromUtf8(c.message));
            // QTRY_COMPARE polls, because the focus change may only arrive through the event loop.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.box));
        }
        // No refused save stored anything.
        QCOMPARE(w.SavedCode(), QString());
        QCOMPARE(db::scalar(t->con(), "SELECT COUNT(*) FROM product").toInt(), 0);

        // A sale price stored before these bounds (1e14) opens empty and must be given again.
        insertItem(t->con(), "00077");
        // jhj is below one ten-thousandth and should show as 0; cost 2.5 should show with two
        // places.
        db::exec(t->con(), "UPDATE product SET xsj=1e14, jhj=0.00001, cxj=2.5 WHERE Proid='00077'");
        TFspxx edit(nullptr, QStringLiteral("00077"));
        QCOMPARE(edit.dqkc->text(), QString());
        QCOMPARE(edit.spjj_ed->text(), QStringLiteral("0"));
        QCOMPARE(edit.RzEdit2->text(), QStringLiteral("2.50"));
        // Saving without giving a new sale price is refused and leaves the stored 1e14 untouched.
        edit.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("请正确输入药品销售价！"));
        QCOMPARE(db::scalar(t->con(), "SELECT xsj FROM product").toDouble(), 1e14);
    }

    // An item whose category is no leaf any more opens with none chosen and cannot be saved
    // until one is.
    void editorWithoutLeafCategoryRefusesSave()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        seedLookups(t->con());
        insertItem(t->con(), "00001", "针");
        // The seed gives 0000XHP the child kLeaf, so it is no leaf and the combo cannot select it.
        db::exec(t->con(), "UPDATE product SET Skinid='0000XHP' WHERE Proid='00001'");
        ui::ScopedAnswerer ans;
        TFspxx w(nullptr, QStringLiteral("00001"));
        QCOMPARE(w.splb_com->currentIndex(), -1);
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("商品类别不能为空！"));
        QCOMPARE(w.SavedCode(), QString());
    }

    // Stock on hand, pending charge lines or uses of it in a client's count package keep an item;
    // settled lines, empty batches and used-up packages do not.
    void deleteRefusals_data() { testdb::addEngineRows(); }
    void deleteRefusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        insertItem(con, "00001");
        // One batch holding 2.5 refuses the delete.
        db::exec(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('00001','001',2.5)");
        QCOMPARE(ItemStore::remove(con, "00001"), QStringLiteral("当前项目还有库存,不能删除！"));
        // A batch at zero no longer counts as stock.
        db::exec(con, "UPDATE kcmx SET kc=0");
        // A Tlbxf row refuses the delete. deleteRefusal returns the same message that remove
        // gives, and neither deletes the item.
        db::exec(con, "INSERT INTO Tlbxf(Pkid,xmbm,khbh) VALUES('26121400001','00001','0000000000')");
        QCOMPARE(ItemStore::deleteRefusal(con, "00001"), QStringLiteral("当前项目还有未结账的收费项目,不能删除！"));
        QCOMPARE(ItemStore::remove(con, "00001"), QStringLiteral("当前项目还有未结账的收费项目,不能删除！"));
        QVERIFY(ItemStore::exists(con, "00001"));
        db::exec(con, "DELETE FROM Tlbxf");
        // A client's ten prepaid uses (or uses taken back below none) stay with their item: its
        // code would be proposed again and the next item saved under it would own them.
        db::exec(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('00001','x',10,'0000000001')");
        // The second client's row has zero uses and never refuses on its own.
        db::exec(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('00001','x',0,'0000000002')");
        // Fractional and negative counts refuse just as a positive count does; only exactly zero
        // lets the item go.
        for (const char* uses : {"10", "0.00001", "-2"}) {
            db::Sql(con, "UPDATE Emp_JcXm SET JcXmcm=:n WHERE Jckhid='0000000001'").bind(":n", QString::fromLatin1(uses)).exec();
            QCOMPARE(ItemStore::deleteRefusal(con, "00001"), QStringLiteral("当前项目还有客户的计次次数,不能删除！"));
            QCOMPARE(ItemStore::remove(con, "00001"), QStringLiteral("当前项目还有客户的计次次数,不能删除！"));
            QVERIFY(ItemStore::exists(con, "00001"));
        }
        db::exec(con, "UPDATE Emp_JcXm SET JcXmcm=0");
        // A line in lbxf, unlike one in Tlbxf, does not refuse.
        db::exec(con, "INSERT INTO lbxf(Pkid,xmbm,khbh) VALUES('26121400001','00001','0000000000')");
        // An empty string means the item was removed.
        QCOMPARE(ItemStore::remove(con, "00001"), QString());
        QVERIFY(!ItemStore::exists(con, "00001"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM kcmx").toInt(), 1); // the empty batch stays
    }

    // Each kind numbers its own documents per day: four places for receipts, eight otherwise.
    void documentNumbers_data() { testdb::addEngineRows(); }
    void documentNumbers()
    {
        QUVELA_TEST_DB(t);
        TFdm& f = t->fdm();
        Fdm = &f;
        const QDate day(2026, 12, 14);
        // Draws a number and stores a document with one line inside one transaction, so the next
        // draw sees this number as used.
        auto save = [&](MovementKind kind) {
            QString number;
            f.Transact([&] {
                number = stock::NextDocumentNumber(f, kind, day);
                StockDocument d;
                d.hddjh = number;
                d.hdlx = stock::documentKind(kind);
                d.hdczy = QStringLiteral("Admin");
                d.hdsj = f.ServerNow();
                stock::insertDocument(f.ADOCon, d);
                StockDocumentLine l;
                l.Hdmxdh = number;
                l.hdmxbm = QStringLiteral("00001");
                l.hdmxsl = 2;
                l.hdmxzl = kind;
                l.hdmxsj = d.hdsj;
                stock::insertLine(f.ADOCon, l);
            });
            return number;
        };
        // The prefix is followed by the day as yyMMdd (261214) and a counter that starts at zero;
        // the second purchase counts on to 0001.
        QCOMPARE(save(MovementKind::Purchase), QStringLiteral("JH2612140000"));
        QCOMPARE(save(MovementKind::Purchase), QStringLiteral("JH2612140001"));
        QCOMPARE(save(MovementKind::Loss), QStringLiteral("BS26121400000000"));
        // Transfer starts at zero although a loss was already stored, because each kind keeps its
        // own counter.
        QCOMPARE(save(MovementKind::Transfer), QStringLiteral("DB26121400000000"));
        QCOMPARE(save(MovementKind::Loss), QStringLiteral("BS26121400000001"));
        // The line keeps its kind as an integer, 3 for Loss, and hdmxyxq, never set, is NULL.
        QCOMPARE(db::scalar(t->con(), "SELECT hdmxzl FROM Hdmx WHERE Hdmxdh='BS26121400000001'").toInt(), 3);
        QVERIFY(db::scalar(t->con(), "SELECT hdmxyxq FROM Hdmx WHERE Hdmxdh='BS26121400000001'").isNull());
        // A number cannot be stored twice.
        StockDocument dup;
        // Only the number is set, and it repeats the first purchase's number.
        dup.hddjh = QStringLiteral("JH2612140000");
        try {
            stock::insertDocument(t->con(), dup);
            QFAIL("a second document with one number was stored");
        } catch (const db::DbError& e) {
            QVERIFY(e.isUniqueViolation());
        }
    }

    // Two workstations draw one number; the one that stores second retries with the next.
    void documentNumberCollisionRetries_data() { testdb::addEngineRows(); }
    void documentNumberCollisionRetries()
    {
        QUVELA_TEST_DB(t);
        if (!t->isPostgres())
            QSKIP("the embedded engine takes the write lock when a save begins, so two saves cannot interleave");
        TFdm& mine = t->fdm();
        Fdm = &mine;
        // A second connection to the same database plays the other workstation.
        QSqlDatabase other = t->second();
        int attempts = 0;
        QString saved;
        // Transact reruns the whole body after the unique violation, so the number is drawn again
        // on the second attempt.
        mine.Transact([&] {
            ++attempts;
            StockDocument d;
            d.hddjh = stock::NextDocumentNumber(mine, MovementKind::Requisition, QDate(2026, 12, 14));
            d.hdlx = QStringLiteral("LY");
            if (attempts == 1)
                stock::insertDocument(other, d); // the other station commits the same number first
            stock::insertDocument(mine.ADOCon, d);
            saved = d.hddjh;
        });
        QCOMPARE(attempts, 2);
        // The retry sees the committed LY26121400000000 and draws the next number.
        QCOMPARE(saved, QStringLiteral("LY26121400000001"));
    }
};

QTEST_MAIN(TestItems)
#include "tst_items.moc"
