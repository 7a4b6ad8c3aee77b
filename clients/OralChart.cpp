/*
 * Describes the oral chart as a fixed tree of tabs, rows and items, and derives from it the
 * EmpMouth column names. Each item gives four quadrant cell columns, plus a name column when it
 * has a name field. A row with no items may carry one memo column. tabs() builds the tree once,
 * and columns() flattens it once in tab, row and item order.
 */
#include "clients/OralChart.h"

namespace oralchart {

// The quadrant suffixes, in the order cellColumns emits them.
static const char* const kQuadrants[] = {"LT", "LB", "RT", "RB"};

// The degree comes after the quadrant: base "MYJS" with degree "2" gives MYJS_LT2, MYJS_LB2,
// MYJS_RT2 and MYJS_RB2; an item with no degree gives, for "MTC_YG", MTC_YG_LT and so on.
QStringList Item::cellColumns() const
{
    QStringList out;
    for (const char* q : kQuadrants)
        out << base + QLatin1Char('_') + QLatin1String(q) + degree;
    return out;
}

// An item with no name field has no name column; otherwise "MTC_QT1" with no degree gives
// MTC_QT1_MC, and "MYQSXF" with degree 3 gives MYQSXF_MC3.
QString Item::nameColumn() const
{
    if (name == NameField::None)
        return QString();
    return base + QStringLiteral("_MC") + degree;
}

// The four cell columns first, then the name column when there is one.
QStringList Item::columns() const
{
    QStringList out = cellColumns();
    const QString mc = nameColumn();
    if (!mc.isEmpty())
        out << mc;
    return out;
}

namespace {

Item item(const char* base, const QString& caption, NameField name = NameField::None, const QString& degree = QString())
{
    return Item{QString::fromLatin1(base), degree, caption, name};
}

// Three items of one stem with degrees 1 to 3 and the given captions.
QList<Item> degrees(const char* base, const QStringList& captions, NameField name = NameField::None)
{
    QList<Item> out;
    // captions.value(i) yields an empty caption past the list's end, which is how "MYQSXF" gets
    // three uncaptioned items from an empty list.
    for (int i = 0; i < 3; ++i)
        out << item(base, captions.value(i), name, QString::number(i + 1));
    return out;
}

QList<Tab> buildTabs()
{
    const QStringList deg123{QStringLiteral("1度"), QStringLiteral("2度"), QStringLiteral("3度")};
    QList<Tab> t;

    Tab one{QStringLiteral("口腔检查一"), {}};
    {
        Row r{QStringLiteral("龋齿情况"), {}, {}};
        // The caries stems differ per degree ("Mqk1" to "Mqk5") and carry no degree suffix, so
        // their cells are named like Mqk3_RB.
        for (int i = 1; i <= 5; ++i)
            r.items << Item{QStringLiteral("Mqk%1").arg(i), QString(), QStringLiteral("%1度").arg(i), NameField::None};
        one.rows << r;
    }
    one.rows << Row{QStringLiteral("龋齿填充情况"),
                    {item("MTC_YG", QStringLiteral("银汞填充")),
                     item("MTC_QT1", QStringLiteral("其它填充"), NameField::After),
                     item("MTC_QT2", QStringLiteral("其它填充"), NameField::After)},
                    {}};
    one.rows << Row{QStringLiteral("牙缺损"),
                    {item("MQS_XZ", QStringLiteral("楔状缺损")), item("MQS_QJ", QStringLiteral("切角缺损")),
                     item("MQS_QT", QStringLiteral("其它"), NameField::After)},
                    {}};
    one.rows << Row{QStringLiteral("牙缺损修复"),
                    {item("MXF_SC", QStringLiteral("烤瓷冠")), item("MXF_ZZ", QStringLiteral("铸造冠"), NameField::Above),
                     item("MXF_GG", QStringLiteral("光固化")), item("MXF_QT", QString(), NameField::Only)},
                    {}};
    one.rows << Row{QStringLiteral("牙缺失"), {item("MYQS", QString())}, {}};
    t << one;

    Tab two{QStringLiteral("口腔检查二"), {}};
    two.rows << Row{QStringLiteral("牙缺失修复"), degrees("MYQSXF", {}, NameField::Only), {}};
    two.rows << Row{QStringLiteral("牙列排列情况"),
                    {item("MYL_QT", QStringLiteral("前突")), item("MYL_FH", QStringLiteral("反颌")),
                     item("MYL_XCW", QStringLiteral("向错位"), NameField::Before),
                     item("MYL_WZ", QString(), NameField::Only)},
                    {}};
    two.rows << Row{QStringLiteral("牙结石"), degrees("MYJS", deg123), {}};
    two.rows << Row{QStringLiteral("牙龈"), degrees("MYY", deg123), {}};
    two.rows << Row{QStringLiteral("牙周袋"),
                    degrees("MYZD", {QStringLiteral("4度"), QStringLiteral("5度"), QStringLiteral("6度")}), {}};
    t << two;

    Tab three{QStringLiteral("口腔检查三"), {}};
    three.rows << Row{QStringLiteral("牙松动情况"), degrees("MYSD", deg123), {}};
    // Rows with no items hold only a free-text memo column.
    three.rows << Row{QStringLiteral("其它"), {}, QStringLiteral("MQTQK")};
    three.rows << Row{QStringLiteral("评估与建议"), {}, QStringLiteral("MPGJY")};
    t << three;
    return t;
}

} // namespace

const QList<Tab>& tabs()
{
    // Built on the first call only; later calls return the same list.
    static const QList<Tab> t = buildTabs();
    return t;
}

const QStringList& columns()
{
    static const QStringList cols = [] {
        QStringList out;
        for (const Tab& tab : tabs())
            for (const Row& row : tab.rows) {
                for (const Item& it : row.items)
                    out << it.columns();
                // A row's memo column follows its item columns, so "MQTQK" and "MPGJY" end the
                // list.
                if (!row.memoColumn.isEmpty())
                    out << row.memoColumn;
            }
        return out;
    }();
    return cols;
}

} // namespace oralchart
