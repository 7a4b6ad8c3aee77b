/*
 * Shows the storeroom hub: a fixed-size dialog whose buttons sit in a grid over a background
 * picture. The kButtons table drives it all. The constructor builds and places a button for each
 * entry, and FormCreate enables each one by the operator's right at the moment it runs. Each click
 * slot goes through open(), which finds the entry again and clears the shared list models named by
 * its before bits. It then opens the window class by name through OpenWindow and clears the models
 * named by its after bits. WindowOf and RightOf read the same table by button name.
 */
#include "storeroom/Pkfgl.h"

#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSqlQueryModel>

namespace {

// Shared list models to empty around a window, as bits.
enum Shared : unsigned { Q0 = 1, Q1 = 2, Q2 = 4, Q3 = 8 };

// Holds one hub button: its object name, caption, the right that enables it, the window class it
// opens, its grid cell and the shared models to clear.
struct ButtonDef {
    const char* name;
    const char* caption;
    const char* right;
    const char* window;
    int column;           // 0 documents, 1 stock views, 2 queries, 3 settings
    int row;
    unsigned before;      // emptied before the window opens
    unsigned after;       // emptied again after it closed
};

// A button is placed at row, column in the grid. For example, "库房进货" sits at 0,0 and clears Q0|Q1
// = 3 both before and after its window, which is ADOQcxfx and ADOQcxfx1. "库房报损" clears 7 only
// before. An empty window string makes open() do nothing.
const ButtonDef kButtons[] = {
    {"RzBitBtn5", "库房进货", "KF_JH", "TFkfjh", 0, 0, Q0 | Q1, Q0 | Q1},
    {"RzBitBtn3", "库房报损", "KF_BS", "TFKFbs", 0, 1, Q0 | Q1 | Q2, 0},
    {"RzBitBtn2", "库房盘点", "KF_PD", "TFkfpd", 0, 2, Q0 | Q1 | Q2, 0},
    {"RzBitBtn1", "库房调拨", "KF_DB", "TFkfdb", 0, 3, Q0 | Q1 | Q2, 0},
    {"RzBitBtn15", "库房领用", "KF_LY", "TFkfly", 0, 4, Q0 | Q1 | Q2, 0},
    {"RzBitBtn6", "库存报警", "KF_KCBJ", "TFkcbj", 1, 0, Q0 | Q1, Q0 | Q1},
    {"RzBitBtn8", "当前库存", "KF_KC", "TFdqkc", 1, 1, Q0 | Q1 | Q2 | Q3, 0},
    {"RzBitBtn7", "有效期报警", "KF_YXQ", "TFyxqbj", 1, 2, Q0 | Q1 | Q2, 0},
    {"RzBitBtn11", "进货查询", "KF_JHCX", "TFkfjhmx", 2, 0, Q0 | Q1, Q0 | Q1},
    {"RzBitBtn12", "报损查询", "KF_BSCX", "TFkfbscx", 2, 1, Q0 | Q1 | Q2, 0},
    {"RzBitBtn13", "盘点查询", "KF_PDCX", "TFkfpdtj", 2, 2, Q0 | Q1, Q0 | Q1},
    {"RzBitBtn14", "调拨查询", "KF_DBCX", "TFkfdbtj", 2, 3, Q0 | Q1, Q0 | Q1},
    {"RzBitBtn16", "领用查询", "KF_LYCX", "TFkflycx", 2, 4, Q0 | Q1 | Q2, 0},
    {"RzBitBtn10", "分库设置", "KF_CK", "TFkfsz", 3, 0, Q0, Q0},
    {"RzBitBtn4", "供货商设置", "KF_GHS", "TFwldw", 3, 1, Q0 | Q1, Q0 | Q1},
    {"RzBitBtn9", "项目资料设置", "JC_XMZL", "TFxmzlsz", 3, 2, Q0, 0},
    {"RzBitBtn17", "库存平衡表", "KF_KCPHB", "", 3, 3, 0, 0},
};

// Finds a button's entry by linear search on its name; an unknown name gives nullptr.
const ButtonDef* defOf(const QString& name)
{
    for (const ButtonDef& b : kButtons)
        if (name == QLatin1String(b.name))
            return &b;
    return nullptr;
}

// Does nothing when Fdm is not there. Otherwise each bit set in which clears its model when that
// model exists. With which = 15, for example, all four are cleared, and with 0 none is.
void emptyShared(unsigned which)
{
    if (!Fdm)
        return;
    const std::pair<unsigned, QSqlQueryModel*> models[] = {
        {Q0, Fdm->ADOQcxfx}, {Q1, Fdm->ADOQcxfx1}, {Q2, Fdm->ADOQcxfx2}, {Q3, Fdm->ADOQcxfx3}};
    for (const auto& [bit, model] : models)
        if ((which & bit) && model)
            model->clear();
}

} // namespace

