/*
 * Drives the main window through its buttons, menus, file dialog and message boxes, and checks
 * what undo and redo then do to the bytes of the two text areas. Qt Test calls init() and
 * cleanup() around every data row, so each row works on a newly started session with no history
 * from the row before. A test fills the areas, lets run() or a click carry out a command, and
 * walks the history back to compare it with the bytes noted earlier. Answers to boxes and dialogs
 * are set up before the action that opens them.
 */
#include "platform/widgets/byte_text_area.h"
#include "tests/support/area_history.h"
#include "tests/support/file_dialog_driver.h"
#include "tests/support/main_menu.h"
#include "tests/support/modal_boxes.h"
#include "tests/support/typing.h"
#include "tests/tovrin/ui/window_session.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using platform::ByteTextArea;
using testing_support::BoxAnswerer;
using testing_support::everyByte;
using testing_support::FileDialogDriver;
using testing_support::HistoryWay;
using testing_support::redo;
using testing_support::undo;

namespace {

// A button and its menu item are separate values because they are separate ways into the same
// action. The commands with an empty or rejected key bring up a box, and are still expected to
// change their area once it is answered with OK.
enum class Command
{
    Encrypt,
    EncryptMenuItem,
    EncryptEmptyKey,
    EncryptRejectedKey,
    Decrypt,
    DecryptMenuItem,
    DecryptEmptyKey,
    DecryptRejectedKey,
    OpenOriginal,
    OpenEncrypted,
    ClearOriginal,
    ClearEncrypted,
    ClearAll,
};

// Used both to encipher the starting text and, as decimal digits, as the key typed into the
// window, so that Decrypt works on text made with its own key.
constexpr std::uint16_t key = 4711;

// The lines enciphered, each followed by CR LF; the results hold every kind of byte.
std::string encipheredLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += tovrin::EncryptLine(line, key) + "\r\n";
    return text;
}

} // namespace

// Lets the enum travel through a test data column and QFETCH. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)
// Every command that changes an area is one step of that area's undo history, taken back and done again byte for
// byte with the keys and with the area's context menu, and leaves the other area's history alone.
class AreaHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachCommandIsOneStepInEachAreaItChanges_data();
    void eachCommandIsOneStepInEachAreaItChanges();
    void letterTypedBeforeAMistakenDecryptComesBack_data();
    void letterTypedBeforeAMistakenDecryptComesBack();

private:
    // Reaches through the session on each call, so it and the helpers built on it may be used only
    // between start() and finish().
    tovrin::MainWindow &window() { return m_session.windows->mainWindow; }
    // Looks the area up by object name and type; findChild() gives null when nothing matches, so
    // renaming the widget breaks the tests here.
    ByteTextArea *area(const char *name) { return window().findChild<ByteTextArea *>(QLatin1String(name)); }
    QString path(const QString &name) const { return QDir(m_session.dir->path()).filePath(name); }
    void typeKey(const QString &text);
    void chooseMenu(char menuLetter, char itemLetter)
    {
        testing_support::chooseMenuItem(window(), menuLetter, itemLetter);
    }
    void run(Command command);

    testing_support::WindowSession m_session;
};

void AreaHistoryTest::init()
{
    m_session.start();
}

void AreaHistoryTest::cleanup()
{
    m_session.finish();
}

void AreaHistoryTest::typeKey(const QString &text)
{
    auto *field = window().findChild<QLineEdit *>(QStringLiteral("key"));
    // Typing adds to what the field holds, so it is emptied first. An empty text therefore leaves
    // an empty key.
    field->clear();
    testing_support::typeText(field, text);
}

