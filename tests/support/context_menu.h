#pragma once

#include <QString>

class QWidget;

namespace testing_support {

// Opens the context menu of `widget` as a right click in its middle does (for a text area, pass its viewport) and
// clicks the item with this caption, access-letter marks and shortcut left out. Gives false, closing the menu
// with Escape, when the menu has no such item or the item is disabled.
bool chooseContextMenuItem(QWidget *widget, const QString &caption);

} // namespace testing_support
