/*
 * Builds the program's main window and the rules that decide which of its controls appear. The
 * menus, toolbar and tray menu register their actions by name in m_controls, and a static rule
 * table combines the operator's rights, the station row and a storeroom parameter to decide which
 * controls show. Opening a control checks the same rules again, clears the shared query models its
 * rule names, and opens the window class by name. Timers poll reminders every minute and refresh
 * client ages once after the first show. A global handler catches exceptions at event delivery and
 * in guarded calls; a lost connection stops the timers, closes the connection and ends the
 * program.
 */
#include "system/Pmain.h"

#include "core/Openers.h"
#include "core/OperatorInUse.h"
#include "core/Pdm.h"
#include "system/DeskHold.h"
#include "system/Pxttc.h"
#include "system/ReminderNote.h"
#include "system/ReminderPoll.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <optional>

// The one main window, set by the constructor and cleared by the destructor. HandleAppException
// goes through it to stop the timers, and it is null when no window exists.
TFmain* Fmain = nullptr;

// ===================================================================== station and parameters

StationRow LoadStationRow(const QSqlDatabase& con, const QString& stationCode)
{
    // When no Syd row matches, the row comes back with found false and only the code set.
    // stationFlag then reports every flag as off, so every Station-gated top menu hides.
    StationRow s;
    s.code = stationCode;
    // Columns are read by name and text values are trimmed, so padded codes and names compare
    // cleanly.
    db::Sql q(con, QStringLiteral("SELECT * FROM Syd WHERE syd_bm=:bm"));
    q.bind(QStringLiteral(":bm"), stationCode).exec();
    if (!q.next())
        return s;
    s.found = true;
    s.name = q.trimmed(QStringLiteral("SYD_MC"));
    s.printer = q.trimmed(QStringLiteral("SYD_DYJMC"));
    s.QTGL = q.toBool(QStringLiteral("syd_QTGL"));
    s.BB = q.toBool(QStringLiteral("SYD_BB"));
    s.SJWH = q.toBool(QStringLiteral("SYD_SJWH"));
    s.XTCS = q.toBool(QStringLiteral("SYD_XTCS"));
    return s;
}

MainParams LoadMainParams(const QSqlDatabase& con)
{
    MainParams p;
    // Both parameters come from one query, and rows are matched on their trimmed code. A parameter
    // with no row keeps the default it has in MainParams.
    db::Sql q(con, QStringLiteral("SELECT code, Bitvalue FROM xtcs WHERE code=:a OR code=:b"));
    q.bind(QStringLiteral(":a"), QStringLiteral("CHANGE_PRICE")).bind(QStringLiteral(":b"), QStringLiteral("CF_KFGL")).exec();
    while (q.next()) {
        const QString code = q.trimmed(QStringLiteral("code"));
        if (code == QLatin1String("CHANGE_PRICE"))
            p.LockSalePrice = q.toBool(QStringLiteral("Bitvalue"));
        else if (code == QLatin1String("CF_KFGL"))
            p.StoreroomEnabled = q.toBool(QStringLiteral("Bitvalue"));
    }
    return p;
}

// ===================================================================== the rules of the controls

