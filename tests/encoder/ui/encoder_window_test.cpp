/*
 * Tests the encoder's main window through its real controls, found by object name. Each test
 * function, and each row of its data table, gets a new window from init() and loses it in
 * cleanup(), which also fails if a message box appeared or a top-level window was left behind. Two
 * panels share one area: Button5 shows the decoding one and Button4 the encoding one, so a test
 * switches before it types into the other panel. Button1 codes str with the key in loz into Edit1;
 * Button2 decodes Edit3 with the key in Edit2 into Edit4. Other tests fix the layout, focus order,
 * closing and what screen readers are told.
 */
#include "encoder/core/alphabet_square.h"
#include "encoder/ui/main_window.h"
#include "tests/support/modal_boxes.h"
#include "tests/support/typing.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <limits>
#include <memory>

// Drives the encoder window as a user does: clicks, typing and keys, under the offscreen platform.
class EncoderWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsInTheEncodingState();
    void switchingThereAndBackKeepsEveryText();
    void disabledSwitchButtonIgnoresClicks();
    void encodingWritesOnlyItsResultField();
    void decodingWritesOnlyItsResultField();
    void secondCodingReplacesTheResult_data();
    void secondCodingReplacesTheResult();
    void typedCapitalsStayInTheFields();
    void longMessageIsCodedWhole();
    void charactersOutsideTheCodePageCodeAsQuestionMarks_data();
    void charactersOutsideTheCodePageCodeAsQuestionMarks();
    void enterAndEscapePressNoButton();
    void controls_data();
    void controls();
    void labelsTakeTheSizeOfTheirCaptions();
    void tabOrder_data();
    void tabOrder();
    void resizingMovesNothing();
    void frameAndFont();
    void placedAtTheScreenCentre();
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
    void screenReadersNameEachFieldByItsLabel_data();
    void screenReadersNameEachFieldByItsLabel();
    void screenReadersSeeTheWindowAsAWindow();

