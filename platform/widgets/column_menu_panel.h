#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

class QAction;
class QKeyEvent;
class QMenu;
class QStyleOptionMenuItem;

namespace platform {

// What a ColumnMenuPanel asks of the menu whose face it is.
class ColumnMenuHost
{
public:
    // The menu as a widget: the panel's items are painted as its own, and the highlighted one is its focus.
    virtual QMenu &menu() = 0;
    // The style option that paints an item as one of the menu's own items.
    virtual QStyleOptionMenuItem itemStyleOption(const QAction *item) const = 0;

protected:
    ~ColumnMenuHost() = default;
};

// The face of a ColumnMenu: paints its items in columns with the style's own menu items and a bar between
// the columns, tracks the highlighted item under the pointer and the arrow keys, and reports the item the
// user chooses. Coordinates are the panel's own.
class ColumnMenuPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ColumnMenuPanel(ColumnMenuHost &host);

    void addItem(QAction *item, bool startsNewColumn);
    const QList<QAction *> &items() const { return m_items; }
    QRect itemRect(int index) const;
    QList<QRect> dividerRects() const;
    int itemAt(QPoint position) const;

    int highlighted() const { return m_highlighted; }
    void setHighlighted(int index);
    void clearHighlight() { setHighlighted(-1); }
    // A menu opened from the keyboard starts on its first item.
    void highlightFirstIfNone();

    // Handles a key of the open menu; false leaves it to the menu (moving to the neighbouring menu of the
    // menu bar, closing on Escape).
    bool handleKey(const QKeyEvent *event);

    QSize sizeHint() const override;

signals:
    void itemChosen(QAction *item);
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Layout
    {
        QList<QRect> items;
        QList<QRect> dividers;
        QList<QList<int>> columns; // item indices, top to bottom
        QList<int> columnOf;
        QSize size;
    };

    const Layout &layout() const;
    void invalidateLayout();
    void moveVertically(int step);
    bool moveAcross(int step);
    int itemWithAccessLetter(QChar letter) const;

    ColumnMenuHost &m_host;
    QList<QAction *> m_items;
    QList<bool> m_startsColumn;
    int m_highlighted = -1;
    mutable std::optional<Layout> m_layout;
};

} // namespace platform