const QList<MainControlRule>& MainControlRules()
{
    // Bit sets naming which shared query models OpenControl clears before a window opens. For
    // example, q012 covers the three models behind Qcxfx, Qcxfx1 and Qcxfx2.
    const int q0 = Qcxfx, q01 = Qcxfx | Qcxfx1, q012 = Qcxfx | Qcxfx1 | Qcxfx2;
    // Each row holds a control name, its parent menu (empty for top level), the gate, the flag (a
    // right or a Syd column, by gate), the window class to open, and the shared-query bits. The
    // list is a function-local static, so OpenControl can keep a pointer to a row. Each name
    // appears once, so a lookup that takes the last match finds the only one.
    static const QList<MainControlRule> rules = {
        // menu "前台管理"
        {QStringLiteral("N1"), QString(), Gate::Station, QStringLiteral("syd_QTGL"), QString(), 0},
        {QStringLiteral("N21"), QStringLiteral("N1"), Gate::Always, QString(), QString(), 0},
        {QStringLiteral("N44"), QStringLiteral("N1"), Gate::Always, QString(), QStringLiteral("TFwtd"), q0},
        // menus "客户资料" and "库房管理", never shown
        {QStringLiteral("N2"), QString(), Gate::Hidden, QString(), QString(), 0},
        {QStringLiteral("N4"), QString(), Gate::Hidden, QString(), QString(), 0},
        {QStringLiteral("N17"), QStringLiteral("N4"), Gate::Always, QString(), QStringLiteral("TFdqkc"), q012 | Qcxfx3},
        // menu "查询报表"
        {QStringLiteral("N3"), QString(), Gate::Station, QStringLiteral("SYD_BB"), QString(), 0},
        {QStringLiteral("N14"), QStringLiteral("N3"), Gate::Right, QStringLiteral("CX_CSMX"), QStringLiteral("TFxfmxcx"), q0},
        {QStringLiteral("N15"), QStringLiteral("N3"), Gate::Right, QStringLiteral("CX_JZD"), QStringLiteral("TFjzdtj"), q01 | Qjldw},
        {QStringLiteral("N16"), QStringLiteral("N3"), Gate::Right, QStringLiteral("CX_FKFS"), QStringLiteral("TFfkfsmx"), q0},
        {QStringLiteral("N43"), QStringLiteral("N3"), Gate::Right, QStringLiteral("CX_CZD"), QStringLiteral("TFczdcx"), q012},
        // menu "基础资料设置"
        {QStringLiteral("N5"), QString(), Gate::Station, QStringLiteral("SYD_SJWH"), QString(), 0},
        {QStringLiteral("N8"), QStringLiteral("N5"), Gate::Right, QStringLiteral("JC_XMZL"), QStringLiteral("TFxmzlsz"), q0},
        {QStringLiteral("N9"), QStringLiteral("N5"), Gate::Right, QStringLiteral("JC_ZKFS"), QStringLiteral("TFkhlbsz"), q0},
        {QStringLiteral("N10"), QStringLiteral("N5"), Gate::Right, QStringLiteral("JC_YGZL"), QStringLiteral("TFygzl"), q0},
        {QStringLiteral("N11"), QStringLiteral("N5"), Gate::Right, QStringLiteral("JC_FKFS"), QStringLiteral("TFfkfssz"), 0},
        {QStringLiteral("N12"), QStringLiteral("N5"), Gate::Right, QStringLiteral("JC_YHSZ"), QStringLiteral("TFczysz"), 0},
        {QStringLiteral("N13"), QStringLiteral("N5"), Gate::Right, QStringLiteral("JC_ZDSZ"), QStringLiteral("TFsydsz"), 0},
        {QStringLiteral("N28"), QStringLiteral("N5"), Gate::Hidden, QString(), QString(), 0},
        // menu "系统维护及参数"
        {QStringLiteral("N6"), QString(), Gate::Station, QStringLiteral("SYD_XTCS"), QString(), 0},
        {QStringLiteral("N25"), QStringLiteral("N6"), Gate::Right, QStringLiteral("WH_SJ"), QStringLiteral("TFxtsjwh"), 0},
        {QStringLiteral("N26"), QStringLiteral("N6"), Gate::Right, QStringLiteral("WH_CS"), QStringLiteral("TFxtcssz"), 0},
        {QStringLiteral("N38"), QStringLiteral("N6"), Gate::Always, QString(), QStringLiteral("TFsydyj"), 0},
        {QStringLiteral("N30"), QStringLiteral("N6"), Gate::Always, QString(), QStringLiteral("TFxtsrf"), 0},
        // menu "系统公告", never shown
        {QStringLiteral("N41"), QString(), Gate::Hidden, QString(), QStringLiteral("TFxtgg"), Qcxfx2},
        // menu "帮助"
        {QStringLiteral("N7"), QString(), Gate::Always, QString(), QString(), 0},
        {QStringLiteral("N22"), QStringLiteral("N7"), Gate::Always, QString(), QString(), 0},
        // toolbar
        {QStringLiteral("RzToolButton2"), QString(), Gate::Always, QString(), QStringLiteral("TFhjsf"), q0},
        {QStringLiteral("RzToolButton1"), QString(), Gate::Always, QString(), QStringLiteral("TFkhjbxxgl_client"), q01},
        {QStringLiteral("RzToolButton11"), QString(), Gate::Always, QString(), QStringLiteral("TFkhjbxxgl"), q01},
        {QStringLiteral("RzToolButton5"), QString(), Gate::Always, QString(), QStringLiteral("TFczyjb"), 0},
        {QStringLiteral("RzToolButton3"), QString(), Gate::Storeroom, QString(), QStringLiteral("TFkfgl"), q012},
        {QStringLiteral("RzToolButton8"), QString(), Gate::Always, QString(), QStringLiteral("TFcwgl"), q012},
        {QStringLiteral("RzToolButton10"), QString(), Gate::Always, QString(), QStringLiteral("TFYydj"), q012},
        {QStringLiteral("RzToolButton12"), QString(), Gate::Always, QString(), QStringLiteral("TFxtsp"), 0},
        {QStringLiteral("RzToolButton4"), QString(), Gate::Hidden, QString(), QStringLiteral("TFcwjy"), q012},
        {QStringLiteral("RzToolButton6"), QString(), Gate::Hidden, QString(), QStringLiteral("TFzygl"), q012},
        {QStringLiteral("RzToolButton13"), QString(), Gate::Hidden, QString(), QStringLiteral("TFxzmrgl"), q012},
        {QStringLiteral("RzToolButton14"), QString(), Gate::Hidden, QString(), QStringLiteral("TFymzsgl"), q012},
        {QStringLiteral("RzToolButton15"), QString(), Gate::Hidden, QString(), QStringLiteral("TFjktjgl"), q012},
        {QStringLiteral("RzToolButton9"), QString(), Gate::Hidden, QString(), QString(), 0},
        {QStringLiteral("RzToolButton7"), QString(), Gate::Always, QString(), QString(), 0},
        // tray menu "洗澡美容提醒", never shown (the reminder viewer on its grooming entry)
        {QStringLiteral("N40"), QString(), Gate::Hidden, QString(), QStringLiteral("TFxttx:grooming"), 0},
    };
    return rules;
}

// Maps a Station rule's flag to the loaded Syd column, matching names case-insensitively. A
// missing row or an unknown flag gives false.
static bool stationFlag(const StationRow& s, const QString& flag)
{
    if (!s.found)
        return false;
    if (flag.compare(QLatin1String("syd_QTGL"), Qt::CaseInsensitive) == 0)
        return s.QTGL;
    if (flag.compare(QLatin1String("SYD_BB"), Qt::CaseInsensitive) == 0)
        return s.BB;
    if (flag.compare(QLatin1String("SYD_SJWH"), Qt::CaseInsensitive) == 0)
        return s.SJWH;
    if (flag.compare(QLatin1String("SYD_XTCS"), Qt::CaseInsensitive) == 0)
        return s.XTCS;
    return false;
}

