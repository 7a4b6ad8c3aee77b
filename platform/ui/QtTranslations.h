#pragma once
// Qt's own Chinese texts for its standard dialogs: message box buttons, file and print dialogs.

namespace ui {

// Loads Qt's Simplified Chinese translation into the running application (once; a missing
// translation file leaves the English texts). Every program calls it right after creating
// its application object.
void loadQtTranslations();

} // namespace ui
