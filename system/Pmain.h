#pragma once
// The main window: menus, toolbar and status panes that open the program's windows by the
// operator's rights and this computer's station record; the exit dialog on close; the
// one-shot client age refresh; the program upgrade. The global exception handler lives here
// too.

#include "core/ProgramQuit.h"
#include "core/Session.h"

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QString>

#include <exception>
#include <functional>

class QAction;
class QLabel;
class ReminderNote;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class OperatorInUse;

// ---- this computer's station record and the parameters the main window reads ----

struct StationRow {
    bool found = false;
    QString code;
    QString name;         // SYD_MC, trimmed
    QString printer;      // SYD_DYJMC, trimmed
    bool QTGL = false;    // "前台管理"
    bool BB = false;      // "查询报表"
    bool SJWH = false;    // "基础资料设置"
    bool XTCS = false;    // "系统维护及参数"
};
StationRow LoadStationRow(const QSqlDatabase& con, const QString& stationCode);

struct MainParams {
    bool LockSalePrice = false;    // CHANGE_PRICE
    bool StoreroomEnabled = true;  // CF_KFGL
};
MainParams LoadMainParams(const QSqlDatabase& con);

// ---- what each menu item and toolbar button needs to be shown, and what it opens ----

enum class Gate {
    Always,     // always shown
    Hidden,     // present but never shown
    Right,      // shown by the operator's right `flag`
    Station,    // shown by the station column `flag`
    Storeroom,  // shown when the storeroom is enabled (CF_KFGL)
};

// Shared models cleared before a window opens.
enum SharedQuery { Qcxfx = 1, Qcxfx1 = 2, Qcxfx2 = 4, Qcxfx3 = 8, Qjldw = 16 };

struct MainControlRule {
    QString control;      // object name of the menu item or toolbar button
    QString parent;       // the menu it sits in (empty: menu bar or toolbar)
    Gate gate;
    QString flag;         // right or station column
    QString windowClass;  // the window it opens (empty: none or an action of the main window)
    int sharedQueries;    // SharedQuery bits
};
const QList<MainControlRule>& MainControlRules();

// Own visibility of every control of the rules.
QHash<QString, bool> MainVisibility(const Rights& rights, const StationRow& station, bool storeroomEnabled);
// Whether the operator can reach a control: it and the menus it sits in are shown.
bool MainReachable(const QHash<QString, bool>& visibility, const QString& control);

// Sets Emp_jbzl.Empnl of every client with a birth date to the age in years on `today`
// ("12.3岁"); clients whose Emp_Birth is "*" or not a date stay as they are. Returns the
// number of clients updated. One transaction.
int RefreshClientAges(const QSqlDatabase& con, const QDate& today);

// ---- the global exception handler ----

// The handler of an exception no window caught. A lost database connection (or the message
// "连接失败") stops the main window's timers, closes the connection, says so and ends the
// program: returns true. Anything else is written to standard error; a database failure of
// something the operator did (userAction) is also told: "操作失败！" and the reason.
bool HandleAppException(const std::exception& e, bool userAction = false);
// Runs a call and hands any exception it throws to HandleAppException; false when it threw.
// The failure counts as the operator's (userAction) also when the call runs while the
// application delivers the operator's click or key. A slot whose work may fail in a way no
// message of its own covers runs it here, inside the slot: an exception must never unwind
// through Qt's event delivery, whose frames skip their clean-up.
bool GuardedCall(const std::function<bool()>& call, bool* result = nullptr, bool userAction = false);

// The application object: every event runs under the global exception handler.
class QuvelaApplication : public QApplication {
    Q_OBJECT
public:
    QuvelaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// ---- the main window ----

class TFmain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFmain(QWidget* parent = nullptr);
    ~TFmain() override;

    // Applies rights, station and parameters; runs when the window is first shown.
    void FormShow();

    // The control of the rules by object name (menu, item or toolbar button).
    QAction* control(const QString& name) const { return m_controls.value(name); }
    const StationRow& station() const { return m_station; }
    // Stops every timer of the window (the global handler on a lost connection).
    void StopTimers();

    // The operator-in-use endpoint on UDP port 7771 (made here, started by the program entry).
    OperatorInUse* Udp = nullptr;

    QLabel* RzStatusPane1 = nullptr;   // server and database
    QLabel* RzStatusPane2 = nullptr;   // operator
    QLabel* RzStatusPane4 = nullptr;   // station
    QLabel* RzClockStatus1 = nullptr;  // clock
    ReminderNote* RemindPane = nullptr;   // the reminder without a system tray: a note over every window
    QWidget* Image2 = nullptr;         // background picture
    QToolBar* RzToolbar1 = nullptr;
    QSystemTrayIcon* RzTrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N39 = nullptr;            // tray "预约提醒"
    QAction* N40 = nullptr;            // tray "洗澡美容提醒"
    QTimer* Timer1 = nullptr;          // tray blinking
    QTimer* Timer2 = nullptr;          // reminder poll
    QTimer* Timer3 = nullptr;          // one-shot age refresh

public slots:
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void N21Click();
    void N22Click();
    void N39Click();
    void RzToolButton7Click();
    void RzStatusPane4DblClick();
    // A menu item or toolbar button of the rules was chosen; its window opens over `over`
    // (null: this window).
    void OpenControl(const QString& name, QWidget* over = nullptr);
    // A click on the reminder note: "预约/提醒", also over a modal window.
    void RemindPaneClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void FormCreate();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption);
    void applyVisibility();

    QHash<QString, QAction*> m_controls;
    StationRow m_station;
    bool m_shown = false;
    QTimer* m_clock = nullptr;
};

extern TFmain* Fmain;
