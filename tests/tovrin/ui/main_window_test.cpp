/*
 * Drives the main window through clicks, typed keys, menu letters and clipboard or drop events,
 * then compares the bytes left in its two text areas with what the line cipher gives for the same
 * input. The usual path is to fill an area, type a key, run Encrypt or Decrypt, and look at the
 * other area, the progress bar and the key reminder. A session started before a test row and
 * finished after it owns the windows, the answers for message boxes and the script for file
 * dialogs. Answers and scripts have to be queued before the command that opens a box, because that
 * box is modal and the command returns only after it closes. Several tests hide the reminder
 * themselves, as it is a window of its own that outlasts the command.
 */
#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/message_boxes.h"
#include "tests/support/area_lines.h"
#include "tests/support/context_menu.h"
#include "tests/support/file_dialog_driver.h"
#include "tests/support/main_menu.h"
#include "tests/support/modal_boxes.h"
#include "tests/support/typing.h"
#include "tests/tovrin/ui/window_session.h"
#include "tovrin/core/key_text.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/ui/program_windows.h"
#ifdef _WIN32
#include "platform/core/code_page.h" // the system's ANSI code page
#endif

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <random>

using platform::ByteTextArea;
using testing_support::BoxAnswerer;

namespace {

// The conversion goes by the array's length, so zero bytes inside the data are kept and a null
// array becomes an empty string.
std::string bytesOf(const QByteArray &data)
{
    return data.toStdString();
}

// Lines whose enciphered forms, with this key, hold the bytes 0, 10 and 13 and a CR LF pair.
std::vector<std::string> linesEncipheringToBreakBytes(std::uint16_t key)
{
    // A line is kept only if it brings a kind of byte not met before, so at most four lines are
    // returned. The search has no upper limit: it ends only when all four kinds have turned up for
    // the given key. With a fixed key the result is the same on every run.
    std::vector<std::string> found;
    bool zero = false, cr = false, lf = false, pair = false;
    for (int n = 0; !(zero && cr && lf && pair); ++n) {
        const std::string line = "Line number " + std::to_string(n) + " of a plain text";
        const std::string cipher = tovrin::EncryptLine(line, key);
        const bool z = cipher.find('\0') != std::string::npos;
        const bool c = cipher.find('\r') != std::string::npos;
        const bool l = cipher.find('\n') != std::string::npos;
        const bool p = cipher.find("\r\n") != std::string::npos;
        // One line may bring several kinds at once, which is why the flags are merged with |= and
        // not set one by one. A line holding the pair also holds a CR and a LF.
        if ((z && !zero) || (c && !cr) || (l && !lf) || (p && !pair)) {
            found.push_back(line);
            zero |= z;
            cr |= c;
            lf |= l;
            pair |= p;
        }
    }
    return found;
}

// The last line gets a break too. The commands end their last line with one, so text built this
// way can come back from Encrypt and Decrypt byte for byte.
std::string joinedWithBreaks(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

// Qt Test runs the private slots as tests in the order of declaration; a slot ending in _data
// supplies the rows for the test of the same name. The helpers below the slots are private but not
// slots, so they are not run as tests.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows init and cleanup by their names and calls them around every data row, not just
    // around every test function, so a row must not count on what an earlier row left in the
    // windows.
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void windowFrame();
    void tabOrder();
    void menuCaptions();

    void encryptEachLine_data();
    void encryptEachLine();
    void encryptThenDecryptKeepsEveryByte();
    void clipboardKeepsEncryptedBytes();
    void pasteOfDataWithoutTextLeavesTheAreas_data();
    void pasteOfDataWithoutTextLeavesTheAreas();
    void typedTextBecomesCodePageBytes();
    void codePageFollowsTheLocale();

    void emptyKey_data();
    void emptyKey();
    void rejectedKey_data();
    void rejectedKey();
    void reminderShowsTheKeyValue_data();
    void reminderShowsTheKeyValue();
    void keysDifferingBy65536EncipherAlike();
    void progressBarFollowsTheLoop_data();
    void progressBarFollowsTheLoop();
    void commandsOnALargeText_data();
    void commandsOnALargeText();
    void menuItemsActLikeButtons();
    void reminderIsReusedAndStaysOnTop();
    void reminderGivesWayToEveryModalBox_data();
    void reminderGivesWayToEveryModalBox();

    void clearCommands_data();
    void clearCommands();
    void aboutShowsTheAboutBox();
    void exitWays_data();
    void exitWays();
    void screenReadersNameTheKeyFieldByItsLabel();
    void screenReadersReadAndEditTheAreas_data();
    void screenReadersReadAndEditTheAreas();
    void keyFieldIsDrawnFlatLikeItsGroupBox();

private:
    // Valid only while the session holds its windows. codePageFollowsTheLocale empties that
    // pointer for a while and must not call this, or the finders below, until the new windows
    // exist.
    tovrin::MainWindow &window() { return m_session.windows->mainWindow; }
    // The finders look the widget up by object name on every call and keep no pointer, because a
    // test may replace the windows halfway. A name that matches no child of that type gives null.
    ByteTextArea *area(const char *name) { return window().findChild<ByteTextArea *>(QLatin1String(name)); }
    QLineEdit *keyField() { return window().findChild<QLineEdit *>(QStringLiteral("key")); }
    QPushButton *button(const char *name) { return window().findChild<QPushButton *>(QLatin1String(name)); }
    QProgressBar *progress() { return window().findChild<QProgressBar *>(QStringLiteral("pr")); }
    // This label belongs to the reminder window, so searching from the main window would not find
    // it.
    QLabel *reminderKey() { return m_session.windows->keyReminder.findChild<QLabel *>(QStringLiteral("Label3")); }
    // The field is cleared first, so a second call replaces the key and does not append to it. An
    // empty text leaves the field empty, which the warning case relies on.
    void typeKey(const QString &text)
    {
        keyField()->clear();
        testing_support::typeText(keyField(), text);
    }
    // The first letter is the one marked with & in the menu bar's captions: F, V, W or H. The
    // second picks the item, and its meaning depends on the menu: E is Encrypt under V, Clear All
    // under W and Exit under F.
    void chooseMenu(char menuLetter, char itemLetter)
    {
        testing_support::chooseMenuItem(window(), menuLetter, itemLetter);
    }
    // Takes the name of a button or of a menu item, so that one data row can run the same command
    // either way.
    void runCommand(const QString &how);

    testing_support::WindowSession m_session;
};

void MainWindowTest::init()
{
    m_session.start();
}

void MainWindowTest::cleanup()
{
    m_session.finish();
}

void MainWindowTest::runCommand(const QString &how)
{
    // QFAIL at the end leaves only this function: the test is marked as failed, but its caller
    // goes on with the next statement.
    if (how == QLatin1String("Button1") || how == QLatin1String("Button2"))
        QTest::mouseClick(button(how.toLatin1().constData()), Qt::LeftButton);
    else if (how == QLatin1String("Encrypt1"))
        chooseMenu('V', 'E');
    else if (how == QLatin1String("Decrypt1"))
        chooseMenu('V', 'D');
    else
        QFAIL("unknown command");
}

void MainWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // a label's size is that of its caption
    QTest::addColumn<QString>("caption");
    // Each control as the user meets it, at its place within its box and in its size.
    const auto row = [](const char *seen, const char *name, const char *parent, QRect geometry, const char *caption) {
        QTest::newRow(seen) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry
                            << QString::fromLatin1(caption);
    };
    // Positions count from the parent's corner, and "client" is the central widget below the menu
    // bar. The first box ends at x = 5 + 350 = 355 and the second starts at 360, so there is a gap
    // of 5 pixels between them. A control that is moved has to be changed here as well.
    row("Original Text box", "GroupBox1", "client", {5, 16, 350, 370}, "Original Text");
    row("Original Text area", "st", "GroupBox1", {5, 16, 340, 345}, "");
    row("Encrypted Text box", "GroupBox2", "client", {360, 16, 350, 369}, "Encrypted Text");
    row("Encrypted Text area", "res", "GroupBox2", {5, 16, 340, 345}, "");
    row("box of the key and the commands", "GroupBox3", "client", {5, 392, 705, 65}, "");
    row("key label", "Label1", "GroupBox3", {8, 16, 94, 13}, "Key (Numbers only).");
    row("key field", "key", "GroupBox3", {8, 36, 121, 19}, "");
    row("Encrypt button", "Button1", "GroupBox3", {152, 20, 73, 25}, "Encrypt");
    row("Decrypt button", "Button2", "GroupBox3", {232, 20, 75, 25}, "Decrypt");
    row("progress bar", "pr", "GroupBox3", {336, 24, 265, 17}, "");
    row("Exit button", "Button3", "GroupBox3", {616, 20, 75, 25}, "Exit");
}

void MainWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    // findChild searches the whole tree below the window, so a control put in the wrong box would
    // still be found; the parent is compared separately for that reason.
    auto *control = window().findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // For labels only the position in the row is binding. The width and height depend on the font,
    // so the test asks just that the caption fits.
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // Labels size themselves to their caption in the window's font.
        QCOMPARE(label->pos(), geometry.topLeft());
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    // Shown whole within its box.
    QVERIFY(control->parentWidget()->rect().contains(control->geometry()));
    // The kind of widget decides which property holds the caption. The two text areas and the
    // progress bar match none of these casts, so their empty caption column is not compared with
    // anything.
    if (auto *box = qobject_cast<QGroupBox *>(control))
        QCOMPARE(box->title(), caption);
    else if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    else if (auto *push = qobject_cast<QPushButton *>(control))
        QCOMPARE(push->text(), caption);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        QCOMPARE(edit->text(), caption);
}

void MainWindowTest::windowFrame()
{
    QVERIFY(window().windowTitle().startsWith(QLatin1String("Vessik - ")));
    // The height of the menu bar depends on style and font, so it is read from the window and not
    // written as a number. The size of 714 by 461 leaves 4 pixels to the right of the lower box (5
    // + 705 = 710) and 4 below it (392 + 65 = 457).
    QCOMPARE(window().centralWidget()->geometry(), QRect(0, window().menuBar()->height(), 714, 461));
    // Equal smallest and largest sizes mean that the user cannot resize the window, which the
    // fixed geometries in controls_data depend on.
    QCOMPARE(window().minimumSize(), window().maximumSize());
    QCOMPARE(window().pos(), QPoint(287, 182));
    const Qt::WindowFlags flags = window().windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Qt::Tool is a combination that includes the plain Qt::Window bit, which an ordinary window
    // has as well. Masking that bit out leaves just the bits that would make it a dialog, popup or
    // tool window.
    QVERIFY(!(flags & Qt::Tool & ~Qt::Window)); // an ordinary top-level, so it keeps its taskbar entry
    QVERIFY(!progress()->isVisible());
    // This is the range before any command. A command sets the maximum to its number of lines, as
    // emptyKey and progressBarFollowsTheLoop check.
    QCOMPARE(progress()->minimum(), 0);
    QCOMPARE(progress()->maximum(), 100);
    // An area without text has no lines at all, not one empty line; the "empty area" row of
    // encryptEachLine_data rests on the same rule.
    QCOMPARE(area("st")->lineCount(), 0);
    QCOMPARE(area("res")->lineCount(), 0);
    QVERIFY(!m_session.windows->keyReminder.isVisible());
    QVERIFY(!m_session.windows->aboutBox.isVisible());
}

