/*
 * Prints checkout receipts and top-up slips through the shared report object frxReport1, and opens
 * the report designer with sample data. Each print reads the current station's row from Syd (print
 * switch, paper width, copies, preview, cash drawer) and picks the template whose name carries
 * that paper width. It then binds data sets from SQL on Fdm's connection and variables from the
 * session and the caller, and previews or prints. The print work runs as a lambda handed to
 * dbfailure::printedOrShown, and needs Fdm, its connection and Sess() to be set up. FillSampleData
 * fills the same data set and variable names with fixed rows, so that a template can be designed
 * without live data.
 */
#include "core/PdmRep.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>

#include <exception>
#include <QWidget>

#include <algorithm>

// The program's report module; null until it is assigned.
TFDMRep* FDMRep = nullptr;

namespace {

// Used by readStation and also bound whole as data set frxDBDtt3, so a template can show any
// station column, not only those Station keeps.
const QString kStationSql = QStringLiteral("SELECT * FROM Syd WHERE syd_bm=:bm");
// Bound as data set frxDBDtt4 for one client id; Empje is the column passed in the extra column
// list with it.
const QString kClientSql = QStringLiteral(
    "SELECT Empid,Empcode,EmpSex,Empname,EmpPhone,Emptel,Empjf,Empje FROM Emp_jbzl WHERE Empid=:id");
// One row per payment name of a bill, with its amounts summed (je), bound as frxDBDtt2.
const QString kPaymentsSql =
    QStringLiteral("SELECT SUM(fkje) AS je, fkmc FROM Fkmx WHERE fkZdh=:zdh GROUP BY fkmc ORDER BY fkmc");

// The station columns the receipts act on.
struct Station {
    // False when no Syd row has the station code; every other field then keeps its default.
    bool found = false;
    bool printOn = false;   // SYD_DYJ
    // Trimmed text; only "58", "76" and "80" select a sized template and paper width.
    QString paperWidth;     // SYD_DYFM
    // Clamped by readStation to at least 1, so a zero or negative column still prints one copy.
    int copies = 1;         // SYD_DYFS
    bool previewFirst = false;  // SYD_ZJDY
    bool drawer = false;    // SYD_Box
};

// Reads only the first row found; with no row the defaults come back with found false, which both
// print methods treat as nothing to print.
Station readStation(const QSqlDatabase& con, const QString& code)
{
    Station s;
    db::Sql q(con, kStationSql);
    q.bind(QStringLiteral(":bm"), code).exec();
    if (!q.next())
        return s;
    s.found = true;
    s.printOn = q.toBool(QStringLiteral("SYD_DYJ"));
    s.paperWidth = q.trimmed(QStringLiteral("SYD_DYFM"));
    s.copies = std::max(1, q.toInt(QStringLiteral("SYD_DYFS")));
    s.previewFirst = q.toBool(QStringLiteral("SYD_ZJDY"));
    s.drawer = q.toBool(QStringLiteral("SYD_Box"));
    return s;
}

// The receipt printer's name from the settings file, trimmed; empty when the key is unset.
QString receiptPrinter()
{
    return Fdm->SettingsFile->readString(cfg::sydPrint, QString()).trimmed();
}

// Builds a sample row from UTF-8 key literals; a repeated key keeps the last value, as
// QVariantMap::insert replaces.
QVariantMap row(std::initializer_list<std::pair<const char*, QVariant>> values)
{
    QVariantMap m;
    for (const auto& [k, v] : values)
        m.insert(QString::fromUtf8(k), v);
    return m;
}

} // namespace

TFDMRep::TFDMRep(QObject* parent) : QObject(parent) {}
TFDMRep::~TFDMRep() = default;

// AppDir always ends with a separator, so appending gives the Report folder under the program
// folder.
QString TFDMRep::TemplateDir() { return Fdm->AppDir + QStringLiteral("Report/"); }

