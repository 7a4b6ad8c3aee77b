// The current-stock window lists nothing when it opens, also when its category tree takes the
// focus under a window manager; choosing a category runs the search.

#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pdqkc.h"

#include <QApplication>
#include <QSqlQueryModel>
#include <QTest>
#include <QTreeWidget>

class TestCurrentStockOpen : public QObject {
    Q_OBJECT
private slots:
    void nothingListedUntilASearch_data() { testdb::addEngineRows(); }
    void nothingListedUntilASearch()
    {
        QUVELA_TEST_DB(t);
        // Fdm points at this test's database for the whole run and is set back to null at the end,
        // so no later test reaches it.
        Fdm = &t->fdm();
        Sess().OperatorCode = QStringLiteral("Admin");
        RegisterAllOpeners();
        const QSqlDatabase con = t->con();
        // One product with one batch of 4 in warehouse "000": a search lists exactly one row, so
        // the counts below tell no search (0) from a search (1).
        db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,cxj,xsj,xmkc)"
                      " VALUES('K1','阿莫西林','amxl','0000XHP','0000XHP','盒',2.5,4,TRUE)");
        db::exec(con, "INSERT INTO kcmx(bh,ph,CkNum,kc,Kcbszt) VALUES('K1','B1','000',4,FALSE)");

        ui::ScopedAnswerer answers;
        int listedOnOpen = -1;
        int listedAfterChoice = -1;
        // Called for each modal dialog; every dialog, the stock window included, is answered with
        // 0.
        answers->onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TFdqkc*>(d);
            if (!w)
                return 0;
            w->show();
            QApplication::setActiveWindow(w);
            // If the window never becomes active, both counts stay -1 and the comparisons below
            // fail.
            if (!QTest::qWaitForWindowActive(w))
                return 0;
            // The tree takes the focus as a window manager gives it; this alone must not run a
            // search.
            w->cptree->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            listedOnOpen = w->items()->rowCount();
            QTreeWidgetItem* root = w->cptree->topLevelItem(0);
            // Selecting the top category is the choice that runs the search.
            if (root)
                root->setSelected(true);
            listedAfterChoice = w->items()->rowCount();
            return 0;
        };
        QVERIFY(OpenWindow(QStringLiteral("TFdqkc")));
        QCOMPARE(listedOnOpen, 0);
        QCOMPARE(listedAfterChoice, 1);
        Fdm = nullptr;
    }
};

QTEST_MAIN(TestCurrentStockOpen)
#include "tst_currentstockopen.moc"