void MainWindowTest::tabOrder()
{
    area("st")->setFocus();
    QTRY_VERIFY(area("st")->hasFocus());
    // The list ends with the area the test starts from, so it also shows that the order closes
    // into a ring.
    const QStringList expected = {"res", "key", "Button1", "Button2", "Button3", "st"};
    for (const QString &name : expected) {
        // The key goes to whatever has the focus now, so each step depends on the one before. Tab
        // must move on from the text areas too, and not be typed into them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

void MainWindowTest::menuCaptions()
{
    QStringList bar;
    for (QAction *action : window().menuBar()->actions())
        bar << action->text();
    // The letter after each & is what chooseMenu uses to open the menu, so a change of these marks
    // affects the other tests as well.
    QCOMPARE(bar, (QStringList{"&File", "&Vessik", "&Window", "&Help"}));
}

void MainWindowTest::encryptEachLine_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<int>("lines");
    // The last column counts lines, not breaks. A final break ends its line and does not open
    // another: "a\r\n\r\n" is the two lines "a" and "", while "Hello\r\nWorld" is also two, the
    // second without a break until Encrypt adds one.
    QTest::newRow("two lines, final break") << QByteArray("Hello\r\nWorld\r\n") << "12345" << 2;
    QTest::newRow("no final break gains one") << QByteArray("Hello\r\nWorld") << "12345" << 2;
    QTest::newRow("empty line inside") << QByteArray("a\r\n\r\nb\r\n") << "7" << 3;
    QTest::newRow("second break at end") << QByteArray("a\r\n\r\n") << "7" << 2;
    QTest::newRow("empty area") << QByteArray() << "99" << 0;
    QTest::newRow("line beyond 4096 bytes") << QByteArray(10000, 'x') << "-4242" << 1;
    // More lines than the commands read or rewrite at a time, some of them empty.
    QByteArray many;
    for (int i = 0; i < 9001; ++i)
        many += (i % 7 == 0 ? QByteArray() : "line " + QByteArray::number(i)) + "\r\n";
    QTest::newRow("9001 lines") << many << "31337" << 9001;
}

void MainWindowTest::encryptEachLine()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, keyText);
    QFETCH(int, lines);
    area("st")->setBytes(bytesOf(original));
    typeKey(keyText);
    QTest::mouseClick(button("Button1"), Qt::LeftButton);

    // The window takes a 32-bit key, but the cipher uses 16 bits of it, so the expected lines need
    // the same reduction: -4242 becomes 65536 - 4242 = 61294. The dereference requires a key text
    // that StrToInt accepts, which holds for the rows above.
    const auto key16 = tovrin::sixteenBitKey(*tovrin::StrToInt(keyText.toStdString()));
    const std::vector<std::string> source = testing_support::linesOf(*area("st"));
    const std::vector<std::string> result = testing_support::linesOf(*area("res"));
    QCOMPARE(int(result.size()), lines);
    std::string expected;
    // The loop checks the content of the lines and builds the bytes they should make together. The
    // comparison after it then checks the breaks: a CR LF after every line, the last one included,
    // and nothing else.
    for (std::size_t i = 0; i < source.size(); ++i) {
        QCOMPARE(result[i], tovrin::EncryptLine(source[i], key16));
        expected += result[i] + "\r\n";
    }
    QCOMPARE(area("res")->bytes(), expected);
    // Encrypt only reads its source, so a missing final break is added in the result but not in
    // the original.
    QCOMPARE(area("st")->bytes(), bytesOf(original));
    // The reminder may appear a little after the click has been handled, so the check keeps the
    // event loop running until it is visible. It shows even when the area was empty.
    QTRY_VERIFY(m_session.windows->keyReminder.isVisible());
    QCOMPARE(reminderKey()->text(), keyText);
    m_session.windows->keyReminder.hide();
}

