/*
 * Tests a menu widget that lays its items out in columns, driving it inside a real main window by
 * mouse, by keyboard and through the accessibility interface. A layout table feeds a fixture that
 * builds the menu bar and gives it access letters; each item chosen afterwards is logged by object
 * name, along with the popup open at that moment. Tests open a menu, act on it, then compare that
 * log, the highlighted item, item geometry or grabbed pixels with expected values. The fixture is
 * rebuilt for each test function and data row, so no choice or open menu carries over.
 */
#include "platform/widgets/column_menu.h"
#include "tests/support/modal_boxes.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include <memory>

using platform::ColumnMenu;

namespace {

// One menu item as plain data. Items are listed in reading order, down a column and then on to the
// next, and the accessibility tests index them in that order.
struct ItemLayout
{
    // Becomes the action's object name, the key for lookups and for the log of choices, so it must
    // be unique across all the menus and not just within its own.
    const char *name;
    // Plain text without an access-letter mark; the letter is added after the whole bar is built.
    const char *caption;
    // True puts this item at the top of a new column. In the File menu it is set on the third and
    // fifth items, which gives columns of 2, 2 and 1.
    bool startsNewColumn;
};

struct MenuLayout
{
    const char *name;
    const char *title;
    std::vector<ItemLayout> items;
};

// The program's main menu, as its main window builds it.
const std::vector<MenuLayout> programMenus = {
    {"File1",
     "File",
     {{"Open1", "Open Original...", false},
      {"Save1", "Save Encrypted...", false},
      {"OpenEncrypted1", "Open Encrypted...", true},
      {"SaveOriginal1", "Save Original...", false},
      {"Exit1", "Exit", true}}},
    {"Vessik1", "Vessik", {{"Encrypt1", "Encrypt", false}, {"Decrypt1", "Decrypt", false}}},
    {"Window1",
     "Window",
     {{"ClearOriginal1", "Clear Original", false},
      {"ClearEncrypted1", "Clear Encrypted", false},
      {"ClearAll1", "Clear All", true}}},
    {"Help1", "Help", {{"About1", "About", false}}},
};

// A main window with the program's menu bar and a text field holding the focus, as a user finds it.
class MenuWindow
{
public:
    // Builds, names and connects everything before the window is shown, then gives the text field
    // the focus, which the keyboard tests expect to get back after a menu closes.
    MenuWindow()
    {
        m_window.setObjectName(QStringLiteral("main_f"));
        m_edit = new QLineEdit(&m_window);
        m_edit->setObjectName(QStringLiteral("key"));
        m_window.setCentralWidget(m_edit);
        QMenuBar *bar = m_window.menuBar();
        for (const MenuLayout &layout : programMenus) {
            auto *menu = new ColumnMenu(QString::fromLatin1(layout.title), bar);
            menu->setObjectName(QString::fromLatin1(layout.name));
            for (const ItemLayout &item : layout.items) {
                QAction *action = menu->addItem(QString::fromLatin1(item.caption), item.startsNewColumn);
                action->setObjectName(QString::fromLatin1(item.name));
                // The lambda captures this, so the fixture must stay at one address while its
                // window lives; the test class holds it through a pointer. Using the window as
                // context ends the connection when the window is destroyed.
                QObject::connect(action, &QAction::triggered, &m_window, [this, action] {
                    m_choices.append(action->objectName());
                    // Sampled while the command runs, because by the time a test looks the menu
                    // would be closed either way. This is what shows whether it closed before or
                    // after the trigger.
                    m_popupWhenChosen = QApplication::activePopupWidget();
                });
            }
            bar->addMenu(menu);
        }
        // Must follow the loop: a letter depends on which ones the neighbouring titles and items
        // have already taken, so the complete bar has to exist first.
        platform::assignAccessLetters(bar);
        m_window.resize(500, 300);
        m_window.show();
        m_window.activateWindow();
        m_edit->setFocus();
    }