// Carries out one command as a user would and returns when no modal window is left. For a key that
// will be refused, the answer to the box is set up before the click, since the box appears as a
// result of that click.
void AreaHistoryTest::run(Command command)
{
    const auto click = [this](const char *name) {
        QTest::mouseClick(window().findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    };
    switch (command) {
    case Command::Encrypt:
        typeKey(QString::number(key));
        click("Button1");
        break;
    case Command::EncryptMenuItem:
        typeKey(QString::number(key));
        chooseMenu('V', 'E');
        break;
    case Command::EncryptEmptyKey:
        typeKey({});
        m_session.boxes->answer(QMessageBox::Ok);
        click("Button1");
        break;
    case Command::EncryptRejectedKey:
        typeKey(QStringLiteral("12 "));
        m_session.boxes->answer(QMessageBox::Ok);
        click("Button1");
        break;
    case Command::Decrypt:
        typeKey(QString::number(key));
        click("Button2");
        break;
    case Command::DecryptMenuItem:
        typeKey(QString::number(key));
        chooseMenu('V', 'D');
        break;
    case Command::DecryptEmptyKey:
        typeKey({});
        m_session.boxes->answer(QMessageBox::Ok);
        click("Button2");
        break;
    case Command::DecryptRejectedKey:
        typeKey(QStringLiteral("key"));
        m_session.boxes->answer(QMessageBox::Ok);
        click("Button2");
        break;
    case Command::OpenOriginal:
    case Command::OpenEncrypted: {
        QFile file(path(QStringLiteral("from file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Read from a file\nwith LF\rand CR line ends");
        // Holds a bare LF, a bare CR and no final break, so the opened text needs its breaks
        // changed and that must still be part of the one undo step. The file is closed before the
        // dialog is confirmed, so the bytes are on disk when the window reads them.
        file.close();
        m_session.dialogs->confirm(file.fileName());
        chooseMenu('F', command == Command::OpenOriginal ? 'O' : 'P');
        break;
    }
    case Command::ClearOriginal:
        chooseMenu('W', 'C');
        break;
    case Command::ClearEncrypted:
        chooseMenu('W', 'L');
        break;
    case Command::ClearAll:
        chooseMenu('W', 'E');
        break;
    }
    // Hiding a window that isn't showing does nothing, so this can follow every command without
    // knowing which of them bring the reminder up.
    m_session.windows->keyReminder.hide();
    // Runs the event loop until the last modal window has gone; the undo keys and the context menu
    // that follow need an area that accepts input.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

void AreaHistoryTest::eachCommandIsOneStepInEachAreaItChanges_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<HistoryWay>("way");
    QTest::addColumn<bool>("changesOriginal");
    QTest::addColumn<bool>("changesEncrypted");
    // The flags say which areas must change and, just as strictly, which must not. Only Clear All
    // sets both, and it has to leave one step in each history.
    const struct
    {
        const char *name;
        Command command;
        bool original;
        bool encrypted;
    } commands[] = {
        {"Encrypt", Command::Encrypt, false, true},
        {"Encrypt menu item", Command::EncryptMenuItem, false, true},
        {"Encrypt, empty key", Command::EncryptEmptyKey, false, true},
        {"Encrypt, rejected key", Command::EncryptRejectedKey, false, true},
        {"Decrypt", Command::Decrypt, true, false},
        {"Decrypt menu item", Command::DecryptMenuItem, true, false},
        {"Decrypt, empty key", Command::DecryptEmptyKey, true, false},
        {"Decrypt, rejected key", Command::DecryptRejectedKey, true, false},
        {"Open Original", Command::OpenOriginal, true, false},
        {"Open Encrypted", Command::OpenEncrypted, false, true},
        {"Clear Original", Command::ClearOriginal, true, false},
        {"Clear Encrypted", Command::ClearEncrypted, false, true},
        {"Clear All", Command::ClearAll, true, true},
    };
    const std::pair<const char *, HistoryWay> ways[] = {{"Ctrl+Z, Ctrl+Shift+Z", HistoryWay::KeysWithShiftZ},
                                                        {"Ctrl+Z, Ctrl+Y", HistoryWay::KeysWithY},
                                                        {"context menu", HistoryWay::ContextMenu}};
    // Pairs 13 commands with 3 ways, giving 39 rows, each with its own window.
    for (const auto &row : commands) {
        for (const auto &[wayName, way] : ways)
            QTest::addRow("%s, %s", row.name, wayName) << row.command << way << row.original << row.encrypted;
    }
}

void AreaHistoryTest::eachCommandIsOneStepInEachAreaItChanges()
{
    QFETCH(Command, command);
    QFETCH(HistoryWay, way);
    QFETCH(bool, changesOriginal);
    QFETCH(bool, changesEncrypted);
    // Each area starts with text of its own, so that a command's result differs from what it replaces.
    const std::string original = everyByte();
    const std::string encrypted = encipheredLines({"Another text", "of two lines"});
    ByteTextArea *st = area("st");
    ByteTextArea *res = area("res");
    // Setting the text is an undo step too. Each history now runs from empty to the starting text,
    // and the command may add one step to it.
    st->setBytes(original);
    res->setBytes(encrypted);

    run(command);
    const std::string originalAfter = st->bytes();
    const std::string encryptedAfter = res->bytes();
    // Comparing the inequality with the flag checks both directions: for Encrypt the original must
    // be equal to its old bytes and the encrypted text must differ.
    QCOMPARE(originalAfter != original, changesOriginal);
    QCOMPARE(encryptedAfter != encrypted, changesEncrypted);

    const struct
    {
        ByteTextArea *area;
        const std::string &before;
        const std::string &after;
        bool changed;
    } areas[] = {{st, original, originalAfter, changesOriginal}, {res, encrypted, encryptedAfter, changesEncrypted}};
    // After Encrypt, the encrypted area's history is empty, starting text, result. Undo, redo and
    // undo move between the last two, and one more undo reaches empty. A command that took two
    // steps would stop at a state in between on the first undo. In the untouched area a single
    // undo must reach empty, so a step added there without changing the text is noticed as well.
    for (const auto &each : areas) {
        if (each.changed) {
            undo(each.area, way);
            QCOMPARE(each.area->bytes(), each.before);
            redo(each.area, way);
            QCOMPARE(each.area->bytes(), each.after);
            undo(each.area, way);
            QCOMPARE(each.area->bytes(), each.before);
        }
        // What remains is the step that put the text in, whether or not the command changed the area.
        undo(each.area, way);
        QCOMPARE(each.area->bytes(), std::string());
        QVERIFY(!each.area->isUndoAvailable());
    }
    // One box for the four commands with a bad key and none for the others. The cast is there
    // because QCOMPARE wants both sides of the same type.
    QCOMPARE(m_session.boxes->seen().size(),
             std::size_t(command == Command::EncryptEmptyKey || command == Command::EncryptRejectedKey ||
                                 command == Command::DecryptEmptyKey || command == Command::DecryptRejectedKey
                             ? 1
                             : 0));
}

void AreaHistoryTest::letterTypedBeforeAMistakenDecryptComesBack_data()
{
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<bool>("box");
    // The key's value doesn't matter, as there is nothing to decrypt; what differs is whether a
    // box comes first.
    QTest::newRow("with a key") << "1234" << false;
    QTest::newRow("without a key") << "" << true;
}

// A letter typed into "Original Text", then Decrypt pressed instead of Encrypt while "Encrypted Text" is empty:
// Decrypt empties "Original Text", and Ctrl+Z there gives the letter back, the typing still a step of its own.
void AreaHistoryTest::letterTypedBeforeAMistakenDecryptComesBack()
{
    QFETCH(QString, keyText);
    QFETCH(bool, box);
    ByteTextArea *st = area("st");
    st->setFocus();
    testing_support::typeText(st, QStringLiteral("Dear friend,"));
    // Return is stored as CR LF, as the bytes expected after the undo show.
    QTest::keyClick(st, Qt::Key_Return);
    testing_support::typeText(st, QStringLiteral("meet me at noon."));
    typeKey(keyText);
    if (box)
        m_session.boxes->answer(QMessageBox::Ok);
    QTest::mouseClick(window().findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    QCOMPARE(st->bytes(), std::string());
    QCOMPARE(m_session.boxes->seen().size(), std::size_t(box ? 1 : 0));

    st->setFocus();
    QTest::keyClick(st, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(st->bytes(), std::string("Dear friend,\r\nmeet me at noon."));
    QTest::keyClick(st, Qt::Key_Z, Qt::ControlModifier);
    // The text is 12 + 2 + 16 = 30 bytes long. Just a shorter result is asked for, because how
    // much typing one undo takes back is left to the editor.
    QVERIFY(st->bytes().size() < std::string("Dear friend,\r\nmeet me at noon.").size());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
QTEST_MAIN(AreaHistoryTest)
#include "area_history_test.moc"
