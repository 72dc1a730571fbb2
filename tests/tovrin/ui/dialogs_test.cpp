/*
 * Tests the key reminder and the about box as real windows: how they are built, how they open,
 * hide and reopen, and which pictures they show. Each test creates its dialogs on the stack or in
 * a unique_ptr, finds child widgets by object name, and opens the dialogs through showDialog(),
 * which calls the dialog's own show method. Tests with a matching _data function run once per row.
 * The two component tables share their columns and one checking function. Since each test builds
 * its own dialogs, positions and key texts do not pass from one test to the next.
 */
#include "platform/widgets/program_icon.h"
#include "tests/support/modal_boxes.h"
#include "tovrin/ui/about_box.h"
#include "tovrin/ui/key_reminder.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using testing_support::strayTopLevelWindows;

namespace {

// Stands for a width or height in a QRect of the component tables. QRect keeps such a value:
// QRect(128, 8, -1, -1) stores 126 as its right edge, and width() gives 126 - 128 + 1 = -1 again,
// while topLeft() stays (128, 8).
constexpr int sizedToText = -1;

enum class HideBy
{
    ButtonClick,
    EnterKey,
    ReturnKey,
    CloseCall,
    TitleBarCloseBox,
};

// Reads the pixmap set on the label, not what the label paints, so any scaling by the label would
// not show here. The fixed ARGB32 format lets callers compare pixel and alpha values directly.
QImage shownPicture(const QLabel *label)
{
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Lets a test data column carry the enum. The macro specializes a Qt template, so it must stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(HideBy)

class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void bothAreCreatedHiddenWithTheirCaptionsAndSizes();
    void borderIsFixedWithOnlyACloseBox();
    void onlyTheReminderStaysOnTop();

    // Qt Test pairs a slot with the _data slot of the same name and calls it once for each row, so
    // the two must be renamed together.
    void reminderComponents_data();
    void reminderComponents();
    void aboutComponents_data();
    void aboutComponents();
    void promptEndsLeftOfTheKey();
    void commentWrapsInsideThePanel();

    void shownDialogIsActiveWithOkFocused_data();
    void shownDialogIsActiveWithOkFocused();
    void hidingKeepsTheWindow_data();
    void hidingKeepsTheWindow();
    void escapeDoesNothing_data();
    void escapeDoesNothing();

    void reminderFirstOpensAtItsDesignedPlace();
    void reminderReopensWhereItWasLeft();
    void dialogsReopenWhereTheyWereLeft_data();
    void dialogsReopenWhereTheyWereLeft();
    void aboutIsCentredTheFirstTime();
    void aboutReopensWhereItWasMovedNotCentred();

    void secondReminderReusesTheWindowWithTheSecondKey();
    void reminderComesToFrontOverTheMainWindow();
    void keyTooWideIsCutOffAndWindowKeepsItsSize();

    void keyPictureBackgroundIsTransparent();
    void programIconHasSixteenColoursAt32();
    void openDialogsDoNotKeepTheProgramAlive();

private:
    static void showDialog(QDialog &dialog);
};

// Picks the show method by the dialog's real type, because placing and activating are checked
// through showReminder() and showAbout(), not through QDialog::show(). A dialog of another type
// would not be shown, and the wait would time out and fail.
void DialogsTest::showDialog(QDialog &dialog)
{
    if (auto *reminder = qobject_cast<tovrin::KeyReminder *>(&dialog))
        reminder->showReminder();
    else if (auto *about = qobject_cast<tovrin::AboutBox *>(&dialog))
        about->showAbout();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// Qt Test calls this after each test function and each data row, when the test's local dialogs are
// already destroyed. Any window still listed then was left behind by that test.
void DialogsTest::cleanup()
{
    QCOMPARE(strayTopLevelWindows(), QStringList());
}

void DialogsTest::bothAreCreatedHiddenWithTheirCaptionsAndSizes()
{
    tovrin::AboutBox about;
    tovrin::KeyReminder war;
    QVERIFY(!about.isVisible());
    QVERIFY(!war.isVisible());
    QCOMPARE(about.objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(war.objectName(), QStringLiteral("war"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(war.windowTitle(), QStringLiteral("Warning !"));
    QCOMPARE(about.size(), QSize(298, 185));
    QCOMPARE(war.size(), QSize(341, 104));
    QVERIFY(war.isWindow());
    QVERIFY(about.isWindow());
    // With this attribute close() would delete the dialog, while the program shows the same object
    // again later. Here it would also delete an object on the stack.
    QVERIFY(!war.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!about.testAttribute(Qt::WA_DeleteOnClose));
    // The key label stays empty until setKeyText() is called.
    QCOMPARE(war.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QString());
}

void DialogsTest::borderIsFixedWithOnlyACloseBox()
{
    tovrin::AboutBox about;
    tovrin::KeyReminder war;
    // The casts give both list elements the same type, which the braced list needs.
    for (QDialog *dialog : {static_cast<QDialog *>(&about), static_cast<QDialog *>(&war)}) {
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what keep the border from resizing the window.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!dialog->isSizeGripEnabled());
        // QIcon has no comparison of its own, so both icons are rendered at the same size and
        // compared as images.
        QCOMPARE(dialog->windowIcon().pixmap(32, 32).toImage(), platform::programIcon().pixmap(32, 32).toImage());
    }
}

void DialogsTest::onlyTheReminderStaysOnTop()
{
    tovrin::AboutBox about;
    tovrin::KeyReminder war;
    QVERIFY(war.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!about.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Both component tables begin with this call. The order of the columns is the order of the values
// streamed into each row, and checkComponent() fetches them by these names.
static void componentColumns()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry"); // width or height sizedToText: one line of the text
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontPixels");
}

// Takes its expected values from the current data row through QFETCH, so it may be called only
// from a test whose _data function used componentColumns().
static void checkComponent(const QWidget &window)
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, fontPixels);

    const auto *widget = window.findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    // The position is relative to the parent widget: for what lies in the about box's panel it
    // counts from the panel's corner, not the window's.
    QCOMPARE(widget->pos(), geometry.topLeft());
    const QSize natural = widget->sizeHint();
    // Label1 has a width of -1 in its row, so its size hint is expected; Button1 has 75, which is
    // taken as it stands.
    QCOMPARE(widget->width(), geometry.width() == sizedToText ? natural.width() : geometry.width());
    QCOMPARE(widget->height(), geometry.height() == sizedToText ? natural.height() : geometry.height());
    QCOMPARE(widget->font().pixelSize(), fontPixels);
    // A widget that is neither a label nor a button gets no text check; its row holds an empty
    // text.
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        QCOMPARE(label->text(), text);
        // The size hint of a label with two lines would match its height just as well, so only a
        // height below two line spacings proves that the text stands on one line.
        if (geometry.height() == sizedToText)
            QVERIFY2(label->height() < 2 * label->fontMetrics().lineSpacing(), "one line");
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        QCOMPARE(button->text(), text);
    }
}

void DialogsTest::reminderComponents_data()
{
    componentColumns();
    QTest::newRow("Image1") << "Image1" << QRect(8, 16, 49, 49) << QString() << 11;
    QTest::newRow("Label1") << "Label1" << QRect(128, 8, sizedToText, sizedToText) << "Warning !" << 16;
    QTest::newRow("Label2") << "Label2" << QRect(64, 40, sizedToText, sizedToText)
                            << "Remember your key for decryption:" << 13;
    // No key has been set when this row is checked, so the text is empty and only the place and
    // font tell the label's design.
    QTest::newRow("Label3") << "Label3" << QRect(283, 40, sizedToText, sizedToText) << QString() << 13;
    QTest::newRow("Button1") << "Button1" << QRect(144, 72, 75, 25) << "OK" << 11;
}

void DialogsTest::reminderComponents()
{
    tovrin::KeyReminder war;
    checkComponent(war);
}

void DialogsTest::aboutComponents_data()
{
    componentColumns();
    QTest::newRow("Panel1") << "Panel1" << QRect(8, 8, 281, 137) << QString() << 11;
    QTest::newRow("ProgramIcon") << "ProgramIcon" << QRect(8, 8, 65, 57) << QString() << 11;
    QTest::newRow("ProductName") << "ProductName" << QRect(88, 16, sizedToText, sizedToText)
                                 << "Product Name: Vessik Soft" << 11;
    QTest::newRow("Version") << "Version" << QRect(88, 40, sizedToText, sizedToText) << "Version 1.0.1.24" << 11;
    QTest::newRow("Copyright") << "Copyright" << QRect(8, 80, sizedToText, sizedToText)
                               << QStringLiteral("Copyright \u00A9 Vessik Soft") << 11;
    QTest::newRow("OKButton") << "OKButton" << QRect(111, 156, 75, 25) << "OK" << 11;
}

void DialogsTest::aboutComponents()
{
    tovrin::AboutBox about;
    checkComponent(about);
    QFETCH(QString, name);
    const QWidget *panel = about.findChild<QWidget *>(QStringLiteral("Panel1"));
    const QWidget *widget = about.findChild<QWidget *>(name);
    // The panel and the OK button lie directly on the dialog, all other rows of the table inside
    // the panel.
    QCOMPARE(widget->parentWidget(), name == u"Panel1" || name == u"OKButton" ? &about : panel);
    // Leaves a margin of two pixels on each side. For the 281 by 137 panel the allowed area is
    // columns 2 to 278 and rows 2 to 134; ProgramIcon, at (8, 8) with 65 by 57, ends at (72, 64).
    if (widget->parentWidget() == panel)
        QVERIFY2(QRect(QPoint(2, 2), panel->size() - QSize(4, 4)).contains(widget->geometry()), qPrintable(name));
}

void DialogsTest::promptEndsLeftOfTheKey()
{
    tovrin::KeyReminder war;
    // The largest unsigned 16-bit number, with five digits.
    war.setKeyText(QStringLiteral("65535"));
    const auto *prompt = war.findChild<QLabel *>(QStringLiteral("Label2"));
    const auto *key = war.findChild<QLabel *>(QStringLiteral("Label3"));
    // right() is the last column inside the widget, so "less than" means no overlap. With the
    // prompt at x 64 and the key at 283, the prompt may be up to 219 pixels wide: 64 + 219 - 1 =
    // 282. In the same way the key has 58 columns up to the window's width of 341.
    QVERIFY(prompt->geometry().right() < key->x());
    QVERIFY(key->geometry().right() < war.width());
    const auto *title = war.findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(title->geometry().bottom() < prompt->y());
}

void DialogsTest::commentWrapsInsideThePanel()
{
    tovrin::AboutBox about;
    const auto *comments = about.findChild<QLabel *>(QStringLiteral("Comments"));
    const auto *panel = about.findChild<QWidget *>(QStringLiteral("Panel1"));
    QCOMPARE(comments->parentWidget(), panel);
    QCOMPARE(comments->pos(), QPoint(8, 104));
    QCOMPARE(comments->width(), 111);
    QVERIFY(comments->wordWrap());
    QVERIFY(comments->text().contains(QStringLiteral("not for real secrets")));
    // The label must be exactly as tall as its wrapped text needs at this width; a smaller height
    // would cut off the last line.
    QCOMPARE(comments->height(), comments->heightForWidth(111));
    QVERIFY2(comments->height() > comments->fontMetrics().height(), "the comment wraps onto a second line");
    // Within the panel's inner bevel.
    QVERIFY(comments->geometry().bottom() <= panel->height() - 3);
}

void DialogsTest::shownDialogIsActiveWithOkFocused_data()
{
    QTest::addColumn<bool>("reminder");
    QTest::newRow("war") << true;
    QTest::newRow("AboutBox") << false;
}

void DialogsTest::shownDialogIsActiveWithOkFocused()
{
    QFETCH(bool, reminder);
    // The first branch is converted to unique_ptr<QDialog> explicitly, because the two make_unique
    // results have unrelated types and the conditional operator would find no common one.
    std::unique_ptr<QDialog> dialog = reminder ? std::unique_ptr<QDialog>(std::make_unique<tovrin::KeyReminder>())
                                               : std::make_unique<tovrin::AboutBox>();
    showDialog(*dialog);
    // A window can be exposed without being active, and key presses and focus are meaningful only
    // once it is active.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QCOMPARE(dialog->focusWidget()->objectName(), reminder ? QStringLiteral("Button1") : QStringLiteral("OKButton"));
    // focusWidget() gives a plain QWidget, so the text is read as a property instead of by a cast.
    QCOMPARE(dialog->focusWidget()->property("text").toString(), QStringLiteral("OK"));
    dialog->close();
}

void DialogsTest::hidingKeepsTheWindow_data()
{
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<HideBy>("hideBy");
    // Gives ten rows, both dialogs with each of the five ways to hide them.
    for (bool reminder : {true, false}) {
        const char *dialog = reminder ? "war" : "AboutBox";
        QTest::addRow("%s, OK clicked", dialog) << reminder << HideBy::ButtonClick;
        QTest::addRow("%s, Enter", dialog) << reminder << HideBy::EnterKey;
        QTest::addRow("%s, Return", dialog) << reminder << HideBy::ReturnKey;
        QTest::addRow("%s, close()", dialog) << reminder << HideBy::CloseCall;
        QTest::addRow("%s, title bar close box", dialog) << reminder << HideBy::TitleBarCloseBox;
    }
}

void DialogsTest::hidingKeepsTheWindow()
{
    QFETCH(bool, reminder);
    QFETCH(HideBy, hideBy);

    std::unique_ptr<QDialog> dialog = reminder ? std::unique_ptr<QDialog>(std::make_unique<tovrin::KeyReminder>())
                                               : std::make_unique<tovrin::AboutBox>();
    // Becomes null when the dialog is destroyed, so the test can tell a hidden dialog from a
    // deleted one without touching the object.
    QPointer<QDialog> watch(dialog.get());
    if (reminder)
        static_cast<tovrin::KeyReminder *>(dialog.get())->setKeyText(QStringLiteral("4711"));
    showDialog(*dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    auto *ok = dialog->findChild<QPushButton *>(reminder ? QStringLiteral("Button1") : QStringLiteral("OKButton"));
    switch (hideBy) {
    case HideBy::ButtonClick:
        QTest::mouseClick(ok, Qt::LeftButton);
        break;
    // Key_Enter is the key of the number pad and Key_Return the main one. Qt reports them as
    // different keys, so each has its own row.
    case HideBy::EnterKey:
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Enter);
        break;
    case HideBy::ReturnKey:
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        break;
    case HideBy::CloseCall:
        QVERIFY(dialog->close());
        break;
    case HideBy::TitleBarCloseBox:
        // The window system's close request, as the close box or Alt+F4 sends it.
        QVERIFY(dialog->windowHandle()->close());
        break;
    }
    // Polls instead of checking once, because the window system's close request may take effect
    // only when events are processed.
    QTRY_VERIFY(!dialog->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!watch.isNull());

    // The same object must open a second time, and the reminder must still hold the key that was
    // set before it was hidden.
    showDialog(*dialog);
    QVERIFY(dialog->isVisible());
    if (reminder)
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("4711"));
    dialog->close();
}

void DialogsTest::escapeDoesNothing_data()
{
    // The same two rows serve here, one for each dialog.
    shownDialogIsActiveWithOkFocused_data();
}

void DialogsTest::escapeDoesNothing()
{
    QFETCH(bool, reminder);
    std::unique_ptr<QDialog> dialog = reminder ? std::unique_ptr<QDialog>(std::make_unique<tovrin::KeyReminder>())
                                               : std::make_unique<tovrin::AboutBox>();
    showDialog(*dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // A plain QDialog answers Escape with reject(), which hides it and emits this signal. The spy
    // must exist before the keys are sent.
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    // Escape goes first to the focused button and then straight to the dialog, so it must have no
    // effect on either way in.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(dialog->isVisible());
    QCOMPARE(rejected.count(), 0);
    dialog->close();
}

void DialogsTest::reminderFirstOpensAtItsDesignedPlace()
{
    tovrin::KeyReminder war;
    showDialog(war);
    // frameGeometry() includes the title bar and border, so the designed place is that of the
    // frame's corner, not of the client area.
    QCOMPARE(war.frameGeometry().topLeft(), QPoint(504, 414));
    war.close();
}

void DialogsTest::reminderReopensWhereItWasLeft()
{
    tovrin::KeyReminder war;
    showDialog(war);
    war.move(120, 90);
    QTest::mouseClick(war.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(!war.isVisible());
    // A new key between hiding and showing must not send the window back to its first place.
    war.setKeyText(QStringLiteral("2"));
    showDialog(war);
    // For a top-level window both move() and pos() refer to the frame's corner, so the two points
    // can be compared directly.
    QCOMPARE(war.pos(), QPoint(120, 90));
    war.close();
}

void DialogsTest::dialogsReopenWhereTheyWereLeft_data()
{
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QPoint>("place");
    // Gives 14 rows, seven places for each dialog. Most of them lie close to the top edge, where a
    // place shifted by the height of a title bar would show up.
    for (const char *name : {"war", "AboutBox"}) {
        for (const QPoint place : {QPoint(0, 0), QPoint(300, 1), QPoint(300, 20), QPoint(300, 39), QPoint(300, 40),
                                   QPoint(300, 50), QPoint(1, 600)})
            QTest::addRow("%s at %d, %d", name, place.x(), place.y()) << name << place;
    }
}

// Moved anywhere on the screen, the top edge included, the key reminder and the about box reappear exactly where
// they were when last hidden.
void DialogsTest::dialogsReopenWhereTheyWereLeft()
{
    QFETCH(QString, dialogName);
    QFETCH(QPoint, place);
    tovrin::KeyReminder war;
    tovrin::AboutBox about;
    QDialog &dialog = dialogName == QLatin1String("war") ? static_cast<QDialog &>(war) : about;
    showDialog(dialog);
    dialog.move(place);
    // The window system may carry out the move later. The dialog is closed only after it has
    // arrived, so that the place it leaves is the one asked for.
    QTRY_COMPARE(dialog.frameGeometry().topLeft(), place);
    dialog.close();
    QVERIFY(!dialog.isVisible());
    showDialog(dialog);
    // Checked without polling: the place must be right as soon as the window is exposed again.
    QCOMPARE(dialog.frameGeometry().topLeft(), place);
    dialog.close();
}

void DialogsTest::aboutIsCentredTheFirstTime()
{
    tovrin::AboutBox about;
    showDialog(about);
    // The available geometry leaves out areas the desktop reserves, such as a task bar.
    const QPoint offCentre = about.frameGeometry().center() - about.screen()->availableGeometry().center();
    // Allows one pixel in a single direction, as halving an odd size rounds: an offset of (1, 0)
    // passes, (1, 1) has a length of 2 and fails.
    QVERIFY2(offCentre.manhattanLength() <= 1,
             qPrintable(QStringLiteral("off centre by %1, %2").arg(offCentre.x()).arg(offCentre.y())));
    about.close();
}

void DialogsTest::aboutReopensWhereItWasMovedNotCentred()
{
    tovrin::AboutBox about;
    showDialog(about);
    about.move(30, 40);
    about.close();
    showDialog(about);
    // Centring applies to the first showing only; repeating it would lose the place the user
    // chose.
    QCOMPARE(about.pos(), QPoint(30, 40));
    about.close();
}

void DialogsTest::secondReminderReusesTheWindowWithTheSecondKey()
{
    tovrin::KeyReminder war;
    war.setKeyText(QStringLiteral("111"));
    showDialog(war);
    war.setKeyText(QStringLiteral("2024"));
    // The reminder is still open from the first call, so this shows a window that is already
    // visible.
    showDialog(war);

    // Counts the visible reminders among all top-level windows, so a second window opened for the
    // second key would give 2.
    int shownReminders = 0;
    for (const QWidget *window : QApplication::topLevelWidgets())
        shownReminders += qobject_cast<const tovrin::KeyReminder *>(window) && window->isVisible() ? 1 : 0;
    QCOMPARE(shownReminders, 1);
    const auto *key = war.findChild<QLabel *>(QStringLiteral("Label3"));
    QCOMPARE(key->text(), QStringLiteral("2024"));
    // The label must be resized with its text; if it kept the width of "111", the longer key would
    // be cut off.
    QCOMPARE(key->width(), key->fontMetrics().horizontalAdvance(QStringLiteral("2024")));
    war.close();
}

void DialogsTest::reminderComesToFrontOverTheMainWindow()
{
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("main_f"));
    mainWindow.resize(400, 300);
    mainWindow.show();
    tovrin::KeyReminder war;
    war.setKeyText(QStringLiteral("7"));
    showDialog(war);
    QVERIFY(QTest::qWaitForWindowActive(&war));

    // The user clicks back into the main window, then encrypts again.
    mainWindow.activateWindow();
    // The main window must really be active first, otherwise the checks below would pass without
    // showReminder() doing anything.
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    war.setKeyText(QStringLiteral("8"));
    // The reminder was never hidden, so making it visible is not enough: showReminder() must also
    // activate it and leave the focus on OK.
    war.showReminder();
    QVERIFY(QTest::qWaitForWindowActive(&war));
    QCOMPARE(QApplication::activeWindow(), &war);
    QCOMPARE(war.focusWidget(), war.findChild<QPushButton *>(QStringLiteral("Button1")));
    war.close();
    mainWindow.close();
}

void DialogsTest::keyTooWideIsCutOffAndWindowKeepsItsSize()
{
    tovrin::KeyReminder war;
    // Far wider than the 58 pixels between the key label at x 283 and the window's width of 341.
    const QString longKey = QStringLiteral("-92233720368547758089223372036854775808");
    war.setKeyText(longKey);
    showDialog(war);
    const auto *key = war.findChild<QLabel *>(QStringLiteral("Label3"));
    QCOMPARE(war.size(), QSize(341, 104));
    QCOMPARE(key->text(), longKey);
    QVERIFY(!key->wordWrap());
    QVERIFY(key->height() < 2 * key->fontMetrics().lineSpacing());
    // The label keeps its full width and reaches past the window's last column, 340. The window
    // clips it, so the visible part is 341 - 283 = 58 pixels wide.
    QVERIFY(key->geometry().right() >= war.width());
    // Only the part up to the window's right edge is drawn.
    QCOMPARE(key->visibleRegion().boundingRect().width(), war.width() - key->x());
    war.close();
}

void DialogsTest::keyPictureBackgroundIsTransparent()
{
    tovrin::KeyReminder war;
    const auto *picture = war.findChild<QLabel *>(QStringLiteral("Image1"));
    // The pixmap must be drawn one to one, or the pixels checked below would not be those on the
    // screen.
    QVERIFY(!picture->hasScaledContents() || picture->pixmap().size() == picture->size());
    const QImage shown = shownPicture(picture);
    QCOMPARE(shown.size(), QSize(49, 49));
    // The rounded square's corners are the background colour, so they show the dialog through.
    for (QPoint corner : {QPoint(0, 48), QPoint(0, 0), QPoint(48, 0), QPoint(48, 48)})
        QVERIFY2(qAlpha(shown.pixel(corner)) == 0, qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    // The middle and a point near the top edge belong to the square itself and must be fully
    // opaque.
    QCOMPARE(qAlpha(shown.pixel(24, 24)), 255);
    QCOMPARE(qAlpha(shown.pixel(24, 2)), 255);

    // Nothing but the background colour of the source picture became transparent.
    const QImage source = QImage(QStringLiteral(":/icons/key_reminder.xpm")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(source.size(), QSize(32, 32));
    // The bottom left pixel of the 32 by 32 source serves as the background colour.
    const QRgb background = source.pixel(0, 31);
    // Fast transformation copies source pixels without blending, so every enlarged pixel still has
    // an exact source colour. Smooth scaling would mix in colours at the edges, and the comparison
    // with the background would no longer hold.
    const QImage sourceShown = source.scaled(49, 49, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Compares in both directions: each background pixel must be transparent, and each transparent
    // pixel must be background.
    for (int y = 0; y < 49; ++y) {
        for (int x = 0; x < 49; ++x)
            QCOMPARE(qAlpha(shown.pixel(x, y)) == 0, sourceShown.pixel(x, y) == background);
    }
}

void DialogsTest::programIconHasSixteenColoursAt32()
{
    const QImage icon = platform::programIconImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(32, 32));
    // Holds the colours of pixels that are not fully transparent; the colour value of a
    // transparent pixel is never seen and does not count towards the 16.
    QSet<QRgb> colours;
    bool transparent = false;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) == 0)
                transparent = true;
            else
                colours.insert(icon.pixel(x, y));
        }
    }
    QVERIFY(colours.size() <= 16);
    // Rules out an icon that is blank or has only two colours, which the upper limit alone would
    // accept.
    QVERIFY(colours.size() > 2);
    QVERIFY(transparent);
    QVERIFY(!platform::programIcon().isNull());