    QMainWindow &window() { return m_window; }
    QLineEdit *edit() const { return m_edit; }
    QMenuBar *bar() { return m_window.menuBar(); }
    // Searches all descendants of the window by object name and gives null when none matches.
    ColumnMenu *menu(const QString &name) const { return m_window.findChild<ColumnMenu *>(name); }
    QAction *item(const QString &name) const { return m_window.findChild<QAction *>(name); }
    // Object names of the items chosen so far, in order.
    const QStringList &choices() const { return m_choices; }
    // Starts as null, so it says something only once an item has been chosen; tests check the list
    // of choices first.
    QWidget *popupWhenChosen() const { return m_popupWhenChosen; }

    // Clicks the middle of the menu's title. The position comes from the bar's own geometry, so it
    // is in the coordinates the click on the bar needs.
    void clickOnBar(ColumnMenu *menu)
    {
        QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->actionGeometry(menu->menuAction()).center());
    }

    // Presses keys by name ("Alt+F Down Return") as a user does: each goes to the open menu, or to the
    // window when no menu is open.
    void pressKeys(const QString &keys)
    {
        // Splitting on spaces means the space bar itself has to be written as "Space".
        for (const QString &name : keys.split(u' ', Qt::SkipEmptyParts)) {
            // Takes only the first combination of the parsed sequence, so each name must stand for
            // a single key press with its modifiers, such as "Shift+S".
            const QKeyCombination key = QKeySequence::fromString(name)[0];
            // Looked up again for each key, since the previous one may have opened, closed or
            // switched the menu. In "Alt+F Right Right Right Down" the first key goes to the
            // window, the next three to File and the last to Vessik.
            QWidget *target = QApplication::activePopupWidget();
            if (!target)
                target = &m_window;
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
        }
    }

private:
    QMainWindow m_window;
    QLineEdit *m_edit;
    QStringList m_choices;
    QWidget *m_popupWhenChosen = nullptr;
};

// The key binding a screen reader hears over AT-SPI: the first action's own bindings, else the accelerator.
QString announcedKeyBinding(QAccessibleInterface *element)
{
    // Stays empty when the element has neither source, so the result is then an empty string
    // rather than a failure.
    QStringList bindings;
    if (QAccessibleActionInterface *actions = element->actionInterface(); actions && !actions->actionNames().isEmpty())
        bindings = actions->keyBindingsForAction(actions->actionNames().constFirst());
    if (bindings.isEmpty() && !element->text(QAccessible::Accelerator).isEmpty())
        bindings << element->text(QAccessible::Accelerator);
    return bindings.join(u';');
}

// Renders the widget to an image in one fixed format. QImage treats images of different formats as
// unequal, so a common format keeps the comparisons about the pixels.
QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which wrap every run, and the
// slots ending in _data, which supply rows to the test of the same name.
class ColumnMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void accessLettersOfTheProgramMenus_data();
    void accessLettersOfTheProgramMenus();
    void ampersandsStayLiteralAndLettersStayPut();

    void itemsStandInColumns_data();
    void itemsStandInColumns();
    void dividersArePainted();

    void clickChoosesExactlyThatItem_data();
    void clickChoosesExactlyThatItem();
    void hoverHighlightsTheItemUnderThePointer();

    void altLetterOpensTheMenuOnItsFirstItem_data();
    void altLetterOpensTheMenuOnItsFirstItem();
    void keysDriveTheMenu_data();
    void keysDriveTheMenu();
    void focusGoesBackAfterAKeyboardChoice();

    void accessibilityShowsTheItems();
    void accessibilityPressChoosesTheItem();
    void accessibilityTellsTheAccessLetters_data();
    void accessibilityTellsTheAccessLetters();

private:
    std::unique_ptr<MenuWindow> m_menus;
};

// A failure to become active stops the test here, as the keyboard and focus checks need an active
// window.
void ColumnMenuTest::init()
{
    m_menus = std::make_unique<MenuWindow>();
    QVERIFY(QTest::qWaitForWindowActive(&m_menus->window()));
}

void ColumnMenuTest::cleanup()
{
    // Closes a menu that a test left open, as the "Alt+F Z" row does, before the window that owns
    // it is destroyed.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_menus.reset();
    // Has to come after the reset, because until then the fixture's own main window is still a
    // top-level window.
    QCOMPARE(testing_support::strayTopLevelWindows(), QStringList());
}