TFkfgl::TFkfgl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFkfgl"));
    setWindowTitle(QStringLiteral("库房管理"));
    // Drops the minimize, maximize and help buttons and keeps only the close button.
    setWindowFlags((windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint))
                   | Qt::WindowCloseButtonHint);
    setFixedSize(720, 473);

    // The buttons lie over the storeroom's picture, from the program folder; without it the
    // window keeps its plain colour.
    const QPixmap picture((Fdm ? Fdm->AppDir : QCoreApplication::applicationDirPath() + QLatin1Char('/'))
                          + QStringLiteral("image/kfgl.jpg"));
    // A file that is missing or cannot be read gives a null pixmap, so the palette is left as it
    // was.
    if (!picture.isNull()) {
        QPalette pal = palette();
        // The picture is stretched to the fixed 720 by 473 size, ignoring its aspect ratio.
        pal.setBrush(QPalette::Window, QBrush(picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        setPalette(pal);
        setAutoFillBackground(true);
    }

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(14);
    // Each button's table entry also names the member pointer it is stored in. The chain below
    // matches by name, so a table entry must have a matching branch for its member to be set.
    for (const ButtonDef& d : kButtons) {
        auto* b = formparts::button(this, QLatin1String(d.name), QString::fromUtf8(d.caption));
        b->setMinimumHeight(44);
        grid->addWidget(b, d.row, d.column);
        const QString name = QLatin1String(d.name);
        if (name == QLatin1String("RzBitBtn1")) RzBitBtn1 = b;
        else if (name == QLatin1String("RzBitBtn2")) RzBitBtn2 = b;
        else if (name == QLatin1String("RzBitBtn3")) RzBitBtn3 = b;
        else if (name == QLatin1String("RzBitBtn4")) RzBitBtn4 = b;
        else if (name == QLatin1String("RzBitBtn5")) RzBitBtn5 = b;
        else if (name == QLatin1String("RzBitBtn6")) RzBitBtn6 = b;
        else if (name == QLatin1String("RzBitBtn7")) RzBitBtn7 = b;
        else if (name == QLatin1String("RzBitBtn8")) RzBitBtn8 = b;
        else if (name == QLatin1String("RzBitBtn9")) RzBitBtn9 = b;
        else if (name == QLatin1String("RzBitBtn10")) RzBitBtn10 = b;
        else if (name == QLatin1String("RzBitBtn11")) RzBitBtn11 = b;
        else if (name == QLatin1String("RzBitBtn12")) RzBitBtn12 = b;
        else if (name == QLatin1String("RzBitBtn13")) RzBitBtn13 = b;
        else if (name == QLatin1String("RzBitBtn14")) RzBitBtn14 = b;
        else if (name == QLatin1String("RzBitBtn15")) RzBitBtn15 = b;
        else if (name == QLatin1String("RzBitBtn16")) RzBitBtn16 = b;
        else if (name == QLatin1String("RzBitBtn17")) RzBitBtn17 = b;
    }
    // The empty row 5 takes the spare height, which keeps rows 0 to 4 packed at the top.
    grid->setRowStretch(5, 1);
    // The balance sheet was never finished: hidden, and no handler.
    RzBitBtn17->setVisible(false);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkfgl::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkfgl::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkfgl::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFkfgl::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFkfgl::RzBitBtn5Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkfgl::RzBitBtn6Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFkfgl::RzBitBtn7Click);
    connect(RzBitBtn8, &QPushButton::clicked, this, &TFkfgl::RzBitBtn8Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFkfgl::RzBitBtn9Click);
    connect(RzBitBtn10, &QPushButton::clicked, this, &TFkfgl::RzBitBtn10Click);
    connect(RzBitBtn11, &QPushButton::clicked, this, &TFkfgl::RzBitBtn11Click);
    connect(RzBitBtn12, &QPushButton::clicked, this, &TFkfgl::RzBitBtn12Click);
    connect(RzBitBtn13, &QPushButton::clicked, this, &TFkfgl::RzBitBtn13Click);
    connect(RzBitBtn14, &QPushButton::clicked, this, &TFkfgl::RzBitBtn14Click);
    connect(RzBitBtn15, &QPushButton::clicked, this, &TFkfgl::RzBitBtn15Click);
    connect(RzBitBtn16, &QPushButton::clicked, this, &TFkfgl::RzBitBtn16Click);

    // Runs only after every button exists, since it finds them among the window's children.
    FormCreate();
    ui::installFormKeys(this);
}