// Appends the width only for the three known widths: " 80 " gives baseName + "80", while an empty
// or any other width gives the bare baseName.
QString TFDMRep::TemplateFor(const QString& baseName, const QString& paperWidth)
{
    const QString w = paperWidth.trimmed();
    if (w == QLatin1String("58") || w == QLatin1String("76") || w == QLatin1String("80"))
        return baseName + w;
    return baseName;
}

// Accepts the same three widths as TemplateFor, so the paper width always matches the template
// chosen; any other text gives 0.
int TFDMRep::PaperWidthMm(const QString& paperWidth)
{
    const QString w = paperWidth.trimmed();
    if (w == QLatin1String("58") || w == QLatin1String("76") || w == QLatin1String("80"))
        return w.toInt();
    return 0;
}

// The explicit ParentWindow when set; otherwise the focused window, which is null when no window
// of the application is active.
QWidget* TFDMRep::parentWindow() const { return ParentWindow ? ParentWindow : QApplication::activeWindow(); }

// The lambda's result: false when the station is missing or has printing off, the template fails
// to load, the scratch table name is invalid, or the preview or print is not done; true otherwise.
bool TFDMRep::PrintReceipt(ReceiptKind kind, const ReceiptArgs& a)
{
    const QSqlDatabase& con = Fdm->ADOCon;
    const Session& s = Sess();
    return dbfailure::printedOrShown("receipt", con, [&] {
        const Station st = readStation(con, s.StationCode);
        // A station that prints nothing also leaves the drawer shut; once printing is attempted
        // the drawer opens whatever became of the receipt (a cancelled print dialog included).
        if (!st.found || !st.printOn)
            return false;
        // The guard is declared after the station check, so that early return leaves the drawer
        // shut; every later return runs its destructor. While an exception is unwinding,
        // uncaught_exceptions is non-zero and the drawer stays shut.
        struct DrawerAfterAttempt {
            bool open;
            ~DrawerAfterAttempt()
            {
                if (open && std::uncaught_exceptions() == 0)
                    OpenCashDrawer();
            }
        } drawer{st.drawer};

        // Set again before every load, since DesignReport sets the same static directory.
        report::Report::setTemplateDir(TemplateDir());
        // frxReport1 is one member shared by every print, so whatever the previous print left is
        // cleared before this template loads.
        frxReport1.clearData();
        // Detail receipts use the per-line template, the other kind the per-category one; both
        // then go through TemplateFor for the width.
        const QString base = kind == ReceiptKind::Detail ? QStringLiteral("结帐单") : QStringLiteral("结帐分类单");
        if (!frxReport1.load(TemplateFor(base, st.paperWidth))) {
            ui::ShowInfo(frxReport1.error());
            return false;
        }
        frxReport1.setPaperWidthMm(PaperWidthMm(st.paperWidth));

        // ScratchTable is spliced into the SQL text with arg rather than bound, so its name is
        // checked first; a bad name shows a message and returns false.
        if (!db::isSafeIdentifier(s.ScratchTable)) {
            ui::ShowInfo(QStringLiteral("打印失败：临时表名称无效！"));
            return false;
        }
        // Both forms total the session's scratch table: sl is the summed quantity, ys sums
        // quantity × xsdj and sf sums quantity × dqdj. Two rows of one item with quantity 1, xsdj
        // 60 and dqdj 57 give sl 2, ys 120, sf 114. Detail groups by fth (shown as sph), xmmc and
        // xsdw; category groups by lbbm and lbmc.
        const QString lines = kind == ReceiptKind::Detail
            ? QStringLiteral("SELECT fth AS sph, xmmc, xsdw, SUM(xssl) AS sl, SUM(xssl*xsdj) AS ys, SUM(xssl*dqdj) AS sf "
                             "FROM %1 GROUP BY fth, xmmc, xsdw ORDER BY fth")
            : QStringLiteral("SELECT lbbm, lbmc, SUM(xssl) AS sl, SUM(xssl*xsdj) AS ys, SUM(xssl*dqdj) AS sf "
                             "FROM %1 GROUP BY lbbm, lbmc ORDER BY lbbm");
        // ys and sf are the columns named in the extra column list, as je is for payments and
        // Empje for the client.
        frxReport1.setDataSetFromSql(QStringLiteral("frxDBDtt1"), con, lines.arg(s.ScratchTable), {},
                                     {QStringLiteral("ys"), QStringLiteral("sf")});
        frxReport1.setDataSetFromSql(QStringLiteral("frxDBDtt2"), con, kPaymentsSql,
                                     {{QStringLiteral(":zdh"), a.BillNo}}, {QStringLiteral("je")});
        frxReport1.setDataSetFromSql(QStringLiteral("frxDBDtt3"), con, kStationSql,
                                     {{QStringLiteral(":bm"), s.StationCode}});
        frxReport1.setDataSetFromSql(QStringLiteral("frxDBDtt4"), con, kClientSql,
                                     {{QStringLiteral(":id"), a.ClientId}}, {QStringLiteral("Empje")});

        // These names must match the variables the templates use; FillSampleData sets the same
        // names for design.
        frxReport1.setVariable(QStringLiteral("收银员"), s.OperatorCode);
        frxReport1.setVariable(QStringLiteral("时间"), a.Time);
        frxReport1.setVariable(QStringLiteral("账单号"), a.BillNo);
        frxReport1.setVariable(QStringLiteral("应付"), a.Payable);
        frxReport1.setVariable(QStringLiteral("付款"), a.Paid);
        frxReport1.setVariable(QStringLiteral("找零"), a.Change);
        frxReport1.setVariable(QStringLiteral("协议"), a.Scheme);
        frxReport1.setVariable(QStringLiteral("类型"), a.Type);
        frxReport1.setVariable(QStringLiteral("优惠"), a.Discount);
        frxReport1.setVariable(QStringLiteral("手牌号"), a.HandTag);
        frxReport1.setVariable(QStringLiteral("本积分"), a.Points);

        const QString printer = receiptPrinter();
        // With previewFirst the receipt is shown and printed from the preview; otherwise it goes
        // straight to the printer. The two calls take their arguments in a different order.
        const bool done = st.previewFirst ? frxReport1.preview(parentWindow(), printer, st.copies)
                                          : frxReport1.print(printer, st.copies, parentWindow());
        if (!done) {
            // A message appears only when the report carries error text; either way the receipt
            // counts as not printed.
            if (!frxReport1.error().isEmpty())
                ui::ShowInfo(frxReport1.error());
            return false;
        }
        return true;
    });
}