// Expected texts with the letter marked by an ampersand. Each caption takes its first letter not
// yet used in the same menu: in Window, "Clear Original" takes C, "Clear Encrypted" falls to L,
// and "Clear All" finds C and L gone and takes E.
void ColumnMenuTest::accessLettersOfTheProgramMenus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("File") << "File1"
                          << "&File";
    QTest::newRow("Vessik") << "Vessik1"
                            << "&Vessik";
    QTest::newRow("Window") << "Window1"
                            << "&Window";
    QTest::newRow("Help") << "Help1"
                          << "&Help";
    QTest::newRow("Open Original") << "Open1"
                                   << "&Open Original...";
    QTest::newRow("Save Encrypted") << "Save1"
                                    << "&Save Encrypted...";
    QTest::newRow("Open Encrypted") << "OpenEncrypted1"
                                    << "O&pen Encrypted...";
    QTest::newRow("Save Original") << "SaveOriginal1"
                                   << "S&ave Original...";
    QTest::newRow("Exit") << "Exit1"
                          << "&Exit";
    QTest::newRow("Encrypt") << "Encrypt1"
                             << "&Encrypt";
    QTest::newRow("Decrypt") << "Decrypt1"
                             << "&Decrypt";
    QTest::newRow("Clear Original") << "ClearOriginal1"
                                    << "&Clear Original";
    QTest::newRow("Clear Encrypted") << "ClearEncrypted1"
                                     << "C&lear Encrypted";
    QTest::newRow("Clear All") << "ClearAll1"
                               << "Cl&ear All";
    QTest::newRow("About") << "About1"
                           << "&About";
}

void ColumnMenuTest::accessLettersOfTheProgramMenus()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    const ColumnMenu *menu = m_menus->menu(name);
    // A menu's title lives on its menu action, which is reached through the menu; a name that
    // matches no menu is looked up as an item instead.
    const QAction *action = menu ? menu->menuAction() : m_menus->item(name);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
}

// Uses a bar of its own, because the program's captions contain no ampersand.
void ColumnMenuTest::ampersandsStayLiteralAndLettersStayPut()
{
    QMenuBar bar;
    auto *menu = new ColumnMenu(QStringLiteral("Fish & Chips"), &bar);
    QAction *salt = menu->addItem(QStringLiteral("& Salt"));
    QAction *and2 = menu->addItem(QStringLiteral("&&"), true);
    QAction *fish = menu->addItem(QStringLiteral("Fish"));
    bar.addMenu(menu);
    // A literal ampersand is doubled as soon as the item is added, before any letters are
    // assigned.
    QCOMPARE(salt->text(), QStringLiteral("&& Salt"));

    platform::assignAccessLetters(&bar);
    // The second call must change nothing: marks already present may be neither doubled nor moved
    // to another letter.
    platform::assignAccessLetters(&bar);
    // The title and the item "Fish" both get F, since titles compete only with titles and items
    // only with items of their menu.
    QCOMPARE(menu->title(), QStringLiteral("&Fish && Chips"));
    QCOMPARE(salt->text(), QStringLiteral("&& &Salt"));
    // Two literal ampersands become four, and with no letter in the caption there is nothing to
    // mark, so no shortcut results.
    QCOMPARE(and2->text(), QStringLiteral("&&&&"));
    QCOMPARE(fish->text(), QStringLiteral("&Fish"));
    QCOMPARE(QKeySequence::mnemonic(salt->text()), QKeySequence(Qt::ALT | Qt::Key_S));
    QCOMPARE(QKeySequence::mnemonic(and2->text()), QKeySequence());
}

void ColumnMenuTest::itemsStandInColumns_data()
{
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QList<QStringList>>("columns");
    QTest::newRow("File") << "File1"
                          << QList<QStringList>{{"Open1", "Save1"}, {"OpenEncrypted1", "SaveOriginal1"}, {"Exit1"}};
    QTest::newRow("Window") << "Window1" << QList<QStringList>{{"ClearOriginal1", "ClearEncrypted1"}, {"ClearAll1"}};
    QTest::newRow("Vessik") << "Vessik1" << QList<QStringList>{{"Encrypt1", "Decrypt1"}};
}

