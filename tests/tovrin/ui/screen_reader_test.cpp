/*
 * Runs one long scenario on the main window through key and mouse events, each step starting from
 * the text the step before it left. The helpers set the focus, send the event and, but for
 * click(), wait on waitForHeldKeys() before they return, so that steps do not overlap. Undo serves
 * twice: it is checked as a command, and it puts back the text that the next step counts on. The
 * session's windows are made before the scenario and taken down after it.
 */
#include "platform/widgets/byte_text_area.h"
#include "tests/support/held_keys.h"
#include "tests/support/typing.h"
#include "tests/tovrin/ui/window_session.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using platform::ByteTextArea;

// Tovrin's commands as a screen reader's user gives them, run by with_screen_reader.sh on a desktop with an
// accessibility bus and a listener on it that reads the text around every change: each command that changes an
// area, typing and selecting too, tells the reader what changed, and none of them takes the program down.
class ScreenReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_session.start(); }
    void cleanup();

    void everyCommandThatChangesAnArea();

private:
    tovrin::MainWindow &window() { return m_session.windows->mainWindow; }
    ByteTextArea *area(const char *name) { return window().findChild<ByteTextArea *>(QLatin1String(name)); }

    // Asks again at each poll for up to five seconds, because a window manager may delay or ignore
    // a single request.
    void activate()
    {
        QVERIFY(QTest::qWaitFor(
            [this] {
                if (!window().isActiveWindow())
                    window().activateWindow();
                return window().isActiveWindow();
            },
            5000));
    }
    // Both letters have to be capitals: they are cast straight to Qt::Key, whose letter values are
    // the capitals' codes, so 'V' becomes Qt::Key_V.
    void chooseMenu(char menuLetter, char itemLetter)
    {
        // A modal box still open would keep the main window from taking the menu's keys.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        activate();
        QTest::keyClick(&window(), Qt::Key(menuLetter), Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QWidget *menu = QApplication::activePopupWidget();
        QTest::keyClick(menu, Qt::Key(itemLetter));
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        // A dialog that the command opened has to be answered and gone before the next step, so
        // its answer must be set before this call.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(testing_support::waitForHeldKeys(&window()));
    }
    void click(const char *button)
    {
        QTest::mouseClick(window().findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        // Encrypting from Button1 can bring up the key reminder, which is put away before the next
        // step; after Button2 this changes nothing if it is hidden.
        m_session.windows->keyReminder.hide();
    }
    void keys(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
        QVERIFY(testing_support::waitForHeldKeys(target));
    }
    void type(QWidget *target, const QString &text)
    {
        target->setFocus();
        testing_support::typeText(target, text);
        QVERIFY(testing_support::waitForHeldKeys(target));
    }

    testing_support::WindowSession m_session;
};

void ScreenReaderTest::cleanup()
{
    // The reader's questions about the last changes are answered before the window goes.
    QTest::qWait(100);
    // Comes last, as it destroys the windows that the reader may still ask about.
    m_session.finish();
}

void ScreenReaderTest::everyCommandThatChangesAnArea()
{
    ByteTextArea *original = area("st");
    ByteTextArea *encrypted = area("res");
    // Encrypt and Decrypt below both work with this key.
    type(window().findChild<QLineEdit *>(QStringLiteral("key")), QStringLiteral("12345"));

    // Typing, moving and selecting.
    type(original, QStringLiteral("First line. Two sentences."));
    keys(original, Qt::Key_Return);
    type(original, QStringLiteral("second line"));
    // Two steps left with Shift select "ne", which the typed "NE" replaces.
    keys(original, Qt::Key_Left, Qt::ShiftModifier);
    keys(original, Qt::Key_Left, Qt::ShiftModifier);
    type(original, QStringLiteral("NE"));
    QCOMPARE(original->toPlainText(), QStringLiteral("First line. Two sentences.\nsecond liNE"));
    // Selects back to the line's start; Up then drops that selection.
    keys(original, Qt::Key_Home, Qt::ShiftModifier);
    keys(original, Qt::Key_Up);
    keys(original, Qt::Key_End, Qt::ControlModifier);
    keys(original, Qt::Key_A, Qt::ControlModifier);
    // Drops the selection of the whole text and leaves the cursor at its end, so that Backspace
    // takes one character, the last "E", and not everything.
    keys(original, Qt::Key_Right);
    keys(original, Qt::Key_Backspace);
    keys(original, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(original->toPlainText(), QStringLiteral("First line. Two sentences.\nsecond liNE"));
    // Redo takes the "E" away again, so the text kept in typed ends in "second liN".
    keys(original, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    const std::string typed = original->bytes();

    // Encrypt and Decrypt, from the buttons and the menu, and their undo.
    click("Button1");
    QVERIFY(!encrypted->bytes().empty());
    const std::string cipherText = encrypted->bytes();
    // One undo takes back the whole encryption, and one redo brings back the same bytes.
    keys(encrypted, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(encrypted->bytes().empty());
    keys(encrypted, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(encrypted->bytes(), cipherText);
    // The same text and key give the same bytes, which replace the earlier ones and are not added
    // to them.
    chooseMenu('V', 'E');
    m_session.windows->keyReminder.hide();
    QCOMPARE(encrypted->bytes(), cipherText);
    // Emptied first, so that the text compared below can only have come from Decrypt.
    original->clearText();
    click("Button2");
    // Each line comes back with its line break.
    QCOMPARE(original->bytes(), typed + "\r\n");
    // Back to the empty area, from which the menu's Decrypt starts afresh.
    keys(original, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(original->bytes().empty());
    chooseMenu('V', 'D');
    QCOMPARE(original->bytes(), typed + "\r\n");

    // The Clear commands, and their undo.
    struct Clearing
    {
        char item;
        // True where the command has to leave this area empty, false where the area has to keep
        // its text.
        bool original;
        bool encrypted;
    };
    for (const Clearing clearing :
         {Clearing{'C', true, false}, Clearing{'L', false, true}, Clearing{'E', true, true}}) {
        // Both areas are filled in each round, so that a command clearing one too many is noticed.
        original->setBytes("to be cleared");
        encrypted->setBytes("this too");
        chooseMenu('W', clearing.item);
        QCOMPARE(original->bytes().empty(), clearing.original);
        QCOMPARE(encrypted->bytes().empty(), clearing.encrypted);
        // Only a cleared area gets the undo; in the other there is no clearing to take back.
        if (clearing.original)
            keys(original, Qt::Key_Z, Qt::ControlModifier);
        if (clearing.encrypted)
            keys(encrypted, Qt::Key_Z, Qt::ControlModifier);
        // Both texts are back after each round; the undo of Open at the end returns to the first
        // of them.
        QCOMPARE(original->bytes(), std::string("to be cleared"));
        QCOMPARE(encrypted->bytes(), std::string("this too"));
    }

    // Open, into each area, and its undo.
    const QString path = QDir(m_session.dir->path()).filePath(QStringLiteral("opened.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Opened text.\r\nIts second line.\r\n");
    file.close();
    for (const char item : {'O', 'P'}) {
        // Set before the menu is used, because chooseMenu() returns only when the dialog has gone.
        m_session.dialogs->confirm(path);
        chooseMenu('F', item);
        QTRY_VERIFY(m_session.dialogs->idle());
    }
    QCOMPARE(original->bytes(), std::string("Opened text.\r\nIts second line.\r\n"));
    QCOMPARE(encrypted->bytes(), std::string("Opened text.\r\nIts second line.\r\n"));
    keys(original, Qt::Key_Z, Qt::ControlModifier);
    // A single undo takes back the whole Open, to the text left by the last round of clearing.
    QCOMPARE(original->bytes(), std::string("to be cleared"));
    keys(original, Qt::Key_End, Qt::ControlModifier);
}

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
