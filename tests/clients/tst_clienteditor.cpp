/*
 * Tests the client editor. It checks that the chart column list matches the EmpMouth table, that
 * save and load round-trip every field in add and edit mode, the wording and focus of save
 * refusals, the disease tick text and how it splits back into names, the age text, and the
 * TFkhjbxx window in both modes. addLevelsAndDictionaries seeds the levels and dictionary names
 * the editor reads. fullClient gives every field its own value, so a field stored in the wrong
 * column shows up as a mismatch. compareEditable checks the fields a user edits.
 */
#include "clients/ClientEditor.h"
#include "clients/OralChart.h"
#include "clients/OralChartView.h"
#include "clients/Pkhjbxx.h"
#include "common/TestDb.h"
#include "core/IMCode.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using testdb::TestDatabase;

namespace {

// A short form of db::exec for the seeding below.
void exec(const QSqlDatabase& con, const QString& sql) { db::exec(con, sql); }

// Two levels and names for four dictionary kinds. 乙肝-大三阳 holds a "-", which tests splitting a
// stored text where "-" also ends each name.
void addLevelsAndDictionaries(const QSqlDatabase& con)
{
    exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,djLb) VALUES('VIP1','金卡','VIP')");
    exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,djLb) VALUES('VIP2','银卡','VIP')");
    for (const char* n : {"心脏病", "先天性心脏病", "冠心病"})
        db::Sql(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('QSXZB',:n)").bind(":n", n).exec();
    db::Sql(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('QSXYB',:n)").bind(":n", "贫血").exec();
    for (const char* n : {"肝炎", "乙肝", "乙肝-大三阳"})
        db::Sql(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('QSCRB',:n)").bind(":n", n).exec();
    db::Sql(con, "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('KHLY',:n)").bind(":n", "朋友介绍").exec();
}

// A client with every field the editor writes, each with its own value.
ClientRecord fullClient(const QString& card)
{
    ClientRecord r;
    r.EmpCard = card;
    // The self-number differs from the card, so a swap of the two would fail the comparison.
    r.Empcode = card + "-S";
    r.Empname = QStringLiteral("张三");
    r.EmpSex = QStringLiteral("女");
    r.Empdj = "VIP2";
    r.EmpPhone = "13800000001";
    r.Emptel = "010-1234567";
    r.Empdz = QStringLiteral("北京路1号");
    r.Emply = QStringLiteral("朋友介绍");
    r.Empdoc = "D01";
    r.Empgms = QStringLiteral("青霉素");
    r.Empczbz = QStringLiteral("初诊备注");
    r.EmpGXY = "120/80";
    r.EmpKQFY = QStringLiteral("无");
    r.EmpQtbz = QStringLiteral("其它备注");
    // Empxzb becomes 心脏病-冠心病-; Empcrb stays empty, testing a group with nothing ticked.
    r.Empxzb = ClientEditor::diseaseText({QStringLiteral("心脏病"), QStringLiteral("冠心病")});
    r.Empxyb = ClientEditor::diseaseText({QStringLiteral("贫血")});
    r.Empcrb = QString();
    r.Empczsj = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 15));
    r.Birth = QDate(1990, 6, 1);
    r.EmpKJF = true;
    r.EmpAsPl = true;
    r.EmpTNB = false;
    r.EmpHY = true;
    // Each chart column gets "column#n", with n running from 1 through the column count, so no two
    // cells hold the same value.
    int i = 0;
    for (const QString& c : oralchart::columns())
        r.Mouth.insert(c, QStringLiteral("%1#%2").arg(c).arg(++i));
    return r;
}