// Gives one entry per rule, judged on its own gate only; parents are not considered here. Hiding a
// top menu's action hides its whole menu, while MainReachable applies the parent chain when a
// control is opened.
QHash<QString, bool> MainVisibility(const Rights& rights, const StationRow& station, bool storeroomEnabled)
{
    QHash<QString, bool> out;
    for (const MainControlRule& r : MainControlRules()) {
        bool on = false;
        switch (r.gate) {
        case Gate::Always: on = true; break;
        case Gate::Hidden: on = false; break;
        case Gate::Right: on = rights.has(r.flag); break;
        case Gate::Station: on = stationFlag(station, r.flag); break;
        case Gate::Storeroom: on = storeroomEnabled; break;
        }
        out.insert(r.control, on);
    }
    return out;
}

// Walks from the control up through its parents, and every link must be visible. For example, N14
// needs the right CX_CSMX for itself and SYD_BB on the station for its parent N3. A name missing
// from the hash counts as hidden. An empty parent ends the walk as reachable, and so does reaching
// eight levels; the table nests only two deep.
bool MainReachable(const QHash<QString, bool>& visibility, const QString& control)
{
    QString name = control;
    for (int depth = 0; depth < 8 && !name.isEmpty(); ++depth) {
        if (!visibility.value(name, false))
            return false;
        QString parent;
        for (const MainControlRule& r : MainControlRules())
            if (r.control == name)
                parent = r.parent;
        name = parent;
    }
    return true;
}

// ===================================================================== client ages

int RefreshClientAges(const QSqlDatabase& con, const QDate& today)
{
    // Recomputes every client's age text from the birth date and writes it back. It returns how
    // many rows it updated, or 0 without starting a transaction.
    struct Age {
        QString id;
        QString text;
    };
    QList<Age> ages;
    {
        db::Sql q(con, QStringLiteral("SELECT Empid, Emp_Birth FROM Emp_jbzl WHERE Emp_Birth<>:star"));
        q.bind(QStringLiteral(":star"), QStringLiteral("*")).exec();
        while (q.next()) {
            const QString birthText = q.trimmed(QStringLiteral("Emp_Birth"));
            // Only the first ten characters are parsed, so a birth value carrying a time part
            // still counts. A value that is not a date keeps its old Empnl.
            const QDate birth = QDate::fromString(birthText.left(10), QStringLiteral("yyyy-MM-dd"));
            if (!birth.isValid())
                continue; // not a date: left as it is
            // Age is days divided by 365.25, shown to one decimal. For example, 3652 days gives
            // 9.998, written as "10.0岁".
            const double years = double(birth.daysTo(today)) / 365.25;
            ages.append({q.str(QStringLiteral("Empid")), QString::number(years, 'f', 1) + QStringLiteral("岁")});
        }
    }
    if (ages.isEmpty())
        return 0;
    // All updates go through one prepared statement inside one transaction. The commit is reached
    // only if every exec returns without throwing.
    db::Transaction t(con);
    db::Sql u(con, QStringLiteral("UPDATE Emp_jbzl SET Empnl=:nl WHERE Empid=:id"));
    for (const Age& a : ages)
        u.bind(QStringLiteral(":nl"), a.text).bind(QStringLiteral(":id"), a.id).exec();
    t.commit();
    return int(ages.size());
}

// ===================================================================== end of the program, global handler

static bool isConnectionFailure(const std::exception& e)
{
    // A connection failure is either a DbError that reports the connection lost, or any exception
    // whose message is exactly "连接失败".
    if (const auto* dbe = dynamic_cast<const db::DbError*>(&e); dbe && dbe->isConnectionLost())
        return true;
    return QString::fromUtf8(e.what()) == QStringLiteral("连接失败");
}

// Returns false for any other error: it is logged to stderr and shown to the operator only when it
// is a DbError raised by their own action while the data module exists. For a lost connection it
// returns true after ending the program.
bool HandleAppException(const std::exception& e, bool userAction)
{
    if (!isConnectionFailure(e)) {
        std::fprintf(stderr, "Quvela: unexpected error dropped: %s\n", e.what());
        std::fflush(stderr);
        // What the operator just did stopped half-way: never as if it had been done.
        if (const auto* dbe = dynamic_cast<const db::DbError*>(&e); dbe && userAction && Fdm)
            ui::ShowInfo(db::withReason(QStringLiteral("操作失败！"), Fdm->ADOCon, *dbe));
        return false;
    }
    // The timers stop first, so no poll or age tick runs against the connection while it is being
    // torn down.
    if (Fmain)
        Fmain->StopTimers();
    if (Fdm) {
        // The shared models are emptied and the public query is dropped before the connection
        // closes, so nothing still reads through it.
        for (QSqlQueryModel* m : {Fdm->ADOQcxfx, Fdm->ADOQcxfx1, Fdm->ADOQcxfx2, Fdm->ADOQcxfx3, Fdm->ADOQcxfx4,
                                  Fdm->ADOQcpxm, Fdm->ADOQjldw})
            if (m)
                m->clear();
        Fdm->ADOQpub = QSqlQuery();
        Fdm->ADOCon.close();
    }
    ui::ShowWarning(QStringLiteral("无法连接服务器,请检查网络或服务器是否正常！"), QStringLiteral("错误"));
    RequestProgramEnd(1);
    return true;
}

