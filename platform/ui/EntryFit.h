#pragma once
// Entry boxes wide enough for what they usually hold: a row short of room squeezes a line edit
// down to a character or two (a blood pressure "120/80" shows as "0/80"). Every entry box the
// program shows keeps at least the width of kUsualEntry, unless its window gave it a width of its
// own (a minimum or fixed width) or allows it less (a maximum width, which it then fills).
// The line edits inside spin boxes, date edits and combo boxes are their boxes' business.

#include <QString>

class QLineEdit;

namespace ui {

// What an entry box usually holds at the least: a code, a phone number's part, a blood pressure.
inline const QString kUsualEntry = QStringLiteral("00000000");

// The width `box` needs to show `text` whole, its frame and margins included.
int entryWidthFor(const QLineEdit* box, const QString& text);

// From now on every entry box the program shows keeps room for kUsualEntry (the start-up calls
// this once).
void installEntryFitting();

} // namespace ui