// Unlike receipts, only needs the station row to exist: the print switch, copy count, preview flag
// and drawer are not used, and only the station and client data sets are bound.
bool TFDMRep::PrintTopUpSlip(const QString& topUpNo, const QString& time, const QString& received,
                             const QString& credited, const QString& bonus, const QString& clientId)
{
    const QSqlDatabase& con = Fdm->ADOCon;
    const Session& s = Sess();
    return dbfailure::printedOrShown("receipt", con, [&] {
        const Station st = readStation(con, s.StationCode);
        if (!st.found)
            return false;
        report::Report::setTemplateDir(TemplateDir());
        frxReport1.clearData();
        if (!frxReport1.load(TemplateFor(QStringLiteral("充值单"), st.paperWidth))) {
            ui::ShowInfo(frxReport1.error());
            return false;
        }
        frxReport1.setPaperWidthMm(PaperWidthMm(st.paperWidth));
        frxReport1.setDataSetFromSql(QStringLiteral("frxDBDtt3"), con, kStationSql,
                                     {{QStringLiteral(":bm"), s.StationCode}});
        frxReport1.setDataSetFromSql(QStringLiteral("frxDBDtt4"), con, kClientSql,
                                     {{QStringLiteral(":id"), clientId}}, {QStringLiteral("Empje")});
        frxReport1.setVariable(QStringLiteral("收银员"), s.OperatorCode);
        frxReport1.setVariable(QStringLiteral("时间"), time);
        frxReport1.setVariable(QStringLiteral("账单号"), topUpNo);
        frxReport1.setVariable(QStringLiteral("类型"), QStringLiteral("充值"));
        frxReport1.setVariable(QStringLiteral("收款"), received);
        frxReport1.setVariable(QStringLiteral("充值"), credited);
        frxReport1.setVariable(QStringLiteral("赠送"), bonus);
        // The slip is always shown first; its print button prints one copy on the receipt printer.
        if (!frxReport1.preview(parentWindow(), receiptPrinter(), 1)) {
            ui::ShowInfo(frxReport1.error());
            return false;
        }
        return true;
    });
}

