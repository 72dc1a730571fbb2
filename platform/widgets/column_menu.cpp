#include "platform/widgets/column_menu.h"

#include "platform/core/access_letters.h"
#include "platform/widgets/column_menu_accessible.h"
#include "platform/widgets/column_menu_caption.h"
#include "platform/widgets/column_menu_panel.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStringList>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include <string>
#include <utility>
#include <vector>

namespace platform {

ColumnMenu::ColumnMenu(const QString &title, QWidget *parent)
    : QMenu(escapedCaption(title), parent), m_host(new QWidgetAction(this)), m_panel(new ColumnMenuPanel(*this))
{
    installColumnMenuAccessibility();
    // The items live outside QMenu's own list, so that QMenu lays out only the panel that paints them.
    m_host->setDefaultWidget(m_panel);
    addAction(m_host);
    connect(m_panel, &ColumnMenuPanel::itemChosen, this, &ColumnMenu::chooseItem);
    connect(m_panel, &ColumnMenuPanel::layoutChanged, this, &ColumnMenu::panelLayoutChanged);
    connect(m_host, &QAction::triggered, this, &ColumnMenu::triggerPendingChoice);
    // QMenuBar opens a menu from the keyboard by making the menu's first action current.
    connect(m_host, &QAction::hovered, m_panel, &ColumnMenuPanel::highlightFirstIfNone);
    connect(this, &QMenu::aboutToShow, m_panel, &ColumnMenuPanel::clearHighlight);
    connect(this, &QMenu::aboutToHide, m_panel, &ColumnMenuPanel::clearHighlight);
}

QAction *ColumnMenu::addItem(const QString &caption, bool startsNewColumn)
{
    auto *item = new QAction(escapedCaption(caption), this);
    m_panel->addItem(item, startsNewColumn);
    return item;
}

QList<QAction *> ColumnMenu::items() const
{
    return m_panel->items();
}

QRect ColumnMenu::itemGeometry(const QAction *item) const
{
    const auto index = m_panel->items().indexOf(item);
    if (index < 0)
        return {};
    return m_panel->itemRect(static_cast<int>(index)).translated(actionGeometry(m_host).topLeft());
}

QList<QRect> ColumnMenu::columnDividers() const
{
    const QPoint origin = actionGeometry(m_host).topLeft();
    QList<QRect> dividers = m_panel->dividerRects();
    for (QRect &divider : dividers)
        divider.translate(origin);
    return dividers;
}

QAction *ColumnMenu::highlightedItem() const
{
    const int index = m_panel->highlighted();
    return index >= 0 ? m_panel->items()[index] : nullptr;
}

void ColumnMenu::chooseItem(QAction *item)
{
    if (!item || !m_panel->items().contains(item))
        return;
    if (!isVisible()) {
        item->trigger();
        return;
    }
    // QMenu's own activation closes this menu and every menu up to the menu bar, and lets the bar leave
    // its keyboard mode, before the action runs; the panel's action carries the choice through it.
    m_pendingChoice = item;
    setActiveAction(m_host);
    QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QMenu::keyPressEvent(&choose);
    // A menu that refused the activation (QMenu does so only while disabled) still runs the choice.
    triggerPendingChoice();
}

void ColumnMenu::keyPressEvent(QKeyEvent *event)
{
    if (m_panel->handleKey(event)) {
        event->accept();
        return;
    }
    QMenu::keyPressEvent(event);
}

void ColumnMenu::mousePressEvent(QMouseEvent *event)
{
    if (!passToPanel(event))
        QMenu::mousePressEvent(event);
}

void ColumnMenu::mouseMoveEvent(QMouseEvent *event)
{
    if (!passToPanel(event))
        QMenu::mouseMoveEvent(event);
}

void ColumnMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (!passToPanel(event))
        QMenu::mouseReleaseEvent(event);
}

// The window system hands the pointer over the panel to the panel itself; an event sent to the menu at a
// point of the panel (as QTest::mouseClick on the menu sends it) goes the same way.
bool ColumnMenu::passToPanel(const QMouseEvent *event)
{
    const QPoint local = m_panel->mapFrom(this, event->position().toPoint());
    if (!m_panel->isVisible() || !m_panel->rect().contains(local))
        return false;
    QMouseEvent forwarded(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
                          event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(m_panel, &forwarded);
    return true;
}

QStyleOptionMenuItem ColumnMenu::itemStyleOption(const QAction *item) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, item);
    // The item is not one of QMenu's actions, so QMenu cannot know it is highlighted; the panel says so.
    option.state &= ~(QStyle::State_Selected | QStyle::State_Sunken);
    return option;
}

void ColumnMenu::panelLayoutChanged()
{
    // A change of the panel's action is what makes QMenu measure the panel again.
    QStringList captions;
    for (const QAction *item : m_panel->items())
        captions.append(item->text());
    m_host->setText(captions.join(QStringLiteral(" | ")));
}

void ColumnMenu::triggerPendingChoice()
{
    if (QAction *item = std::exchange(m_pendingChoice, nullptr))
        item->trigger();
}

namespace {

// Marks the access letters of one menu's entries, recomputed from their plain captions.
void assignWithin(const QList<QAction *> &entries)
{
    std::vector<std::u16string> captions;
    captions.reserve(entries.size());
    for (const QAction *entry : entries)
        captions.push_back(plainCaption(entry->text()).toStdU16String());
    const std::vector<int> positions = accessLetterPositions(captions);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        entries[i]->setText(captionWithAccessLetter(QString::fromStdU16String(captions[index]), positions[index]));
    }
}

} // namespace

void assignAccessLetters(QMenuBar *bar)
{
    if (!bar)
        return;
    const QList<QAction *> entries = bar->actions();
    assignWithin(entries);
    for (const QAction *entry : entries) {
        if (auto *menu = qobject_cast<ColumnMenu *>(entry->menu()))
            assignWithin(menu->items());
    }
}

} // namespace platform