void MainWindowTest::encryptThenDecryptKeepsEveryByte()
{
    // The key is given here as a number and below as typed text. It is under 65536, so both name
    // the same cipher key without any reduction.
    const std::vector<std::string> lines = linesEncipheringToBreakBytes(31337);
    const std::string original = joinedWithBreaks(lines);
    area("st")->setBytes(original);
    typeKey(QStringLiteral("31337"));
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    m_session.windows->keyReminder.hide();

    // The count is the point here: some enciphered lines hold a CR LF of their own, and if the
    // area took that pair for a line break, there would be more lines than went in.
    const std::vector<std::string> encrypted = testing_support::linesOf(*area("res"));
    QCOMPARE(encrypted.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        QCOMPARE(encrypted[i], tovrin::EncryptLine(lines[i], 31337));

    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QCOMPARE(area("st")->bytes(), original);
}

void MainWindowTest::clipboardKeepsEncryptedBytes()
{
    // Random lines of prose characters, typed into the window as a user would; their enciphered forms hold
    // every kind of byte, no-break spaces (0xA0) among them.
    std::mt19937 random(7);
    // The generator has a fixed seed, and its sequence is laid down by the C++ standard, so the
    // text is the same on every platform. The letters are picked by remainder because the
    // standard's distributions may differ between libraries.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ,.;:!?'-0123456789";
    std::string original;
    for (int line = 0; line < 60; ++line) {
        for (int i = 0; i < 60; ++i)
            original += letters[random() % letters.size()];
        original += "\r\n";
    }
    area("st")->setBytes(original);
    typeKey(QStringLiteral("4711"));
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    m_session.windows->keyReminder.hide();
    // The reminder has just been hidden; the key strokes below need the main window to be the
    // active one again.
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    const std::string encrypted = area("res")->bytes();
    // This makes sure the sample holds a no-break space. Qt's text classes like to turn it into an
    // ordinary space when text is copied, and without one in the sample the round trip would not
    // show that.
    QVERIFY(encrypted.find('\xA0') != std::string::npos);

    area("res")->setFocus();
    QTest::keyClick(area("res"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area("res"), Qt::Key_C, Qt::ControlModifier);
    // The area is emptied between copying and pasting, so whatever it holds afterwards can only
    // have come from the clipboard.
    chooseMenu('W', 'L'); // Clear Encrypted
    QCOMPARE(area("res")->bytes(), std::string());
    area("res")->setFocus();
    QTest::keyClick(area("res"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area("res")->bytes(), encrypted);

    // Decrypting the pasted bytes must give the original, which ties the clipboard round trip to
    // what a user would see.
    QTest::mouseClick(button("Button2"), Qt::LeftButton);
    QCOMPARE(area("st")->bytes(), original);
}

void MainWindowTest::pasteOfDataWithoutTextLeavesTheAreas_data()
{
    QTest::addColumn<QString>("areaName");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("way");
    // Two areas, three contents and five ways make 30 rows.
    for (const char *name : {"st", "res"})
        for (const char *content : {"nothing", "an image", "a URL"})
            for (const char *way : {"Ctrl+V", "Shift+Insert", "middle button", "context menu", "drop"})
                QTest::addRow("%s, %s, %s", name, content, way) << name << content << way;
}

// A clipboard that no program owns any more holds no data at all; others hold only a picture or a link. Pasting
// or dropping them brings no text, and the areas stay as they were; a link comes as its address, like any text.
void MainWindowTest::pasteOfDataWithoutTextLeavesTheAreas()
{
    QFETCH(QString, areaName);
    QFETCH(QString, content);
    QFETCH(QString, way);

    const QString link = QStringLiteral("https://example.org/letter.vkf");
    // The unique_ptr covers both owners: the clipboard takes the object over for pasting, while
    // for a drop it stays with the test. The content "nothing" matches no branch below and leaves
    // the object without any format.
    auto data = std::make_unique<QMimeData>();
    if (content == QLatin1String("an image")) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
    } else if (content == QLatin1String("a URL")) {
        data->setUrls({QUrl(link)});
    }
    // The middle button pastes from the selection, a second clipboard found on X11 and similar
    // systems, so the data must be put there. Where there is no selection, the row is skipped.
    const QClipboard::Mode mode = way == QLatin1String("middle button") ? QClipboard::Selection : QClipboard::Clipboard;
    if (mode == QClipboard::Selection && !QApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection to paste with the middle button");
    // For a drop the pointer must not be released: the drag events only refer to the data, which
    // has to live until they have been handled.
    if (way != QLatin1String("drop"))
        QApplication::clipboard()->setMimeData(data.release(), mode); // the clipboard takes the data

    const std::string original = "first line\r\nsecond line\r\n";
    const std::string encrypted("\x01\x9F\xA0z\r\n", 5);
    area("st")->setBytes(original);
    area("res")->setBytes(encrypted);
    ByteTextArea *target = area(areaName.toLatin1().constData());
    target->setFocus();
    // With the caret at the very end, pasted text lands after the existing bytes, so the expected
    // value is simply the old content plus the address.
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);

    if (way == QLatin1String("Ctrl+V")) {
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    } else if (way == QLatin1String("Shift+Insert")) {
        QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == QLatin1String("middle button")) {
        // A middle click pastes where it is made. The centre of the view lies below the few lines
        // of text, which again means their end.
        QTest::mouseClick(target->viewport(), Qt::MiddleButton, {}, target->viewport()->rect().center());
    } else if (way == QLatin1String("context menu")) {
        // With no text to paste the item is disabled; either way the area is left as it was.
        testing_support::chooseContextMenuItem(target->viewport(), QStringLiteral("Paste"));
    } else {
        const QPoint at = target->viewport()->rect().bottomRight() - QPoint(2, 2); // below the text: its end
        // A drop has to follow an enter event, as in a real drag. sendEvent returns after the
        // event is handled, so both events can live on the stack.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target->viewport(), &drop);
    }

    // Only the link brings text. Both areas are compared in every row, so a paste that went to the
    // wrong one would be noticed too.
    const std::string pasted = content == QLatin1String("a URL") ? link.toStdString() : std::string();
    QCOMPARE(area("st")->bytes(), original + (areaName == QLatin1String("st") ? pasted : std::string()));
    QCOMPARE(area("res")->bytes(), encrypted + (areaName == QLatin1String("res") ? pasted : std::string()));
    QVERIFY(window().isVisible());
}

void MainWindowTest::typedTextBecomesCodePageBytes()
{
    area("st")->setFocus();
    // The bytes are fixed as the text is typed: é becomes 0xE9, € becomes 0x80, and ж becomes a
    // question mark.
    testing_support::typeText(area("st"), QStringLiteral("café ж€"));
    // The tests run in a C.UTF-8 locale, so the areas hold Windows-1252: "ж" has no byte there.
    QCOMPARE(area("st")->bytes(), std::string("caf\xE9 ?\x80"));
    // The area shows what its bytes stand for, so the ж is lost for good and does not linger in
    // the display.
    QCOMPARE(area("st")->toPlainText(), QStringLiteral("café ?€"));
}

void MainWindowTest::codePageFollowsTheLocale()
{
    // The areas take their code page when the windows are created, so the old windows go first and
    // new ones are built under the other locale.
    m_session.windows.reset();
#ifdef Q_OS_WIN
    // Windows' ANSI code page is the system's, the same for the program's whole life: this part runs again on a
    // Russian system (tovrin_main_window_test_cp1251, Wine in a Russian locale).
    if (platform::systemAnsiCodePage() != 1251)
        QSKIP("the system's ANSI code page is not 1251");
    m_session.windows = std::make_unique<tovrin::ProgramWindows>();
#else
    // The variable is changed only while the windows are being built and then put back, so that
    // the tests that follow build theirs under the usual locale.
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    m_session.windows = std::make_unique<tovrin::ProgramWindows>();
    qputenv("LC_ALL", saved);
#endif
    // These windows did not come from the session's start, so the test has to show them and wait
    // for activation itself before typing.
    window().show();
    QVERIFY(QTest::qWaitForWindowActive(&window()));

    area("st")->setFocus();
    testing_support::typeText(area("st"), QStringLiteral("Жук é"));
    // In Windows-1251 Ж, у and к are 0xC6, 0xF3 and 0xEA. It has no é, so this time that letter
    // becomes the question mark, while the Cyrillic ones survive.
    QCOMPARE(area("st")->bytes(), std::string("\xC6\xF3\xEA ?"));
    // The length is given because the last byte is zero and would otherwise end the literal. 0xE0
    // is the letter а; 0x98 has no character in this code page and is shown as U+2800 + 0x98; the
    // zero byte is shown as U+2400 + 0.
    area("res")->setBytes(std::string("\xE0\x98\x00", 3));
    QCOMPARE(area("res")->toPlainText(), QStringLiteral("а\u2898\u2400"));
}

void MainWindowTest::emptyKey_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Encrypt button") << "Button1";
    QTest::newRow("Encrypt menu item") << "Encrypt1";
    QTest::newRow("Decrypt button") << "Button2";
    QTest::newRow("Decrypt menu item") << "Decrypt1";
}

void MainWindowTest::emptyKey()
{
    QFETCH(QString, how);
    // The direction decides which area is the source and which the target in the checks below.
    const bool encrypt = how.startsWith(QLatin1String("Button1")) || how.startsWith(QLatin1String("Encrypt"));
    area("st")->setBytes("one\r\ntwo\r\nthree");
    area("res")->setBytes("cipher\r\n");
    // The answer is queued before the command, since the box opens while the click or menu choice
    // is still being handled. When runCommand returns, the box has been answered and can be
    // examined at once.
    m_session.boxes->answer(QMessageBox::Ok);
    runCommand(how);

    QCOMPARE(m_session.boxes->seen().size(), std::size_t(1));
    const auto &box = m_session.boxes->seen().front();
    QCOMPARE(box.title, QStringLiteral("Warning"));
    QCOMPARE(box.text, QStringLiteral("Key value is bad. Retype key."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QStringList{"OK"});

    ByteTextArea *source = area(encrypt ? "st" : "res");
    ByteTextArea *target = area(encrypt ? "res" : "st");
    // A command empties its target before it looks at the key, so a bad key still costs the old
    // result. The source stays untouched.
    QCOMPARE(target->bytes(), std::string());
    QCOMPARE(source->bytes(), std::string(encrypt ? "one\r\ntwo\r\nthree" : "cipher\r\n"));
    QVERIFY(!progress()->isVisible());
    // The bar is prepared before the key is checked: its maximum is already the 3 lines of the
    // original, the last of them without a break, but it has not moved and is not shown.
    QCOMPARE(progress()->value(), 0);
    if (encrypt)
        QCOMPARE(progress()->maximum(), 3);
    QVERIFY(!m_session.windows->keyReminder.isVisible());
}

void MainWindowTest::rejectedKey_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("keyText");
    // A key of spaces is not an empty key: it gets the error about an invalid integer, not the
    // warning that emptyKey expects. Spaces before a number are accepted, as
    // reminderShowsTheKeyValue shows, but one after it is not.
    QTest::newRow("spaces only, Encrypt") << "Button1"
                                          << "   ";
    QTest::newRow("trailing space, Encrypt") << "Button1"
                                             << " 12 ";
    QTest::newRow("letters, Encrypt menu") << "Encrypt1"
                                           << "secret";
    // The largest accepted value is 2147483647, so this is the first number beyond it. In the same
    // way the nine hex digits below are one more than 32 bits can hold.
    QTest::newRow("beyond 32 bits, Decrypt") << "Button2"
                                             << "2147483648";
    QTest::newRow("nine hex digits, Decrypt menu") << "Decrypt1"
                                                   << "$123456789";
    QTest::newRow("character without a byte, Encrypt") << "Button1"
                                                       << "12ж";
}

void MainWindowTest::rejectedKey()
{
    QFETCH(QString, how);
    QFETCH(QString, keyText);
    const bool encrypt = how == QLatin1String("Button1") || how == QLatin1String("Encrypt1");
    area("st")->setBytes("plain\r\n");
    area("res")->setBytes("cipher\r\n");
    typeKey(keyText);
    m_session.boxes->answer(QMessageBox::Ok);
    runCommand(how);

    QCOMPARE(m_session.boxes->seen().size(), std::size_t(1));
    const auto &box = m_session.boxes->seen().front();
    QCOMPARE(box.title, platform::applicationTitle());
    // The message quotes the key exactly as typed, spaces included. The row with ж checks that the
    // letter reaches the message intact even though the areas' code page has no byte for it.
    QCOMPARE(box.text, QStringLiteral("'%1' is not a valid integer value.").arg(keyText));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{"OK"});
    // As with an empty key, the target has been emptied by now and the source kept.
    QCOMPARE(area(encrypt ? "res" : "st")->bytes(), std::string());
    QCOMPARE(area(encrypt ? "st" : "res")->bytes(), std::string(encrypt ? "plain\r\n" : "cipher\r\n"));
    QVERIFY(!progress()->isVisible());
    QCOMPARE(progress()->value(), 0);
    QVERIFY(!m_session.windows->keyReminder.isVisible());
}