private:
    // Searches the whole tree under the window, so controls inside the panels are found too. A
    // missing name or a control of another type gives null, and qFatal then aborts the run before
    // a test can use the null pointer.
    template <typename T> T *control(const char *name) const
    {
        auto *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit *edit(const char *name) const { return control<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    void click(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Does no clearing of its own, so a test that needs a fresh text calls clear() first. The
    // field has to be on the visible panel to take the focus.
    void type(const char *name, const QString &text) const
    {
        QLineEdit *field = edit(name);
        field->setFocus();
        testing_support::typeText(field, text);
    }
    // A failed QVERIFY in these two helpers returns only from the helper: the test is marked as
    // failed, but its remaining lines still run.
    void checkEncodingState() const;
    void checkDecodingState() const;

    std::unique_ptr<encoder::MainWindow> m_window;
    std::unique_ptr<testing_support::BoxAnswerer> m_boxes;
};

namespace {

// This is also the order of the expected texts in switchingThereAndBackKeepsEveryText, which pairs
// the two arrays by index.
const char *const EditNames[] = {"loz", "str", "Edit1", "Edit2", "Edit3", "Edit4"};

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// QTest calls this before each test function and data row. The box answerer is created first, so
// it is in place while the window is being constructed. The wait makes sure the window is on the
// screen before a test sends it clicks and keys.
void EncoderWindowTest::init()
{
    m_boxes = std::make_unique<testing_support::BoxAnswerer>();
    m_window = std::make_unique<encoder::MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void EncoderWindowTest::cleanup()
{
    // No coding command has a failure path, so no box may appear.
    QCOMPARE(m_boxes->unexpectedCount(), 0);
    QCOMPARE(m_boxes->seen().size(), std::size_t(0));
    // The window must be gone before top-level windows are looked for, so that one found then is a
    // leftover of the test.
    m_window.reset();
    m_boxes.reset();
    QCOMPARE(testing_support::strayTopLevelWindows(), QStringList());
}

void EncoderWindowTest::checkEncodingState() const
{
    // isVisible() is true only while the window itself is shown as well, so these checks rely on
    // init().
    QVERIFY(control<QGroupBox>("encc")->isVisible());
    QVERIFY(!control<QGroupBox>("enc")->isVisible());
    QVERIFY(!button("Button4")->isEnabled());
    QVERIFY(button("Button5")->isEnabled());
}

void EncoderWindowTest::checkDecodingState() const
{
    QVERIFY(!control<QGroupBox>("encc")->isVisible());
    QVERIFY(control<QGroupBox>("enc")->isVisible());
    QVERIFY(button("Button4")->isEnabled());
    QVERIFY(!button("Button5")->isEnabled());
}

void EncoderWindowTest::startsInTheEncodingState()
{
    checkEncodingState();
    for (const char *name : EditNames)
        QCOMPARE(edit(name)->text(), QString());
    QCOMPARE(m_window->objectName(), QStringLiteral("mn"));
    QCOMPARE(m_window->windowTitle(), u("Тарвелин 1.0"));
    // Nothing in this class builds the square, and this is the first test to run, so the square
    // has to be ready once the window is up.
    QVERIFY(encoder::alphabetSquare().isBuilt());
}

void EncoderWindowTest::switchingThereAndBackKeepsEveryText()
{
    // Fields are typed while their own panel is shown: these three before Button5 is clicked, the
    // other three after it.
    type("loz", u("ключ"));
    type("str", u("Привет"));
    type("Edit1", u("код"));
    click("Button5");
    checkDecodingState();
    type("Edit2", u("другой"));
    type("Edit3", u("шифр"));
    type("Edit4", u("текст"));
    // Both panels are hidden and shown repeatedly, so a text lost on either hiding or showing is
    // noticed in the comparison at the end.
    for (int round = 0; round < 3; ++round) {
        click("Button4");
        checkEncodingState();
        click("Button5");
        checkDecodingState();
    }
    click("Button4");
    checkEncodingState();
    const QString expected[] = {u("ключ"), u("Привет"), u("код"), u("другой"), u("шифр"), u("текст")};
    for (std::size_t i = 0; i < std::size(EditNames); ++i)
        QCOMPARE(edit(EditNames[i])->text(), expected[i]);
}

void EncoderWindowTest::disabledSwitchButtonIgnoresClicks()
{
    // The spy counts clicked signals, so it also notices a click that was accepted but left the
    // panels as they were.
    QSignalSpy button4Clicks(button("Button4"), &QPushButton::clicked);
    click("Button4");
    QCOMPARE(button4Clicks.count(), 0);
    checkEncodingState();

    click("Button5");
    checkDecodingState();
    QSignalSpy button5Clicks(button("Button5"), &QPushButton::clicked);
    click("Button5");
    QCOMPARE(button5Clicks.count(), 0);
    checkDecodingState();
}

void EncoderWindowTest::encodingWritesOnlyItsResultField()
{
    // These three fields are on the hidden panel, so setText fills them without needing focus or
    // keys.
    edit("Edit2")->setText(u("к2"));
    edit("Edit3")->setText(u("к3"));
    edit("Edit4")->setText(u("к4"));
    type("loz", u("ключ"));
    type("str", u("привет мир"));
    // A sum past the last index, 33, wraps round by 34: the third pair is и10+ю32=42, which gives
    // ж8. After four symbols the key starts again, so the fifth pair is е6+к12=р18.
    click("Button1");
    // п17+к12=ы29, р18+л13=я33, ... (indices in the Alphabet, space 0).
    QCOMPARE(edit("Edit1")->text(), u("ыэжъряюдфэ"));
    QCOMPARE(edit("loz")->text(), u("ключ"));
    QCOMPARE(edit("str")->text(), u("привет мир"));
    QCOMPARE(edit("Edit2")->text(), u("к2"));
    QCOMPARE(edit("Edit3")->text(), u("к3"));
    QCOMPARE(edit("Edit4")->text(), u("к4"));
    checkEncodingState();
}

void EncoderWindowTest::decodingWritesOnlyItsResultField()
{
    // One-letter texts in the encoding panel show whether decoding touches it. They are typed
    // before the switch hides those fields.
    type("loz", u("л"));
    type("str", u("с"));
    type("Edit1", u("к"));
    click("Button5");
    type("Edit2", u("ключ"));
    type("Edit3", u("ыэжъряюдфэ"));
    // Decoding subtracts the key and adds 34 to a negative result: ы29-к12=п17, while ж8-ю32=-24
    // gives и10.
    click("Button2");
    QCOMPARE(edit("Edit4")->text(), u("привет мир"));
    QCOMPARE(edit("Edit2")->text(), u("ключ"));
    QCOMPARE(edit("Edit3")->text(), u("ыэжъряюдфэ"));
    QCOMPARE(edit("loz")->text(), u("л"));
    QCOMPARE(edit("str")->text(), u("с"));
    QCOMPARE(edit("Edit1")->text(), u("к"));
    checkDecodingState();
}

void EncoderWindowTest::secondCodingReplacesTheResult_data()
{
    QTest::addColumn<bool>("decoding");
    QTest::newRow("encoding into Edit1") << false;
    QTest::newRow("decoding into Edit4") << true;
}

void EncoderWindowTest::secondCodingReplacesTheResult()
{
    QFETCH(bool, decoding);
    if (decoding)
        click("Button5");
    // These four names pick the fields and the button of one panel, so the same steps below run in
    // both directions.
    const char *input = decoding ? "Edit3" : "str";
    const char *key = decoding ? "Edit2" : "loz";
    const char *result = decoding ? "Edit4" : "Edit1";
    const char *command = decoding ? "Button2" : "Button1";

    // A key of one symbol is repeated along the message, so four equal symbols must give four
    // equal results.
    type(key, u("б"));
    type(input, u("аааа"));
    click(command);
    // а1 + б2 = в3; а1 - б2 = я33.
    QCOMPARE(edit(result)->text(), decoding ? u("яяяя") : u("вввв"));
    // What the user types into the result field is replaced too.
    type(result, u("набрано"));
    // type() does not clear the field, and the last result is expected to be a single symbol.
    edit(input)->clear();
    type(input, u("а"));
    click(command);
    QCOMPARE(edit(result)->text(), decoding ? u("я") : u("в"));
}

void EncoderWindowTest::typedCapitalsStayInTheFields()
{
    type("loz", u("КЛЮЧ"));
    type("str", u("ПРИВЕТ МИР"));
    click("Button1");
    QCOMPARE(edit("loz")->text(), u("КЛЮЧ"));
    QCOMPARE(edit("str")->text(), u("ПРИВЕТ МИР"));
    // The same code as small letters give in encodingWritesOnlyItsResultField: case is ignored by
    // the coding but kept in the fields.
    QCOMPARE(edit("Edit1")->text(), u("ыэжъряюдфэ"));
}

void EncoderWindowTest::longMessageIsCodedWhole()
{
    // The phrase has 56 characters, so 1786 copies reach 100'016 and truncate() cuts the last 16.
    // It holds only small Alphabet letters and spaces, so decoding can give it back exactly.
    QString message;
    while (message.size() < 100'000)
        message += u("съешь же ещё этих мягких французских булок да выпей чаю ");
    message.truncate(100'000);
    // A QLineEdit cuts texts at 32767 characters by default, so the size is checked right after
    // setText, before any coding.
    edit("str")->setText(message);
    QCOMPARE(edit("str")->text().size(), 100'000);
    type("loz", u("длинный ключ"));
    click("Button1");
    const QString code = edit("Edit1")->text();
    QCOMPARE(code.size(), 100'000);
    QVERIFY(code != message);

    click("Button5");
    type("Edit2", u("длинный ключ"));
    edit("Edit3")->setText(code);
    click("Button2");
    QCOMPARE(edit("Edit4")->text().size(), 100'000);
    // QVERIFY reports the failed expression and not two texts of this length.
    QVERIFY(edit("Edit4")->text() == message);
}

void EncoderWindowTest::charactersOutsideTheCodePageCodeAsQuestionMarks_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("code");
    // "ā" and "日" have no Windows-1251 byte: each meets the coding as "?", which lies outside the Alphabet.
    QTest::newRow("at the start passes through as ?") << u("āа") << u("б") << u("?в");
    // The ? repeats the code of the symbol before it: а1+в3=г4 for both, then б2+в3=д5.
    QTest::newRow("after an Alphabet symbol codes as it") << u("а日б") << u("в") << u("ггд");
    // The second key symbol acts as б again, so each а1 has 2 added and gives в3.
    QTest::newRow("in the key acts as the last key symbol") << u("ааа") << u("бā") << u("ввв");
    // € has a byte of its own in Windows-1251, so it does not become ?. With no Alphabet symbol
    // before it, it passes through unchanged.
    QTest::newRow("characters the code page has stay") << u("€а") << u("б") << u("€в");
}

void EncoderWindowTest::charactersOutsideTheCodePageCodeAsQuestionMarks()
{
    QFETCH(QString, message);
    QFETCH(QString, key);
    QFETCH(QString, code);
    type("str", message);
    type("loz", key);
    click("Button1");
    QCOMPARE(edit("Edit1")->text(), code);
    // Only the coding sees the ?; the field keeps the characters as they were typed.
    QCOMPARE(edit("str")->text(), message);
}

void EncoderWindowTest::enterAndEscapePressNoButton()
{
    // In a QDialog, push buttons are auto-default unless told otherwise, and Enter would then
    // press one.
    for (const QPushButton *pushButton : m_window->findChildren<QPushButton *>()) {
        QVERIFY(!pushButton->isDefault());
        QVERIFY(!pushButton->autoDefault());
    }
    // With both inputs filled, a key that pressed Button1 would write в into Edit1, so the empty
    // Edit1 checked below proves that none did.
    type("loz", u("б"));
    type("str", u("а"));
    QTest::keyClick(edit("str"), Qt::Key_Return);
    QTest::keyClick(edit("str"), Qt::Key_Enter);
    QTest::keyClick(edit("str"), Qt::Key_Escape);
    QCOMPARE(edit("Edit1")->text(), QString());
    QVERIFY(m_window->isVisible());
    checkEncodingState();
}

void EncoderWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");

    // Positions are relative to the parent, so controls in a panel are measured from the panel's
    // corner. The name doubles as the row's tag in the test output.
    const auto row = [](const char *name, const char *parent, QRect geometry, const char *text, const char *hint) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry << u(text)
                            << u(hint);
    };
    // Labels: place only; their size is that of their caption (checked apart).
    row("Label7", "mn", {0, 0, 0, 0}, "Тарвелин версия 1.0. (c) Vessik Soft", "");
    // Both panels have the same rectangle, so they would cover each other if both were visible.
    row("encc", "mn", {0, 16, 329, 145}, "Кодировщик", "");
    row("enc", "mn", {0, 16, 329, 145}, "Раскодировщик", "");
    row("Button3", "mn", {248, 168, 75, 25}, "Выход", "");
    row("Button4", "mn", {8, 168, 97, 25}, "Кодировщик", "");
    row("Button5", "mn", {112, 168, 97, 25}, "Раскодировщик", "");
    row("Label1", "encc", {16, 27, 0, 0}, "Ключ", "Лозунг");
    row("loz", "encc", {48, 24, 265, 19}, "", "Сюда нужно ввести ключ.");
    row("Label2", "encc", {8, 50, 0, 0}, "Строка", "Строка для кодирования");
    row("str", "encc", {48, 48, 265, 19}, "", "Сюда нужно ввести сообщение для кодирования.");
    row("Label5", "encc", {24, 76, 0, 0}, "Код", "");
    row("Edit1", "encc", {48, 72, 265, 19}, "", "Результат кодирования.");
    row("Button1", "encc", {208, 112, 89, 25}, "Кодировать", "");
    row("Label3", "enc", {16, 27, 0, 0}, "Ключ", "");
    row("Edit2", "enc", {48, 24, 265, 19}, "", "Сюда нужно ввести ключ");
    row("Label6", "enc", {24, 52, 0, 0}, "Код", "");
    row("Edit3", "enc", {48, 48, 265, 19}, "", "Сюда нужно ввести сообщение для раскодирования.");
    row("Label4", "enc", {8, 74, 0, 0}, "Строка", "");
    row("Edit4", "enc", {48, 72, 265, 19}, "", "Результат раскодирования.");
    row("Button2", "enc", {208, 112, 89, 25}, "Раскодировать", "");
}

void EncoderWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);

    // Hidden controls are found too, so the decoding panel is checked without switching to it.
    const QWidget *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->toolTip(), hint);
    // Labels return from this branch, before the full geometry comparison, because their rows
    // carry a zero size.
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        QCOMPARE(label->pos(), geometry.topLeft());
        QCOMPARE(label->text(), text);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        return;
    }
    QCOMPARE(widget->geometry(), geometry);
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        QCOMPARE(box->title(), text);
    if (const auto *pushButton = qobject_cast<const QPushButton *>(widget))
        QCOMPARE(pushButton->text(), text);
    if (const auto *lineEdit = qobject_cast<const QLineEdit *>(widget)) {
        QCOMPARE(lineEdit->text(), text);
        // longMessageIsCodedWhole depends on this raised limit.
        QCOMPARE(lineEdit->maxLength(), std::numeric_limits<int>::max());
        QVERIFY(!lineEdit->isReadOnly());
        QCOMPARE(lineEdit->echoMode(), QLineEdit::Normal);
    }
}

// Fields start at x 48 in both panels, and right() is the last pixel inside a label. A label at x
// 16 may therefore be at most 32 wide: 16+32-1=47.
void EncoderWindowTest::labelsTakeTheSizeOfTheirCaptions()
{
    for (const QLabel *label : m_window->findChildren<QLabel *>()) {
        QCOMPARE(label->size(), label->sizeHint());
        QVERIFY(!label->wordWrap());
    }
    // The version line stays one line within the width it was designed for.
    const auto *label7 = control<QLabel>("Label7");
    QVERIFY2(label7->width() <= 308, qPrintable(QString::number(label7->width())));
    QVERIFY(label7->height() <= 16);
    // The labels before the fields end before the fields begin.
    for (const char *name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"})
        QVERIFY2(control<QLabel>(name)->geometry().right() < 48, name);
}

void EncoderWindowTest::tabOrder_data()
{
    QTest::addColumn<bool>("decoding");
    // Each list ends with the control it starts with, which checks that Tab comes round.
    QTest::addColumn<QStringList>("order");
    // Disabled and hidden controls take no focus.
    QTest::newRow("encoding panel") << false
                                    << QStringList{"loz", "str", "Button1", "Edit1", "Button3", "Button5", "loz"};
    // The panels differ here: Edit4 comes before its button, while in the encoding panel Button1
    // comes before Edit1.
    QTest::newRow("decoding panel") << true
                                    << QStringList{"Edit2", "Edit3", "Edit4", "Button2", "Button3", "Button4", "Edit2"};
}

void EncoderWindowTest::tabOrder()
{
    QFETCH(bool, decoding);
    QFETCH(QStringList, order);
    if (decoding)
        click("Button5");
    // focusWidget() is null while the application has no active window, and the Tab keys below are
    // sent to that widget.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QWidget *first = m_window->findChild<QWidget *>(order.front());
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QStringList visited{order.front()};
    // Each Tab goes to whichever control has the focus at that moment, so the list records the
    // path really taken.
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

void EncoderWindowTest::resizingMovesNothing()
{
    // The search is recursive, so the contents of both panels are covered as well.
    QList<QPair<QWidget *, QRect>> before;
    for (QWidget *child : m_window->findChildren<QWidget *>())
        before.append({child, child->geometry()});
    // One size is larger, one is too small to show all the controls, and the last is the starting
    // size. QTRY_COMPARE keeps processing events until the new size has arrived.
    for (const QSize size : {QSize(600, 400), QSize(150, 90), QSize(330, 203)}) {
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        for (const auto &[child, geometry] : before)
            QCOMPARE(child->geometry(), geometry);
    }
}

void EncoderWindowTest::frameAndFont()
{
    QCOMPARE(m_window->size(), QSize(330, 203));
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(flags.testFlag(Qt::Window));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Different limits mean that the window is not fixed in size, which resizingMovesNothing
    // needs.
    QVERIFY(m_window->minimumSize() != m_window->maximumSize());
    QCOMPARE(m_window->font().pixelSize(), 11);
    // QFontInfo tells which font is really used; font().family() would give only the one asked
    // for.
    const QString family = QFontInfo(m_window->font()).family();
    QVERIFY2(family.contains(QStringLiteral("Liberation")) || family.contains(QStringLiteral("DejaVu")),
             qPrintable(family));
    // The window's font is set once; no control sets its own, and every one draws in it.
    for (const QWidget *child : m_window->findChildren<QWidget *>()) {
        // Qt sets WA_SetFont on a widget that was given a font of its own; an inherited font
        // leaves it off.
        QVERIFY2(!child->testAttribute(Qt::WA_SetFont), qPrintable(child->objectName()));
        QCOMPARE(QFontInfo(child->font()).family(), family);
        QCOMPARE(child->font().pixelSize(), 11);
    }
}

void EncoderWindowTest::placedAtTheScreenCentre()
{
    // The frame the desktop adds is at most a few pixels on each side, and under the offscreen platform none.
    const QPoint screenCentre = m_window->screen()->availableGeometry().center();
    const QPoint offset = m_window->frameGeometry().center() - screenCentre;
    // Offsets count in both directions: (-6, 14) passes, (7, 0) does not.
    QVERIFY2(std::abs(offset.x()) <= 6 && std::abs(offset.y()) <= 14,
             qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
}

void EncoderWindowTest::closingEndsTheProgram_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Button3") << true;
    QTest::newRow("close box") << false;
}

void EncoderWindowTest::closingEndsTheProgram()
{
    QFETCH(bool, byButton);
    // Text in a field must not make closing ask a question: cleanup() fails the test if a box
    // appeared.
    type("str", u("несохранённое"));
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // Closing the main window ends the application's message loop, so close it from inside a running one.
    QTimer::singleShot(0, m_window.get(), [this, byButton] {
        if (byButton)
            click("Button3");
        else
            m_window->close();
    });
    // Declared before the timer, so it outlives the callback that holds a reference to it.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, qApp, [&timedOut] {
        timedOut = true;
        // quit() also makes exec() return 0, so the exit code alone could not tell a timeout from
        // a normal close.
        QCoreApplication::quit();
    });
    deadline.start(10'000);
    const int exitCode = QApplication::exec();
    QVERIFY(!timedOut);
    QCOMPARE(exitCode, 0);
    QCOMPARE(lastClosed.count(), 1);
    QVERIFY(!m_window->isVisible());
}

void EncoderWindowTest::screenReadersNameEachFieldByItsLabel_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description"); // the hint
    // Label numbers do not follow field numbers: Edit2 goes with Label3, Edit3 with Label6 and
    // Edit4 with Label4. The descriptions equal the tooltips listed in controls_data.
    QTest::newRow("loz") << "loz"
                         << "Label1" << u("Ключ") << u("Сюда нужно ввести ключ.");
    QTest::newRow("str") << "str"
                         << "Label2" << u("Строка") << u("Сюда нужно ввести сообщение для кодирования.");
    QTest::newRow("Edit1") << "Edit1"
                           << "Label5" << u("Код") << u("Результат кодирования.");
    QTest::newRow("Edit2") << "Edit2"
                           << "Label3" << u("Ключ") << u("Сюда нужно ввести ключ");
    QTest::newRow("Edit3") << "Edit3"
                           << "Label6" << u("Код") << u("Сюда нужно ввести сообщение для раскодирования.");
    QTest::newRow("Edit4") << "Edit4"
                           << "Label4" << u("Строка") << u("Результат раскодирования.");
}

void EncoderWindowTest::screenReadersNameEachFieldByItsLabel()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QString, description);
    if (field.startsWith(QLatin1String("Edit")) && field != QLatin1String("Edit1"))
        click("Button5"); // the decoding panel's fields are shown with it
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(edit(qPrintable(field)));
    QVERIFY(element);
    QCOMPARE(element->role(), QAccessible::EditableText);
    QCOMPARE(element->text(QAccessible::Name), name);
    QCOMPARE(element->text(QAccessible::Description), description);
    // Qt keeps one accessible interface per object, so comparing pointers is enough to recognise
    // the label.
    QAccessibleInterface *labelElement = QAccessible::queryAccessibleInterface(control<QLabel>(qPrintable(label)));
    // Labelled by its label (and by its panel, as every control in a group box is).
    bool labelledByItsLabel = false;
    for (const auto &relation : element->relations(QAccessible::Label))
        labelledByItsLabel |= relation.first == labelElement;
    QVERIFY(labelledByItsLabel);
}

void EncoderWindowTest::screenReadersSeeTheWindowAsAWindow()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), u("Тарвелин 1.0"));
    // init() waits only until the window is exposed, so this also requires that it became the
    // active one.
    QVERIFY(window->state().active);
    // Its controls are still its children, as a frame's are.
    QVERIFY(window->indexOfChild(QAccessible::queryAccessibleInterface(control<QGroupBox>("encc"))) >= 0);
}

// Creates the QApplication and runs the private slots as tests. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(EncoderWindowTest)
#include "encoder_window_test.moc"
