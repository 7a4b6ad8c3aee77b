/*
 * Fills a freshly made database with clinic data for the benchmark, then reads back spread-out
 * samples of it. generate hands the work to Generator::run. run drops the bulk tables' non-unique
 * indexes and fills the tables in a fixed order: reference rows, categories and items, stock
 * batches, clients, settled bills, clinical records and open desk lines. It then rebuilds the
 * indexes and refreshes statistics. Later steps depend on member vectors filled by earlier ones
 * (levels, staff, items, batches, clients, today's line count), so the order must stay. Every step
 * seeds its own Rng with a fixed number, so the random choices repeat for the same sizes and day,
 * and loadFacts queries the result into the Facts kept in the benchmark's Context.
 */
#include "bench/Data.h"

#include "bench/Bulk.h"
#include "core/IMCode.h"
#include "db/ClientSearch.h"
#include "platform/db/Schema.h"
#include "platform/db/Sql.h"
#include "platform/db/Statistics.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace bench {

// The smallest preset: ten settled lines per client, five lines per bill on average, one item per
// five batches.
Sizes Sizes::small()
{
    Sizes s;
    s.clients = 5000;
    s.items = 500;
    s.batches = 2500;
    s.lines = 50000;
    s.bills = 10000;
    s.records = 1000;
    s.pendingClients = 50;
    return s;
}

std::uint64_t Rng::next()
{
    // Each call advances the state by a fixed increment and mixes it with shifts, xors and
    // multiplies, so a seed fully fixes the sequence.
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Any n at or below zero gives 0 rather than dividing by zero; otherwise the value is in 0..n-1 by
// plain modulo.
int Rng::below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }

// The top 53 bits of next() are scaled by 2 to the minus 53, giving a double in [0, 1) that can
// never reach 1.0.
double Rng::unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

