#pragma once
// The statements of the stock document queries: the documents of one kind in a time window
// (both days included) with party, operator and keyword filters, the lines of one document,
// and the lines of one movement kind straight from Hdmx. Each list is one statement with
// bound values; keywords match "%" + text + "%" with the operator's own "%" and "_" taken
// literally.

#include "storeroom/StockModel.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// SQL text with its bound values, ready for TFdm::OpenQuery.
struct SqlStatement {
    QString sql;
    QVariantMap params;
};

class StockQueries {
public:
    // Where a keyword is looked for.
    enum class KeywordOn {
        ItemsWide,  // lines' code, name, initials, remark or batch number
        Items,      // lines' code, name or initials
        Operator,   // the document's operator (lines: the line's operator)
        Remark,     // the document's remark (lines: the line's remark)
    };

    struct Filter {
        MovementKind kind = MovementKind::Purchase;
        QDate from;                 // first day, from 00:00:00
        QDate to;                   // last day, up to 23:59:59
        QString partyCode;          // Hd.hdghsgm / Hdmx.hdmxghbm: supplier or (source) warehouse; empty = all
        QString targetCode;         // Hd.hdghsmc / Hdmx.hdmxck: destination warehouse or staff; empty = all
        QString operatorCode;       // Hd.hdczy / Hdmx.hdmxczy; empty = all
        KeywordOn keywordOn = KeywordOn::ItemsWide;
        QString keyword;            // as typed; no condition while it is blank
    };

    // Documents (Hd) of the filter's kind, newest first. A keyword on the lines lists a
    // document once however many of its lines match. Columns: hddjh, hdghsmc, hdczy, hdbz,
    // hdsj, hdghsgm, hdlx, hdys, hdss.
    static SqlStatement Documents(const QSqlDatabase& con, const Filter& f);
    // Lines (Hdmx) of the filter's movement kind by their own time, newest first; columns as LinesOf.
    static SqlStatement Lines(const QSqlDatabase& con, const Filter& f);
    // The lines of one document. Columns: Hdmxdh, hdmxbm, hdmxmc, hdmxsl, hdmxdj, hdmxje,
    // hdmxyxq, hdmxph, hdmxscrq, hdmxck, hdmxczy, hdmxsj, hdmxbz, hdmxghbm, hdmxlsh.
    static SqlStatement LinesOf(const QString& documentNumber);

    // The inclusive bounds of a time window as bound values.
    static QString StartOf(const QDate& day);
    static QString EndOf(const QDate& day);
};
