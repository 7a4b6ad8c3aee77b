/*
 * Turns a movement kind into its two-letter document code, builds the date-stamped prefix and the
 * zero pattern of a document number, draws the next number through TFdm::NextCode, and writes one
 * Hd or Hdmx row per call with named bound values. NextDocumentNumber and the two inserts are
 * meant to run inside one save transaction, with the number drawn first.
 */
#include "storeroom/StockModel.h"

#include "core/Pdm.h"
#include "platform/db/Sql.h"

namespace stock {

// A value outside the five enumerators, such as one cast from a stray integer, falls through the
// switch and yields an empty code.
QString documentKind(MovementKind kind)
{
    switch (kind) {
    case MovementKind::Purchase: return QStringLiteral("JH");
    case MovementKind::Transfer: return QStringLiteral("DB");
    case MovementKind::Loss: return QStringLiteral("BS");
    case MovementKind::Stocktake: return QStringLiteral("PD");
    case MovementKind::Requisition: return QStringLiteral("LY");
    }
    return QString();
}

QString documentPrefix(MovementKind kind, const QDate& day)
{
    // The day is written as six digits, so each of the five codes gives an eight-character prefix.
    return documentKind(kind) + day.toString(QStringLiteral("yyMMdd"));
}

QString numberPattern(MovementKind kind)
{
    // Only Purchase gets four places. With the eight-character prefix, its numbers have 12
    // characters and those of the other kinds have 16.
    return kind == MovementKind::Purchase ? QStringLiteral("0000") : QStringLiteral("00000000");
}

QString NextDocumentNumber(TFdm& dm, MovementKind kind, const QDate& day)
{
    return dm.NextCode(QStringLiteral("hddjh"), QStringLiteral("Hd"), documentPrefix(kind, day), numberPattern(kind));
}

void insertDocument(const QSqlDatabase& con, const StockDocument& d)
{
    db::Sql(con, QStringLiteral("INSERT INTO Hd(hddjh,hdlx,hdghsgm,hdghsmc,hdys,hdss,hdczy,hdbz,hdsj)"
                                " VALUES(:hddjh,:hdlx,:hdghsgm,:hdghsmc,:hdys,:hdss,:hdczy,:hdbz,:hdsj)"))
        .bind(QStringLiteral(":hddjh"), d.hddjh)
        .bind(QStringLiteral(":hdlx"), d.hdlx)
        .bind(QStringLiteral(":hdghsgm"), d.hdghsgm)
        .bind(QStringLiteral(":hdghsmc"), d.hdghsmc)
        .bind(QStringLiteral(":hdys"), d.hdys)
        .bind(QStringLiteral(":hdss"), d.hdss)
        .bind(QStringLiteral(":hdczy"), d.hdczy)
        .bind(QStringLiteral(":hdbz"), d.hdbz)
        .bind(QStringLiteral(":hdsj"), d.hdsj)
        .exec();
}

void insertLine(const QSqlDatabase& con, const StockDocumentLine& l)
{
    // Columns and placeholders are matched by name, not by the order of the bind calls. hdmxzl is
    // stored as the enum's integer (1 to 5), which is what StockQueries::Lines compares, while
    // Hd.hdlx holds the two-letter code.
    db::Sql(con, QStringLiteral(
                     "INSERT INTO Hdmx(Hdmxdh,hdmxlsh,hdmxbm,hdmxmc,hdmxjp,hdmxsl,hdmxdj,hdmxje,hdmxghbm,hdmxbz,"
                     "hdmxsj,hdmxczy,hdmxzl,hdmxyxq,hdmxph,hdmxscrq,hdmxck)"
                     " VALUES(:dh,:lsh,:bm,:mc,:jp,:sl,:dj,:je,:ghbm,:bz,:sj,:czy,:zl,:yxq,:ph,:scrq,:ck)"))
        .bind(QStringLiteral(":dh"), l.Hdmxdh)
        .bind(QStringLiteral(":lsh"), l.hdmxlsh)
        .bind(QStringLiteral(":bm"), l.hdmxbm)
        .bind(QStringLiteral(":mc"), l.hdmxmc)
        .bind(QStringLiteral(":jp"), l.hdmxjp)
        .bind(QStringLiteral(":sl"), l.hdmxsl)
        .bind(QStringLiteral(":dj"), l.hdmxdj)
        .bind(QStringLiteral(":je"), l.hdmxje)
        .bind(QStringLiteral(":ghbm"), l.hdmxghbm)
        .bind(QStringLiteral(":bz"), l.hdmxbz)
        .bind(QStringLiteral(":sj"), l.hdmxsj)
        .bind(QStringLiteral(":czy"), l.hdmxczy)
        .bind(QStringLiteral(":zl"), int(l.hdmxzl))
        .bind(QStringLiteral(":yxq"), l.hdmxyxq)
        .bind(QStringLiteral(":ph"), l.hdmxph)
        .bind(QStringLiteral(":scrq"), l.hdmxscrq)
        .bind(QStringLiteral(":ck"), l.hdmxck)
        .exec();
}

} // namespace stock
