#pragma once
// Suppliers (ghs): numbering, search, the editor's checks and save, and delete.

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <optional>

class TFdm;

struct Supplier {
    QString Ghscode;
    QString ghsname;
    QString Address;
    QString kind;        // legal representative
    QString Telphone;
    QString lxr;         // contact person
    QString tax;         // business licence number
    QString account;
    QString jyfw;        // business scope
    QString status;      // lawful operation status
    QString zycp;        // main products
    QString xkzCode;     // permit number
    QString zlrz;        // quality certification
    QString Remark;
};

class Suppliers {
public:
    enum class Field { None, Code, Name };
    struct Result {
        bool ok = false;
        QString message;          // refusal or failure text; empty on success
        Field field = Field::None;
        QString proposal;         // a new code for the box when the proposed one was drawn meanwhile
    };

    // Greatest code plus one as three digits ("000" for the first), a deleted supplier's code
    // counted: no code is proposed twice. Empty when none can be read.
    static QString nextCode(TFdm& dm);
    static std::optional<Supplier> load(const QSqlDatabase& con, const QString& code);

    // Adds (adding = true) or changes a supplier; the pinyin initials of the name are written
    // with it. The code is stored trimmed, the other texts as typed. A code already taken gives
    // "保存失败！". `proposed`: the code the editor proposed (nextCode), drawn when the supplier
    // is added with it (DrawProposedCode).
    static Result save(const QSqlDatabase& con, const Supplier& s, bool adding, const QString& proposed = QString());
    // Deletes the supplier, its code kept from being proposed again; throws db::DbError on failure.
    static void remove(const QSqlDatabase& con, const QString& code);

    // The list's search: every text column and the initials containing `text` (all suppliers
    // when it is empty), ordered by code. `columns` is the select list.
    static QString searchSql(const QSqlDatabase& con, const QString& text, QVariantMap* params,
                             const QString& columns = QStringLiteral("*"));
};
