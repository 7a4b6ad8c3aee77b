/*
 * Qt Test suite for the cash book: saving income and expense entries through cashbook::save, the
 * list query with its filters and running sum, the TFcwgl window driving its entry dialogs, and
 * the business statistics builder. Each test function is data-driven by the rows
 * testdb::addEngineRows adds, opens its database through QUVELA_TEST_DB and points the global Fdm
 * at it before any cash book call. The anonymous-namespace helpers write rows directly and read
 * results back. Modal dialogs are answered by the onModal callback of ui::ScopedAnswerer, which
 * receives each dialog and returns its result code.
 */
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/CashBook.h"
#include "frontdesk/CashEntryForm.h"
#include "frontdesk/Pcwgl.h"
#include "frontdesk/Pfyxm.h"
#include "frontdesk/Psrxm.h"
#include "frontdesk/QueryGrid.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTest>

using testdb::TestDatabase;

namespace {

// Reads the single value a COUNT query returns as an int.
int count(const QSqlDatabase& con, const QString& sql)
{
    return db::scalar(con, sql).toInt();
}

// Writes an IODetail row directly, bypassing cashbook::save, so a test controls the code,
// timestamp and sign; remark and handler are fixed, and je must already carry the sign that
// matches kind, e.g. "-30.25" with "-".
void entry(const QSqlDatabase& con, const QString& code, const QString& name, const QDateTime& created,
           const char* je, const char* kind)
{
    db::Sql(con, "INSERT INTO IODetail(code,name,created,reamark,jsr,je,kind) VALUES(:c,:n,:d,'*','Admin',:je,:k)")
        .bind(":c", code)
        .bind(":n", name)
        .bind(":d", created)
        .bind(":je", Money::fromString(QString::fromLatin1(je)))
        .bind(":k", kind)
        .exec();
}

// Collects the column-0 value of every row, trimmed and sorted, so comparisons depend neither on
// the query's row order nor on padding.
QStringList codes(QSqlQueryModel* m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, 0)).toString().trimmed();
    out.sort();
    return out;
}