void MainWindowTest::reminderShowsTheKeyValue_data()
{
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QString>("shown");
    // The reminder shows the number that was read, not the text that was typed: 0x1F gives 16 + 15
    // = 31, and $FFFFFFFF, read as a signed 32-bit value, gives -1. 65541 appears in full although
    // only 16 bits of it reach the cipher.
    QTest::newRow("leading spaces") << "   42"
                                    << "42";
    QTest::newRow("sign and zeros") << "+0007"
                                    << "7";
    QTest::newRow("negative") << "-1"
                              << "-1";
    QTest::newRow("hex") << "0x1F"
                         << "31";
    QTest::newRow("hex two's complement") << "$FFFFFFFF"
                                          << "-1";
    QTest::newRow("beyond 16 bits") << "65541"
                                    << "65541";
}

void MainWindowTest::reminderShowsTheKeyValue()
{
    QFETCH(QString, keyText);
    QFETCH(QString, shown);
    area("st")->setBytes("text\r\n");
    typeKey(keyText);
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    QTRY_VERIFY(m_session.windows->keyReminder.isVisible());
    QCOMPARE(reminderKey()->text(), shown);
    m_session.windows->keyReminder.hide();
}

void MainWindowTest::keysDifferingBy65536EncipherAlike()
{
    area("st")->setBytes("The same text\r\nfor both keys\r\n");
    std::string first;
    // All three keys leave 5 when reduced to 16 bits: 65541 - 65536 = 5 and -65531 + 65536 = 5.
    // The first pass supplies the bytes that the later two are compared with.
    for (const char *keyText : {"5", "65541", "-65531"}) {
        typeKey(QString::fromLatin1(keyText));
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        if (first.empty())
            first = area("res")->bytes();
        QCOMPARE(area("res")->bytes(), first);
        // The reminder still shows the key as a full number, so the same cipher text goes with
        // three different reminders.
        QCOMPARE(reminderKey()->text(), QString::fromLatin1(keyText));
    }
    // A negative key wraps round: -1 is used as 65536 - 1 = 65535.
    typeKey(QStringLiteral("-1"));
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    QCOMPARE(testing_support::linesOf(*area("res")).front(), tovrin::EncryptLine("The same text", 65535));
    m_session.windows->keyReminder.hide();
}