// Whether the event being delivered is the operator's own action (QuvelaApplication::notify
// keeps it, event by event, nested event loops included).
static bool g_inUserAction = false;

// Returns true when the call returned normally, with its value stored in *result. It returns
// false, with *result false, when the call threw. A DbError is shown when the caller says this is
// a user action or when the event being delivered is one. Exceptions that are not std::exception
// are only logged.
bool GuardedCall(const std::function<bool()>& call, bool* result, bool userAction)
{
    try {
        const bool r = call();
        if (result)
            *result = r;
        return true;
    } catch (const std::exception& e) {
        HandleAppException(e, userAction || g_inUserAction);
    } catch (...) {
        std::fprintf(stderr, "Quvela: unexpected error dropped (unknown exception)\n");
        std::fflush(stderr);
    }
    if (result)
        *result = false;
    return false;
}

QuvelaApplication::QuvelaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

namespace {

// Events by which the operator acts: a click, a key, a shortcut, a menu.
bool isUserAction(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

// Every event passes through here. The user-action flag is set for this delivery only and restored
// when it returns, so an event handled in a nested loop inside a click reports its own kind, and
// the click's value comes back afterwards.
bool QuvelaApplication::notify(QObject* receiver, QEvent* event)
{
    const bool userAction = isUserAction(event->type());
    const QScopedValueRollback<bool> delivering(g_inUserAction, userAction);
    // The last resort: an exception that got this far has already unwound Qt's own frames,
    // which skip their clean-up (Qt's copy of a mouse or key event leaks). A slot hands its
    // failures to GuardedCall itself, so nothing crosses Qt.
    bool handled = false;
    // If the delivery threw, handled stays false and the event counts as not handled.
    GuardedCall([&] { return QApplication::notify(receiver, event); }, &handled, userAction);
    return handled;
}

// ===================================================================== pictures drawn in code

namespace {

// The background picture: a picture file when one is set and readable, else the design
// picture drawn here.
class BackgroundPicture : public QWidget {
public:
    using QWidget::QWidget;
    void setPicture(const QPixmap& p)
    {
        m_picture = p;
        update();
    }

protected:
    // A set picture is stretched over the whole widget, ignoring its proportions. Without one, a
    // diagonal gradient, two translucent circles and the title are drawn, each placed relative to
    // the current size.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_picture.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(rect(), m_picture);
            return;
        }
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0.0, QColor(0xe8, 0xf1, 0xfb));
        g.setColorAt(1.0, QColor(0xb9, 0xd3, 0xee));
        p.fillRect(rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawEllipse(QPointF(width() * 0.78, height() * 0.30), width() * 0.22, width() * 0.22);
        p.drawEllipse(QPointF(width() * 0.15, height() * 0.85), width() * 0.14, width() * 0.14);
        QFont f = font();
        // The text grows with the window but never falls below 24 px. For example, a height of 700
        // gives 700/12 = 58 px.
        f.setPixelSize(qMax(24, height() / 12));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x2a, 0x5c, 0x9a));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Tavik宠物医院管理系统"));
    }

private:
    QPixmap m_picture;
};

// Draws a 48×48 icon on a transparent background: a rounded square shaded from a lighter version
// of the colour at the top to the colour itself at the bottom, with a darker outline and a white
// glyph in the middle. The toolbar and the tray use these instead of image files.
QIcon drawnIcon(const QColor& colour, const QString& glyph)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0.0, colour.lighter(130));
    g.setColorAt(1.0, colour);
    p.setBrush(g);
    p.setPen(QPen(colour.darker(130), 1.5));
    p.drawRoundedRect(QRectF(3, 3, 42, 42), 10, 10);
    QFont f;
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

} // namespace

// ===================================================================== the window

