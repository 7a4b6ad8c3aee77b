/*
 * Loads, checks, saves and deletes product rows for the item editor. check parses the editor's
 * texts into an Item, with prices as fixed-point units at kPricePlaces and limits as optional
 * doubles, and refuses with a message and the field at fault. add and update write that Item
 * through the shared bindItem, and load reads one back, with priceFrom turning stored values into
 * the same units. nextItemCode proposes the next five-digit code. remove locks the item's row
 * before deleteRefusal's checks, so the delete and its reasons see one state.
 */
#include "model/ItemStore.h"

#include "core/IMCode.h"
#include "platform/db/Decimal.h"
#include "platform/db/Locks.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"

#include <cmath>

namespace {

// Exactly five ASCII digits: "00120" passes, while "0012A" and "120" do not.
bool fiveDigits(const QString& s)
{
    if (s.size() != 5)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// An empty limit binds a NULL typed as double, so the column is stored as no limit rather than 0.
QVariant optionalValue(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

// A NULL column reads back as an empty limit, the inverse of optionalValue.
std::optional<double> optionalFrom(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}

// What both engines keep of a decimal: the embedded engine holds it as a double, which gives
// back fifteen significant digits exactly.
constexpr int kKeptDigits = 15;

// Counts the digits of units once trailing zeros within the fractional places are dropped; zeros
// in the whole part still count. With places 2, 1000000 drops two zeros to 10000, which is five
// digits; 0 gives 1.
int significantDigits(qint64 units, int places)
{
    qint64 a = units < 0 ? -units : units;
    for (int k = 0; k < places && a != 0 && a % 10 == 0; ++k)
        a /= 10;
    int digits = 1;
    while (a >= 10) {
        a /= 10;
        ++digits;
    }
    return digits;
}

// An empty price is written as 0 at the price places.
void bindPrice(const QSqlDatabase& con, db::Sql& q, const QString& name, const std::optional<qint64>& units)
{
    db::bindDecimal(con, q, name, units.value_or(0), ItemStore::kPricePlaces);
}

// One binder serves both the insert and the update, which name the same placeholders. Skinid goes
// to kinid, Fylx and Skinid alike, and the purchase price goes to both jhj and xmjhj.
void bindItem(const QSqlDatabase& con, db::Sql& q, const Item& it)
{
    q.bind(QStringLiteral(":Proid"), it.Proid)
        .bind(QStringLiteral(":name"), it.name)
        .bind(QStringLiteral(":kinid"), it.Skinid)
        .bind(QStringLiteral(":standard"), it.standard)
        .bind(QStringLiteral(":degree"), it.degree)
        .bind(QStringLiteral(":Upweight"), optionalValue(it.Upweight))
        .bind(QStringLiteral(":downweight"), optionalValue(it.downweight))
        .bind(QStringLiteral(":brife"), it.brife)
        .bind(QStringLiteral(":element"), it.element)
        .bind(QStringLiteral(":manual"), it.manual)
        .bind(QStringLiteral(":efficacy"), it.efficacy)
        .bind(QStringLiteral(":tip"), it.tip)
        .bind(QStringLiteral(":pzwh"), it.pzwh)
        .bind(QStringLiteral(":sccj"), it.sccj)
        .bind(QStringLiteral(":Fylx"), it.Skinid)
        .bind(QStringLiteral(":Skinid"), it.Skinid)
        .bind(QStringLiteral(":BarCode"), it.BarCode)
        .bind(QStringLiteral(":xmkc"), it.xmkc)
        .bind(QStringLiteral(":xmJC"), it.xmJC);
    bindPrice(con, q, QStringLiteral(":jhj"), it.jhj);
    bindPrice(con, q, QStringLiteral(":xmjhj"), it.jhj);
    bindPrice(con, q, QStringLiteral(":cxj"), it.cxj);
    bindPrice(con, q, QStringLiteral(":xsj"), it.xsj);
}

} // namespace

QString ItemStore::nextItemCode(const QSqlDatabase& con)
{
    // Five-character codes, greatest first; the first one made of digits is the greatest
    // five-digit code, whatever the collation does with letters.
    db::Sql q(con, QStringLiteral("SELECT Proid FROM product WHERE LENGTH(Proid)=5 ORDER BY Proid DESC"));
    q.exec();
    while (q.next()) {
        const QString code = q.str(QStringLiteral("Proid"));
        if (!fiveDigits(code))
            continue;
        // For example, "00041" gives "00042".
        const int next = code.toInt() + 1;
        // Past 99999 no five-digit code is left, and an empty code comes back.
        if (next > 99999)
            return QString();
        return QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0'));
    }
    // With no five-digit code yet, numbering starts at "00000".
    return QStringLiteral("00000");
}

QString ItemStore::shortCode(const QString& name)
{
    return PinyinCode(name, 2, 255);
}

std::optional<double> ItemStore::number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Refused when the text does not parse at kPricePlaces, is negative, exceeds Money::kMaxCents *
// 100 units, or has more significant digits than kKeptDigits, so the price survives being held as
// a double.
std::optional<qint64> ItemStore::price(const QString& text)
{
    qint64 units = 0;
    if (!db::parseDecimal(text, kPricePlaces, &units, true) || units < 0 || units > Money::kMaxCents * 100
        || significantDigits(units, kPricePlaces) > kKeptDigits)
        return std::nullopt;
    return units;
}

// A missing or NULL column reads as price 0, not as a failure; a value whose text does not parse
// gives nullopt.
std::optional<qint64> ItemStore::priceFrom(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    QString text = value.toString().trimmed();
    // A stored 12.3 comes back as "12.3" rather than as the double's longer binary expansion, so
    // it parses to the units it was saved from.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // The fifteen digits the double was made from (see kKeptDigits); a figure too small or
        // too large for them in plain digits is rounded to the places (or refused) as it stands.
        text = QString::number(value.toDouble(), 'g', kKeptDigits);
        if (text.contains(QLatin1Char('e')))
            text = QString::number(value.toDouble(), 'f', kPricePlaces + 3);
    }
    qint64 units = 0;
    if (!db::parseDecimal(text, kPricePlaces, &units, true))
        return std::nullopt;
    return units;
}

// Trailing zeros are cut, then a bare point: "12.5000" shows as "12.5" and "3.0000" as "3".
QString ItemStore::priceText(qint64 units)
{
    QString t = db::decimalText(units, kPricePlaces);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

// Checks kind, code, name, unit, the three prices, the two limits and, when adding, that the code
// is free, in that order. The first failure returns its message and field with the Item left at
// its defaults.
ItemStore::Check ItemStore::check(const QSqlDatabase& con, const ItemForm& f, bool adding)
{
    Check c;
    auto refuse = [&](const QString& message, Field field) {
        c.message = message;
        c.field = field;
        return c;
    };
    if (f.kindText.isEmpty() || f.kindCode.trimmed().isEmpty())
        return refuse(QStringLiteral("商品类别不能为空！"), Field::Kind);
    if (f.code.trimmed().isEmpty())
        return refuse(QStringLiteral("商品编号不能为空！"), Field::Code);
    if (f.name.trimmed().isEmpty())
        return refuse(QStringLiteral("商品名称不能为空"), Field::Name);
    if (f.unit.isEmpty())
        return refuse(QStringLiteral("计量单位不能为空"), Field::Unit);
    const auto purchase = price(f.purchase);
    if (!purchase)
        return refuse(QStringLiteral("请正确输入药品进价！"), Field::Purchase);
    const auto cost = price(f.cost);
    if (!cost)
        return refuse(QStringLiteral("请正确输入药品成本价！"), Field::Cost);
    const auto sale = price(f.sale);
    if (!sale)
        return refuse(QStringLiteral("请正确输入药品销售价！"), Field::Sale);
    // A limit is empty (no limit) or a number; anything else would fail the save.
    std::optional<double> upper, lower;
    // upper is set only when the text is not blank, so a blank field stays no limit while
    // unparsable text is refused.
    if (!f.upper.trimmed().isEmpty() && !(upper = number(f.upper)))
        return refuse(QStringLiteral("请正确填写上限数量！"), Field::Upper);
    if (!f.lower.trimmed().isEmpty() && !(lower = number(f.lower)))
        return refuse(QStringLiteral("请正确填写下限数量！"), Field::Lower);
    // The duplicate check reads the table, so it comes after the form's own checks.
    if (adding && exists(con, f.code.trimmed()))
        return refuse(QStringLiteral("药品编号已存在！"), Field::Code);

    Item& it = c.item;
    it.Proid = f.code.trimmed();
    it.name = f.name.trimmed();
    it.brife = f.brife;
    it.Skinid = f.kindCode.trimmed();
    it.standard = f.standard.trimmed();
    it.degree = f.unit.trimmed();
    it.jhj = purchase;
    it.cxj = cost;
    it.xsj = sale;
    it.Upweight = upper;
    it.downweight = lower;
    it.element = f.element.trimmed();
    it.efficacy = f.efficacy.trimmed();
    it.manual = f.manual.trimmed();
    it.tip = f.tip.trimmed();
    it.pzwh = f.pzwh.trimmed();
    it.sccj = f.sccj.trimmed();
    it.BarCode = f.barCode.trimmed();
    it.xmkc = f.stockKept;
    it.xmJC = f.counted;
    return c;
}

bool ItemStore::exists(const QSqlDatabase& con, const QString& code)
{
    db::Sql q(con, QStringLiteral("SELECT 1 FROM product WHERE Proid=:code"));
    q.bind(QStringLiteral(":code"), code).exec();
    return q.next();
}

// Codes and short fields are trimmed, while long texts such as brife, element and manual are kept
// as stored. A stored price that priceFrom cannot parse loads as empty, and a later save would
// then write 0.
std::optional<Item> ItemStore::load(const QSqlDatabase& con, const QString& code)
{
    db::Sql q(con, QStringLiteral("SELECT * FROM product WHERE Proid=:code"));
    q.bind(QStringLiteral(":code"), code).exec();
    if (!q.next())
        return std::nullopt;
    Item it;
    it.Proid = q.trimmed(QStringLiteral("Proid"));
    it.name = q.trimmed(QStringLiteral("name"));
    it.brife = q.str(QStringLiteral("brife"));
    it.Skinid = q.trimmed(QStringLiteral("Skinid"));
    it.standard = q.trimmed(QStringLiteral("standard"));
    it.degree = q.trimmed(QStringLiteral("degree"));
    it.jhj = priceFrom(q.value(QStringLiteral("jhj")));
    it.cxj = priceFrom(q.value(QStringLiteral("cxj")));
    it.xsj = priceFrom(q.value(QStringLiteral("xsj")));
    it.Upweight = optionalFrom(q.value(QStringLiteral("Upweight")));
    it.downweight = optionalFrom(q.value(QStringLiteral("downweight")));
    it.element = q.str(QStringLiteral("element"));
    it.efficacy = q.str(QStringLiteral("efficacy"));
    it.manual = q.str(QStringLiteral("manual"));
    it.tip = q.str(QStringLiteral("tip"));
    it.pzwh = q.trimmed(QStringLiteral("pzwh"));
    it.sccj = q.trimmed(QStringLiteral("sccj"));
    it.BarCode = q.trimmed(QStringLiteral("BarCode"));
    it.xmkc = q.toBool(QStringLiteral("xmkc"));
    it.xmJC = q.toBool(QStringLiteral("xmJC"));
    return it;
}

void ItemStore::add(const QSqlDatabase& con, const Item& item)
{
    db::Sql q(con, QStringLiteral(
                       "INSERT INTO product(Proid,name,kinid,standard,degree,Upweight,downweight,jhj,cxj,xsj,brife,"
                       "element,manual,efficacy,tip,pzwh,sccj,Fylx,Skinid,BarCode,xmjhj,xmkc,xmJC)"
                       " VALUES(:Proid,:name,:kinid,:standard,:degree,:Upweight,:downweight,:jhj,:cxj,:xsj,:brife,"
                       ":element,:manual,:efficacy,:tip,:pzwh,:sccj,:Fylx,:Skinid,:BarCode,:xmjhj,:xmkc,:xmJC)"));
    bindItem(con, q, item);
    q.exec();
}

// Returns false when no row has item.Proid, so nothing was changed.
bool ItemStore::update(const QSqlDatabase& con, const Item& item)
{
    db::Sql q(con, QStringLiteral(
                       "UPDATE product SET name=:name,kinid=:kinid,standard=:standard,degree=:degree,"
                       "Upweight=:Upweight,tip=:tip,downweight=:downweight,jhj=:jhj,cxj=:cxj,xsj=:xsj,brife=:brife,"
                       "element=:element,manual=:manual,efficacy=:efficacy,pzwh=:pzwh,sccj=:sccj,Fylx=:Fylx,"
                       "Skinid=:Skinid,BarCode=:BarCode,xmjhj=:xmjhj,xmkc=:xmkc,xmJC=:xmJC WHERE Proid=:Proid"));
    bindItem(con, q, item);
    q.exec();
    return q.rowsAffected() > 0;
}

// Returns the first reason found, or empty when the item may go. Stock counts only above 0 after
// rounding to five places, so a batch at 0.000001 or below zero does not block. A package blocks
// only while its uses round to nonzero.
QString ItemStore::deleteRefusal(const QSqlDatabase& con, const QString& code)
{
    {
        db::Sql q(con, QStringLiteral("SELECT 1 FROM kcmx WHERE bh=:code AND ROUND(kc,5)>0 LIMIT 1"));
        q.bind(QStringLiteral(":code"), code).exec();
        if (q.next())
            return QStringLiteral("当前项目还有库存,不能删除！");
    }
    {
        db::Sql q(con, QStringLiteral("SELECT 1 FROM Tlbxf WHERE xmbm=:code LIMIT 1"));
        q.bind(QStringLiteral(":code"), code).exec();
        if (q.next())
            return QStringLiteral("当前项目还有未结账的收费项目,不能删除！");
    }
    {
        // Count packages name the item by its code only: a package left behind would pass its
        // uses to the next item saved under the same code.
        db::Sql q(con, QStringLiteral("SELECT 1 FROM Emp_JcXm WHERE JcXmbm=:code AND ROUND(COALESCE(JcXmcm,0),5)<>0 LIMIT 1"));
        q.bind(QStringLiteral(":code"), code).exec();
        if (q.next())
            return QStringLiteral("当前项目还有客户的计次次数,不能删除！");
    }
    return QString();
}

QString ItemStore::remove(const QSqlDatabase& con, const QString& code)
{
    db::Transaction t(con);
    // The item's row first: a save that holds the item (a count top-up) ends before the checks
    // below read, so they see what it wrote.
    {
        db::Sql q(con, QStringLiteral("SELECT Proid FROM product WHERE Proid=:code") + db::forUpdate(con));
        q.bind(QStringLiteral(":code"), code);
        db::holdRows(q);
    }
    // A refusal returns before commit, so nothing is deleted.
    const QString refusal = deleteRefusal(con, code);
    if (!refusal.isEmpty())
        return refusal;
    db::Sql(con, QStringLiteral("DELETE FROM product WHERE Proid=:code")).bind(QStringLiteral(":code"), code).exec();
    t.commit();
    return QString();
}

QStringList ItemStore::dictionary(const QSqlDatabase& con, const QString& kind)
{
    QStringList out;
    // Returns the names of one dictionary kind in code order, trimmed; an unknown kind gives an
    // empty list.
    db::Sql q(con, QStringLiteral("SELECT ZD_name FROM Info_ZD WHERE ZD_Kind=:kind ORDER BY ZD_Code"));
    q.bind(QStringLiteral(":kind"), kind).exec();
    while (q.next())
        out << q.trimmed(QStringLiteral("ZD_name"));
    return out;
}