// Opens the designer modally on the named template; the filler lambda captures the name by value,
// so FillSampleData gets the same name whenever the designer asks for sample data.
void TFDMRep::DesignReport(const QString& name)
{
    report::Report::setTemplateDir(TemplateDir());
    report::DesignerWindow w(name, [name](report::Report& r) { FillSampleData(r, name); }, parentWindow());
    ui::ShowModal(&w);
}

// Fills sample data by template name, choosing the paper width from the name's suffix: a name
// ending in "80" gives 80, a name without a known suffix gives 0 and a station paper width that is
// none of the three.
void TFDMRep::FillSampleData(report::Report& r, const QString& name)
{
    int width = 0;
    for (const int w : {58, 76, 80})
        if (name.endsWith(QString::number(w)))
            width = w;
    r.setPaperWidthMm(width);

    // Uses the Syd column names, so station fields on a template bind as they do when kStationSql
    // is bound at print time.
    const QVariantMap station = row({{"syd_bm", "000"},
                                     {"SYD_MC", "默认收银点"},
                                     {"SYD_DYFM", width ? QString::number(width) : QStringLiteral("其它")},
                                     {"SYD_DYFS", 1},
                                     {"SYD_BT1", "Tavik宠物医院"},
                                     {"SYD_BT2", "用心呵护每一个小生命"},
                                     {"SYD_WZ1", "地址：滨江区长河路88号  电话：0571-88886666"},
                                     {"SYD_WZ2", "谢谢惠顾，请保留小票作为售后凭证"}});
    // Uses the Emp_jbzl column names of kClientSql, plus two columns that query does not select.
    const QVariantMap client = row({{"Empid", "0000000123"},
                                    {"Empcode", "HY0123"},
                                    {"EmpSex", "男"},
                                    {"Empname", "张小明"},
                                    {"EmpPhone", "13800138000"},
                                    {"Emptel", "0571-86001234"},
                                    {"Empjf", "1520"},
                                    {"Empje", "832.00"},
                                    {"Empnl", "36"},
                                    {"Empdz", "滨江区江南大道1001号"}});

    // The checkout receipts and the unsettled-bill receipt share one set of variables and data
    // sets; only the type text and the line rows differ between them.
    if (name.startsWith(QStringLiteral("结帐")) || name.startsWith(QStringLiteral("未结单"))) {
        r.setVariable(QStringLiteral("收银员"), QStringLiteral("Admin"));
        r.setVariable(QStringLiteral("时间"), QStringLiteral("05-18 14:32"));
        r.setVariable(QStringLiteral("账单号"), QStringLiteral("2505180007"));
        r.setVariable(QStringLiteral("应付"), QStringLiteral("268.00"));
        r.setVariable(QStringLiteral("付款"), QStringLiteral("300.00"));
        r.setVariable(QStringLiteral("找零"), QStringLiteral("32.00"));
        r.setVariable(QStringLiteral("协议"), QStringLiteral("金卡会员九五折"));
        r.setVariable(QStringLiteral("类型"), name.startsWith(QStringLiteral("未结单")) ? QStringLiteral("未结单")
                                                                                      : QStringLiteral("结账单"));
        r.setVariable(QStringLiteral("优惠"), QStringLiteral("14.10"));
        r.setVariable(QStringLiteral("手牌号"), QStringLiteral("王医生"));
        r.setVariable(QStringLiteral("本积分"), QStringLiteral("268"));
        // Both checkout base names share a leading part, so the longer category name is tested to
        // pick category rows (lbbm, lbmc) over detail rows (sph, xmmc, xsdw), matching the two
        // SELECTs in PrintReceipt.
        if (name.startsWith(QStringLiteral("结帐分类单")))
            r.setDataSet(QStringLiteral("frxDBDtt1"),
                         {row({{"lbbm", "00010000ZSYM"}, {"lbmc", "注射疫苗"}, {"sl", "2"}, {"ys", "180.00"}, {"sf", "171.00"}}),
                          row({{"lbbm", "00020000SFXM"}, {"lbmc", "驱虫"}, {"sl", "1"}, {"ys", "45.00"}, {"sf", "42.75"}}),
                          row({{"lbbm", "00030000XZMR"}, {"lbmc", "洗澡美容"}, {"sl", "1"}, {"ys", "57.00"}, {"sf", "54.15"}})});
        else
            r.setDataSet(QStringLiteral("frxDBDtt1"),
                         {row({{"sph", "1"}, {"xmmc", "犬瘟热细小二联疫苗"}, {"xsdw", "支"}, {"sl", "1"}, {"ys", "120.00"}, {"sf", "114.00"}}),
                          row({{"sph", "2"}, {"xmmc", "狂犬疫苗"}, {"xsdw", "支"}, {"sl", "1"}, {"ys", "60.00"}, {"sf", "57.00"}}),
                          row({{"sph", "3"}, {"xmmc", "体外驱虫（10-20kg）"}, {"xsdw", "次"}, {"sl", "1"}, {"ys", "45.00"}, {"sf", "42.75"}}),
                          row({{"sph", "4"}, {"xmmc", "洗澡美容套餐"}, {"xsdw", "次"}, {"sl", "1"}, {"ys", "57.00"}, {"sf", "54.15"}})});
        // Same columns, je and fkmc, as kPaymentsSql.
        r.setDataSet(QStringLiteral("frxDBDtt2"),
                     {row({{"je", "168.00"}, {"fkmc", "储值卡"}}), row({{"je", "100.00"}, {"fkmc", "现金"}})});
        r.setDataSet(QStringLiteral("frxDBDtt3"), {station});
        r.setDataSet(QStringLiteral("frxDBDtt4"), {client});
    } else if (name.startsWith(QStringLiteral("充值单"))) {
        r.setVariable(QStringLiteral("收银员"), QStringLiteral("Admin"));
        r.setVariable(QStringLiteral("时间"), QStringLiteral("2025-05-18 14:40:12"));
        r.setVariable(QStringLiteral("账单号"), QStringLiteral("CZ2505180003"));
        r.setVariable(QStringLiteral("类型"), QStringLiteral("充值"));
        r.setVariable(QStringLiteral("收款"), QStringLiteral("1000.00"));
        r.setVariable(QStringLiteral("充值"), QStringLiteral("1100.00"));
        r.setVariable(QStringLiteral("赠送"), QStringLiteral("100.00"));
        r.setDataSet(QStringLiteral("frxDBDtt3"), {station});
        r.setDataSet(QStringLiteral("frxDBDtt4"), {client});
    } else if (name == QStringLiteral("口腔处方")) {
        r.setVariable(QStringLiteral("Ryear"), QStringLiteral("2025"));
        r.setVariable(QStringLiteral("Rmonth"), QStringLiteral("05"));
        r.setVariable(QStringLiteral("Rday"), QStringLiteral("18"));
        r.setVariable(QStringLiteral("zdjg"), QStringLiteral("牙结石（Ⅱ度），慢性牙龈炎"));
        r.setVariable(QStringLiteral("doc"), QStringLiteral("Admin"));
        r.setVariable(QStringLiteral("CFNum"), QStringLiteral("BL2505180012"));
        r.setVariable(QStringLiteral("类别"), QStringLiteral("普通"));
        r.setVariable(QStringLiteral("hjje"), QStringLiteral("186.00"));
        // The total in capital figures, written by AmountInWords from the same amount as hjje.
        r.setVariable(QStringLiteral("BRMb"), TFdm::AmountInWords(186.0));
        struct Line { const char *mc, *gg, *dj, *je, *lc, *yf; };
        const Line lines[] = {
            {"超声波洁牙", "全口", "120.00", "120.00", "1次", "全麻下进行"},
            {"阿莫西林克拉维酸钾片", "250mg*10片", "3.50", "42.00", "12片", "口服，每日2次，每次1片"},
            {"洗必泰漱口液", "250ml", "24.00", "24.00", "1瓶", "外用，每日涂抹牙龈2次"},
        };
        // Sets all 59 numbered slots: the first three from lines, the rest as empty text, so every
        // slot the template names has a value; sl is "1" even in empty slots.
        for (int n = 1; n <= 59; ++n) {
            const bool has = n <= int(std::size(lines));
            const Line l = has ? lines[n - 1] : Line{"", "", "", "", "", ""};
            r.setVariable(QStringLiteral("mc%1").arg(n), QString::fromUtf8(l.mc));
            r.setVariable(QStringLiteral("gg%1").arg(n), QString::fromUtf8(l.gg));
            r.setVariable(QStringLiteral("dj%1").arg(n), QString::fromUtf8(l.dj));
            r.setVariable(QStringLiteral("je%1").arg(n), QString::fromUtf8(l.je));
            r.setVariable(QStringLiteral("lc%1").arg(n), QString::fromUtf8(l.lc));
            r.setVariable(QStringLiteral("sl%1").arg(n), QStringLiteral("1"));
            r.setVariable(QStringLiteral("Yf%1").arg(n), QString::fromUtf8(l.yf));
        }
        r.setDataSet(QStringLiteral("frxDBDtt1"), {client});
    } else if (name == QStringLiteral("历史病历")) {
        r.setDataSet(QStringLiteral("frxDBDtt1"),
                     {row({{"ZS_blid", "BL2505180012"},
                           {"Zs_ZS", "刷牙时牙龈出血一周，口腔有异味"},
                           {"Zs_xbs", "近一周进食减少，偏好软食"},
                           {"Zs_jws", "无药物过敏史"},
                           {"Zs_tw", "38.6"}, {"Zs_hx", "24"}, {"Zs_tz", "12.5"}, {"Zs_xl", "110"}, {"Zs_xy", "150"},
                           {"Zs_Content", "主诉：刷牙时牙龈出血一周\n诊断：牙结石（Ⅱ度），慢性牙龈炎"},
                           {"Cf_je", "186.00"}, {"CF_nl", "5岁"}, {"Cf_xb", "公"},
                           {"CF_sj", "2025-05-18 10:20:00"},
                           {"CF_yz", "术后当日禁食硬物，一周后复诊"}})});
        // Builds one row whose five text keys and _Row key all carry the given prefix, such as
        // JC_NR and JC_LT; each of frxDBDtt2 to frxDBDtt6 gets one such row under its own prefix.
        auto tooth = [](const char* p, const char* nr, const char* lt, const char* rt, const char* lb, const char* rb) {
            const QString pre = QString::fromLatin1(p);
            QVariantMap m;
            m.insert(pre + QStringLiteral("_NR"), QString::fromUtf8(nr));
            m.insert(pre + QStringLiteral("_LT"), QString::fromUtf8(lt));
            m.insert(pre + QStringLiteral("_RT"), QString::fromUtf8(rt));
            m.insert(pre + QStringLiteral("_LB"), QString::fromUtf8(lb));
            m.insert(pre + QStringLiteral("_RB"), QString::fromUtf8(rb));
            m.insert(pre + QStringLiteral("_Row"), 0);
            return m;
        };
        r.setDataSet(QStringLiteral("frxDBDtt2"), {tooth("JC", "牙龈红肿，探诊出血", "4 5 6", "4 5", "", "6 7")});
        r.setDataSet(QStringLiteral("frxDBDtt3"), {tooth("XG", "根尖未见明显阴影", "", "", "6", "6")});
        r.setDataSet(QStringLiteral("frxDBDtt4"), {tooth("ZD", "牙结石（Ⅱ度）", "3 4 5 6", "3 4 5 6", "", "")});
        r.setDataSet(QStringLiteral("frxDBDtt5"), {tooth("ZLJH", "全口超声波洁治，抛光", "全口", "", "", "")});
        r.setDataSet(QStringLiteral("frxDBDtt6"), {tooth("ZL", "龈上洁治完成", "4 5 6", "4 5", "", "6 7")});
        // The prescription lines shown with the history record.
        r.setDataSet(QStringLiteral("frxDBDtt7"),
                     {row({{"CF_xmmc", "超声波洁牙"}, {"standard", "全口"}, {"CF_xmsl", "1"}, {"CF_xmdw", "次"},
                           {"CF_xmdj", "120.00"}, {"Cf_lcyl", ""}, {"CF_xmyf", "全麻下进行"}}),
                      row({{"CF_xmmc", "阿莫西林克拉维酸钾片"}, {"standard", "250mg*10片"}, {"CF_xmsl", "12"},
                           {"CF_xmdw", "片"}, {"CF_xmdj", "3.50"}, {"Cf_lcyl", "12片"},
                           {"CF_xmyf", "口服，每日2次，每次1片"}})});
    } else if (name == QStringLiteral("换班管理")) {
        // This template has no width suffix, so the width computed from its name is 0; 80 mm is
        // set here instead.
        r.setPaperWidthMm(80);
        r.setVariable(QStringLiteral("操作员"), QStringLiteral("Admin"));
        r.setVariable(QStringLiteral("充值实收"), QStringLiteral("2000.00"));
        r.setVariable(QStringLiteral("充值优惠"), QStringLiteral("200.00"));
        r.setVariable(QStringLiteral("消费总计"), QStringLiteral("588.00"));
        r.setVariable(QStringLiteral("优惠总计"), QStringLiteral("29.40"));
        r.setVariable(QStringLiteral("抹零金额"), QStringLiteral("0.60"));
        r.setVariable(QStringLiteral("应收总计"), QStringLiteral("558.00"));
        r.setVariable(QStringLiteral("打印时间"), QStringLiteral("25-05-18 18:00:05"));
        r.setVariable(QStringLiteral("本班起始"), QStringLiteral("2025-05-18 08:30:00"));
        r.setVariable(QStringLiteral("本班结束"), QStringLiteral("2025-05-18 18:00:00"));
        r.setVariable(QStringLiteral("状态"), QStringLiteral("交班[Admin]"));
        r.setDataSet(QStringLiteral("frxDBDtt4"),
                     {row({{"xmbm", "P0001"}, {"xmmc", "狂犬疫苗"}, {"lbbm", "00010000ZSYM"}, {"lbmc", "注射疫苗"},
                           {"sl", "6"}, {"yh", "18.00"}, {"sf", "342.00"}}),
                      row({{"xmbm", "P0107"}, {"xmmc", "洗澡美容套餐"}, {"lbbm", "00030000XZMR"}, {"lbmc", "洗澡美容"},
                           {"sl", "4"}, {"yh", "11.40"}, {"sf", "216.60"}})});
        // Payment totals per payment name, under the column ss instead of je.
        r.setDataSet(QStringLiteral("frxDBDtt1"),
                     {row({{"ss", "300.00"}, {"fkmc", "储值卡"}}), row({{"ss", "258.60"}, {"fkmc", "现金"}})});
    }
}