// Walks the expected columns from left to right and checks each item's rectangle against the one
// above it and against the previous column.
void ColumnMenuTest::itemsStandInColumns()
{
    QFETCH(QString, menuName);
    QFETCH(QList<QStringList>, columns);
    ColumnMenu *menu = m_menus->menu(menuName);
    m_menus->clickOnBar(menu);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);

    const QList<QRect> dividers = menu->columnDividers();
    // Dividers stand only between columns: two for the three of File, none for the single one of
    // Vessik.
    QCOMPARE(dividers.size(), columns.size() - 1);
    int previousRight = -1;
    for (qsizetype column = 0; column < columns.size(); ++column) {
        const QRect first = menu->itemGeometry(m_menus->item(columns[column][0]));
        int right = first.right();
        int nextTop = first.top();
        for (const QString &name : columns[column]) {
            const QAction *item = m_menus->item(name);
            const QRect geometry = menu->itemGeometry(item);
            QVERIFY2(menu->rect().contains(geometry), qPrintable(name));
            QCOMPARE(geometry.left(), first.left());
            QCOMPARE(geometry.width(), first.width()); // the highlight spans the column
            QCOMPARE(geometry.top(), nextTop);
            // Drops the access-letter mark, which takes no width on screen. The column must be
            // wider than the bare caption, leaving room around it.
            const int captionWidth = menu->fontMetrics().horizontalAdvance(item->text().remove(u'&'));
            QVERIFY2(geometry.width() > captionWidth, qPrintable(name));
            // Items must touch without gap or overlap. QRect's bottom is the last row inside, so
            // an item with top 0 and height 20 has bottom 19 and the next must start at 20.
            nextTop = geometry.bottom() + 1;
            right = std::max(right, geometry.right());
        }
        // All columns start at the same height as the first.
        QCOMPARE(menu->itemGeometry(m_menus->item(columns[column][0])).top(),
                 menu->itemGeometry(m_menus->item(columns[0][0])).top());
        if (column > 0) {
            // Divider i lies between columns i and i + 1, hence the index one below the current
            // column. It may not overlap the items on either side.
            const QRect divider = dividers[column - 1];
            QVERIFY(first.left() > previousRight);
            QVERIFY(divider.left() > previousRight);
            QVERIFY(divider.right() < first.left());
        }
        previousRight = right;
    }
}

// Checks pixels, since correct divider rectangles alone do not show that anything is drawn in
// them.
void ColumnMenuTest::dividersArePainted()
{
    ColumnMenu *menu = m_menus->menu(QStringLiteral("File1"));
    m_menus->clickOnBar(menu);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    const QImage image = grabbed(menu);
    const QList<QRect> dividers = menu->columnDividers();
    QCOMPARE(dividers.size(), 2);
    for (const QRect &divider : dividers) {
        const int y = divider.center().y();
        // The leftmost pixel serves as background, so the rectangle must be wider than its line
        // and begin beside it; one filled edge to edge with a single colour would fail.
        const QRgb background = image.pixel(divider.left(), y);
        bool lineSeen = false;
        for (int x = divider.left(); x <= divider.right(); ++x)
            lineSeen = lineSeen || image.pixel(x, y) != background;
        QVERIFY2(lineSeen, "no bar between the columns");
    }
}

// Generates a row for each item of the layout table, eleven in all, so an item added there is
// covered without further work. Captions serve as row names and should stay distinct.
void ColumnMenuTest::clickChoosesExactlyThatItem_data()
{
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QString>("itemName");
    for (const MenuLayout &menu : programMenus) {
        for (const ItemLayout &item : menu.items)
            QTest::newRow(item.caption) << menu.name << item.name;
    }
}

