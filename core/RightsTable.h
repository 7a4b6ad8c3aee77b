#pragma once
// The operator's 45 rights, one row each: the UserQx column, the group and the caption of its
// check box in the operator editor, the caption in the operator list where that differs, and
// whether the box shows. Session, the rights row's load and save, and both operator windows
// read this one table; it runs in the editor's order, group by group.

#include <QList>
#include <QString>

struct RightDef {
    QString Code;          // the UserQx column (also the check box's object name)
    QString Group;         // the editor's group box
    QString Caption;       // the editor's check box; empty: the right has no box
    QString ListCaption;   // the operator list's check box; empty: the editor's caption
    bool Visible = true;   // a box that exists but is not shown (JKTJ) still carries its value

    // A right without a box cannot be given: it is always stored off (KH_yy).
    bool hasBox() const { return !Caption.isEmpty(); }
};

const QList<RightDef>& RightsTable();