// EmpQtbz and chart cells are compared trimmed, since save trims them. Id, user, pym, age and the
// time stamps are checked separately where they matter.
void compareEditable(const ClientRecord& got, const ClientRecord& want)
{
    QCOMPARE(got.EmpCard, want.EmpCard);
    QCOMPARE(got.Empcode, want.Empcode);
    QCOMPARE(got.Empname, want.Empname);
    QCOMPARE(got.EmpSex, want.EmpSex);
    QCOMPARE(got.Empdj, want.Empdj);
    QCOMPARE(got.EmpPhone, want.EmpPhone);
    QCOMPARE(got.Emptel, want.Emptel);
    QCOMPARE(got.Empdz, want.Empdz);
    QCOMPARE(got.Emply, want.Emply);
    QCOMPARE(got.Empdoc, want.Empdoc);
    QCOMPARE(got.Empgms, want.Empgms);
    QCOMPARE(got.Empczbz, want.Empczbz);
    QCOMPARE(got.EmpGXY, want.EmpGXY);
    QCOMPARE(got.EmpKQFY, want.EmpKQFY);
    QCOMPARE(got.EmpQtbz, want.EmpQtbz.trimmed());
    QCOMPARE(got.Empxzb, want.Empxzb);
    QCOMPARE(got.Empxyb, want.Empxyb);
    QCOMPARE(got.Empcrb, want.Empcrb);
    QCOMPARE(got.Empczsj, want.Empczsj);
    QCOMPARE(got.Birth, want.Birth);
    QCOMPARE(got.EmpKJF, want.EmpKJF);
    QCOMPARE(got.EmpAsPl, want.EmpAsPl);
    QCOMPARE(got.EmpTNB, want.EmpTNB);
    QCOMPARE(got.EmpHY, want.EmpHY);
    for (const QString& c : oralchart::columns())
        QCOMPARE(got.Mouth.value(c), want.Mouth.value(c).trimmed());
}

} // namespace

