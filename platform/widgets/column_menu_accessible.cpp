/*
 * Presents a ColumnMenu to screen readers as a popup menu with one child interface for each item.
 * Qt's accessibility layer calls the factory at the bottom when it wants an interface for an
 * object, and the factory builds the menu's interface. That one makes item interfaces on demand
 * and remembers the id and pointer of each, so that repeated queries give the same object and its
 * destructor can remove what is left. Caption, place and highlight are read from the menu at each
 * call, so nothing here needs refreshing when the menu changes.
 */
#include "platform/widgets/column_menu_accessible.h"

#include "platform/widgets/column_menu.h"
#include "platform/widgets/column_menu_caption.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

#include <mutex>

namespace platform {

namespace {

// An item is a QAction and not a widget, so this interface derives its parent, place and state
// from the menu instead of building on QAccessibleWidget.
class ColumnMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ColumnMenuItemAccessible(ColumnMenu *menu, QAction *item) : m_menu(menu), m_item(item) {}

    // Both pointers are guarded and turn null when the menu or the action is destroyed, which can
    // happen while this interface still exists. Methods that need both ask here before following
    // them.
    bool isValid() const override { return m_menu && m_item; }
    QObject *object() const override { return m_item; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return plainCaption(m_item->text());
        // The access letter, told the way the menu bar's own items tell theirs ("Alt+O"); screen readers
        // announce it as the item's key binding.
        if (kind == QAccessible::Accelerator) {
            const QChar letter = markedAccessLetter(m_item->text());
            if (letter.isNull())
                return {};
            // Qt numbers the keys A to Z by their upper-case characters, and markedAccessLetter
            // returns upper case, so the letter converts directly: "&Save" gives 'S' and then
            // Alt+S.
            return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(letter.unicode())))
                .toString(QKeySequence::NativeText);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Accessibility clients work in screen coordinates. Only the corner needs mapping, as the
        // size is the same in both systems.
        const QRect local = m_menu->itemGeometry(m_item);
        return QRect(m_menu->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.focusable = true;
        if (!m_menu->isVisible()) {
            state.invisible = true;
            state.offscreen = true;
        }
        // The panel never takes the keyboard focus, so the highlight is what counts as focus for a
        // screen reader.
        if (m_menu->highlightedItem() == m_item) {
            state.focused = true;
            state.hotTracked = true;
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // With two base classes, the action part lies at another address than the object itself.
        // The explicit cast yields that address, which the caller turns straight back from void *
        // into the action interface.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction())
            m_menu->chooseItem(m_item);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<ColumnMenu> m_menu;
    QPointer<QAction> m_item;
};

class ColumnMenuAccessible : public QAccessibleWidget
{
public:
    explicit ColumnMenuAccessible(ColumnMenu *menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    ~ColumnMenuAccessible() override
    {
        // The cache drops an item's interface when its action goes; drop the ones still there.
        for (auto it = m_itemIds.cbegin(); it != m_itemIds.cend(); ++it) {
            // An id alone does not prove that the entry is still ours: the lookup gives null once
            // the interface is gone, and a reused id would give another pointer.
            if (QAccessible::accessibleInterface(it->id) == it->item)
                QAccessible::deleteAccessibleInterface(it->id);
        }
    }

    int childCount() const override { return static_cast<int>(menu()->items().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> items = menu()->items();
        if (index < 0 || index >= items.size())
            return nullptr;
        QAction *item = items[index];
        if (const auto found = m_itemIds.constFind(item); found != m_itemIds.cend()) {
            // An entry goes stale when its interface has left Qt's cache, for example because its
            // action was destroyed and a new one got the same address. The lookup then finds no
            // match, and the insert below overwrites the entry.
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(found->id); known == found->item)
                return known;
        }
        auto *created = new ColumnMenuItemAccessible(menu(), item);
        // Registering hands the interface over to Qt's cache, which deletes it; the hash only
        // remembers it.
        m_itemIds.insert(item, {QAccessible::registerAccessibleInterface(created), created});
        return created;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->role() != QAccessible::MenuItem)
            return -1;
        // An interface that belongs to another menu's item ends up as -1 too, since its action is
        // not in this list.
        return static_cast<int>(menu()->items().indexOf(qobject_cast<QAction *>(child->object())));
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = menu()->mapFromGlobal(QPoint(x, y));
        const QList<QAction *> items = menu()->items();
        for (int i = 0; i < items.size(); ++i) {
            if (menu()->itemGeometry(items[i]).contains(local))
                return child(i);
        }
        return nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        // Without a highlighted item this searches for nullptr, which gives -1 and so no focus
        // child.
        const int index = static_cast<int>(menu()->items().indexOf(menu()->highlightedItem()));
        return index >= 0 ? child(index) : nullptr;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return plainCaption(menu()->title());
        return QAccessibleWidget::text(kind);
    }

    // A menu of the bar hangs below the bar's entry for it, as a QMenu does.
    QAccessibleInterface *parent() const override
    {
        QAction *entry = menu()->menuAction();
        const QList<QObject *> holders = entry->associatedObjects();
        for (QObject *holder : holders) {
            auto *bar = qobject_cast<QMenuBar *>(holder);
            if (!bar)
                continue;
            // The bar's interface numbers its children in the order of the bar's actions, so the
            // entry's index there finds its interface. A menu that hangs in no bar falls through
            // to the widget's own parent.
            const auto index = bar->actions().indexOf(entry);
            QAccessibleInterface *barInterface = QAccessible::queryAccessibleInterface(bar);
            if (index >= 0 && barInterface)
                return barInterface->child(static_cast<int>(index));
        }
        return QAccessibleWidget::parent();
    }

private:
    struct ItemId
    {
        QAccessible::Id id;
        // Only compared, never followed, because the interface may already have been deleted.
        QAccessibleInterface *item;
    };

    ColumnMenu *menu() const { return static_cast<ColumnMenu *>(widget()); }

    // Mutable because Qt declares child() const, yet the first request for an item has to record
    // its interface.
    mutable QHash<QAction *, ItemId> m_itemIds;
};

// Qt tries the class names of an object from its own class up through its bases, so a subclass of
// ColumnMenu arrives here as well. Returning nullptr lets Qt go on to other factories.
QAccessibleInterface *columnMenuFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(ColumnMenu::staticMetaObject.className())) {
        if (auto *menu = qobject_cast<ColumnMenu *>(object))
            return new ColumnMenuAccessible(menu);
    }
    return nullptr;
}

} // namespace

void installColumnMenuAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(columnMenuFactory); });
}

} // namespace platform
