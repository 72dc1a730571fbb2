#pragma once

#include "platform/widgets/column_menu_panel.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QString>

class QAction;
class QMenuBar;
class QStyleOptionMenuItem;
class QWidgetAction;

namespace platform {

// A drop-down menu whose items stand in columns: an item can start a new column, set off from the one
// before it by a vertical bar. The items have plain captions and no shortcut key, separator, check mark or
// icon, and are always enabled.
//
// Keys in the open menu: an item's access letter (alone, with Shift or with Alt) chooses it; Up and Down
// move within the column and wrap round in it; Left and Right move to the same row of the neighbouring
// column (or its last item when it is shorter); Left in the first column and Right in the last one move
// to the neighbouring menu of the menu bar, as a QMenu does; Home and End go to the first and the last
// item; Enter or Return chooses the highlighted item; Escape closes the menu.
class ColumnMenu : public QMenu, private ColumnMenuHost
{
    Q_OBJECT

public:
    explicit ColumnMenu(const QString &title, QWidget *parent = nullptr);

    // Adds an item with a plain caption (no '&' markers); it starts a new column when startsNewColumn.
    // The returned action, owned by the menu, emits triggered() when the item is chosen; its text is the
    // caption in Qt's notation, with its access letter marked once assignAccessLetters has run.
    QAction *addItem(const QString &caption, bool startsNewColumn = false);

    QList<QAction *> items() const;
    // Where an item is painted, in the menu's coordinates; a null rectangle for an action that is no item.
    QRect itemGeometry(const QAction *item) const;
    // The bars between the columns, in the menu's coordinates, left to right.
    QList<QRect> columnDividers() const;
    // The item the pointer or the arrow keys have highlighted, or nullptr.
    QAction *highlightedItem() const;

    // Chooses an item as a click on it does: an open menu closes (with the menus that opened it), then the
    // item triggers.
    void chooseItem(QAction *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool passToPanel(const QMouseEvent *event);

    QMenu &menu() override { return *this; }
    QStyleOptionMenuItem itemStyleOption(const QAction *item) const override;
    void panelLayoutChanged();
    void triggerPendingChoice();

    QWidgetAction *m_host;
    ColumnMenuPanel *m_panel; // owned by m_host
    QPointer<QAction> m_pendingChoice;
};

// Gives the menu bar's menus, and the items of each of its ColumnMenus, their automatic access letters
// (accessLetterPositions over the plain captions), shown underlined; a literal '&' stays a literal '&'.
// Call once the menus are filled; calling it again gives the same letters.
void assignAccessLetters(QMenuBar *bar);

} // namespace platform