class TestClientEditor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Sess().OperatorCode = "OP1";
        // Every right is granted, so no save below fails for lack of a right.
        Sess().Rights.grantAll();
    }

    void chartHasEveryColumnOfTheTable_data() { testdb::addEngineRows(); }
    void chartHasEveryColumnOfTheTable()
    {
        QUVELA_TEST_DB(t);
        QSqlQuery q(t->con());
        QVERIFY(q.exec("SELECT * FROM EmpMouth WHERE 1=0"));
        const QSqlRecord rec = q.record();
        // 153 columns: Meid plus the 152 chart columns, in the same order, compared
        // case-insensitively.
        QCOMPARE(rec.count(), 153);
        QCOMPARE(rec.fieldName(0).toLower(), QStringLiteral("meid"));
        const QStringList& cols = oralchart::columns();
        QCOMPARE(cols.size(), 152);
        for (int i = 0; i < cols.size(); ++i)
            QCOMPARE(rec.fieldName(i + 1).toLower(), cols.at(i).toLower());
    }

    void addAndEditRoundTripEveryColumn_data() { testdb::addEngineRows(); }
    void addAndEditRoundTripEveryColumn()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addLevelsAndDictionaries(con);
        const QDate today = QDate::currentDate();
        // A new client's id is today's yyMMdd followed by a four-digit counter: the first is
        // prefix + 0000, the next prefix + 0001.
        const QString prefix = today.toString("yyMMdd");

        ClientRecord a = fullClient("C001");
        // Leading and trailing spaces must be gone after the insert; compareEditable trims the
        // expectation to match.
        a.EmpQtbz = "  其它备注  ";  // trimmed on insert
        const ClientSaveResult r1 = ClientEditor::save(con, a, "OP1", today);
        QVERIFY2(r1.ok, qPrintable(r1.message));
        QCOMPARE(r1.message, QStringLiteral("保存成功！"));
        QCOMPARE(r1.clientId, prefix + "0000");
        const ClientSaveResult r2 = ClientEditor::save(con, fullClient("C002"), "OP1", today);
        QCOMPARE(r2.clientId, prefix + "0001");

        ClientRecord got;
        QVERIFY(ClientEditor::load(con, r1.clientId, &got));
        compareEditable(got, a);
        QCOMPARE(got.Empid, r1.clientId);
        QCOMPARE(got.EmpUser, QStringLiteral("OP1"));
        QCOMPARE(got.Emppym, PinyinCode(QStringLiteral("张三"), 2, 255));
        // A stored birth date reads back as yyyy-MM-dd; without one it reads "*", as checked after
        // the edit.
        QCOMPARE(got.EmpBirthText, QStringLiteral("1990-06-01"));
        QCOMPARE(got.Empnl, ClientEditor::ageText(QDate(1990, 6, 1), today));
        QVERIFY(got.Empcjsj.isValid());
        // The insert sets the creation time and leaves the modification time unset; the edit below
        // sets it.
        QVERIFY(!got.Empxgsj.isValid());
        // Balances start at zero and the password empty.
        db::Sql q(con, "SELECT Empje,Empjf,Empzje,EmpGz,Empmm FROM Emp_jbzl WHERE Empid=:id");
        q.bind(":id", r1.clientId).exec();
        QVERIFY(q.next());
        QVERIFY(q.money("Empje").isZero() && q.money("Empjf").isZero() && q.money("Empzje").isZero()
                && q.money("EmpGz").isZero());
        QCOMPARE(q.str("Empmm"), QString());

        // Edit: every field changes, a chart cell is emptied, the birth date removed. The card
        // given is another client's: the edit is keyed by the id and never touches the card.
        ClientRecord b = fullClient("C002");
        b.Empid = r1.clientId;
        b.Empcode = "C002-S";  // another client's self-number is accepted in edit mode
        b.Empname = QStringLiteral("李四");
        b.EmpSex = QStringLiteral("男");
        b.Empdj = "VIP1";
        b.EmpPhone = "13900000002";
        b.Emptel = "021-7654321";
        b.Empdz = QStringLiteral("上海路2号");
        b.Emply = QStringLiteral("路过");
        b.Empdoc = QStringLiteral("王医生");
        b.Empgms = QStringLiteral("无");
        b.Empczbz = QStringLiteral("复查");
        b.EmpGXY = "140/90";
        b.EmpKQFY = QStringLiteral("轻微");
        b.EmpQtbz = QStringLiteral("改过的备注");
        b.Empxzb = QString();
        b.Empcrb = ClientEditor::diseaseText({QStringLiteral("肝炎")});
        b.Empczsj = QDateTime();
        b.Birth = QDate();
        b.EmpKJF = false;
        b.EmpAsPl = false;
        b.EmpTNB = true;
        b.EmpHY = false;
        // An emptied cell must be stored empty, not left with its old value.
        b.Mouth.insert("Mqk1_LT", QString());
        b.Mouth.insert("MPGJY", QStringLiteral("建议洁牙"));
        const ClientSaveResult r3 = ClientEditor::save(con, b, "OP2", today);
        QVERIFY2(r3.ok, qPrintable(r3.message));
        QCOMPARE(r3.clientId, r1.clientId);

        QVERIFY(ClientEditor::load(con, r1.clientId, &got));
        // The card is never touched by an edit, so the expectation goes back to C001.
        b.EmpCard = "C001";
        compareEditable(got, b);
        QCOMPARE(got.EmpUser, QStringLiteral("OP2"));
        // No birth date reads back as "*" with an empty age.
        QCOMPARE(got.EmpBirthText, QStringLiteral("*"));
        QCOMPARE(got.Empnl, QString());
        QVERIFY(got.Empxgsj.isValid());
        QCOMPARE(got.Emppym, PinyinCode(QStringLiteral("李四"), 2, 255));
        // The other client keeps its own row; one chart row per client.
        ClientRecord other;
        QVERIFY(ClientEditor::load(con, r2.clientId, &other));
        QCOMPARE(other.Empname, QStringLiteral("张三"));
        QCOMPARE(other.EmpCard, QStringLiteral("C002"));
        // Exactly one chart row per client: the edit updated its row and did not add one.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EmpMouth").toInt(), 2);
    }

    void saveRefusals_data() { testdb::addEngineRows(); }
    void saveRefusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addLevelsAndDictionaries(con);
        // Saved without a date argument, unlike the round-trip test.
        const ClientSaveResult first = ClientEditor::save(con, fullClient("C001"), "OP1");
        QVERIFY(first.ok);

        struct Case {
            const char* name;
            std::function<void(ClientRecord&)> change;
            QString message;
            ClientField focus;
        };
        // Each case changes one field of a new client C009. In "card taken" the self-number
        // becomes NEW, so only the card clashes with the first client.
        const QList<Case> cases{
            {"empty card", [](ClientRecord& r) { r.EmpCard = "  "; }, QStringLiteral("客户卡号不能为空！"), ClientField::Card},
            {"empty name", [](ClientRecord& r) { r.Empname = ""; }, QStringLiteral("客户姓名不能为空！"), ClientField::Name},
            {"empty level", [](ClientRecord& r) { r.Empdj = ""; }, QStringLiteral("客户等级不能为空！"), ClientField::Level},
            {"card taken", [](ClientRecord& r) { r.EmpCard = "C001"; r.Empcode = "NEW"; }, QStringLiteral("卡号已经存在！"), ClientField::Card},
            {"self-number taken", [](ClientRecord& r) { r.Empcode = "C001-S"; }, QStringLiteral("卡自编号已经存在！"), ClientField::Code},
        };
        for (const Case& c : cases) {
            ClientRecord r = fullClient("C009");
            c.change(r);
            const ClientSaveResult res = ClientEditor::save(con, r, "OP1");
            QVERIFY2(!res.ok, c.name);
            QCOMPARE(res.message, c.message);
            QCOMPARE(res.focus, c.focus);
        }
        // No refused save may leave a row in either table.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl").toInt(), 1);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EmpMouth").toInt(), 1);

        // Editing a client that another workstation deleted fails whole: no orphan chart row.
        ClientRecord gone = fullClient("C005");
        // An id with no row: the whole save fails with 保存失败！, and no chart row is written for that
        // id.
        gone.Empid = "9901010000";
        const ClientSaveResult res = ClientEditor::save(con, gone, "OP1");
        QVERIFY(!res.ok);
        QCOMPARE(res.message, QStringLiteral("保存失败！"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EmpMouth WHERE MEid='9901010000'").toInt(), 0);
    }

    void diseaseTicksAreNamesFollowedByDash()
    {
        // Names are trimmed and each is followed by "-", including the last.
        QCOMPARE(ClientEditor::diseaseText({QStringLiteral(" 心脏病 "), QStringLiteral("冠心病")}),
                 QStringLiteral("心脏病-冠心病-"));
        // An empty tick list gives an empty string that is not null; editorWindow checks this
        // stores '' rather than NULL.
        QVERIFY(!ClientEditor::diseaseText({}).isNull());
        QVERIFY(ClientEditor::diseaseText({}).isEmpty());
    }

    // The stored text is split into the listed names it was written from: a name that ends
    // another name or starts one with a "-" in it is not ticked on its own.
    void diseaseTextSplitsIntoItsNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ticked");
        const QStringList heart{"心脏病", "先天性心脏病", "冠心病", "先天性"};
        const QStringList liver{"肝炎", "乙肝", "大三阳", "乙肝-大三阳"};
        // 心脏病 is the tail of 先天性心脏病 here and must not be ticked on its own.
        QTest::newRow("tail of another name") << "先天性心脏病-冠心病-" << heart << QStringList{"先天性心脏病", "冠心病"};
        QTest::newRow("both names") << "心脏病-先天性心脏病-" << heart << QStringList{"心脏病", "先天性心脏病"};
        QTest::newRow("a name with a dash") << "乙肝-大三阳-" << liver << QStringList{"乙肝-大三阳"};
        QTest::newRow("its parts after it") << "乙肝-大三阳-乙肝-" << liver << QStringList{"乙肝-大三阳", "乙肝"};
        // 肝硬化 is no longer in the list and drops out; the round trip below skips this row, since
        // the rewritten text would lose it.
        QTest::newRow("a name no longer listed") << "肝硬化-乙肝-" << liver << QStringList{"乙肝"};
        QTest::newRow("nothing ticked") << "" << liver << QStringList{};
        // With the part "乙肝-" unlisted, the dashed name still reads whole.
        QTest::newRow("only the dashed name listed") << "乙肝-大三阳-肝炎-" << QStringList{"肝炎", "乙肝-大三阳"}
                                                      << QStringList{"乙肝-大三阳", "肝炎"};
    }
    void diseaseTextSplitsIntoItsNames()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, names);
        QFETCH(QStringList, ticked);
        QCOMPARE(ClientEditor::diseaseNames(stored, names), ticked);
        // Written back from those ticks, the text is the same again.
        if (!ticked.isEmpty() && !stored.startsWith(QStringLiteral("肝硬化")))
            QCOMPARE(ClientEditor::diseaseText(ticked), stored);
    }

    void ageIsDaysOverYearLength()
    {
        const QDate today(2025, 1, 1);
        // Ages are days divided by a year's length, to one decimal: 3653 days give 10.0, 548 days
        // give 1.5.
        QCOMPARE(ClientEditor::ageText(today.addDays(-3653), today), QStringLiteral("10.0岁"));
        QCOMPARE(ClientEditor::ageText(today.addDays(-548), today), QStringLiteral("1.5岁"));
        // No birth date means no age text.
        QCOMPARE(ClientEditor::ageText(QDate(), today), QString());
    }

    // The window: the card number proposes the self-number, the stored row fills every field
    // and tick, and an add-mode save stays open for the next client.
    void editorWindow_data() { testdb::addEngineRows(); }
    void editorWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addLevelsAndDictionaries(con);
        ClientRecord stored = fullClient("C001");
        // A self-number unlike the card, so the window has to show the stored one, not one
        // proposed from the card.
        stored.Empcode = "OWN-7";
        stored.Empxzb = QStringLiteral("心脏病-冠心病-");
        stored.Empcrb = QStringLiteral("乙肝-大三阳-");
        const ClientSaveResult saved = ClientEditor::save(con, stored, "OP1");
        QVERIFY(saved.ok);
        ui::ScopedAnswerer ans;

        {
            TFkhjbxx w(nullptr, saved.clientId);
            QVERIFY(w.isEditMode());
            // In edit mode the card field is disabled.
            QVERIFY(!w.RzEdit1->isEnabled());
            QCOMPARE(w.RzEdit1->text(), QStringLiteral("C001"));
            QCOMPARE(w.RzEdit2->text(), QStringLiteral("OWN-7"));
            // The level is shown by its name: VIP2 is 银卡.
            QCOMPARE(w.RzComboBox2->currentText(), QStringLiteral("银卡"));
            QCOMPARE(w.tickedNames(0), (QStringList{QStringLiteral("心脏病"), QStringLiteral("冠心病")}));
            QCOMPARE(w.tickedNames(1), QStringList{QStringLiteral("贫血")});
            // A name holding a "-" is ticked again, and so kept by the save below.
            QCOMPARE(w.tickedNames(2), QStringList{QStringLiteral("乙肝-大三阳")});
            QCOMPARE(w.birthDate(), QDate(1990, 6, 1));
            QCOMPARE(w.firstVisit(), stored.Empczsj);
            // Every chart column has a widget named after it, either a QLineEdit or a
            // QPlainTextEdit, filled from the stored row.
            for (const QString& c : oralchart::columns()) {
                QWidget* f = w.findChild<QWidget*>(c);
                QVERIFY2(f, qPrintable(c));
                const QString text = qobject_cast<QLineEdit*>(f) ? qobject_cast<QLineEdit*>(f)->text()
                                                                 : qobject_cast<QPlainTextEdit*>(f)->toPlainText();
                QCOMPARE(text, stored.Mouth.value(c));
            }
            // Saving unchanged keeps the self-number and the ticks, and closes the window.
            w.RzBitBtn2->click();
            QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
            // In edit mode a successful save closes the dialog as accepted.
            QCOMPARE(w.result(), int(QDialog::Accepted));
            ClientRecord again;
            QVERIFY(ClientEditor::load(con, saved.clientId, &again));
            compareEditable(again, stored);
        }

        TFkhjbxx w;
        QVERIFY(!w.isEditMode());
        QCOMPARE(w.tickedNames(0), QStringList());
        QCOMPARE(w.birthDate(), QDate());
        QCOMPARE(w.firstVisit(), QDateTime());
        // The card is typed key by key, as a user would, and the self-number follows it.
        QTest::keyClicks(w.RzEdit1, "C100");
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("C100"));
        w.RzEdit3->setText(QStringLiteral("王五"));
        w.setTicked(0, QStringLiteral("冠心病"), true);
        w.findChild<QLineEdit*>("MYSD_RB3")->setText("48");
        // `saved` carries the new client's id as its first argument.
        QSignalSpy spy(&w, &TFkhjbxx::saved);
        w.RzBitBtn2->click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(spy.count(), 1);
        const QString newId = spy.at(0).at(0).toString();
        // A successful save also makes the new client the session's current patient.
        QCOMPARE(Sess().CurrentPatient.ClientId, newId);
        // Ready for the next client: the form starts empty, this client's history with it.
        QCOMPARE(w.RzEdit1->text(), QString());
        QCOMPARE(w.RzEdit3->text(), QString());
        for (int g = 0; g < 3; ++g)
            QCOMPARE(w.tickedNames(g), QStringList());
        QCOMPARE(w.findChild<QLineEdit*>("MYSD_RB3")->text(), QString());
        QCOMPARE(w.RzEdit9->text(), QString());
        QVERIFY(!w.RzCheckBox2->isChecked());
        ClientRecord added;
        QVERIFY(ClientEditor::load(con, newId, &added));
        QCOMPARE(added.Empcode, QStringLiteral("C100"));
        // The level was never chosen, and saves as VIP1.
        QCOMPARE(added.Empdj, QStringLiteral("VIP1"));
        QCOMPARE(added.Empxzb, QStringLiteral("冠心病-"));
        // The groups with nothing ticked hold empty text, not NULL, so that searching the group
        // with an empty keyword lists the client.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl WHERE Empid=:id AND Empxyb='' AND Empcrb=''",
                            {{":id", newId}})
                     .toInt(),
                 1);
        QCOMPARE(added.Mouth.value("MYSD_RB3"), QStringLiteral("48"));
        // No birth date entered reads back as "*".
        QCOMPARE(added.EmpBirthText, QStringLiteral("*"));
        // A second save without a new card number is refused.
        w.RzBitBtn2->click();
        // The form was emptied after the save, so saving again without a card is refused.
        QCOMPARE(ans->last(), QStringLiteral("客户卡号不能为空！"));

        // One client after another: the first one's hepatitis-B tick, allergy, health flag and
        // chart do not go with the second.
        w.RzEdit1->setText("C101");
        w.RzEdit3->setText(QStringLiteral("赵六"));
        w.setTicked(2, QStringLiteral("乙肝-大三阳"), true);
        w.RzEdit9->setText(QStringLiteral("青霉素"));
        w.RzCheckBox3->setChecked(true);
        w.findChild<QLineEdit*>("MYSD_RB3")->setText("36");
        w.RzBitBtn2->click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        w.RzEdit1->setText("C102");
        w.RzEdit3->setText(QStringLiteral("钱七"));
        w.RzBitBtn2->click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(spy.count(), 3);
        ClientRecord first, second;
        QVERIFY(ClientEditor::load(con, spy.at(1).at(0).toString(), &first));
        QVERIFY(ClientEditor::load(con, spy.at(2).at(0).toString(), &second));
        QCOMPARE(first.Empcrb, QStringLiteral("乙肝-大三阳-"));
        QCOMPARE(first.Empgms, QStringLiteral("青霉素"));
        QVERIFY(first.EmpTNB);
        QCOMPARE(first.Mouth.value("MYSD_RB3"), QStringLiteral("36"));
        // The second client gets none of the first one's ticks, allergy, flag or chart cells.
        QCOMPARE(second.Empcrb, QString());
        QCOMPARE(second.Empgms, QString());
        QVERIFY(!second.EmpTNB);
        QCOMPARE(second.Mouth.value("MYSD_RB3"), QString());
    }
};

QTEST_MAIN(TestClientEditor)
#include "tst_clienteditor.moc"