void MainWindowTest::progressBarFollowsTheLoop_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("padding"); // bytes added to each line
    QTest::newRow("Encrypt") << "Button1" << 10000 << 0;
    QTest::newRow("Decrypt") << "Button2" << 10000 << 0;
    // A large text is worked on in parts side by side: the bar follows them all.
    QTest::newRow("Encrypt, a large text") << "Button1" << 150000 << 70;
    // 150000 lines with 70 extra bytes come to about 12 million bytes, against well under 200000
    // bytes for the short rows.
    QTest::newRow("Decrypt, a large text") << "Button2" << 150000 << 70;
}

void MainWindowTest::progressBarFollowsTheLoop()
{
    QFETCH(QString, how);
    QFETCH(int, lines);
    QFETCH(int, padding);
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(padding), 'p') + "\r\n";
    // Decrypt is given plain text here. Only the number of lines matters to the bar, so the text
    // need not be a real cipher text.
    area(how == QLatin1String("Button1") ? "st" : "res")->setBytes(text);
    typeKey(QStringLiteral("777"));

    QList<int> values;
    bool alwaysShown = true;
    int maximumSeen = -1;
    // The connection is made after the area and key are set, so only the command's own changes are
    // recorded. The lambda refers to local variables, so it is disconnected once the command has
    // run.
    connect(progress(), &QProgressBar::valueChanged, this, [&](int value) {
        values << value;
        if (value > 0) // position 0 is set before the bar is shown
            alwaysShown = alwaysShown && progress()->isVisible();
        maximumSeen = progress()->maximum();
    });
    runCommand(how);
    disconnect(progress(), &QProgressBar::valueChanged, this, nullptr);

    // Position 0 first, then forward in steps no larger than the bar can draw, the last at N - 1.
    QCOMPARE(values.front(), 0);
    // The position is the index of the line being worked on, from 0 to N - 1, so the bar never
    // reports its maximum N.
    QCOMPARE(values.back(), lines - 1);
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    // For a bar 265 pixels wide this asks for at least 132 changes. Together with the largest step
    // allowed below, 10000 / 265 + 1 = 38 lines or 150000 / 265 + 1 = 567, it keeps the bar from
    // jumping.
    QVERIFY2(values.size() >= progress()->width() / 2, qPrintable(QString::number(values.size())));
    for (qsizetype i = 1; i < values.size(); ++i)
        QVERIFY(values[i] - values[i - 1] <= lines / progress()->width() + 1);
    QVERIFY(alwaysShown);
    QCOMPARE(maximumSeen, lines);
    QVERIFY(!progress()->isVisible());
    // Hiding the bar does not reset it; the last position stays until the next command starts.
    QCOMPARE(progress()->value(), lines - 1);
    m_session.windows->keyReminder.hide();
}

void MainWindowTest::commandsOnALargeText_data()
{
    QTest::addColumn<bool>("finalBreak");
    QTest::addColumn<int>("longLine"); // the length of one line near the end, the widest
    QTest::newRow("lines with a break after the last") << true << 3000;
    QTest::newRow("no break after the last line") << false << 3000;
    // 6 << 20 is 6291456 bytes in one line, so the work cannot be divided evenly and must still
    // keep that line whole.
    QTest::newRow("a line longer than a part") << true << (6 << 20);
}

// A large text is rewritten in parts side by side: each line comes out as the one-line forms make it, the
// horizontal scroll bar reaches as far as for the same text set anew, and Undo gives back what was there.
void MainWindowTest::commandsOnALargeText()
{
    QFETCH(bool, finalBreak);
    QFETCH(int, longLine);
    std::vector<std::string> lines;
    // Every eleventh line is empty and the others vary in length by up to 96 letters, so the joins
    // between parts meet lines of many shapes.
    for (int i = 0; i < 200000; ++i)
        lines.push_back(i % 11 == 0 ? std::string() : "line " + std::to_string(i) + std::string(i % 97, 'w'));
    // The widest line is the fifth from the end. The reach of the scroll bar is therefore right
    // only if the last part of the text is measured too.
    lines[lines.size() - 5] = std::string(static_cast<std::size_t>(longLine), 'W');
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() || finalBreak ? "\r\n" : "");
    // The text must exceed 8 MiB for this test to mean anything, and the check fails if someone
    // shortens the lines or lowers their number.
    QVERIFY(text.size() > (std::size_t(8) << 20));
    area("st")->setBytes(text);
    // This is a known earlier content for the Undo step further down to bring back.
    area("res")->setBytes("before");
    typeKey(QStringLiteral("777"));

    runCommand(QStringLiteral("Button1"));
    const std::vector<std::string> encrypted = testing_support::linesOf(*area("res"));
    QCOMPARE(encrypted.size(), lines.size());
    // Mismatches are counted and compared once, so a fault gives one failure with a number and the
    // loop of 200000 lines stays quick.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        wrong += encrypted[i] == tovrin::EncryptLine(lines[i], 777) ? 0 : 1;
    QCOMPARE(wrong, std::size_t(0));
    // This is the reach after the rewrite in parts; it is compared at the end with that of the
    // same bytes set in one go.
    const int reach = area("res")->horizontalScrollBar()->maximum();
    QVERIFY(reach > 0);

    runCommand(QStringLiteral("Button2"));
    QCOMPARE(testing_support::linesOf(*area("st")), lines);
    // Decrypt ends the last line with a break even where the original had none, so the bytes may
    // differ by one CR LF while the lines are the same.
    QCOMPARE(area("st")->bytes(), text + (finalBreak ? "" : "\r\n"));
    // A single Undo must take back the whole rewrite, however many parts it was done in, and so
    // also the added final break. Each area has its own history: the Encrypt result is still
    // undone after Decrypt has run.
    area("st")->undo();
    QCOMPARE(area("st")->bytes(), text);
    area("res")->undo();
    QCOMPARE(area("res")->bytes(), std::string("before"));
    // Redo brings the encrypted text back, so that its bytes can be set anew and the two scroll
    // ranges compared.
    area("res")->redo();
    const std::string encryptedBytes = area("res")->bytes();
    area("res")->setBytes(encryptedBytes);
    QCOMPARE(area("res")->horizontalScrollBar()->maximum(), reach);
    m_session.windows->keyReminder.hide();
}