namespace {

// Splits a space-separated word list, skipping empty pieces, so doubled spaces or a trailing space
// add no empty entries.
QStringList chars(const char16_t* text) { return QString::fromUtf16(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

const QStringList& surnames()
{
    // Built once on first use; the last three entries are two-character surnames, so a generated
    // name can have three or four characters.
    static const QStringList s = chars(
        u"王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 彭 曾 肖 田 董 袁 潘 于 "
        u"蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈 姚 卢 姜 崔 钟 谭 陆 汪 范 金 石 廖 贾 夏 韦 付 方 白 邹 孟 熊 秦 邱 江 尹 薛 "
        u"段 雷 侯 龙 史 陶 黎 贺 顾 毛 郝 龚 邵 万 钱 严 覃 武 戴 莫 孔 向 汤 欧阳 司马 诸葛");
    return s;
}

const QStringList& givenChars()
{
    static const QStringList s = chars(
        u"伟 芳 娜 秀 英 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 兰 霞 平 刚 桂 华 建 国 文 辉 玲 红 斌 宇 浩 凯 鹏 飞 志 晓 "
        u"东 海 波 俊 峰 春 梅 婷 雪 琳 欣 怡 子 涵 佳 慧 思 雨 梓 轩 博 嘉 晨 阳 宏 亮 丹 永 金 凤 秋 月 燕 云 龙 天 瑞 "
        u"鑫 淑 珍 玉 萍 翠 荣 坤 德 胜 健 成 祥 清 宁 安 乐 欢 诗 琪 悦 可 馨 颖 婉 蕾 薇 菲 莉 倩 然 泽 宸 睿 铭 航 旭");
    return s;
}

const QStringList& petNames()
{
    static const QStringList s = chars(u"豆豆 旺财 咪咪 球球 毛毛 乐乐 小白 花花 可乐 布丁 团团 来福 糖糖 妞妞 黑子 大黄 奶茶 "
                                       u"雪球 皮皮 虎子 年糕 饺子 土豆 元宝");
    return s;
}

// One leaf category as items() builds it; every item copies stockKept and family from the leaf it
// is placed in.
struct Kind {
    QString code, name, parent;
    int level = 0;
    // True for the first three families only, so only drugs, consumables and vaccines get stock
    // batches.
    bool stockKept = false;
    // Set for every grooming leaf and for the first leaf of each service branch; an item in such a
    // leaf is counted only half the time.
    bool counted = false;
    int family = 0;   // 0 drugs, 1 consumables, 2 vaccines, 3 services, 4 grooming
};

struct Item {
    QString code, name, pinyin, category, categoryName, unit;
    double price = 0, cost = 0;
    bool stockKept = false, counted = false;
    // Filled by batches(): every kcid of this item in any store, drawn from when a bill line names
    // its batch.
    std::vector<int> batches;         // kcid
    // Only batches in store "000" holding at least 100 units, a subset of batches.
    std::vector<int> storeBatches;    // kcid in the desk's store
};

struct Client {
    // id is the yymmdd of the entry day plus a four-digit running number for that day.
    QString id, name, pinyin, level;
    bool earnsPoints = false;
};

QString yymmdd(const QDate& d) { return d.toString(QStringLiteral("yyMMdd")); }
// Zero-pads to the width, so pad(7, 4) gives "0007"; a wider number is not cut.
QString pad(qint64 n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); }

// The non-unique indexes the schema puts on the bulk tables: dropped while the rows go in and
// made again afterwards (one sort per index instead of a random insert per row).
struct IndexDef {
    QString name, sql;
};
// Collects, from the four schema files, each CREATE INDEX statement whose table is in the set,
// keeping its name and full text for re-creation. CREATE UNIQUE INDEX does not match the pattern,
// so unique indexes stay in place. Table names are compared lowercased, so the set must hold
// lowercase names.
QList<IndexDef> bulkIndexes(const QSqlDatabase& con, const QSet<QString>& tables)
{
    static const QRegularExpression re(QStringLiteral("^CREATE\\s+INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)\\s*\\("),
                                       QRegularExpression::CaseInsensitiveOption);
    QList<IndexDef> out;
    for (const char* file : {":/db/schema/core.sql", ":/db/schema/clients.sql", ":/db/schema/frontdesk.sql",
                             ":/db/schema/storeroom.sql"}) {
        for (const QString& s : db::schemaStatements(con, QString::fromLatin1(file))) {
            const auto m = re.match(s.trimmed());
            // Capture 1 is the index name and capture 2 the table; the statement is matched
            // trimmed but stored as read.
            if (m.hasMatch() && tables.contains(m.captured(2).toLower()))
                out << IndexDef{m.captured(1), s};
        }
    }
    return out;
}

class Generator {
public:
    Generator(const QSqlDatabase& con, const Sizes& sizes, const QDate& today,
              const std::function<void(const QString&)>& log)
        : m_con(con), m_v(con), m_sizes(sizes), m_today(today), m_log(log)
    {
    }

    void run()
    {
        // All lowercase, because bulkIndexes compares against lowercased table names.
        const QSet<QString> bulk{QStringLiteral("product"), QStringLiteral("kcmx"), QStringLiteral("emp_jbzl"),
                                 QStringLiteral("lbxf"), QStringLiteral("jzzd"), QStringLiteral("fkmx"),
                                 QStringLiteral("jfmx"), QStringLiteral("empbljb"), QStringLiteral("zkmx"),
                                 QStringLiteral("ypdw")};
        // Read before anything is dropped, so the same definitions can be run again in the last
        // index step.
        const QList<IndexDef> indexes = bulkIndexes(m_con, bulk);
        // The indexes go first so that every insert below runs without index upkeep.
        step(QStringLiteral("drop bulk indexes"), [&] {
            for (const IndexDef& i : indexes)
                db::exec(m_con, QStringLiteral("DROP INDEX %1").arg(i.name));
            clientsearch::dropIndexes(m_con);
        });
        step(QStringLiteral("reference rows"), [&] { reference(); });
        step(QStringLiteral("categories, items, units, level rules"), [&] { items(); });
        // Must follow items(), which fills m_stockItems and the per-item batch lists this step
        // uses.
        step(QStringLiteral("stock batches"), [&] { batches(); });
        step(QStringLiteral("clients"), [&] { clients(); });
        // Needs the clients, the staff lists and the levels from the earlier steps. It also sets
        // m_todayLines, which pending() continues from.
        step(QStringLiteral("bills, settled lines, payments, points"), [&] { bills(); });
        step(QStringLiteral("clinical records"), [&] { records(); });
        step(QStringLiteral("count packages, open bills"), [&] { pending(); });
        step(QStringLiteral("indexes"), [&] {
            for (const IndexDef& i : indexes)
                db::exec(m_con, i.sql);
            clientsearch::ensure(m_con);
        });
        // As the program does after its own bulk saves; the server's autovacuum would get there later.
        step(QStringLiteral("statistics"), [&] {
            // The bulk table names plus the smaller tables filled here that keep their indexes.
            QStringList tables(bulk.begin(), bulk.end());
            tables << QStringLiteral("EMPBLZS") << QStringLiteral("Tlbxf") << QStringLiteral("Emp_JcXm")
                   << QStringLiteral("ProdKind") << QStringLiteral("zkfs") << QStringLiteral("Fkfs") << QStringLiteral("ygzl")
                   << QStringLiteral("base") << QStringLiteral("Emp_search") << QStringLiteral("Emp_sschar");
            db::refreshStatistics(m_con, tables);
        });
    }

private:
    // Times one generation step and logs its name left-aligned in 40 columns with the seconds to
    // one decimal, for example "  clients: 1.3 s" padded after the name.
    void step(const QString& what, const std::function<void()>& work)
    {
        QElapsedTimer t;
        t.start();
        work();
        m_log(QStringLiteral("  %1: %2 s").arg(what, -40).arg(double(t.elapsed()) / 1000.0, 0, 'f', 1));
    }

    // Wraps a flag so the row lists below carry it as a boolean QVariant.
    QVariant b(bool v) const { return QVariant(v); }

    void reference()
    {
        // Warehouses: the default one and two more.
        {
            BulkInsert ins(m_con, QStringLiteral("base"), QStringLiteral("code,mc"));
            ins.add({QStringLiteral("001"), QStringLiteral("二号库房")});
            ins.add({QStringLiteral("002"), QStringLiteral("门诊药房")});
            ins.finish();
        }
        // Three store codes; batches() puts half of all batches in the first, "000".
        m_stores = {QStringLiteral("000"), QStringLiteral("001"), QStringLiteral("002")};
        // Three payment methods for the checkout's slots.
        {
            // Payment method codes come out as "02" to "04", with their fkfspl values running from
            // 3 to 5.
            BulkInsert ins(m_con, QStringLiteral("Fkfs"), QStringLiteral("FKbm,Fkfsmc,fkfspl,Status,Fkfsqy,xtmr,yhfs,yhq,yhk,yz"));
            const QStringList names = chars(u"扫码付 手机钱包 银行卡");
            for (int i = 0; i < names.size(); ++i)
                ins.add({pad(i + 2, 2), names[i], i + 3, b(true), QStringLiteral("启用"), b(false), b(false), b(false),
                         b(false), b(false)});
            ins.finish();
        }
        // Client levels; the third has the most rules.
        {
            BulkInsert ins(m_con, QStringLiteral("zkfs"), QStringLiteral("zkfsbm,zkfsmc,zkbl,djLb,Visible,jzxz,jzmr"));
            const QStringList names = chars(u"普通会员 银卡会员 金卡会员");
            for (int i = 0; i < names.size(); ++i) {
                // Level codes are "0001" to "0003". Bills and rules index this list at 1 and 2, so
                // all three must exist.
                m_levels << pad(i + 1, 4);
                // Every level has ratio 1.0 and type "VIP"; only the first, with i == 0, is marked
                // as the default.
                ins.add({m_levels.last(), names[i], 1.0, QStringLiteral("VIP"), 1, b(false), b(i == 0)});
            }
            ins.finish();
        }
        // Staff: doctors and nurses.
        {
            BulkInsert ins(m_con, QStringLiteral("ygzl"), QStringLiteral("yggh,ygxm,ygzw,ygxb,ygjp,dqzt"));
            Rng rng(11);
            for (int i = 0; i < 24; ++i) {
                const QString name = personName(rng);
                // The first twelve codes, "001" to "012", go to doctors and "013" to "024" to
                // nurses. Bills and records pick from both lists, so neither may be empty.
                const bool doctor = i < 12;
                const QString code = pad(i + 1, 3);
                (doctor ? m_doctors : m_nurses) << code;
                ins.add({code, name, doctor ? QStringLiteral("JSZWJB") : QStringLiteral("FWZWJB"),
                         rng.chance(0.5) ? QStringLiteral("男") : QStringLiteral("女"), PinyinCode(name, 2, 255),
                         QStringLiteral("正常")});
            }
            ins.finish();
        }
        // Amounts due rounded to the jiao, half up.
        db::Sql(m_con, QStringLiteral("DELETE FROM xtcs WHERE code=:c")).bind(QStringLiteral(":c"), QStringLiteral("JZYSJE")).exec();
        db::Sql(m_con, QStringLiteral("INSERT INTO xtcs(code,Zmvalue,Zmvalue1) VALUES(:c,'','0.0')"))
            .bind(QStringLiteral(":c"), QStringLiteral("JZYSJE"))
            .exec();
    }

    void items()
    {
        Rng rng(21);
        // Three levels: the four delivered top categories and a drug one, six branches under
        // each, five leaves under each branch. A code is a running number and its parent's code.
        struct Top {
            QString code, name;
            int family;
            bool seeded;
        };
        const QList<Top> tops{{QStringLiteral("0000SFXM"), QStringLiteral("收费项目"), 3, true},
                              {QStringLiteral("0000XHP"), QStringLiteral("消耗品"), 1, true},
                              {QStringLiteral("0000XZMR"), QStringLiteral("洗澡美容"), 4, true},
                              {QStringLiteral("0000ZSYM"), QStringLiteral("注射疫苗"), 2, true},
                              {QStringLiteral("0005YPFL"), QStringLiteral("药品"), 0, false}};
        const QStringList branchWords = chars(u"内科 外科 皮肤 眼耳 口腔 骨科 传染 营养 检验 影像 护理 处置");
        const QStringList leafWords = chars(u"常用 进口 国产 犬用 猫用 通用 特殊 处方");
        // Codes are numbered from 10 across all tops. A branch takes one number and its five
        // leaves the next five, so the first branch under 0000SFXM is "00100000SFXM" and its first
        // leaf "001100100000SFXM". Five tops give 30 branches and 150 leaves.
        int next = 10;
        std::vector<Kind> leaves;
        BulkInsert kinds(m_con, QStringLiteral("ProdKind"), QStringLiteral("kinid,kindname,Parent,sign,leve,Remark,SRemark"));
        for (const Top& t : tops) {
            // Only the top row not marked seeded is inserted; the other four are written with
            // their code only as parent and as SRemark of their children.
            if (!t.seeded)
                kinds.add({t.code, t.name, QStringLiteral("YPFL"), QStringLiteral("0"), 0, QString(), t.code});
            for (int i = 0; i < 6; ++i) {
                const QString bc = pad(next++, 4) + t.code;
                // Offsetting by family times two gives each top a different run of branch words.
                const QString bn = branchWords[(i + t.family * 2) % branchWords.size()] + t.name;
                kinds.add({bc, bn, t.code, QStringLiteral("1"), 1, bc, t.code});
                for (int j = 0; j < 5; ++j) {
                    Kind k;
                    k.code = pad(next++, 4) + bc;
                    k.name = leafWords[(i + j) % leafWords.size()] + bn;
                    k.parent = bc;
                    k.level = 2;
                    k.family = t.family;
                    k.stockKept = t.family <= 2;
                    k.counted = t.family == 4 || (t.family == 3 && j == 0);
                    kinds.add({k.code, k.name, bc, QStringLiteral("1"), 2, bc, t.code});
                    leaves.push_back(k);
                }
            }
        }
        kinds.finish();

        const QStringList drugs = chars(
            u"阿莫西林 头孢氨苄 恩诺沙星 甲硝唑 地塞米松 布洛芬 伊维菌素 吡喹酮 复合维生素B 葡萄糖酸钙 氨苄西林 多西环素 "
            u"氧氟沙星 利多卡因 庆大霉素 红霉素 阿奇霉素 卡洛芬 美洛昔康 奥美拉唑 蒙脱石 乳酸菌素 益生菌 鱼肝油 牛磺酸 "
            u"赖氨酸 硫酸镁 聚维酮碘 生理盐水 克林霉素 泼尼松 呋塞米 氯化钾 维生素C 葡醛内酯 溴米那普鲁卡因 止血敏 安乃近");
        const QStringList forms = chars(u"片 胶囊 注射液 颗粒 口服液 软膏 滴剂 喷剂 粉剂 混悬液");
        const QStringList consumables = chars(
            u"一次性注射器 输液器 医用纱布 医用棉签 伊丽莎白圈 弹力绷带 检查手套 医用口罩 导尿管 留置针 采血管 手术缝线 "
            u"尿垫 敷料贴 止血钳");
        const QStringList vaccines = chars(u"狂犬疫苗 犬四联疫苗 猫三联疫苗 犬八联疫苗 犬六联疫苗 体内驱虫 体外驱虫 猫白血病疫苗");
        const QStringList services = chars(
            u"全身检查 血常规 生化全项 X光拍片 B超检查 尿液检查 粪便检查 皮肤刮片 耳道清洁 超声洁牙 拔牙 输液 皮下注射 "
            u"肌肉注射 静脉注射 清创包扎 拆线 绝育手术 住院护理 心电图 麻醉监护 导尿 灌肠 雾化");
        const QStringList grooming = chars(u"洗澡 美容 修甲 药浴 剃毛 造型 去浮毛 SPA护理");
        const QStringList sizes = chars(u"小型犬 中型犬 大型犬 猫 异宠");
        const QStringList brands = chars(u"禾川 岚溪 栖木 朔原 澄岭 桐汐 霁山 苇川 柯屿 棠溪 鹭汀 杉湾");
        const QStringList makers = chars(
            u"禾川动保 岚溪生物 栖木药业 朔原动保 澄岭生物 桐汐药业 霁山动保 苇川生物 柯屿药业 棠溪动保 鹭汀生物 杉湾药业");
        const QStringList units = chars(u"盒 瓶 支 袋 片 粒");

        // The product and unit inserts are passed this Loading; both are finished before
        // loading.commit() is called.
        Loading loading(m_con);
        BulkInsert prod(m_con, QStringLiteral("product"),
                        QStringLiteral("Proid,name,brife,Skinid,kinid,Fylx,standard,degree,jhj,xmjhj,cxj,xsj,Upweight,downweight,"
                                       "pzwh,sccj,BarCode,xmkc,xmJC,Usesl,usage1"), &loading);
        BulkInsert units2(m_con, QStringLiteral("ypdw"), QStringLiteral("Ypid,xsdw,hsbl,Price"), &loading);
        for (int i = 0; i < m_sizes.items; ++i) {
            // Items are dealt round-robin over the leaves, so with 150 leaves item 151 lands in
            // the first leaf again.
            const Kind& k = leaves[std::size_t(i % int(leaves.size()))];
            Item it;
            it.code = pad(i + 1, 5);
            it.category = k.code;
            it.categoryName = k.name;
            it.stockKept = k.stockKept;
            // Only half the items in a counted leaf become counted packages, and pending() draws
            // packages from these.
            it.counted = k.counted && rng.chance(0.5);
            QString standard;
            switch (k.family) {
            case 0:
                it.name = brands[rng.below(int(brands.size()))] + drugs[rng.below(int(drugs.size()))]
                    + forms[rng.below(int(forms.size()))];
                it.unit = units[rng.below(int(units.size()))];
                standard = QStringLiteral("%1mg*%2").arg(rng.between(1, 50) * 10).arg(rng.between(1, 6) * 6);
                it.price = rng.between(5, 400) + rng.below(10) / 10.0;
                break;
            case 1:
                it.name = consumables[rng.below(int(consumables.size()))] + QStringLiteral("(%1号)").arg(rng.between(1, 9));
                it.unit = QStringLiteral("个");
                standard = QStringLiteral("%1只/包").arg(rng.between(1, 10) * 10);
                it.price = rng.between(1, 60) + rng.below(10) / 10.0;
                break;
            case 2:
                it.name = brands[rng.below(int(brands.size()))] + vaccines[rng.below(int(vaccines.size()))];
                it.unit = QStringLiteral("支");
                standard = QStringLiteral("1ml");
                it.price = rng.between(40, 300);
                break;
            case 3:
                it.name = services[rng.below(int(services.size()))] + QStringLiteral("(") + sizes[rng.below(int(sizes.size()))]
                    + QStringLiteral(")");
                it.unit = QStringLiteral("次");
                it.price = rng.between(10, 800);
                break;
            default:
                it.name = sizes[rng.below(int(sizes.size()))] + grooming[rng.below(int(grooming.size()))];
                it.unit = QStringLiteral("次");
                it.price = rng.between(30, 300);
                break;
            }
            it.pinyin = PinyinCode(it.name, 2, 255);
            // Cost is between 40 and 70 percent of the price, in cents: a price of 100.0 with
            // unit() of 0.5 gives 55.00.
            it.cost = std::round(it.price * (0.4 + 0.3 * rng.unit()) * 100.0) / 100.0;
            // Most items have limits; one in eight sits far above its stock (a low-stock alert).
            QVariant up = Values::null(), down = Values::null();
            // Only stock-kept items get limits, and 15 percent of those get none. The upper limit
            // is 2000 to 8000; the lower one is usually 5 to 80 and, one time in eight, 1500 to
            // 4000.
            if (it.stockKept && rng.chance(0.85)) {
                up = double(rng.between(2000, 8000));
                down = double(rng.chance(0.125) ? rng.between(1500, 4000) : rng.between(5, 80));
            }
            // Cubing a uniform draw skews the use counts low: 0.5 gives 625, and only draws above
            // about 0.58 pass 1000.
            const int uses = int(std::pow(rng.unit(), 3.0) * 5000.0);
            // The three cost columns all get the same cost. A registration number, maker and a
            // 13-character barcode starting "69" are set only for stock-kept items; dosing text
            // only for drugs.
            prod.add({it.code, it.name, it.pinyin, it.category, it.category, it.category, standard, it.unit, it.cost, it.cost,
                      it.cost, it.price, up, down,
                      it.stockKept ? QStringLiteral("兽药字(20%1)%2").arg(rng.between(10, 24)).arg(pad(rng.below(1000000), 6))
                                   : QString(),
                      it.stockKept ? makers[rng.below(int(makers.size()))] : QString(),
                      it.stockKept ? QStringLiteral("69") + pad(qint64(rng.next() % 100000000000ULL), 11) : QString(),
                      b(it.stockKept), b(it.counted), uses,
                      k.family == 0 ? QStringLiteral("每日两次，每次一%1").arg(it.unit) : QString()});
            // About 30 percent of drug items get a second unit, "片", at 12, 18 or 24 per unit,
            // priced at a tenth of the item price.
            if (it.stockKept && k.family == 0 && rng.chance(0.3))
                units2.add({it.code, QStringLiteral("片"), double(rng.between(2, 4) * 6),
                            std::round(it.price / 10.0 * 100.0) / 100.0});
            m_items.push_back(it);
            if (it.stockKept)
                m_stockItems.push_back(i);
        }
        prod.finish();
        units2.finish();
        loading.commit();

        // Level rules, one row per item: discounts for the second level, discounts and member
        // prices for the third.
        BulkInsert rules(m_con, QStringLiteral("zkmx"), QStringLiteral("zklbbm,xmcode,xmbl,xmhyj,xmdzzt"));
        for (const Item& it : m_items) {
            if (rng.chance(0.4))
                rules.add({m_levels[1], it.code, 0.95, Values::null(), QStringLiteral("折")});
            if (rng.chance(0.85)) {
                if (rng.chance(0.8))
                    rules.add({m_levels[2], it.code, 0.85, Values::null(), QStringLiteral("折")});
                else
                    rules.add({m_levels[2], it.code, 1.0, std::round(it.price * 0.8 * 100.0) / 100.0, QStringLiteral("价")});
            }
        }
        rules.finish();
    }

    void batches()
    {
        Rng rng(31);
        BulkInsert ins(m_con, QStringLiteral("kcmx"),
                       QStringLiteral("bh,ph,yxq,scrq,CkNum,kc,dw,created,Kcbszt,mc,gg,sccj,pzwh"));
        if (m_stockItems.empty())
            return;
        for (int i = 0; i < m_sizes.batches; ++i) {
            // Every stock-kept item gets batches in turn; the store holds half of them.
            const int itemIndex = m_stockItems[std::size_t(i % int(m_stockItems.size()))];
            Item& it = m_items[std::size_t(itemIndex)];
            const int r = rng.below(4);
            // r of 0 or 1 maps to store "000", 2 to "001" and 3 to "002", so half the batches sit
            // in the first store.
            const QString store = m_stores[std::size_t(r < 2 ? 0 : r - 1)];
            const QDate expiry = m_today.addDays(rng.between(-90, 1000));
            // Production comes 540 to 1080 days before expiry, and expiry falls between 90 days
            // ago and 1000 days ahead. Some batches are therefore already expired.
            const QDate made = expiry.addDays(-rng.between(540, 1080));
            const double kc = rng.chance(0.1) ? 0.0 : double(rng.between(1, 600));
            // The kcid kept for a batch is its position counting from 1. Bill lines and loadFacts
            // rely on it matching the kcid the table gives the row.
            const int kcid = i + 1;
            it.batches.push_back(kcid);
            // Only batches in store "000" with at least 100 units count as store batches, the same
            // cut loadFacts applies to kc.
            if (r < 2 && kc >= 100)
                it.storeBatches.push_back(kcid);
            // The batch number is "P", the production yymmdd and two random digits. Created is set
            // 30 to 200 days after production, at 09:00.
            ins.add({it.code, QStringLiteral("P") + yymmdd(made) + pad(rng.below(100), 2), m_v.date(expiry), m_v.date(made),
                     store, kc, it.unit, m_v.dt(made.addDays(rng.between(30, 200)).startOfDay().addSecs(9 * 3600)), b(false),
                     QString(), QString(), QString(), QString()});
        }
        ins.finish();
    }

    void clients()
    {
        Rng rng(41);
        const QStringList sources = chars(u"朋友介绍 网络 路过 老客户 团购 传单 短视频 社区活动");
        const QStringList streets = chars(u"人民路 解放路 中山路 建设路 和平街 文化路 新华路 长江路 黄河路 青年路");
        const QStringList cities = chars(u"杭州市 宁波市 温州市 嘉兴市 绍兴市");
        const int days = 6 * 365;
        BulkInsert ins(m_con, QStringLiteral("Emp_jbzl"),
                       QStringLiteral("Empid,EmpCard,Empcode,Empname,EmpSex,Empdj,EmpPhone,Emptel,Empdz,Emply,EmpUser,Empcjsj,"
                                      "Emppym,Empje,Empjf,Empzje,EmpGz,Empmm,EmpKJF,Empbz,Emp_Birth,Emp_Sun"));
        QDate day;
        int seq = 0;
        for (int i = 0; i < m_sizes.clients; ++i) {
            // Entered day by day over six years, up to yesterday.
            const QDate d = m_today.addDays(-days + qint64(i) * days / m_sizes.clients);
            // The running number restarts at 0 whenever the day changes; it works only because
            // dates never go backwards.
            seq = d == day ? seq + 1 : 0;
            day = d;
            Client c;
            c.id = yymmdd(d) + pad(seq, 4);
            c.name = personName(rng);
            c.pinyin = PinyinCode(c.name, 2, 255);
            const int lv = rng.below(10);
            // A draw of 0-4 gives the first level (50 percent), 5-7 the second (30) and 8-9 the
            // third (20).
            c.level = m_levels[std::size_t(lv < 5 ? 0 : lv < 8 ? 1 : 2)];
            c.earnsPoints = rng.chance(0.7);
            // Card numbers: a permutation of the client numbers, so each is unique.
            const QString card = QStringLiteral("88") + pad((qint64(i) * 7919 + 104729) % 100000000, 8);
            // Eleven digits: "1", a digit from 3 to 9, and nine random digits.
            const QString phone = QStringLiteral("1") + QString::number(rng.between(3, 9))
                + pad(qint64(rng.next() % 1000000000ULL), 9);
            const QString tel = rng.chance(0.3) ? QStringLiteral("0571-") + pad(rng.between(0, 99999999), 8) : QString();
            // The entry time falls between 08:00 and 20:00 of the entry day.
            const QDateTime entered = d.startOfDay().addSecs(8 * 3600 + rng.below(12 * 3600));
            ins.add({c.id, card, QStringLiteral("K") + pad(i + 1, 6), c.name,
                     rng.chance(0.5) ? QStringLiteral("男") : QStringLiteral("女"), c.level, phone, tel,
                     cities[rng.below(int(cities.size()))] + streets[rng.below(int(streets.size()))]
                         + QStringLiteral("%1号").arg(rng.between(1, 999)),
                     sources[rng.below(int(sources.size()))], kOperator, m_v.dt(entered), c.pinyin,
                     m_v.money(double(rng.between(0, 5000))), double(rng.below(3000)), m_v.money(0.0), 0.0, QString(),
                     b(c.earnsPoints), rng.chance(0.05) ? QStringLiteral("老客户，注意回访") : QString(), QStringLiteral("*"),
                     b(false)});
            m_clients.push_back(c);
        }
        ins.finish();
    }

    // Squaring a uniform draw favours low indexes: half of all picks land in the first quarter of
    // the items. With 500 items, a draw of 0.5 gives 125. The min stops the index from reaching
    // the size.
    int pickItem(Rng& rng) const
    {
        // Popular items come up far more often.
        const double u = rng.unit();
        return std::min(int(m_items.size()) - 1, int(u * u * double(m_items.size())));
    }

    void bills()
    {
        Rng rng(51);
        const int days = 5 * 365;
        Loading loading(m_con);
        BulkInsert bill(m_con, QStringLiteral("Jzzd"),
                        QStringLiteral("Zdh,zdkhbh,zdkhxm,zdxmjp,Cfdh,xfje,yhje,zsje,mlje,ysje,ssje,zlje,jzbz,jzsj,Users,ZKms,"
                                       "jbsj,jbbc,Blh,rjsj,zdcwmc"), &loading);
        BulkInsert line(m_con, QStringLiteral("lbxf"),
                        QStringLiteral("Pkid,fth,JZdh,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,xfsj,xfbz,"
                                       "ysgh,xmzs,khbh,khxm,Cwmc,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hsdw,Hssl,Hsbl,xmcb,xmck,"
                                       "xfzs,xfmr,xfjc"), &loading);
        BulkInsert pay(m_con, QStringLiteral("Fkmx"),
                       QStringLiteral("fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,symxbm,jbsj,jbbc,gzCode,gzxm"), &loading);
        BulkInsert points(m_con, QStringLiteral("jfmx"),
                          QStringLiteral("jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc"), &loading);
        const QStringList methods = chars(u"扫码付 手机钱包 银行卡");
        // Lines are shared out so that all bills together hold exactly m_sizes.lines lines.
        qint64 linesLeft = m_sizes.lines;
        QDate day;
        int billSeq = 0, lineSeq = 0;
        for (int bi = 0; bi < m_sizes.bills; ++bi) {
            const int billsLeft = m_sizes.bills - bi;
            int n;
            // The last bill takes every remaining line; if earlier bills overdrew, that count is
            // zero or less and the guard below makes it one.
            if (billsLeft == 1)
                n = int(linesLeft);
            else {
                // n is drawn from 1 to 2*avg-1, averaging avg, and capped so every later bill can
                // still get one line. With 50000 lines over 10000 bills, avg is 5 and n is 1 to 9.
                // When fewer lines remain than bills, the cap floors at 1.
                const int avg = int(std::max<qint64>(1, linesLeft / billsLeft));
                n = 1 + rng.below(std::max(1, 2 * avg - 1));
                n = int(std::clamp<qint64>(n, 1, std::max<qint64>(1, linesLeft - (billsLeft - 1))));
            }
            if (n <= 0)
                n = 1;
            // Bills day by day over five years, up to today.
            const QDate d = m_today.addDays(-days + 1 + qint64(bi) * days / m_sizes.bills);
            if (d != day) {
                billSeq = 0;
                lineSeq = 0;
                day = d;
            } else {
                ++billSeq;
            }
            // Bill numbers restart per day as yymmdd plus four digits; line numbers also restart
            // per day, as yymmdd plus five digits.
            const QString zdh = yymmdd(d) + pad(billSeq, 4);
            // Bills of a day are four minutes apart from 08:00, plus up to 199 seconds: the bill
            // numbered 3 falls between 08:12:00 and 08:15:19.
            const QDateTime at = d.startOfDay().addSecs(8 * 3600 + qint64(billSeq) * 240 + rng.below(200));
            // Lines and bills of today carry "*" as their shift; older ones carry their date as
            // yyyyMMdd.
            const QString shift = d == m_today ? QStringLiteral("*") : d.toString(QStringLiteral("yyyyMMdd"));
            const Client& c = m_clients[std::size_t(rng.below(int(m_clients.size())))];
            const QString pet = petNames()[rng.below(int(petNames().size()))];
            const QString doctor = m_doctors[rng.below(int(m_doctors.size()))];
            Money total, due;
            for (int k = 0; k < n; ++k) {
                const Item& it = m_items[std::size_t(pickItem(rng))];
                const double qty = double(rng.between(1, 3));
                // Third-level clients pay 85 percent of the list price on every line; everyone
                // else pays list price.
                const double ratio = c.level == m_levels[2] ? 0.85 : 1.0;
                const Money listAmount = Money::fromDouble(qty * it.price);
                const Money amount = Money::fromDouble(qty * it.price * ratio);
                total += listAmount;
                due += amount;
                // Items without stock batches put -1 in the batch column.
                const int kcid = it.batches.empty() ? -1 : it.batches[std::size_t(rng.below(int(it.batches.size())))];
                const QDateTime added = at.addSecs(-rng.between(60, 3600));
                line.add({yymmdd(d) + pad(lineSeq++, 5), QString(), zdh, QString(), it.category, it.categoryName, it.code,
                          it.name, it.pinyin, it.price, ratio, std::round(it.price * ratio * 10000.0) / 10000.0, it.unit, qty,
                          m_v.money(amount), kOperator, m_v.dt(added), QStringLiteral("*"), doctor, 0, c.id, c.name, pet,
                          m_nurses[rng.below(int(m_nurses.size()))], m_v.dt(at), shift, m_v.dt(at), m_v.dt(at), c.pinyin,
                          kcid, it.unit, qty, 1.0, it.cost, kStore, QStringLiteral("*"), QStringLiteral("*"),
                          QStringLiteral("正常")});
            }
            linesLeft -= n;
            // Rounds the amount due to the ten cents, half up: 12345 cents becomes 12350, and
            // 12344 becomes 12340. The difference, which may be negative, goes into mlje.
            const Money rounded = Money::fromCents((due.cents() + 5) / 10 * 10);
            // Tendered is the rounded amount raised to a whole 100.00, so 123.50 gives 200.00 and
            // 76.50 change.
            const Money tendered = Money::fromCents((rounded.cents() + 9999) / 10000 * 10000);
            bill.add({zdh, c.id, c.name, c.pinyin, QString(), m_v.money(total), m_v.money(total - due), m_v.money(Money()),
                      m_v.money(due - rounded), m_v.money(rounded), m_v.money(tendered), m_v.money(tendered - rounded),
                      QString(), m_v.dt(at), kOperator, QString(), m_v.dt(at), shift, QString(), m_v.dt(at), doctor});
            // Cash alone, or a card or a method with the rest in cash.
            auto payment = [&](const QString& name, Money amount) {
                pay.add({zdh, QString(), name, m_v.money(amount), c.id, c.name, c.pinyin, m_v.dt(at), kOperator, kStation,
                         QStringLiteral("*"), m_v.dt(at), shift, c.id, c.name});
            };
            const int how = rng.below(4);
            // Half the bills, and every bill under 2.00, are paid in cash alone. The rest split
            // the amount: the lower half by stored-value card (how == 2) or a random method, the
            // remainder in cash. So 123.50 splits into 61.75 and 61.75.
            if (how < 2 || rounded.cents() < 200) {
                payment(QStringLiteral("现金"), rounded);
            } else {
                const Money part = Money::fromCents(rounded.cents() / 2);
                payment(how == 2 ? QStringLiteral("储值卡") : methods[rng.below(int(methods.size()))], part);
                payment(QStringLiteral("现金"), rounded - part);
            }
            // One point per full 10.00 paid, so 123.50 earns 12. A bill under 10.00, or a client
            // without points, writes no row.
            const int earned = int(rounded.cents() / 1000);
            if (c.earnsPoints && earned > 0)
                points.add({zdh, c.id, double(earned), kOperator, m_v.dt(at), kStation, QStringLiteral("结账积分"), m_v.dt(at),
                            m_v.dt(at), shift});
        }
        bill.finish();
        line.finish();
        pay.finish();
        points.finish();
        loading.commit();
        // Next free line number for today. The last bill is dated today, so this is normally the
        // count of today's settled lines. pending() starts its ids here so that both tables share
        // today's numbering without clashes.
        m_todayLines = day == m_today ? lineSeq : 0;
    }

    void records()
    {
        Rng rng(61);
        const QStringList complaints = chars(u"食欲不振 呕吐两天 腹泻 咳嗽 皮肤瘙痒 耳朵发红 跛行 精神沉郁 眼睛分泌物多 体检");
        const QStringList diagnoses = chars(u"胃肠炎 上呼吸道感染 皮炎 外耳炎 关节炎 结膜炎 寄生虫感染 健康");
        Loading loading(m_con);
        BulkInsert head(m_con, QStringLiteral("EMpBLJB"),
                        QStringLiteral("BL_id,BL_date,BL_Empid,BL_Czy,BL_Doc,BL_HS,BL_KS,BL_mc,BL_CZ,BL_CR,BL_lrsj,BL_ZD,BL_Lx"), &loading);
        BulkInsert body(m_con, QStringLiteral("EMPBLZS"),
                        QStringLiteral("ZS_blid,Zs_ZS,Zs_xbs,Zs_tw,Zs_hx,Zs_tz,Zs_xl,Cf_je,CF_sj,CF_Bz"), &loading);
        const int days = 4 * 365;
        QDate day;
        int seq = 0;
        for (int i = 0; i < m_sizes.records; ++i) {
            // Same even spread over four years; with 1000 records the last falls two days ago.
            const QDate d = m_today.addDays(-days + qint64(i) * days / m_sizes.records);
            seq = d == day ? seq + 1 : 0;
            day = d;
            const QString id = yymmdd(d) + pad(seq, 4);
            const Client& c = m_clients[std::size_t(rng.below(int(m_clients.size())))];
            const QDateTime at = d.startOfDay().addSecs(9 * 3600 + rng.below(9 * 3600));
            head.add({id, m_v.dt(at), c.id, kOperator, m_doctors[rng.below(int(m_doctors.size()))],
                      m_nurses[rng.below(int(m_nurses.size()))], QString(), petNames()[rng.below(int(petNames().size()))],
                      rng.chance(0.3) ? QStringLiteral("是") : QStringLiteral("否"),
                      rng.chance(0.05) ? QStringLiteral("是") : QStringLiteral("否"), m_v.dt(at),
                      diagnoses[rng.below(int(diagnoses.size()))], rng.chance(0.5) ? QStringLiteral("治愈") : QString()});
            // Temperatures run 37.5 to 39.4 and are stored as text, like the other vital signs.
            body.add({id, complaints[rng.below(int(complaints.size()))], QStringLiteral("无"),
                      QString::number(37.5 + rng.below(20) / 10.0, 'f', 1), QString::number(rng.between(15, 40)),
                      QString::number(rng.between(2, 40)), QString::number(rng.between(70, 160)),
                      m_v.money(double(rng.between(20, 600))), m_v.dt(at), QString()});
        }
        head.finish();
        body.finish();
        loading.commit();
    }

    void pending()
    {
        Rng rng(71);
        // Count packages for one client in fifty.
        std::vector<int> counted;
        for (int i = 0; i < int(m_items.size()); ++i)
            if (m_items[std::size_t(i)].counted)
                counted.push_back(i);
        {
            BulkInsert ins(m_con, QStringLiteral("Emp_JcXm"), QStringLiteral("JcXmbm,JcXmmc,JcXmcm,Jckhid"));
            // Clients 0, 50, 100 and so on each get one counted item with 1 to 20 uses left. If no
            // item is counted, nothing is added.
            for (std::size_t i = 0; !counted.empty() && i < m_clients.size(); i += 50) {
                const Item& it = m_items[std::size_t(rng.pick(counted))];
                ins.add({it.code, it.name, double(rng.between(1, 20)), m_clients[i].id});
            }
            ins.finish();
        }
        // Open bills at the desk: a few lines each, added today.
        BulkInsert ins(m_con, QStringLiteral("Tlbxf"),
                       QStringLiteral("Pkid,fth,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,xfsj,xfbz,ysgh,"
                                      "khbh,khxm,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hssl,Hsdw,Hsbl,Cwmc,xfzs,xfmr,xmzs,xfjc"));
        int seq = m_todayLines;
        const QDateTime now = m_today.startOfDay().addSecs(8 * 3600);
        for (int p = 0; p < m_sizes.pendingClients; ++p) {
            // Clients at the end of the list (the operations pick theirs from a spread sample).
            const Client& c = m_clients[m_clients.size() - 1 - std::size_t(p) * 3 % m_clients.size()];
            const int n = rng.between(1, 5);
            for (int k = 0; k < n; ++k) {
                const Item& it = m_items[std::size_t(pickItem(rng))];
                const double qty = 1;
                // The stock of a pending line has left its batch already; the generated
                // batches simply stand as they are after it.
                const int kcid = it.batches.empty() ? -1 : it.batches.front();
                ins.add({yymmdd(m_today) + pad(seq++, 5), QString(), QString(), it.category, it.categoryName, it.code, it.name,
                         it.pinyin, it.price, 1.0, it.price, it.unit, qty, m_v.money(it.price * qty), kOperator,
                         m_v.dt(now.addSecs(rng.below(3600))), QStringLiteral("*"), m_doctors.first(), c.id, c.name,
                         m_nurses.first(), m_v.dt(now), QStringLiteral("*"), m_v.dt(now), m_v.dt(now), QStringLiteral("*"),
                         kcid, qty, it.unit, 1.0, petNames().first(), QStringLiteral("*"), QStringLiteral("*"), 0,
                         QStringLiteral("正常")});
            }
        }
        ins.finish();
        // The line counter stands on the last id issued today.
        if (seq > 0)
            db::Sql(m_con, QStringLiteral("UPDATE LbOrder SET code=:c WHERE lb=:k"))
                .bind(QStringLiteral(":c"), yymmdd(m_today) + pad(seq - 1, 5))
                .bind(QStringLiteral(":k"), QStringLiteral("ZJXF"))
                .exec();
    }

    QSqlDatabase m_con;
    Values m_v;
    Sizes m_sizes;
    QDate m_today;
    std::function<void(const QString&)> m_log;

    std::vector<QString> m_stores;
    QStringList m_levels;
    QStringList m_doctors, m_nurses;
    std::vector<Item> m_items;
    std::vector<int> m_stockItems;
    std::vector<Client> m_clients;
    int m_todayLines = 0;
};

} // namespace

QString personName(Rng& rng)
{
    const QStringList& s = surnames();
    const QStringList& g = givenChars();
    // A surname and one given character; 70 percent of names get a second given character.
    QString name = s[rng.below(int(s.size()))] + g[rng.below(int(g.size()))];
    if (rng.chance(0.7))
        name += g[rng.below(int(g.size()))];
    return name;
}

void generate(const QSqlDatabase& con, const Sizes& sizes, const QDate& today,
              const std::function<void(const QString&)>& log)
{
    // The Generator lives only for this call; its samples of items, clients and staff are gone
    // afterwards, and loadFacts reads what it needs back from the database.
    Generator(con, sizes, today, log).run();
}

Facts loadFacts(const QSqlDatabase& con, const QString& store)
{
    Facts f;
    f.store = store;
    // The level with the most rule rows, ties broken by code; in generated data that is the third
    // level, at about 85 percent of items against 40.
    f.levelWithRules = db::scalar(con, QStringLiteral("SELECT zklbbm FROM zkmx GROUP BY zklbbm ORDER BY COUNT(*) DESC, zklbbm"))
                           .toString()
                           .trimmed();
    QSet<QString> open;
    {
        // Clients with open desk lines are left out of the checkout sample below.
        db::Sql q(con, QStringLiteral("SELECT DISTINCT khbh FROM Tlbxf"));
        q.exec();
        while (q.next())
            open.insert(q.trimmed(QStringLiteral("khbh")));
    }
    {
        db::Sql q(con, QStringLiteral("SELECT Empid, EmpCard, Empname, Emppym, EmpPhone, Empdj, Empje, EmpKJF FROM Emp_jbzl"
                                      " ORDER BY Empid"));
        q.exec();
        std::vector<Facts::Client> all;
        while (q.next()) {
            Facts::Client c;
            c.id = q.trimmed(QStringLiteral("Empid"));
            c.card = q.trimmed(QStringLiteral("EmpCard"));
            c.name = q.trimmed(QStringLiteral("Empname"));
            c.pinyin = q.trimmed(QStringLiteral("Emppym"));
            c.phone = q.trimmed(QStringLiteral("EmpPhone"));
            c.level = q.trimmed(QStringLiteral("Empdj"));
            c.balance = q.toDouble(QStringLiteral("Empje"));
            c.earnsPoints = q.toBool(QStringLiteral("EmpKJF"));
            all.push_back(c);
        }
        // About a thousand clients spread over the whole list. With 5000 the step is 5 and indexes
        // 2, 7, 12 and so on are taken; under 1000 clients every one is taken.
        const std::size_t step = std::max<std::size_t>(1, all.size() / 1000);
        for (std::size_t i = step / 2; i < all.size(); i += step)
            f.clients.push_back(all[i]);
        // Every seventh client, stopping at 2000, if they are at the level with rules, earn points
        // and have no open lines.
        for (std::size_t i = 0; i < all.size() && f.checkoutClients.size() < 2000; i += 7) {
            const Facts::Client& c = all[i];
            if (c.level == f.levelWithRules && c.earnsPoints && !open.contains(c.id))
                f.checkoutClients.push_back(c);
        }
    }
    {
        // The store's batches of stock-kept items that hold at least 100 units, the same cut as
        // the generator's store batches.
        db::Sql q(con, QStringLiteral("SELECT k.kcid, k.bh, p.name, p.degree, p.xsj FROM kcmx k JOIN product p ON p.Proid=k.bh"
                                      " WHERE k.CkNum=:ck AND p.xmkc=:kc AND k.kc>=:min ORDER BY k.kcid"));
        q.bind(QStringLiteral(":ck"), store).bind(QStringLiteral(":kc"), true).bind(QStringLiteral(":min"), 100.0).exec();
        std::vector<Facts::Batch> all;
        while (q.next())
            all.push_back({q.toInt(QStringLiteral("kcid")), q.trimmed(QStringLiteral("bh")), q.trimmed(QStringLiteral("name")),
                           q.trimmed(QStringLiteral("degree")), q.toDouble(QStringLiteral("xsj"))});
        // Every step-th batch from the first. The count can exceed 500: 1200 batches give step 2
        // and 600 samples.
        const std::size_t step = std::max<std::size_t>(1, all.size() / 500);
        for (std::size_t i = 0; i < all.size(); i += step)
            f.batches.push_back(all[i]);
    }
    {
        db::Sql q(con, QStringLiteral("SELECT name, brife FROM product ORDER BY Proid"));
        q.exec();
        int i = 0;
        while (q.next()) {
            // Only rows 0, 37, 74 and so on, in Proid order, supply search texts.
            if (i++ % 37 != 0)
                continue;
            const QString name = q.trimmed(QStringLiteral("name"));
            const QString initials = q.trimmed(QStringLiteral("brife"));
            // Two characters from inside the name, and the first three initials.
            if (name.size() >= 4)
                f.itemTexts << name.mid(2, 2);
            if (initials.size() >= 3)
                f.itemTexts << initials.left(3).toLower();
        }
    }
    {
        // Level-1 kinds are the branches, 30 of them in generated data.
        db::Sql q(con, QStringLiteral("SELECT kinid FROM ProdKind WHERE leve=1 ORDER BY kinid"));
        q.exec();
        while (q.next())
            f.categories << q.trimmed(QStringLiteral("kinid"));
    }
    return f;
}

} // namespace bench