TFmain::TFmain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(QStringLiteral("Tavik宠物医院管理系统"));
    resize(1024, 700);
    // Set before the controls are built, so the global handler can reach the window from the
    // start.
    Fmain = this;

    Image2 = new BackgroundPicture(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    setCentralWidget(Image2);
    // The build steps fill m_controls, and applyVisibility below depends on that map being
    // complete.
    buildMenus();
    buildToolbar();
    buildStatusBar();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N39 = PopupMenu1->addAction(QStringLiteral("预约提醒"));
    N39->setObjectName(QStringLiteral("N39"));
    // N39 is not placed in m_controls and has no rule, so applyVisibility never touches it. It
    // starts hidden and is handed to ReminderPoll.
    N39->setVisible(false);
    connect(N39, &QAction::triggered, this, &TFmain::N39Click);
    N40 = PopupMenu1->addAction(QStringLiteral("洗澡美容提醒"));
    N40->setObjectName(QStringLiteral("N40"));
    // N40 is registered so that its Hidden rule keeps it hidden and OpenControl refuses to open
    // it.
    m_controls.insert(QStringLiteral("N40"), N40);
    connect(N40, &QAction::triggered, this, [this] { OpenControl(QStringLiteral("N40")); });
    RzTrayIcon1 = new QSystemTrayIcon(this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setIcon(drawnIcon(QColor(0xe0, 0x8a, 0x1e), QStringLiteral("提")));
    RzTrayIcon1->setContextMenu(PopupMenu1);
    // The tray menu opens on a left click too.
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // A left click opens the same menu as a right click, but only while the menu is enabled,
        // so a desk hold blocks it too.
        if (why == QSystemTrayIcon::Trigger && PopupMenu1->isEnabled())
            PopupMenu1->popup(QCursor::pos());
    });
    // While the screen is locked or a restore runs (which modality does not cover for the tray),
    // the tray menu takes no click; it comes back when the hold ends, also by an error.
    PopupMenu1->setEnabled(!DeskHold::held());
    // The state is read once now, because a hold may already be on, and then follows every change
    // the notice reports.
    connect(DeskHold::notice(), &DeskHoldNotice::changed, PopupMenu1, [this](bool held) { PopupMenu1->setEnabled(!held); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 drives the tray blink and is only handed to ReminderPoll; it is not started here.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFmain::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Timer2 runs the reminder poll every minute once FormShow starts it.
    Timer2->setInterval(60000);
    connect(Timer2, &QTimer::timeout, this, &TFmain::Timer2Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    // Timer3 is started in FormShow and stops itself on its first tick outside a restore, so the
    // ages are refreshed once.
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &TFmain::Timer3Timer);

    Udp = new OperatorInUse(this);

    // Until the window is shown with the operator's rights, only what is always there shows.
    applyVisibility();
    FormCreate();
}

TFmain::~TFmain()
{
    // The global is cleared only if it still points at this window.
    if (Fmain == this)
        Fmain = nullptr;
}

void TFmain::FormCreate()
{
    Session& s = Sess();
    s.VersionText = QStringLiteral("V3.0");
    // Without a data module the default code is used instead of the settings value.
    s.StoreCode = Fdm ? Fdm->SettingsFile->readString(cfg::BASE, cfg::kDefaultCode) : cfg::kDefaultCode;
    // The exception handler is the application object's (QuvelaApplication); the UDP endpoint
    // is made above and started by the program entry.
}

QAction* TFmain::addItem(QMenu* menu, const QString& name, const QString& caption)
{
    // Items with no name are not registered. No rule covers them, so they stay visible and have no
    // handler.
    QAction* a = menu->addAction(caption);
    if (!name.isEmpty()) {
        a->setObjectName(name);
        m_controls.insert(name, a);
    }
    return a;
}

void TFmain::buildMenus()
{
    QMenuBar* bar = menuBar();
    // A top menu is registered by its menu action, so hiding that one action hides the whole menu.
    auto topMenu = [&](const QString& name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        m_controls.insert(name, m->menuAction());
        return m;
    };
    // Named items wired here open through OpenControl, so every such click passes the rules and
    // rights again.
    auto opens = [this](QAction* a) {
        const QString name = a->objectName();
        connect(a, &QAction::triggered, this, [this, name] { OpenControl(name); });
    };

    QMenu* n1 = topMenu(QStringLiteral("N1"), QStringLiteral("前台管理"));
    // N21 has its own slot, which forwards to the toolbar's pricing action.
    connect(addItem(n1, QStringLiteral("N21"), QStringLiteral("划价收费")), &QAction::triggered, this, &TFmain::N21Click);
    opens(addItem(n1, QStringLiteral("N44"), QStringLiteral("账单作废")));

    QMenu* n2 = topMenu(QStringLiteral("N2"), QStringLiteral("客户资料"));
    for (const char16_t* c : {u"客户资料管理", u"病历/处方管理", u"疫苗注射管理", u"洗澡美容管理", u"宠物寄养管理",
                              u"宠物住院管理", u"健康体检管理"})
        n2->addAction(QString::fromUtf16(c));

    QMenu* n4 = topMenu(QStringLiteral("N4"), QStringLiteral("库房管理"));
    opens(addItem(n4, QStringLiteral("N17"), QStringLiteral("当前库存统计")));
    n4->addAction(QStringLiteral("库房采购进货"));
    n4->addAction(QStringLiteral("库房采购查询"));

    QMenu* n3 = topMenu(QStringLiteral("N3"), QStringLiteral("查询报表"));
    opens(addItem(n3, QStringLiteral("N14"), QStringLiteral("消费明细统计")));
    opens(addItem(n3, QStringLiteral("N15"), QStringLiteral("消费账单统计")));
    opens(addItem(n3, QStringLiteral("N16"), QStringLiteral("付款明细统计")));
    opens(addItem(n3, QStringLiteral("N43"), QStringLiteral("充值明细统计")));

    QMenu* n5 = topMenu(QStringLiteral("N5"), QStringLiteral("基础资料设置"));
    opens(addItem(n5, QStringLiteral("N8"), QStringLiteral("项目资料设置")));
    opens(addItem(n5, QStringLiteral("N9"), QStringLiteral("客户类别设置")));
    opens(addItem(n5, QStringLiteral("N10"), QStringLiteral("员工资料设置")));
    opens(addItem(n5, QStringLiteral("N11"), QStringLiteral("付款方式设置")));
    opens(addItem(n5, QStringLiteral("N12"), QStringLiteral("系统用户设置")));
    opens(addItem(n5, QStringLiteral("N13"), QStringLiteral("工作站点设置")));
    // N28 gets no handler; its rule keeps it hidden.
    addItem(n5, QStringLiteral("N28"), QStringLiteral("员工提成设置"));

    QMenu* n6 = topMenu(QStringLiteral("N6"), QStringLiteral("系统维护及参数"));
    opens(addItem(n6, QStringLiteral("N25"), QStringLiteral("系统数据维护")));
    opens(addItem(n6, QStringLiteral("N26"), QStringLiteral("系统参数设置")));
    opens(addItem(n6, QStringLiteral("N38"), QStringLiteral("本机打印设置")));
    opens(addItem(n6, QStringLiteral("N30"), QStringLiteral("输入法及背景")));

    // N41 is an action placed directly on the menu bar rather than a menu. Its rule hides it.
    QAction* n41 = bar->addAction(QStringLiteral("系统公告"));
    n41->setObjectName(QStringLiteral("N41"));
    m_controls.insert(QStringLiteral("N41"), n41);
    opens(n41);

    QMenu* n7 = topMenu(QStringLiteral("N7"), QStringLiteral("帮助"));
    connect(addItem(n7, QStringLiteral("N22"), QStringLiteral("软件升级")), &QAction::triggered, this, &TFmain::N22Click);
    n7->addAction(QStringLiteral("系统帮助"));
    n7->addAction(QStringLiteral("关于我们"));
}

void TFmain::buildToolbar()
{
    RzToolbar1 = addToolBar(QStringLiteral("工具栏"));
    RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
    RzToolbar1->setMovable(false);
    RzToolbar1->setIconSize(QSize(40, 40));
    RzToolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Button {
        const char* name;
        const char16_t* caption;
        const char16_t* glyph;
        QRgb colour;
    };
    static const Button buttons[] = {
        {"RzToolButton2", u"划价收费", u"划", 0xd9534f},  {"RzToolButton1", u"客户管理", u"客", 0x2f7fd1},
        {"RzToolButton11", u"病历管理", u"病", 0x3a9d5d}, {"RzToolButton5", u"换班管理", u"换", 0x8a5cc2},
        {"RzToolButton3", u"库房管理", u"库", 0xb8862b},  {"RzToolButton8", u"财务管理", u"财", 0x2b9fa8},
        {"RzToolButton10", u"预约/提醒", u"约", 0xe07b39}, {"RzToolButton12", u"系统锁屏", u"锁", 0x5f6b7a},
        {"RzToolButton4", u"宠物寄养", u"寄", 0x7a9a2b},  {"RzToolButton6", u"住院管理", u"住", 0xc24d7a},
        {"RzToolButton13", u"洗澡美容", u"美", 0x3fa0d9}, {"RzToolButton14", u"疫苗注射", u"疫", 0x4f7fbf},
        {"RzToolButton15", u"健康体检", u"检", 0x5aa469}, {"RzToolButton9", u"查询报表", u"查", 0x8c7b5a},
        {"RzToolButton7", u"系统退出", u"退", 0x9a3b3b},
    };
    for (const Button& b : buttons) {
        const QString name = QString::fromLatin1(b.name);
        const QString caption = QString::fromUtf16(b.caption);
        // QColor is built from the RGB value in the table.
        QAction* a = RzToolbar1->addAction(drawnIcon(QColor(b.colour), QString::fromUtf16(b.glyph)), caption);
        a->setObjectName(name);
        // widgetForAction gives the tool button made for the action. Its object name matches the
        // action's, and the filter installed on it lets Enter press it.
        if (QWidget* w = RzToolbar1->widgetForAction(a)) {
            w->setObjectName(name);
            // The keyboard reaches every button: Tab walks them, Enter or Space presses one.
            w->setFocusPolicy(Qt::TabFocus);
            w->installEventFilter(this);
        }
        m_controls.insert(name, a);
        // The exit button closes the window directly. Its rule names no window class, so
        // OpenControl would do nothing for it.
        if (name == QLatin1String("RzToolButton7"))
            connect(a, &QAction::triggered, this, &TFmain::RzToolButton7Click);
        else
            connect(a, &QAction::triggered, this, [this, name] { OpenControl(name); });
    }
}

void TFmain::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    auto pane = [&](const QString& name, int stretch) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setMinimumWidth(140);
        sb->addWidget(l, stretch);
        return l;
    };
    RzStatusPane1 = pane(QStringLiteral("RzStatusPane1"), 2);
    RzStatusPane2 = pane(QStringLiteral("RzStatusPane2"), 1);
    RzStatusPane4 = pane(QStringLiteral("RzStatusPane4"), 1);
    // The filter turns a double click on the station pane into RzStatusPane4DblClick.
    RzStatusPane4->installEventFilter(this);
    // The reminder floats over whatever window is in front (the status bar sits under maximised
    // windows) and never takes the keyboard from the form being typed in.
    RemindPane = new ReminderNote(this);
    connect(RemindPane, &ReminderNote::clicked, this, &TFmain::RemindPaneClick);
    RzClockStatus1 = new QLabel(this);
    RzClockStatus1->setObjectName(QStringLiteral("RzClockStatus1"));
    sb->addPermanentWidget(RzClockStatus1);
    // The clock has its own timer and starts now, so it runs even before the first show.
    // StopTimers stops it with the others.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    auto tick = [this] {
        RzClockStatus1->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    connect(m_clock, &QTimer::timeout, this, tick);
    // The first tick runs at once, so the clock pane is not blank for the first second.
    tick();
    m_clock->start();
}