void MainWindowTest::menuItemsActLikeButtons()
{
    area("st")->setBytes("menu\r\n");
    typeKey(QStringLiteral("1000"));
    chooseMenu('V', 'E');
    QCOMPARE(testing_support::linesOf(*area("res")), std::vector<std::string>{tovrin::EncryptLine("menu", 1000)});
    QTRY_VERIFY(m_session.windows->keyReminder.isVisible());
    m_session.windows->keyReminder.hide();
    // The menu is opened with keys, so the main window must be active again after the reminder has
    // gone.
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    chooseMenu('V', 'D');
    QCOMPARE(area("st")->bytes(), std::string("menu\r\n"));
    // Only Encrypt brings up the reminder; Decrypt leaves it hidden.
    QVERIFY(!m_session.windows->keyReminder.isVisible());
}

void MainWindowTest::reminderIsReusedAndStaysOnTop()
{
    area("st")->setBytes("x\r\n");
    typeKey(QStringLiteral("1"));
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    QTRY_VERIFY(m_session.windows->keyReminder.isVisible());
    QVERIFY(m_session.windows->keyReminder.windowFlags() & Qt::WindowStaysOnTopHint);

    // The main window stays usable beside the reminder.
    typeKey(QStringLiteral("2"));
    // The key typed while the reminder is open reaches the field, so the reminder is not modal.
    QCOMPARE(keyField()->text(), QStringLiteral("2"));
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    QCOMPARE(reminderKey()->text(), QStringLiteral("2"));
    int reminders = 0;
    // Visible top-level windows are counted by object name, so a second reminder opened beside the
    // first would be found even though the session knows only its own.
    for (QWidget *widget : QApplication::topLevelWidgets())
        reminders += widget->isVisible() && widget->objectName() == QLatin1String("war") ? 1 : 0;
    QCOMPARE(reminders, 1);
    m_session.windows->keyReminder.hide();
}

namespace {

// Whether a window stays above ordinary windows, as the window system is told.
bool staysOnTop(const QWidget &window)
{
    // The widget's flags and those of its native window are separate copies and can differ, so
    // both must have the flag. A widget that has no native window yet counts as not on top.
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && window.windowHandle() &&
           window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

void MainWindowTest::reminderGivesWayToEveryModalBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("warning box for an empty key") << "warning";
    QTest::newRow("error box for a rejected key") << "error";
    QTest::newRow("file dialog") << "file dialog";
    QTest::newRow("error box over a file dialog") << "error over file dialog";
}

void MainWindowTest::reminderGivesWayToEveryModalBox()
{
    QFETCH(QString, box);
    // A valid key first brings the reminder up on top; only then is the box under test opened.
    area("st")->setBytes("x\r\n");
    typeKey(QStringLiteral("1"));
    QTest::mouseClick(button("Button1"), Qt::LeftButton);
    QTRY_VERIFY(m_session.windows->keyReminder.isVisible());
    QVERIFY(staysOnTop(m_session.windows->keyReminder));

    // What the reminder does while each box is open.
    QStringList whileOpen;
    // The state is noted from inside the open box, since by the time the command returns the box
    // is closed and the reminder may be on top again.
    const auto look = [this, &whileOpen] {
        whileOpen << QStringLiteral("%1, %2").arg(m_session.windows->keyReminder.isVisible() ? "shown" : "hidden",
                                                  staysOnTop(m_session.windows->keyReminder) ? "on top" : "not on top");
    };
    m_session.boxes->lookAtEachBox([look](const QMessageBox &) { look(); });
    testing_support::FileDialogDriver &files = *m_session.dialogs;
    if (box == QLatin1String("warning") || box == QLatin1String("error")) {
        // An empty key gives the warning and a word gives the error about an invalid integer.
        typeKey(box == QLatin1String("warning") ? QString() : QStringLiteral("one"));
        m_session.boxes->answer(QMessageBox::Ok);
        QTest::mouseClick(button("Button1"), Qt::LeftButton);
        // The reminder stays visible but gives up its place on top, so that it cannot cover a box
        // the user has to answer.
        QCOMPARE(whileOpen, QStringList{"shown, not on top"});
    } else if (box == QLatin1String("file dialog")) {
        // The driver is told what to do before the menu opens the dialog, for the same reason as
        // with message boxes.
        files.cancel({}, [look](QFileDialog &) { look(); });
        chooseMenu('F', 'O');
        QTRY_VERIFY(files.idle());
        QCOMPARE(whileOpen, QStringList{"shown, not on top"});
    } else {
        // The file cannot be opened: its error box opens over the still open file dialog.
        files.confirm(QDir::temp().filePath(QStringLiteral("no such file here")), {},
                      [look](QFileDialog &) { look(); });
        m_session.boxes->answer(QMessageBox::Ok);
        chooseMenu('F', 'O');
        QTRY_VERIFY(files.idle());
        QTRY_COMPARE(m_session.boxes->seen().size(), std::size_t(1));
        // Two notes are expected: one from the file dialog and one from the error box above it.
        // The reminder must not return to the top in between.
        QCOMPARE(whileOpen, (QStringList{"shown, not on top", "shown, not on top"}));
    }
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // No file dialog may have opened beyond those the test had prepared for.
    QCOMPARE(files.unexpectedCount(), 0);
    // The reminder goes back on top only after the last box has closed, and this may take a
    // moment, hence the waiting check.
    QTRY_VERIFY(staysOnTop(m_session.windows->keyReminder));
    QVERIFY(m_session.windows->keyReminder.isVisible());
    m_session.windows->keyReminder.hide();
}

void MainWindowTest::clearCommands_data()
{
    QTest::addColumn<char>("itemLetter");
    QTest::addColumn<bool>("originalCleared");
    QTest::addColumn<bool>("encryptedCleared");
    QTest::newRow("Clear Original") << 'C' << true << false;
    QTest::newRow("Clear Encrypted") << 'L' << false << true;
    QTest::newRow("Clear All") << 'E' << true << true;
}

void MainWindowTest::clearCommands()
{
    QFETCH(char, itemLetter);
    QFETCH(bool, originalCleared);
    QFETCH(bool, encryptedCleared);
    area("st")->setBytes("plain");
    area("res")->setBytes("cipher");
    typeKey(QStringLiteral("123"));
    chooseMenu('W', itemLetter);
    QCOMPARE(area("st")->bytes(), std::string(originalCleared ? "" : "plain"));
    QCOMPARE(area("res")->bytes(), std::string(encryptedCleared ? "" : "cipher"));
    // The Clear commands empty the areas only; the key stays in its field.
    QCOMPARE(keyField()->text(), QStringLiteral("123"));
}

void MainWindowTest::aboutShowsTheAboutBox()
{
    chooseMenu('H', 'A');
    QTRY_VERIFY(m_session.windows->aboutBox.isVisible());
    m_session.windows->aboutBox.hide();
}

void MainWindowTest::exitWays_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit button") << "button";
    QTest::newRow("Exit menu item") << "menu";
    QTest::newRow("close box") << "close";
}

