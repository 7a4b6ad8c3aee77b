/*
 * Checks the dictionary functions on each engine: adding, renaming and removing entries of every
 * kind, the refusals with their results, and the dictionary window with its entry dialog and
 * messages. Each test makes its own database through QUVELA_TEST_DB. The window test points the
 * global Fdm at that database. cleanup clears Fdm again, so the global does not keep pointing at a
 * database the test made.
 */
#include "common/TestDb.h"
#include "core/Dictionaries.h"
#include "system/PJkzdxx.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "system/Pjkzdxxsz.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using dict::Result;

class TestDictionaries : public QObject {
    Q_OBJECT
private slots:
    void init() { Sess() = Session(); }
    // Runs after every test, including ones that never set Fdm; assigning null is harmless there.
    void cleanup() { Fdm = nullptr; }

    void addRenameDeletePerKind_data() { testdb::addEngineRows(); }
    void addRenameDeletePerKind()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        // The loop below runs over exactly these nine kinds, so a change in the kind list shows up
        // here first.
        QCOMPARE(dict::kinds().size(), 9);
        // The same text in every kind: each kind keeps its own list.
        for (const dict::Kind& k : dict::kinds()) {
            // The spaces are trimmed before saving. That is why the plain "盒" on the next line is
            // refused as Exists rather than stored a second time.
            QCOMPARE(dict::add(con, k.Code, QStringLiteral(" 盒 ")), Result::Done);
            QCOMPARE(dict::add(con, k.Code, QStringLiteral("盒")), Result::Exists);
            QCOMPARE(dict::add(con, k.Code, QStringLiteral("支")), Result::Done);
            QCOMPARE(dict::names(con, k.Code), QStringList({QStringLiteral("盒"), QStringLiteral("支")}));
        }
        const QString kind = QStringLiteral("JLDW");
        const QList<dict::Entry> units = dict::entries(con, kind);
        // Relies on entries coming back in the same order as names shows them: 盒 first, 支 second.
        const qlonglong box = units[0].Code;
        const qlonglong stick = units[1].Code;
        // An entry of the GG kind, used to show that rename and remove look only inside the kind
        // they are given.
        const qlonglong otherKinds = dict::entries(con, QStringLiteral("GG"))[0].Code;

        QCOMPARE(dict::rename(con, kind, box, QStringLiteral(" 瓶 ")), Result::Done);
        // Renaming an entry to the text it already has counts as Done. The duplicate check
        // therefore skips the entry being renamed, while the next line hits the sibling 支.
        QCOMPARE(dict::rename(con, kind, box, QStringLiteral("瓶")), Result::Done);  // its own text again
        QCOMPARE(dict::rename(con, kind, box, QStringLiteral("支")), Result::Exists);
        QCOMPARE(dict::rename(con, kind, box, QStringLiteral("  ")), Result::EmptyName);
        // The code exists, but under GG, so under JLDW it is NotFound and GG's list below still
        // reads 盒, 支.
        QCOMPARE(dict::rename(con, kind, otherKinds, QStringLiteral("袋")), Result::NotFound);
        QCOMPARE(dict::names(con, kind), QStringList({QStringLiteral("瓶"), QStringLiteral("支")}));
        QCOMPARE(dict::names(con, QStringLiteral("GG")), QStringList({QStringLiteral("盒"), QStringLiteral("支")}));

        QCOMPARE(dict::remove(con, kind, otherKinds), Result::NotFound);  // an entry of another kind stays
        QCOMPARE(dict::remove(con, kind, stick), Result::Done);
        // Removing the same code twice gives NotFound the second time, not Done.
        QCOMPARE(dict::remove(con, kind, stick), Result::NotFound);
        QCOMPARE(dict::names(con, kind), QStringList({QStringLiteral("瓶")}));
        QCOMPARE(dict::names(con, QStringLiteral("GG")).size(), 2);
    }

    void refusals_data() { testdb::addEngineRows(); }
    void refusals()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        // Each case pairs a kind code and a text with the result add must give. The lowercase
        // "jldw" shows that kind codes are matched exactly, case included.
        const struct {
            const char* kind;
            QString name;
            Result expected;
        } cases[] = {
            {"JLDW", QStringLiteral(""), Result::EmptyName},
            {"JLDW", QStringLiteral("   "), Result::EmptyName},
            {"VIP", QStringLiteral("金卡"), Result::UnknownKind},  // the level kind never reaches the dictionaries
            {"", QStringLiteral("盒"), Result::UnknownKind},
            {"jldw", QStringLiteral("盒"), Result::UnknownKind},
        };
        for (const auto& c : cases)
            QCOMPARE(dict::add(con, QString::fromLatin1(c.kind), c.name), c.expected);
        // No refused add may leave a row behind in the table the dictionaries are counted from.
        QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM Info_ZD")).toInt(), 0);
    }

    void windowsAddAndDeleteWithTheirMessages_data() { testdb::addEngineRows(); }
    void windowsAddAndDeleteWithTheirMessages()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // The window lists only the session's kind. The YGZLXL entry is there to show that a
        // delete never reaches another kind.
        Sess().KindCode = QStringLiteral("KHLY");
        dict::add(t->con(), QStringLiteral("KHLY"), QStringLiteral("朋友介绍"));
        dict::add(t->con(), QStringLiteral("YGZLXL"), QStringLiteral("本科"));
        ui::ScopedAnswerer ans;
        QStringList tips;
        // Typed in order: a padded new name that saves trimmed, the same name again that is
        // refused, and a blank that is refused. This produces the three messages checked below, in
        // that order.
        QStringList typed{QStringLiteral(" 网络 "), QStringLiteral("网络"), QStringLiteral(" ")};
        ans->onModal = [&](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                tips << tip->labtip->text();
            if (auto* entry = qobject_cast<TFjkzdxxsz*>(d)) {
                for (const QString& text : typed) {
                    entry->RzEdit1->setText(text);
                    QTest::keyClick(entry->RzEdit1, Qt::Key_Return);  // Enter in the box saves
                }
            }
            return 0;
        };
        TFJkzdxx w;
        // Only the KHLY entry is listed, not the YGZLXL one.
        QCOMPARE(w.DBGridEh1->rowCount(), 1);
        // Opens the entry dialog, which the answerer fills with all three texts before it closes.
        w.RzBitBtn1Click();
        QCOMPARE(ans->messages,
                 QStringList({QStringLiteral("保存成功！"), QStringLiteral("该字典名称已存在！"),
                              QStringLiteral("字典名称不能为空！")}));
        QCOMPARE(w.DBGridEh1->rowCount(), 2);
        QCOMPARE(w.DBGridEh1->item(1, 0)->text(), QStringLiteral("网络"));

        // Row 0 holds 朋友介绍, so the delete leaves only 网络 in the kind.
        w.DBGridEh1->setCurrentCell(0, 0);
        w.RzBitBtn2Click();
        QCOMPARE(tips, QStringList({QStringLiteral("操作成功！")}));
        QCOMPARE(dict::names(t->con(), QStringLiteral("KHLY")), QStringList({QStringLiteral("网络")}));
        QCOMPARE(dict::names(t->con(), QStringLiteral("YGZLXL")).size(), 1);
        // The first click removes the remaining 网络 and adds a second tip. The next click finds the
        // list empty, so the count stays at two.
        w.RzBitBtn2Click();
        w.RzBitBtn2Click();  // an empty list: nothing happens
        QCOMPARE(tips.size(), 2);
        QCOMPARE(w.DBGridEh1->rowCount(), 0);
    }
};

QTEST_MAIN(TestDictionaries)
#include "tst_dictionaries.moc"