// Only names that have a registered action are touched. Actions that appear in no rule, such as
// N39 and the unnamed items, are left as they are.
void TFmain::applyVisibility()
{
    const QHash<QString, bool> vis = MainVisibility(Sess().Rights, m_station, Sess().StoreroomEnabled);
    for (auto it = vis.begin(); it != vis.end(); ++it)
        if (QAction* a = m_controls.value(it.key()))
            a->setVisible(it.value());
}

void TFmain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // FormShow runs only on the first show; later shows, such as after a minimise, do not reload
    // the session.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Loads the operator's session view: parameters, server text, station row, and then the visibility
// that depends on them. applyVisibility must come after the station and parameters are loaded.
void TFmain::FormShow()
{
    Session& s = Sess();
    // The reminder poll runs every minute from now on, and once at once; the ages a second later.
    Timer2->start();
    Timer3->start();
    // A direct call runs the first poll now instead of a minute later.
    Timer2Timer();

    RzStatusPane2->setText(QStringLiteral("当前操作员:") + s.OperatorCode);

    // These defaults apply when no connection is open: the sale price is not locked and the
    // storeroom is on.
    s.LockSalePrice = false;
    s.StoreroomEnabled = true;
    if (Fdm && Fdm->ADOCon.isOpen()) {
        const MainParams p = LoadMainParams(Fdm->ADOCon);
        s.LockSalePrice = p.LockSalePrice;
        s.StoreroomEnabled = p.StoreroomEnabled;
    }

    if (Fdm) {
        const QString server = Fdm->SettingsFile->readString(cfg::ServerIP, cfg::kDefaultServer);
        const QString dbname = Fdm->SettingsFile->readString(cfg::Dbname, cfg::kDefaultDbname);
        // A server setting of "." is shown as 本机 instead of the address.
        RzStatusPane1->setText((server != QLatin1String(".") ? QStringLiteral("服务器:") + server
                                                             : QStringLiteral("服务器:本机"))
                               + QStringLiteral("  数据库：") + dbname);
        s.StationCode = Fdm->SettingsFile->readString(cfg::sydbm, cfg::kDefaultCode);
    }
    // The station is reset first, so a closed connection or a missing row leaves found false and
    // every Station-gated menu hidden.
    m_station = StationRow();
    m_station.code = s.StationCode;
    if (Fdm && Fdm->ADOCon.isOpen())
        m_station = LoadStationRow(Fdm->ADOCon, s.StationCode);
    RzStatusPane4->setText(QStringLiteral("站点:") + m_station.name);

    applyVisibility();

    if (Fdm) {
        // An empty path or a picture that fails to load keeps the drawn design.
        const QString pic = Fdm->SettingsFile->readString(cfg::GXPic, QString()).trimmed();
        if (!pic.isEmpty()) {
            QPixmap pm;
            if (pm.load(pic))
                static_cast<BackgroundPicture*>(Image2)->setPicture(pm);
        }
    }
}