void ColumnMenuTest::clickChoosesExactlyThatItem()
{
    QFETCH(QString, menuName);
    QFETCH(QString, itemName);
    ColumnMenu *menu = m_menus->menu(menuName);
    m_menus->clickOnBar(menu);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);

    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemGeometry(m_menus->item(itemName)).center());
    // Comparing the whole list also catches a click that triggers twice or reaches a neighbouring
    // item.
    QCOMPARE(m_menus->choices(), QStringList{itemName});
    QCOMPARE(m_menus->popupWhenChosen(), nullptr); // the command runs with the menu closed
    QVERIFY(!menu->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void ColumnMenuTest::hoverHighlightsTheItemUnderThePointer()
{
    ColumnMenu *menu = m_menus->menu(QStringLiteral("File1"));
    m_menus->clickOnBar(menu);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    QCOMPARE(menu->highlightedItem(), nullptr); // opened by the mouse: nothing highlighted yet
    // Reference picture with no highlight; it must be taken before the pointer first moves over an
    // item.
    const QImage plain = grabbed(menu);

    for (QAction *item : menu->items()) {
        const QRect geometry = menu->itemGeometry(item);
        QTest::mouseMove(menu, geometry.center());
        QTRY_COMPARE(menu->highlightedItem(), item);
        const QImage highlighted = grabbed(menu);
        QVERIFY2(highlighted.copy(geometry) != plain.copy(geometry), qPrintable(item->objectName()));
        for (const QAction *other : menu->items()) {
            if (other != item) {
                const QRect elsewhere = menu->itemGeometry(other);
                // Every other item must look as it did in the reference, which proves both that
                // the previous highlight was removed and that the new one does not spill over.
                QVERIFY2(highlighted.copy(elsewhere) == plain.copy(elsewhere), qPrintable(other->objectName()));
            }
        }
    }
    QVERIFY(m_menus->choices().isEmpty());
}

void ColumnMenuTest::altLetterOpensTheMenuOnItsFirstItem_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QString>("firstItem");
    QTest::newRow("Alt+F") << "Alt+F"
                           << "File1"
                           << "Open1";
    QTest::newRow("Alt+V") << "Alt+V"
                           << "Vessik1"
                           << "Encrypt1";
    QTest::newRow("Alt+W") << "Alt+W"
                           << "Window1"
                           << "ClearOriginal1";
    QTest::newRow("Alt+H") << "Alt+H"
                           << "Help1"
                           << "About1";
}

void ColumnMenuTest::altLetterOpensTheMenuOnItsFirstItem()
{
    QFETCH(QString, keys);
    QFETCH(QString, menuName);
    QFETCH(QString, firstItem);
    m_menus->pressKeys(keys);
    ColumnMenu *menu = m_menus->menu(menuName);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    // Opening by keyboard highlights the first item at once, whereas opening by mouse highlights
    // none.
    QCOMPARE(menu->highlightedItem(), m_menus->item(firstItem));
    QVERIFY(m_menus->choices().isEmpty());
}

