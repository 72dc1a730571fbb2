#pragma once

class QWidget;

namespace testing_support {

// Chooses an item of the window's menu bar as from the keyboard: Alt with the drop-down's access letter, then the
// item's letter. Waits first for any modal box or dialog to close and for the window to be active, since the
// access keys work in the active window and a closing file dialog hands the activation back late; a command's
// dialog runs to its end inside the item's key press, and the call returns once it is closed.
void chooseMenuItem(QWidget &window, char menuLetter, char itemLetter);

} // namespace testing_support