// Called when the window closes and when the connection is lost; timers that are null are skipped.
void TFmain::StopTimers()
{
    for (QTimer* t : {Timer1, Timer2, Timer3, m_clock})
        if (t)
            t->stop();
}

// The tray icon's blinking (reminder poll).
void TFmain::Timer1Timer() { ReminderPoll(RzTrayIcon1, N39, Timer1, RemindPane).Blink(); }

// The appointment reminder poll, every minute from the show on. A poll that fails is dropped
// and the next tick tries again; only the end of the program (a lost connection) stops it.
void TFmain::Timer2Timer()
{
    // Not inside a restore: the next tick polls the restored data.
    if (!Fdm || !Fdm->ADOCon.isOpen() || DeskHold::restoring())
        return;
    // The timer is stopped during the poll, so a timeout delivered while it runs, for example from
    // a nested event loop, cannot start a second poll. It restarts only if no program end was
    // requested, which is what a lost connection causes.
    Timer2->stop();
    GuardedCall([this] { return ReminderPoll(RzTrayIcon1, N39, Timer1, RemindPane).CheckReminders(Fdm->ADOCon); });
    if (!ProgramEndRequested())
        Timer2->start();
}

void TFmain::Timer3Timer()
{
    // Not inside a restore: the next tick writes into the restored data.
    if (DeskHold::restoring())
        return;
    // The timer is stopped even when no connection is open, so in that case the ages are not
    // refreshed in this run.
    Timer3->stop();
    if (!Fdm || !Fdm->ADOCon.isOpen())
        return;
    RefreshClientAges(Fdm->ADOCon, Fdm->ServerNow().date());
}