// Returns an empty string for an unknown button, and also for RzBitBtn17, whose window is empty.
QString TFkfgl::WindowOf(const QString& buttonName)
{
    const ButtonDef* d = defOf(buttonName);
    return d ? QString::fromLatin1(d->window) : QString();
}

QString TFkfgl::RightOf(const QString& buttonName)
{
    const ButtonDef* d = defOf(buttonName);
    return d ? QString::fromLatin1(d->right) : QString();
}

// Reads the session rights once. Rights granted or withdrawn later change nothing until FormCreate
// runs again. A button that cannot be found by its table name is skipped.
void TFkfgl::FormCreate()
{
    const Rights& rights = Sess().Rights;
    for (const ButtonDef& d : kButtons)
        if (auto* b = findChild<QPushButton*>(QLatin1String(d.name)))
            b->setEnabled(rights.has(QLatin1String(d.right)));
}

// Used by every click slot, so a button's behaviour changes by editing its kButtons entry only.
void TFkfgl::open(const QString& buttonName)
{
    const ButtonDef* d = defOf(buttonName);
    if (!d || !*d->window)
        return;
    // The before bits are cleared first, so the opened window starts from empty shared models.
    emptyShared(d->before);
    // Each window is made, shown modally and freed by its opener; an exception on the way
    // leaves nothing behind either.
    OpenWindow(QString::fromLatin1(d->window), this);
    // Runs once OpenWindow returns, which ends the modal window. An entry with after set to 0
    // leaves what its window loaded in the shared models.
    emptyShared(d->after);
}

void TFkfgl::RzBitBtn1Click() { open(QStringLiteral("RzBitBtn1")); }
void TFkfgl::RzBitBtn2Click() { open(QStringLiteral("RzBitBtn2")); }
void TFkfgl::RzBitBtn3Click() { open(QStringLiteral("RzBitBtn3")); }
void TFkfgl::RzBitBtn4Click() { open(QStringLiteral("RzBitBtn4")); }
void TFkfgl::RzBitBtn5Click() { open(QStringLiteral("RzBitBtn5")); }
void TFkfgl::RzBitBtn6Click() { open(QStringLiteral("RzBitBtn6")); }
void TFkfgl::RzBitBtn7Click() { open(QStringLiteral("RzBitBtn7")); }
void TFkfgl::RzBitBtn8Click() { open(QStringLiteral("RzBitBtn8")); }
void TFkfgl::RzBitBtn9Click() { open(QStringLiteral("RzBitBtn9")); }
void TFkfgl::RzBitBtn10Click() { open(QStringLiteral("RzBitBtn10")); }
void TFkfgl::RzBitBtn11Click() { open(QStringLiteral("RzBitBtn11")); }
void TFkfgl::RzBitBtn12Click() { open(QStringLiteral("RzBitBtn12")); }
void TFkfgl::RzBitBtn13Click() { open(QStringLiteral("RzBitBtn13")); }
void TFkfgl::RzBitBtn14Click() { open(QStringLiteral("RzBitBtn14")); }
void TFkfgl::RzBitBtn15Click() { open(QStringLiteral("RzBitBtn15")); }
void TFkfgl::RzBitBtn16Click() { open(QStringLiteral("RzBitBtn16")); }