// Each row starts from a fresh window with no menu open, so its keys begin with the Alt letter
// that opens one. File's columns are Open1 and Save1, then OpenEncrypted1 and SaveOriginal1, then
// Exit1.
void ColumnMenuTest::keysDriveTheMenu_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("openMenu"); // the menu left open, or empty

    const QStringList none;
    QTest::newRow("letter P chooses Open Encrypted") << "Alt+F P" << QStringList{"OpenEncrypted1"} << "";
    QTest::newRow("letter in lower case") << "Alt+F a" << QStringList{"SaveOriginal1"} << "";
    QTest::newRow("letter with Alt") << "Alt+F Alt+E" << QStringList{"Exit1"} << "";
    QTest::newRow("letter with Shift") << "Alt+F Shift+S" << QStringList{"Save1"} << "";
    // E also belongs to Exit and Encrypt in other menus; only the open menu's letters count.
    QTest::newRow("letter of another menu's item") << "Alt+W E" << QStringList{"ClearAll1"} << "";
    QTest::newRow("letter of no item keeps the menu open") << "Alt+F Z" << none << "File1";
    QTest::newRow("Enter on the first item") << "Alt+F Return" << QStringList{"Open1"} << "";
    QTest::newRow("keypad Enter") << "Alt+F Down Enter" << QStringList{"Save1"} << "";
    // Two items in the column: Down moves to Save1, the second Down returns to Open1 and does not
    // run on into the next column.
    QTest::newRow("Down wraps round in the column") << "Alt+F Down Down Return" << QStringList{"Open1"} << "";
    QTest::newRow("Up wraps round in the column") << "Alt+F Up Return" << QStringList{"Save1"} << "";
    QTest::newRow("Right keeps the row") << "Alt+F Down Right Return" << QStringList{"SaveOriginal1"} << "";
    // Down and Right reach SaveOriginal1 in the second row; the last column has one row only, so
    // the next Right settles on Exit1.
    QTest::newRow("Right into a shorter column") << "Alt+F Down Right Right Return" << QStringList{"Exit1"} << "";
    QTest::newRow("Left goes back a column") << "Alt+F Right Right Left Return" << QStringList{"OpenEncrypted1"} << "";
    QTest::newRow("Down in a one-item column") << "Alt+F End Down Return" << QStringList{"Exit1"} << "";
    QTest::newRow("Home") << "Alt+F End Home Return" << QStringList{"Open1"} << "";
    QTest::newRow("Right past the last column opens the next menu") << "Alt+F Right Right Right" << none << "Vessik1";
    // The third Right leaves File and opens Vessik with its first item highlighted, which is why a
    // single Down reaches Decrypt1.
    QTest::newRow("next menu chosen from") << "Alt+F Right Right Right Down Return" << QStringList{"Decrypt1"} << "";
    QTest::newRow("Left before the first column opens the previous menu") << "Alt+W Left" << none << "Vessik1";
    // Left from File, the first menu, wraps to Help, where A chooses About.
    QTest::newRow("Left in the first menu wraps to the last") << "Alt+F Left A" << QStringList{"About1"} << "";
    QTest::newRow("Escape closes without choosing") << "Alt+F Down Escape" << none << "";
    QTest::newRow("Space does not choose") << "Alt+F Space" << none << "File1";
    QTest::newRow("Encrypt in the Vessik menu") << "Alt+V E" << QStringList{"Encrypt1"} << "";
    QTest::newRow("Decrypt in the Vessik menu") << "Alt+V D" << QStringList{"Decrypt1"} << "";
}

void ColumnMenuTest::keysDriveTheMenu()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, chosen);
    QFETCH(QString, openMenu);
    m_menus->pressKeys(keys);
    QCOMPARE(m_menus->choices(), chosen);
    if (!chosen.isEmpty())
        QCOMPARE(m_menus->popupWhenChosen(), nullptr);
    QWidget *expectedPopup = openMenu.isEmpty() ? nullptr : m_menus->menu(openMenu);
    // Compared at once, without retrying, so opening, closing and switching menus must be finished
    // by the time the key press returns.
    QCOMPARE(QApplication::activePopupWidget(), expectedPopup);
}

void ColumnMenuTest::focusGoesBackAfterAKeyboardChoice()
{
    m_menus->pressKeys(QStringLiteral("Alt+F P"));
    QCOMPARE(m_menus->choices(), QStringList{"OpenEncrypted1"});
    // Retried because the focus may return only after events are processed. Typing afterwards
    // shows that key presses really arrive in the field.
    QTRY_COMPARE(QApplication::focusWidget(), m_menus->edit());
    QTest::keyClicks(m_menus->edit(), QStringLiteral("12"));
    QCOMPARE(m_menus->edit()->text(), QStringLiteral("12"));
}