    tovrin::AboutBox about;
    const QImage shown = shownPicture(about.findChild<QLabel *>(QStringLiteral("ProgramIcon")));
    // The 32 by 32 icon is shown enlarged to the full size of its label.
    QCOMPARE(shown.size(), QSize(65, 57));
}

void DialogsTest::openDialogsDoNotKeepTheProgramAlive()
{
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("main_f"));
    tovrin::AboutBox about;
    tovrin::KeyReminder war;
    // Run the program's loop: show everything, then close the main window while both dialogs are open.
    QTimer::singleShot(0, &mainWindow, [&] {
        mainWindow.show();
        about.showAbout();
        war.showReminder();
        // Queued from inside the first callback, so the main window closes in a later turn of the
        // event loop, after all three windows have been shown.
        QTimer::singleShot(0, &mainWindow, &QWidget::close);
    });
    // Should the loop not end by itself, end it after a deadline and fail.
    QTimer deadline;
    deadline.setSingleShot(true);
    // Exit code 1 makes the comparison below fail after ten seconds, where the test would
    // otherwise hang.
    connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    deadline.start(10000);
    // The loop returns 0 when Qt quits by itself after the main window closes, which requires that
    // the two open dialogs do not count as windows to wait for.
    QCOMPARE(QCoreApplication::exec(), 0);
}

// Supplies main() with the application object that widgets need before any of them is created.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
