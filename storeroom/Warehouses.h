#pragma once
// Warehouses (base): numbering, the editor's checks and save, and the refusals of a delete.
// "000" is the default warehouse that receipts and imports store into.

#include <QList>
#include <QSqlDatabase>
#include <QString>

class TFdm;

struct Warehouse {
    QString code;
    QString mc;
};

class Warehouses {
public:
    static inline const QString DefaultCode = QStringLiteral("000");

    enum class Field { None, Code, Name };
    struct Result {
        bool ok = false;
        QString message;          // refusal or failure text; empty on success
        Field field = Field::None;
        QString proposal;         // a new code for the box when the proposed one was drawn meanwhile
    };

    // Greatest code plus one as three digits ("000" for the first), a deleted warehouse's code
    // counted: no code is proposed twice. Empty when none can be read.
    static QString nextCode(TFdm& dm);
    static QList<Warehouse> all(const QSqlDatabase& con);
    static QString name(const QSqlDatabase& con, const QString& code);

    // Adds (adding = true: the code and the name must both be new) or renames a warehouse.
    // The checks' messages and "保存失败！" come back in the result. `proposed`: the code the
    // editor proposed (nextCode), drawn when the warehouse is added with it (DrawProposedCode).
    static Result save(const QSqlDatabase& con, const Warehouse& w, bool adding,
                       const QString& proposed = QString());

    // Why the warehouse cannot be deleted (empty: it can): the default one, or one with a batch
    // that does not stand at zero (below zero too).
    static QString deleteRefusal(const QSqlDatabase& con, const QString& code);
    // Deletes in one transaction with the refusals checked again; returns the refusal text when
    // one applies; throws db::DbError on failure.
    static QString remove(const QSqlDatabase& con, const QString& code);
};