// Text that does not match the pattern yields an invalid QDateTime.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class TestCashBook : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts from a default session whose operator
    // is Admin; the window test expects that operator as the handler of the entries it saves.
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("Admin");
    }

    // Refusals write nothing; saved entries are numbered by date, income positive with "+",
    // expense negated with "-", a blank remark stored as "*".
    void entrySaveAndRefusals_data() { testdb::addEngineRows(); }
    void entrySaveAndRefusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QDate day(2024, 3, 5);

        // One refused input together with the message and the field the save must report for it.
        struct Refused {
            bool expense;
            const char* item;
            const char* amount;
            const char* handler;
            const char* message;
            cashbook::Field field;
        };
        // Blank or space-only items are refused with separate messages for income and expense;
        // empty, negative, non-numeric, exponent and over-large amounts are refused; a space-only
        // handler is refused.
        const Refused refusals[] = {
            {false, " ", "10", "Admin", "收入项目不能为空！", cashbook::Field::Item},
            {true, "", "10", "Admin", "费用项目不能为空！", cashbook::Field::Item},
            {false, "房租", "", "Admin", "非法的金额！", cashbook::Field::Amount},
            {false, "房租", "-5", "Admin", "非法的金额！", cashbook::Field::Amount},
            {true, "水电", "abc", "Admin", "非法的金额！", cashbook::Field::Amount},
            {true, "水电", "1e3", "Admin", "非法的金额！", cashbook::Field::Amount},
            {true, "水电", "10000000000000", "Admin", "非法的金额！", cashbook::Field::Amount}, // past the largest amount
            {true, "水电", "10", "  ", "经手人不能为空！", cashbook::Field::Handler},
        };
        for (const Refused& c : refusals) {
            cashbook::EntryInput in;
            in.expense = c.expense;
            in.item = QString::fromUtf8(c.item);
            in.amountText = QString::fromUtf8(c.amount);
            in.handler = QString::fromUtf8(c.handler);
            in.date = day;
            const cashbook::SaveResult r = cashbook::save(*Fdm, in);
            // The amount text is the failure message, so a failing case can be identified.
            QVERIFY2(!r.ok, c.amount);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            QCOMPARE(r.field, c.field);
        }
        // Checked only after every refusal, proving that none of them wrote a row.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM IODetail"), 0);

        cashbook::EntryInput income;
        income.item = QStringLiteral("房租");
        income.amountText = QStringLiteral("100.5");
        income.handler = QStringLiteral("Admin");
        income.date = day;
        const cashbook::SaveResult a = cashbook::save(*Fdm, income);
        QVERIFY(a.ok);
        // The expected code is 240305, the date, followed by a four-digit counter that is 0000 for
        // the day's first entry; the expense saved next on the same day gets 0001.
        QCOMPARE(a.code, QStringLiteral("2403050000"));

        // Copied from the income so the date carries over; the remark of only spaces must be
        // stored as "*".
        cashbook::EntryInput expense = income;
        expense.expense = true;
        expense.item = QStringLiteral("水电");
        expense.amountText = QStringLiteral("12.5");
        expense.handler = QStringLiteral("张师傅");
        expense.remark = QStringLiteral("   ");
        const cashbook::SaveResult b = cashbook::save(*Fdm, expense);
        QVERIFY(b.ok);
        QCOMPARE(b.code, QStringLiteral("2403050001"));

        // Ordered by code, so the income (…0000) is read before the expense (…0001).
        db::Sql q(con, "SELECT code,name,created,reamark,jsr,je,kind FROM IODetail ORDER BY code");
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.money("je").toString(), QStringLiteral("100.50"));
        QCOMPARE(q.trimmed("kind"), QStringLiteral("+"));
        QCOMPARE(q.trimmed("reamark"), QStringLiteral("*"));
        // The entry's timestamp is midnight of the chosen day, with no time of day.
        QCOMPARE(q.dateTime("created"), day.startOfDay());
        QVERIFY(q.next());
        QCOMPARE(q.money("je").toString(), QStringLiteral("-12.50"));
        QCOMPARE(q.trimmed("kind"), QStringLiteral("-"));
        QCOMPARE(q.trimmed("reamark"), QStringLiteral("*"));
        QCOMPARE(q.trimmed("jsr"), QStringLiteral("张师傅"));
        QVERIFY(!q.next());

        // A failing insert (a handler longer than the column, refused by the server engine)
        // leaves nothing and reports the failure.
        if (t->isPostgres()) {
            // Runs only on Postgres, where the column length is enforced; a 60-character handler
            // fails the insert, and the count stays at the two rows saved above.
            cashbook::EntryInput bad = income;
            bad.handler = QString(60, QLatin1Char('x'));
            const cashbook::SaveResult r = cashbook::save(*Fdm, bad);
            QVERIFY(!r.ok);
            QCOMPARE(r.message, QStringLiteral("操作失败！"));
            QCOMPARE(count(con, "SELECT COUNT(*) FROM IODetail"), 2);
        }
    }

    // The list: both days of the range taken whole, keyword anywhere with "%" literal, the type
    // box, and the exact sum (income less expense).
    void listFilters_data() { testdb::addEngineRows(); }
    void listFilters()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // B and C share 2024-03-05 but C is at 18:30, checking that the end day is included whole;
        // C's name holds a literal "%" to check that it is not treated as a wildcard.
        entry(con, "A", "房租", at("2024-03-01 00:00:00"), "100", "+");
        entry(con, "B", "水电", at("2024-03-05 00:00:00"), "-30.25", "-");
        entry(con, "C", "50%折扣收入", at("2024-03-05 18:30:00"), "20.10", "+");
        entry(con, "D", "房租", at("2024-03-06 00:00:00"), "10", "+");

        struct Case {
            const char* from;
            const char* to;
            const char* keyword;
            QString type;
            QStringList codes;
            const char* sum;
        };
        // Sums traced: A+B+C = 100 − 30.25 + 20.10 = 89.85; B+C = −10.15; income A+C+D = 130.10; "
        // 租 " is trimmed and matches A and D for 110.00; a space-only keyword filters nothing
        // (99.85); a reversed range returns no rows and 0.00.
        const Case cases[] = {
            {"2024-03-01", "2024-03-05", "", cashbook::kAllTypes, {"A", "B", "C"}, "89.85"},
            {"2024-03-05", "2024-03-05", "", cashbook::kAllTypes, {"B", "C"}, "-10.15"},
            {"2024-03-01", "2024-03-06", "", cashbook::kExpenseType, {"B"}, "-30.25"},
            {"2024-03-01", "2024-03-06", "", cashbook::kIncomeType, {"A", "C", "D"}, "130.10"},
            {"2024-03-01", "2024-03-06", "%", cashbook::kAllTypes, {"C"}, "20.10"},
            {"2024-03-01", "2024-03-06", " 租 ", cashbook::kAllTypes, {"A", "D"}, "110.00"},
            {"2024-03-01", "2024-03-06", "   ", cashbook::kAllTypes, {"A", "B", "C", "D"}, "99.85"},
            {"2024-03-06", "2024-03-05", "", cashbook::kAllTypes, {}, "0.00"},
        };
        QSqlQueryModel source;
        // The grid wraps the same source model, so it is refreshed after every open to recompute
        // the sum of je.
        querygrid::GridModel grid(&source, {{QStringLiteral("code"), QStringLiteral("code")}});
        for (const Case& c : cases) {
            cashbook::ListFilter f;
            f.from = QDate::fromString(QString::fromLatin1(c.from), Qt::ISODate);
            f.to = QDate::fromString(QString::fromLatin1(c.to), Qt::ISODate);
            f.keyword = QString::fromUtf8(c.keyword);
            f.type = c.type;
            querygrid::open(con, &source, cashbook::listQuery(con, f));
            grid.refresh();
            QCOMPARE(codes(&source), c.codes);
            QCOMPARE(grid.sum(QStringLiteral("je")).toString(), QString::fromLatin1(c.sum));
        }
    }

    // The window: an income added through its entry window is listed at once; a cancelled
    // expense writes nothing; a refused one keeps the window open until it is mended.
    void windowAddsEntries_data() { testdb::addEngineRows(); }
    void windowAddsEntries()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::Sql(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('SRXM','房租')").exec();
        db::Sql(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('FYXM','水电')").exec();

        ui::ScopedAnswerer ans;
        TFcwgl w;
        // The statistics tab (index 1) starts hidden and the list starts empty.
        QVERIFY(!w.RzPageControl1->isTabVisible(1));
        QCOMPARE(w.listModel()->rowCount(), 0);

        // Picks the seeded income item, types 88.8 and confirms; any other dialog is rejected.
        ans->onModal = [](QDialog* d) {
            auto* f = qobject_cast<TFsrxm*>(d);
            if (!f)
                return int(QDialog::Rejected);
            f->RzComboBox1->setCurrentText(QStringLiteral("房租"));
            f->RzEdit1->setText(QStringLiteral("88.8"));
            f->RzBitBtn1Click();
            return f->result();
        };
        // The new income must appear in the list without a manual refresh, carrying the session
        // operator as handler.
        w.RzBitBtn5Click();
        QCOMPARE(w.listModel()->rowCount(), 1);
        QCOMPARE(w.listModel()->text(0, QStringLiteral("jsr")), QStringLiteral("Admin"));

        // 取消: nothing written, the list as it was.
        ans->onModal = [](QDialog*) { return int(QDialog::Rejected); };
        w.RzBitBtn6Click();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM IODetail"), 1);

        // Captures the answerer by reference to read the last message shown. The amount is left
        // blank, so the first confirm must fail with the invalid-amount message; only then is 0.8
        // typed and confirmed again. Any other outcome rejects the dialog, and the count checks
        // below then fail.
        ans->onModal = [&ans](QDialog* d) {
            auto* f = qobject_cast<TFfyxm*>(d);
            if (!f)
                return int(QDialog::Rejected);
            if (f->RzComboBox1->currentText() != QStringLiteral("水电"))
                return int(QDialog::Rejected);
            f->RzComboBox2->setEditText(QStringLiteral("临时工"));
            if (f->RzBitBtn1Click())
                return int(QDialog::Rejected);
            if (ans->last() != QStringLiteral("非法的金额！"))
                return int(QDialog::Rejected);
            f->RzEdit1->setText(QStringLiteral("0.8"));
            f->RzBitBtn1Click();
            return f->result();
        };
        w.RzBitBtn6Click();
        QCOMPARE(w.listModel()->rowCount(), 2);
        // 88.8 of income less the 0.8 expense leaves 88.00.
        QCOMPARE(w.listModel()->sum(QStringLiteral("je")).toString(), QStringLiteral("88.00"));
        QVERIFY(w.labFooter->text().contains(QStringLiteral("共2条信息")));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM IODetail WHERE jsr='临时工' AND kind='-'"), 1);

        // Narrowing the type to expense and querying again leaves only the 0.8 expense.
        w.RzComboBox3->setCurrentText(cashbook::kExpenseType);
        w.RzBitBtn3Click();
        QCOMPARE(w.listModel()->rowCount(), 1);
        QCOMPARE(w.listModel()->sum(QStringLiteral("je")).toString(), QStringLiteral("-0.80"));
    }

    // The business statistic: sales with their cost, a loss, a stocktake shortfall, purchases,
    // and the stock rebuilt at both ends of the window; stale work rows are cleared first and
    // nothing stays in the work table; the category and warehouse narrow the items.
    void businessStatistics_data() { testdb::addEngineRows(); }
    void businessStatistics()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // P1 sits in a child of category 0000XHP with cxj 2; P2 is in another category. Both hold
        // stock in warehouse 000 (10 and 5).
        db::Sql(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve) VALUES('00010000XHP','针剂','0000XHP','1',1)").exec();
        db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,cxj) VALUES('P1','头孢','TB','00010000XHP','盒',2)").exec();
        db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,cxj) VALUES('P2','洗澡','XZ','0000XZMR','次',1)").exec();
        db::Sql(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('P1','000',10)").exec();
        db::Sql(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('P2','000',5)").exec();
        // The sale row below is linked to P1's stock row through this id.
        const int kcid = db::scalar(con, "SELECT kcid FROM kcmx WHERE bh='P1'").toInt();
        // Inserts a movement line for P1 with a stored amount of 0.
        auto line = [&](const char* no, int kind, const char* qty, const char* price, const char* when, const char* ck,
                        const char* party) {
            db::Sql(con, "INSERT INTO Hdmx(Hdmxdh,hdmxbm,hdmxsl,hdmxdj,hdmxje,hdmxsj,hdmxzl,hdmxck,hdmxghbm) "
                         "VALUES(:no,'P1',:sl,:dj,0,:sj,:zl,:ck,:gh)")
                .bind(":no", no).bind(":sl", QString::fromLatin1(qty).toDouble())
                .bind(":dj", QString::fromLatin1(price).toDouble()).bind(":sj", at(when)).bind(":zl", kind)
                .bind(":ck", ck).bind(":gh", party).exec();
        };
        line("JH1", 1, "4", "2.5", "2024-03-03 10:00:00", "000", "G01");
        // Dated after the window's end, so it is not counted as a purchase but is taken off the
        // current 10 to rebuild stock at the end.
        line("JH2", 1, "6", "2.5", "2024-03-10 10:00:00", "000", "G01");
        line("BS1", 3, "1", "0", "2024-03-04 10:00:00", "药房", "000");
        line("PD1", 4, "9", "10", "2024-03-04 11:00:00", "药房", "000");
        // A sale of 2 at 15 gives sr1 30.00; at cxj 2 the cost is 6.00, leaving 24.00 profit.
        db::Sql(con, "INSERT INTO lbxf(Pkid,JZdh,xmbm,xmmc,lbbm,xssl,Hssl,dqdj,xfje,jzsj,Kcid) "
                     "VALUES('L1','Z1','P1','头孢','00010000XHP',2,2,15,30,:t,:k)")
            .bind(":t", at("2024-03-04 12:00:00")).bind(":k", kcid).exec();
        // A row an earlier run left behind.
        db::Sql(con, "INSERT INTO Bb_yytj(code,mc,sl) VALUES('P1','头孢',100)").exec();

        cashbook::StatOptions o;
        o.from = QDate(2024, 3, 2);
        o.to = QDate(2024, 3, 5);
        const cashbook::StatResult all = cashbook::BuildBusinessStatistics(con, o);
        QCOMPARE(all.rows.size(), 2);
        const cashbook::StatRow& p1 = all.rows.at(0);
        QCOMPARE(p1.code, QStringLiteral("P1"));
        QCOMPARE(p1.dw, QStringLiteral("盒"));
        QCOMPARE(p1.sl1, 3.0);                          // 2 sold, 1 lost
        QCOMPARE(p1.sr1.toString(), QStringLiteral("30.00"));
        QCOMPARE(p1.cb1.toString(), QStringLiteral("6.00"));   // cost price 2 each
        QCOMPARE(p1.lr1.toString(), QStringLiteral("24.00"));
        QCOMPARE(p1.bssl1, 1.0);                        // counted 9 of 10
        QCOMPARE(p1.bsje1.toString(), QStringLiteral("2.00"));
        QCOMPARE(p1.bysl1, 0.0);
        QCOMPARE(p1.jhl, 4.0);
        // Only JH1 falls in the window: 4 × 2.5 = 10.00.
        QCOMPARE(p1.jhje1.toString(), QStringLiteral("10.00"));
        QCOMPARE(p1.kcsl1, 4.0);                        // 10 now, less the 6 received after the end
        QCOMPARE(p1.kcje1.toString(), QStringLiteral("5.00"));
        QCOMPARE(p1.qckc1, 4.0);                        // 4 + 4 - 1 - 1 - 2 = 4 at the end
        QCOMPARE(p1.qcje1.toString(), QStringLiteral("3.00"));
        // P2 has no movements, so its current 5 is its stock at the end.
        QCOMPARE(all.rows.at(1).kcsl1, 5.0);
        QVERIFY(all.shownFields.contains(QStringLiteral("kcje1")));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Bb_yytj"), 0);

        // The category's branch only; without amounts their columns are not shown.
        o.categoryCode = QStringLiteral("0000XHP");
        o.amounts = false;
        // Selecting 0000XHP keeps P1 from its child category and drops P2; with amounts off the
        // amount columns drop but quantity columns stay.
        const cashbook::StatResult branch = cashbook::BuildBusinessStatistics(con, o);
        QCOMPARE(branch.rows.size(), 1);
        QCOMPARE(branch.rows.at(0).code, QStringLiteral("P1"));
        QVERIFY(!branch.shownFields.contains(QStringLiteral("kcje1")));
        QVERIFY(branch.shownFields.contains(QStringLiteral("kcsl1")));

        // Another warehouse holds none of it.
        o.categoryCode.clear();
        o.warehouseCode = QStringLiteral("001");
        o.purchases = o.opening = o.shortfall = o.consumption = false;
        // Warehouse 001 holds no stock rows, so no item is listed.
        QCOMPARE(cashbook::BuildBusinessStatistics(con, o).rows.size(), 0);

        // The hidden tab shows code, name, unit and the ticked parts' columns.
        ui::ScopedAnswerer ans;
        TFcwgl w;
        w.RzDateTimePicker3->setDate(o.from);
        w.RzDateTimePicker4->setDate(o.to);
        w.cbAmounts->setChecked(false);
        // Runs the statistics into the window's model using the picked dates with amounts
        // unticked.
        w.RzBitBtn2Click();
        QCOMPARE(w.statModel()->rowCount(), 2);
        QCOMPARE(w.statModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("药品编号"));
        QCOMPARE(w.statModel()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("盘盈数量"));
        // Quantities are shown with five decimals, as in the 3 expected here.
        QCOMPARE(w.statModel()->data(w.statModel()->index(0, 2)).toString(), QStringLiteral("3.00000"));
    }
};

// Generates main, which runs every private slot of TestCashBook; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestCashBook)
#include "tst_cashbook.moc"