// The order is reachability, then the rule, then a registered opener, then clearing the shared
// models, then the pricing preset, then the lock hold, and finally opening the window. Any failed
// check returns quietly. over chooses the window's parent, which defaults to the main window.
void TFmain::OpenControl(const QString& name, QWidget* over)
{
    // Rights and station are checked here again, not only by what the menus show.
    const QHash<QString, bool> vis = MainVisibility(Sess().Rights, m_station, Sess().StoreroomEnabled);
    if (!MainReachable(vis, name))
        return;
    const MainControlRule* rule = nullptr;
    for (const MainControlRule& r : MainControlRules())
        if (r.control == name)
            rule = &r;
    if (!rule || rule->windowClass.isEmpty() || !HasOpener(rule->windowClass))
        return;
    if (Fdm) {
        const std::pair<int, QSqlQueryModel*> shared[] = {{Qcxfx, Fdm->ADOQcxfx}, {Qcxfx1, Fdm->ADOQcxfx1},
                                                          {Qcxfx2, Fdm->ADOQcxfx2}, {Qcxfx3, Fdm->ADOQcxfx3},
                                                          {Qjldw, Fdm->ADOQjldw}};
        // Only the models whose bits are set in the rule are emptied. For example, N15 carries q01
        // | Qjldw, which clears ADOQcxfx, ADOQcxfx1 and ADOQjldw.
        for (const auto& [bit, model] : shared)
            if ((rule->sharedQueries & bit) && model)
                model->clear();
    }
    // Opening pricing from the main window always resets the client preset.
    if (name == QLatin1String("RzToolButton2"))
        Sess().PricingClientPreset = false;
    // While the screen is locked no window of the desk opens from the note or the tray.
    std::optional<DeskHold> locked;
    // For the lock-screen window, the hold exists while OpenWindow runs and is released when this
    // function returns.
    if (rule->windowClass == QLatin1String("TFxtsp"))
        locked.emplace(DeskHold::Kind::Locked);
    OpenWindow(rule->windowClass, over ? over : this);
}

void TFmain::N21Click()
{
    QAction* pricing = m_controls.value(QStringLiteral("RzToolButton2"));
    // Forwarding to the toolbar action sends the menu item through the same rules and the same
    // preset reset.
    if (pricing && pricing->isEnabled())
        pricing->trigger();
}

void TFmain::N39Click()
{
    if (DeskHold::held())
        return;
    QAction* reminders = m_controls.value(QStringLiteral("RzToolButton10"));
    // The tray item opens the appointments through their toolbar action, but only while no hold is
    // on and the action is enabled.
    if (reminders && reminders->isEnabled())
        reminders->trigger();
}

void TFmain::RemindPaneClick()
{
    // Not while the screen is locked or a restore runs (the tray menu is off then too).
    if (DeskHold::held())
        return;
    QAction* reminders = m_controls.value(QStringLiteral("RzToolButton10"));
    if (!reminders || !reminders->isEnabled())
        return;
    // The appointments already open: they come to the front.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits("TFYydj")) {
            top->raise();
            top->activateWindow();
            return;
        }
    // Over a modal window the appointments open as a window of it, the one the keyboard is in;
    // it takes them back when they close.
    OpenControl(QStringLiteral("RzToolButton10"), QApplication::activeModalWidget());
}

void TFmain::RzToolButton7Click() { close(); }

void TFmain::RzStatusPane4DblClick()
{
    // This path has no rule, so only the login state and a registered opener decide whether the
    // window opens.
    if (Sess().LoggedIn && HasOpener(QStringLiteral("TFsydxz")))
        OpenWindow(QStringLiteral("TFsydxz"), this);
}

bool TFmain::eventFilter(QObject* obj, QEvent* ev)
{
    // Only key presses on the toolbar's buttons are handled here. Return or Enter clicks the
    // button and is consumed; other keys pass on.
    if (ev->type() == QEvent::KeyPress && obj->parent() == RzToolbar1) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (auto* button = qobject_cast<QToolButton*>(obj); button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    // The double click is consumed, so the pane does nothing else with it.
    if (obj == RzStatusPane4 && ev->type() == QEvent::MouseButtonDblClick) {
        RzStatusPane4DblClick();
        return true;
    }
    return QMainWindow::eventFilter(obj, ev);
}

void TFmain::closeEvent(QCloseEvent* e)
{
    Session& s = Sess();
    // The flag is cleared first, so closing the exit dialog without confirming keeps the main
    // window open.
    s.DialogResultFlag = false;
    {
        // The dialog sits in its own scope, so it is destroyed before the result is acted on.
        TFxttc dlg(this);
        ui::ShowModal(&dlg);
    }
    if (!s.DialogResultFlag) {
        e->ignore();
        return;
    }
    e->accept();
    StopTimers();
    // The program ends with the main window (windows made at start stay hidden otherwise).
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
}

void TFmain::N22Click()
{
    if (!ui::Confirm(QStringLiteral("为了你的数据的安全，建议你进行备份后再进行升级,是否开始升级？")))
        return;
    // Paths are joined by plain concatenation, so AppDir is expected to end with a separator; the
    // fallback adds one.
    const QString appDir = Fdm ? Fdm->AppDir : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // A copy of the program as it is now, so that a failed upgrade can be undone by hand.
    const QString program = QCoreApplication::applicationFilePath();
    const QString copyDir = appDir + QStringLiteral("databak");
    QDir().mkpath(copyDir);
    const QString copy = copyDir + QLatin1Char('/') + QFileInfo(program).fileName();
    QFile::remove(copy);
    // The copy replaces any earlier one. It is made before the upgrader is looked for, so it
    // exists even when the upgrade cannot start.
    QFile::copy(program, copy);

    const QString upgrader = appDir + QStringLiteral("TkUpdate");
    const QFileInfo fi(upgrader);
    if (!fi.exists() || !fi.isFile() || !fi.isExecutable()) {
        ui::ShowInfo(QStringLiteral("没有找到升级程序TkUpdate，无法升级！"));
        return;
    }
    // The upgrader is started detached, with the program directory as its working directory, so it
    // keeps running after this program ends.
    if (!QProcess::startDetached(upgrader, {}, appDir))
        ui::ShowInfo(QStringLiteral("升级程序TkUpdate无法启动！"));
}
