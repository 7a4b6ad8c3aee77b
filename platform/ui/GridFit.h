#pragma once
// Columns wide enough for what they show: every table view of the program widens a column to
// its title and to the rows in sight whenever its rows change (a query reopened, rows added or
// edited), so a date-time or a document number never shows cut to "…". A column is never
// narrowed below the width its window gave it, and never widened past a cap that keeps long
// memo texts from pushing the other columns out of sight.

class QTableView;

namespace ui {

inline constexpr int kMaxFittedColumnWidth = 360;

// Widens the grid's columns now.
void fitColumns(QTableView* grid);

// The width a grid needs to show all its columns without scrolling sideways: the columns, the
// row titles, the frame and room for a vertical scroll bar. A panel holding a grid that must
// show its columns whole keeps at least this width.
int fullWidth(const QTableView* grid);

// From now on every table view the program shows is kept fitted (the start-up calls this once).
void installColumnFitting();

} // namespace ui