// Checks the tree of items while the menu is still closed, then opens it for what depends on being
// shown: position and focus.
void ColumnMenuTest::accessibilityShowsTheItems()
{
    ColumnMenu *menu = m_menus->menu(QStringLiteral("File1"));
    QAccessibleInterface *menuInterface = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(menuInterface);
    QCOMPARE(menuInterface->role(), QAccessible::PopupMenu);
    QCOMPARE(menuInterface->text(QAccessible::Name), QStringLiteral("File"));
    const QStringList names{"Open Original...", "Save Encrypted...", "Open Encrypted...", "Save Original...", "Exit"};
    // Five children for five items: the two column dividers are not exposed as elements.
    QCOMPARE(menuInterface->childCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QAccessibleInterface *item = menuInterface->child(i);
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        // The accessible name is the plain caption without the access-letter mark; the letter is
        // reported separately as a key binding.
        QCOMPARE(item->text(QAccessible::Name), names[i]);
        QCOMPARE(item->parent(), menuInterface);
        QCOMPARE(menuInterface->indexOfChild(item), i);
        QCOMPARE(menuInterface->child(i), item); // the same interface each time
        QVERIFY(item->actionInterface());
        QCOMPARE(item->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }

    // Open, the items have places on the screen and the highlighted one has the focus.
    m_menus->pressKeys(QStringLiteral("Alt+F Down"));
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    QAccessibleInterface *save = menuInterface->child(1);
    QCOMPARE(menuInterface->focusChild(), save);
    QVERIFY(save->state().focused);
    // Accessible rectangles and hit tests both use screen coordinates, so the centre can be passed
    // on without mapping.
    QCOMPARE(menuInterface->childAt(save->rect().center().x(), save->rect().center().y()), save);
}

void ColumnMenuTest::accessibilityPressChoosesTheItem()
{
    ColumnMenu *menu = m_menus->menu(QStringLiteral("File1"));
    m_menus->clickOnBar(menu);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    // Children are counted from 0 in item order across the columns, so 4 is Exit, the fifth item.
    QAccessibleInterface *exit = QAccessible::queryAccessibleInterface(menu)->child(4);
    exit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_menus->choices(), QStringList{"Exit1"});
    QVERIFY(!menu->isVisible());

    // A closed menu's item can be pressed too, and so can its action be triggered in code.
    exit->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    m_menus->item(QStringLiteral("Open1"))->trigger();
    QCOMPARE(m_menus->choices(), (QStringList{"Exit1", "Exit1", "Open1"}));
}

void ColumnMenuTest::accessibilityTellsTheAccessLetters_data()
{
    QTest::addColumn<QString>("menu"); // empty: the menu bar
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("binding");
    // Takes plain literals and converts them to the column types, because streamed values must
    // match the declared QString and int columns.
    const auto row = [](const char *name, const char *menu, int index, const char *binding) {
        QTest::newRow(name) << QString::fromLatin1(menu) << index << QString::fromLatin1(binding);
    };
    // The menu bar's own items, which the drop-down items are to match.
    row("bar: File", "", 0, "Alt+F");
    // Help is the fourth title on the bar, so its index is 3.
    row("bar: Help", "", 3, "Alt+H");
    row("File: Open Original...", "File1", 0, "Alt+O");
    row("File: Save Encrypted...", "File1", 1, "Alt+S");
    row("File: Open Encrypted...", "File1", 2, "Alt+P");
    row("File: Save Original...", "File1", 3, "Alt+A");
    row("File: Exit", "File1", 4, "Alt+E");
    row("Vessik: Encrypt", "Vessik1", 0, "Alt+E");
    row("Vessik: Decrypt", "Vessik1", 1, "Alt+D");
    row("Window: Clear Original", "Window1", 0, "Alt+C");
    row("Window: Clear Encrypted", "Window1", 1, "Alt+L");
    row("Window: Clear All", "Window1", 2, "Alt+E");
    row("Help: About", "Help1", 0, "Alt+A");
}

void ColumnMenuTest::accessibilityTellsTheAccessLetters()
{
    QFETCH(QString, menu);
    QFETCH(int, index);
    QFETCH(QString, binding);
    // The bar and the menu are different pointer types, so one branch is cast to QObject to give
    // the expression a common type.
    QObject *holder = menu.isEmpty() ? static_cast<QObject *>(m_menus->bar()) : m_menus->menu(menu);
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(holder)->child(index);
    QVERIFY(element);
    QCOMPARE(element->role(), QAccessible::MenuItem);
    QCOMPARE(announcedKeyBinding(element), binding);
}

// Supplies main() with a QApplication, which widgets need. The class is declared in a source file,
// so its generated meta-object code has to be included below.
QTEST_MAIN(ColumnMenuTest)
#include "column_menu_test.moc"