void MainWindowTest::exitWays()
{
    QFETCH(QString, how);
    area("st")->setBytes("unsaved text");
    typeKey(QStringLiteral("1"));
    // The three ways must work with the reminder open as well as with text in the areas.
    QTest::mouseClick(button("Button1"), Qt::LeftButton); // the reminder is showing too
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    // The spy has to exist before the window is closed, as it records only signals emitted after
    // it was made.
    QSignalSpy closed(&window(), &tovrin::MainWindow::closed);
    if (how == QLatin1String("button"))
        QTest::mouseClick(button("Button3"), Qt::LeftButton);
    else if (how == QLatin1String("menu"))
        chooseMenu('F', 'E');
    else
        window().close();
    // Whichever way is taken, the signal comes exactly once and before the call returns, so no
    // waiting is needed.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window().isVisible());
    // Closing the main window does not count on the reminder vanishing with it; the test hides
    // that one itself.
    m_session.windows->keyReminder.hide();
}

void MainWindowTest::screenReadersNameTheKeyFieldByItsLabel()
{
    // Qt keeps and frees these interfaces itself, so the test must not delete them.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(keyField());
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Key (Numbers only)."));
    // The name could be right by chance or set by hand; the relation shows that it comes from the
    // label object beside the field.
    const auto labelledBy = field->relations(QAccessible::Label);
    QCOMPARE(labelledBy.size(), 1);
    QCOMPARE(labelledBy.constFirst().first->object(), window().findChild<QLabel *>(QStringLiteral("Label1")));
    QCOMPARE(QAccessible::queryAccessibleInterface(&window())->role(), QAccessible::Window);
}

void MainWindowTest::screenReadersReadAndEditTheAreas_data()
{
    QTest::addColumn<QString>("areaName");
    QTest::addColumn<QString>("name");
    QTest::newRow("Original Text") << "st"
                                   << "Original Text";
    QTest::newRow("Encrypted Text") << "res"
                                    << "Encrypted Text";
}

// A screen reader finds each area by its group's caption, reads its text, caret and selection in characters as the
// area shows them (a line break one character), and edits it as the user would.
void MainWindowTest::screenReadersReadAndEditTheAreas()
{
    QFETCH(QString, areaName);
    QFETCH(QString, name);
    ByteTextArea *target = area(qPrintable(areaName));
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(target);
    QVERIFY(element);
    QCOMPARE(element->role(), QAccessible::EditableText);
    QCOMPARE(element->text(QAccessible::Name), name);
    QVERIFY(element->state().multiLine);
    QAccessibleTextInterface *text = element->textInterface();
    QAccessibleEditableTextInterface *editable = element->editableTextInterface();
    QVERIFY(text);
    QVERIFY(editable);

    // The 7 bytes make 6 characters, because CR LF counts as one. Byte 0x01 is shown as U+2401,
    // and the bytes are given with their length.
    target->setBytes(std::string("one\r\n\xE9\x01", 7));
    target->setFocus();
    QCOMPARE(text->characterCount(), 6);
    QCOMPARE(text->text(0, 6), QStringLiteral("one\n\u00E9\u2401"));
    QCOMPARE(element->text(QAccessible::Value), QStringLiteral("one\n\u00E9\u2401"));
    // From the end at 6, three steps left with Shift reach 3, one of them crossing the whole line
    // break. The caret is at the moving end, while the selection is reported from the lower
    // position to the higher.
    QTest::keyClick(target, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(text->cursorPosition(), 3);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 3);
    QCOMPARE(end, 6);

    // Positions count characters, not bytes. After the insertion the text has 7 characters, so 5
    // to 7 are the two after the break, and deleting 3 to 5 removes the "!" together with both
    // bytes of the break.
    editable->insertText(3, QStringLiteral("!"));
    QCOMPARE(target->bytes(), std::string("one!\r\n\xE9\x01", 8));
    editable->replaceText(5, 7, QStringLiteral("ok"));
    QCOMPARE(target->bytes(), std::string("one!\r\nok"));
    editable->deleteText(3, 5);
    QCOMPARE(target->bytes(), std::string("oneok"));
    // An edit made through the accessibility interface goes into the same history as typing, so
    // Ctrl+Z takes back the last one alone.
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(target->bytes(), std::string("one!\r\nok"));
}

void MainWindowTest::keyFieldIsDrawnFlatLikeItsGroupBox()
{
    QLineEdit *field = keyField();
    // The field has no frame from the style, so the line found below must be drawn in some other
    // way.
    QVERIFY(!field->hasFrame());
    auto *box = window().findChild<QGroupBox *>(QStringLiteral("GroupBox3"));
    const QImage boxImage = box->grab().toImage();
    const QImage fieldImage = field->grab().toImage();
    // One plain line all round, in the colour of the group box's own line: no sunken edge of two shades.
    const QRgb line = boxImage.pixel(0, box->height() / 2);
    const int w = fieldImage.width();
    const int h = fieldImage.height();
    // The middle of each side is sampled, away from the corners. A sunken frame would show a
    // darker and a lighter pair of sides and fail here.
    for (const QPoint edge : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        QCOMPARE(QColor(fieldImage.pixel(edge)), QColor(line));
    // One pixel inside the edge the field's background has already begun, so the line is just one
    // pixel thick.
    QCOMPARE(QColor(fieldImage.pixel(w / 2, 1)), field->palette().color(QPalette::Base));
}

// The macro supplies main with an application object and runs the slots. The class with Q_OBJECT
// is defined in a source file and not in a header, so its moc output has to be included after it,
// or the build fails at linking.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
