#pragma once
// The staff register (ygzl) and the tree of position levels (Zwjb). A position code is four
// digits followed by its parent's code, so it ends with the codes of all its ancestors and a
// LIKE on "%" + code + "%" takes in a whole branch. Doctors are the staff whose position code
// holds "JS", nurses and service staff those whose code holds "FW".

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QSqlQueryModel;

class TFdm;

namespace staff {

// The tree's root: shown in the window only, never a row of Zwjb.
inline const QString kRootCode = QStringLiteral("ZWJB");
inline const QString kRootName = QStringLiteral("员工职务级别");
inline const QString kNewPositionName = QStringLiteral("职务类别");
inline const QString kDoctorMark = QStringLiteral("JS");
inline const QString kServiceMark = QStringLiteral("FW");

// Which box a refusal concerns, so that the window can put the focus there.
enum class Field { None, Code, Name, Position };

struct Result {
    bool ok = false;
    QString message;        // empty when nothing needs saying
    Field field = Field::None;
    QString code;           // the code made or saved
    QString proposal;       // a new code for the box when the proposed one was drawn meanwhile
};

// ---- position tree ----

struct Position {
    QString code;   // kinid, trimmed
    QString name;   // kindname, trimmed
    QString sign;   // "0" system default, "1" added by a user
    int depth = 0;  // leve: 0 for the top level
};

// The positions directly below a code (kRootCode for the top level), in the order they were made.
QList<Position> childPositions(const QSqlDatabase& con, const QString& parentCode);
// Positions that have no position below them: the ones staff can be attached to.
QList<Position> leafPositions(const QSqlDatabase& con);
bool positionHasChildren(const QSqlDatabase& con, const QString& code);
// Whether a staff member holds exactly this position.
bool positionHasStaff(const QSqlDatabase& con, const QString& code);

// The code of a new position below parentCode: the greatest id of the table as "0000"
// (0 when the table is empty) followed by the trimmed parent code.
QString nextPositionCode(const QSqlDatabase& con, const QString& parentCode);
// Adds a position "职务类别" (sign "1", leve = depth) below parentCode. checkStaff: refused when
// staff hold the parent position (a child is added; a sibling is not checked). Code drawing and
// insert run in one transaction, drawn again when another workstation took the code.
Result addPosition(const QSqlDatabase& con, const QString& parentCode, int depth, bool checkStaff);
// Renames a position; system default positions refuse, an empty name saves nothing.
Result renamePosition(const QSqlDatabase& con, const QString& code, const QString& sign, const QString& name);
// Whether a position may be deleted: not a system default, no positions below, no staff on it.
Result checkPositionDeletable(const QSqlDatabase& con, const QString& code, const QString& sign);
// Deletes a position that passed checkPositionDeletable.
// Refused by the database: false, and `failure` says why.
bool deletePosition(const QSqlDatabase& con, const QString& code, QString* failure = nullptr);

// ---- staff ----

struct StaffMember {
    QString code;        // yggh
    QString name;        // ygxm
    QString position;    // ygzw: code of a leaf position
    QString sex;         // "男" or "女"
    QDate birth;         // invalid: none
    QString address;     // lxdz
    QString mobile;      // ygphone
    QString phone;       // ygtel
    QString education;   // ygxl
    QString pinyin;      // ygjp, whole syllables
    QString state = QStringLiteral("正常");  // dqzt: "正常" or "离职"
    QString note;        // ygbz
};

// Reads one staff member (texts trimmed); false when there is none.
bool loadStaff(const QSqlDatabase& con, const QString& code, StaffMember* out);
// The whole-syllable pinyin the editor proposes for a name.
QString namePinyin(const QString& name);
// Saves a staff member: adding inserts (code not taken), otherwise the row of m.code is updated.
// Code, name and position are required; all texts are stored trimmed. The operator and the
// server's clock go to zjr/zjsj on insert, xgr/xgsj on change. A failure says "保存失败！".
// `proposed`: the code the editor proposed (proposeStaffCode), drawn when the staff member is
// added with it (DrawProposedCode).
Result saveStaff(const QSqlDatabase& con, const StaffMember& m, bool adding, const QString& operatorCode,
                 const QString& proposed = QString());
// The code the editor proposes for a new staff member: a deleted one's code is never proposed again.
QString proposeStaffCode(TFdm& dm);
// Deletes a staff member in one transaction; "删除失败！" when the delete failed.
Result deleteStaff(const QSqlDatabase& con, const QString& code);

// The grid columns of the staff list, in order.
QString staffColumns();
// Staff whose code, name or pinyin contains the text (all staff when it is empty).
void searchStaff(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text);
// Staff of a position and of every position below it (all staff for the root), by creation time.
void staffOfPosition(const QSqlDatabase& con, QSqlQueryModel* model, const QString& positionCode);

// ---- roles other windows pick from ----

struct Member {
    QString code;   // yggh, trimmed
    QString name;   // ygxm, trimmed
};
// Doctors: staff whose position code contains "JS", by code.
QList<Member> doctors(const QSqlDatabase& con);
// Nurses and service staff: position code containing "FW", by code.
QList<Member> serviceStaff(const QSqlDatabase& con);

} // namespace staff
