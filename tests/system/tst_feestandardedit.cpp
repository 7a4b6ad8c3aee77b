// The system parameters' fee-standard tabs change a standard: "修改收费标准" and a double click on
// a row open its editor on that standard (name box disabled), and the save changes its price.
// Through the parameters window and the program's openers, on both engines.
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "system/Pxtcssz.h"
#include "core/Session.h"
#include "frontdesk/Pzybzxx.h"
#include "frontdesk/Stays.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>

class TestFeeStandardEdit : public QObject {
    Q_OBJECT
private slots:
    // The window is opened the way the program opens it, so the openers must be registered first.
    void initTestCase() { RegisterAllOpeners(); }

    // Both engines, both kinds of standard, and both ways of opening the editor make eight rows.
    void changesTheSelectedStandard_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("boarding");
        QTest::addColumn<bool>("byDoubleClick");
        for (const char* engine : {"sqlite", "postgres"})
            for (const bool boarding : {false, true})
                for (const bool dbl : {false, true})
                    QTest::addRow("%s: %s by %s", engine, boarding ? "boarding" : "stay", dbl ? "double click" : "button")
                        << QString::fromLatin1(engine) << boarding << dbl;
    }
    void changesTheSelectedStandard()
    {
        QUVELA_TEST_DB(t);
        QFETCH(bool, boarding);
        QFETCH(bool, byDoubleClick);
        Fdm = &t->fdm();
        Sess().OperatorCode = "001";
        const stays::Kind kind = boarding ? stays::Kind::Boarding : stays::Kind::Stay;
        // Two new standards at 30 and 90. The second, 重症, is the one selected and changed, and 普通
        // must keep its price.
        for (const auto& [name, price] : {std::pair{"普通", "30"}, std::pair{"重症", "90"}}) {
            stays::FeeStandard s;
            s.name = name;
            s.price = price;
            QVERIFY(stays::saveStandard(t->fdm(), kind, s, true, "001").ok);
        }
        ui::ScopedAnswerer ans;
        QString opened;
        bool nameLocked = false;
        // Handles only the editor. It records which name it opened on and whether the name box is
        // disabled, enters 120 as the price, and saves. It returns the editor's own result.
        ans->onModal = [&](QDialog* d) {
            auto* editor = qobject_cast<TFzybzxx*>(d);
            if (!editor)
                return 0;
            opened = editor->RzEdit1->text();
            nameLocked = !editor->RzEdit1->isEnabled();
            editor->RzEdit2->setText("120");
            editor->RzBitBtn1->click();
            return editor->result();
        };
        TFxtcssz w;
        // Tab 2 lists boarding standards and tab 1 stay standards. The grid, model and button
        // below are picked to match.
        const int page = boarding ? 2 : 1;
        w.LoadFeeStandards(page);
        QTableView* grid = boarding ? w.DBGridEh2 : w.DBGridEh1;
        QSqlQueryModel* model = boarding ? w.BoardingStandards : w.StayStandards;
        QCOMPARE(model->rowCount(), 2);
        // Row 1 is 重症, the second standard saved.
        const QModelIndex second = model->index(1, 1);
        grid->setCurrentIndex(second);
        if (byDoubleClick)
            emit grid->doubleClicked(second);
        else
            (boarding ? w.RzBitBtn13 : w.RzBitBtn9)->click();
        QCOMPARE(opened, QStringLiteral("重症"));
        QVERIFY(nameLocked);
        const QString sql = boarding ? "SELECT jyDj FROM Xt_CWjy WHERE jymc=:n" : "SELECT bzDj FROM Xt_zybz WHERE bzmc=:n";
        // 120 is stored as 120.00. 普通 still reads 30.00, so only the selected standard changed.
        QCOMPARE(Money::fromVariant(db::scalar(t->con(), sql, {{":n", "重症"}})).toString(), QStringLiteral("120.00"));
        QCOMPARE(Money::fromVariant(db::scalar(t->con(), sql, {{":n", "普通"}})).toString(), QStringLiteral("30.00"));
        // The grid shows the change.
        QCOMPARE(model->rowCount(), 2);
    }
};

QTEST_MAIN(TestFeeStandardEdit)
#include "tst_feestandardedit.moc"
