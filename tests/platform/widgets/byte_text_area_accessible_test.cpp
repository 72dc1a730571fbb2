#include "platform/core/code_page.h"
#include "platform/core/visible_bytes.h"
#include "platform/widgets/byte_text_area.h"
#include "tests/support/held_keys.h"
#include "tests/support/typing.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <string>

using platform::ByteTextArea;

Q_DECLARE_METATYPE(std::string)

namespace {

struct Kind
{
    QAccessible::TextBoundaryType type;
    const char *name;
};

constexpr Kind kinds[] = {
    {QAccessible::CharBoundary, "character"},    {QAccessible::WordBoundary, "word"},
    {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
    {QAccessible::LineBoundary, "line"},         {QAccessible::NoBoundary, "whole text"},
};

// An answer as a screen reader gets it: where the unit starts and ends, and its text.
QString answerOf(const QString &text, int start, int end)
{
    return QStringLiteral("[%1, %2) \"%3\"").arg(start).arg(end).arg(text);
}

QString at(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type)
{
    int start = -2;
    int end = -2;
    const QString unit = text->textAtOffset(offset, type, &start, &end);
    return answerOf(unit, start, end);
}

// The unit before or after an offset, found from the units at each offset as a reader steps through them: the last
// one that ends at or before the offset, the first one that starts after it.
QString stepped(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type, bool forward)
{
    int start = -1;
    int end = -1;
    text->textAtOffset(offset, type, &start, &end);
    int p = forward ? end : start;
    while (forward ? start <= offset : end > offset) {
        p += forward ? 1 : -1;
        if (p < 0 || p > text->characterCount())
            return answerOf(QString(), -1, -1);
        text->textAtOffset(p, type, &start, &end);
    }
    return answerOf(text->text(start, end), start, end);
}

QString before(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type)
{
    int start = -2;
    int end = -2;
    const QString unit = text->textBeforeOffset(offset, type, &start, &end);
    return answerOf(unit, start, end);
}

QString after(QAccessibleTextInterface *text, int offset, QAccessible::TextBoundaryType type)
{
    int start = -2;
    int end = -2;
    const QString unit = text->textAfterOffset(offset, type, &start, &end);
    return answerOf(unit, start, end);
}

// The text, caret and selection events an area sends, in order, each as a line; an event of the wrong class for
// its type (which crashes the desktop's accessibility bridge) shows as such.
QStringList heard;
QObject *listenedTo = nullptr;

void hear(QAccessibleEvent *event);

void record(QAccessibleEvent *event)
{
    if (event->object() != listenedTo)
        return;
    switch (event->type()) {
    case QAccessible::TextCaretMoved:
        if (auto *caret = dynamic_cast<QAccessibleTextCursorEvent *>(event))
            heard << QStringLiteral("caret %1").arg(caret->cursorPosition());
        else
            heard << QStringLiteral("caret event of the wrong class");
        break;
    case QAccessible::TextSelectionChanged:
        if (auto *selection = dynamic_cast<QAccessibleTextSelectionEvent *>(event))
            heard << QStringLiteral("selection %1 %2").arg(selection->selectionStart()).arg(selection->selectionEnd());
        else
            heard << QStringLiteral("selection event of the wrong class");
        break;
    case QAccessible::TextUpdated:
        if (auto *update = dynamic_cast<QAccessibleTextUpdateEvent *>(event))
            heard << QStringLiteral("update %1 -%2 +\"%3\"")
                         .arg(update->changePosition())
                         .arg(update->textRemoved().size())
                         .arg(update->textInserted());
        else
            heard << QStringLiteral("update event of the wrong class");
        break;
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
        heard << QStringLiteral("insert or remove event");
        break;
    default:
        break;
    }
}

void hear(QAccessibleEvent *event)
{
    record(event);
    // On to the desktop's bridge, which a listener on the bus hears.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(hear);
}

} // namespace

// What screen readers read of an area and hear from it.
class ByteTextAreaAccessibleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unitsAreThoseOfAPlainTextEdit_data();
    void unitsAreThoseOfAPlainTextEdit();
    void longLineIsReadInPieces();
    void eventsFollowEdits_data();
    void eventsFollowEdits();

private:
    std::unique_ptr<QWidget> m_window;
    platform::VisibleByteMap m_map{platform::CodePage::windows(1252)};
};

void ByteTextAreaAccessibleTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void ByteTextAreaAccessibleTest::cleanup()
{
    QAccessible::installUpdateHandler(nullptr);
    listenedTo = nullptr;
    heard.clear();
    m_window.reset();
}

void ByteTextAreaAccessibleTest::unitsAreThoseOfAPlainTextEdit_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::newRow("empty") << std::string();
    QTest::newRow("one letter") << std::string("a");
    QTest::newRow("sentences on lines") << std::string("Hello world. Second one.\r\nNext line.\r\n");
    QTest::newRow("spaces and an empty line") << std::string("one  two\r\n\r\nthree");
    QTest::newRow("full stop and break") << std::string(".\r\n");
    QTest::newRow("spaces around a word") << std::string(" x ");
    QTest::newRow("sentence ends on each line") << std::string("a.\r\nb? c!\r\n d");
    QTest::newRow("only breaks") << std::string("\r\n\r\n");
    QTest::newRow("punctuation") << std::string("x, y! z? w... don't go-on 3.14 a_b (c) \"d\"");
    QTest::newRow("bytes shown as symbols") << std::string("\x01\x02 tab\there \xA0 no\r\xA0 break\nend\x7F.");
    QTest::newRow("line of spaces") << std::string("   \r\n  .  \r\n");
}

// Every unit at, before and after every offset, the end included, is what a plain text edit without line wrapping
// answers for the same text; each answer comes (the end of the text once froze the window).
void ByteTextAreaAccessibleTest::unitsAreThoseOfAPlainTextEdit()
{
    QFETCH(std::string, bytes);
    auto *area = new ByteTextArea(m_map, m_window.get());
    area->setBytes(bytes);
    auto *plain = new QPlainTextEdit(m_window.get());
    plain->setLineWrapMode(QPlainTextEdit::NoWrap);
    plain->setPlainText(area->toPlainText());
    plain->setGeometry(0, 0, 880, 200);
    area->setGeometry(0, 200, 880, 200);
    plain->show();
    area->show();
    QAccessibleTextInterface *ours = QAccessible::queryAccessibleInterface(area)->textInterface();
    QAccessibleTextInterface *theirs = QAccessible::queryAccessibleInterface(plain)->textInterface();
    QCOMPARE(ours->characterCount(), theirs->characterCount());
    for (const Kind &kind : kinds) {
        for (int offset = 0; offset <= theirs->characterCount(); ++offset) {
            const QString where = QStringLiteral("%1 at offset %2").arg(QLatin1String(kind.name)).arg(offset);
            QCOMPARE(where + QLatin1String(": ") + at(ours, offset, kind.type),
                     where + QLatin1String(": ") + at(theirs, offset, kind.type));
            QCOMPARE(where + QLatin1String(", before: ") + before(ours, offset, kind.type),
                     where + QLatin1String(", before: ") + stepped(theirs, offset, kind.type, false));
            QCOMPARE(where + QLatin1String(", after: ") + after(ours, offset, kind.type),
                     where + QLatin1String(", after: ") + stepped(theirs, offset, kind.type, true));
        }
    }
}

// A line too long to say at once is read a piece at a time, each piece after the last, with no character lost.
void ByteTextAreaAccessibleTest::longLineIsReadInPieces()
{
    auto *area = new ByteTextArea(m_map, m_window.get());
    std::string line;
    for (int i = 0; line.size() < 10000; ++i)
        line += "Word" + std::to_string(i) + (i % 10 == 9 ? ". " : " ");
    area->setBytes("first\r\n" + line + "\r\nlast");
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(area)->textInterface();
    const int lineStart = 6;
    const int lineEnd = lineStart + static_cast<int>(line.size());
    QString read;
    int start = -1;
    int end = -1;
    text->textAtOffset(lineStart, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, lineStart);
    for (int pieces = 0; end < lineEnd; ++pieces) {
        QVERIFY2(pieces < 10, "the pieces never reach the line's end");
        read += text->text(start, end);
        QVERIFY(end - start <= 4096);
        text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
    }
    read += text->text(start, end);
    QCOMPARE(read, QString::fromLatin1(line));
    text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("last"));
    // Words and sentences in the middle of it are whole.
    int wordStart = -1;
    int wordEnd = -1;
    const int middle = lineStart + static_cast<int>(line.find("Word700 "));
    QCOMPARE(text->textAtOffset(middle + 2, QAccessible::WordBoundary, &wordStart, &wordEnd),
             QStringLiteral("Word700"));
    QCOMPARE(text->textAtOffset(middle + 2, QAccessible::SentenceBoundary, &wordStart, &wordEnd),
             QStringLiteral("Word700 Word701 Word702 Word703 Word704 Word705 Word706 Word707 Word708 Word709. "));
}

void ByteTextAreaAccessibleTest::eventsFollowEdits_data()
{
    // Steps before the bar set the area up; those after it are heard.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("select all") << "set:one\r\ntwo | ctrl+a" << QStringList{"caret 7", "selection 0 7"};
    QTest::newRow("select all again") << "set:abc ctrl+a | ctrl+a" << QStringList{};
    QTest::newRow("typing over a selection at its end")
        << "set:abc ctrl+end left shift+right | type:x" << QStringList{"update 2 -1 +\"x\"", "selection 3 3"};
    QTest::newRow("typing over a selection at its start")
        << "set:abc ctrl+end shift+left | type:x" << QStringList{"update 2 -1 +\"x\"", "caret 3", "selection 3 3"};
    QTest::newRow("typing") << "set:ab ctrl+end | type:c" << QStringList{"update 2 -0 +\"c\"", "caret 3"};
    QTest::newRow("backspace") << "set:abc ctrl+end | backspace" << QStringList{"update 2 -1 +\"\"", "caret 2"};
    QTest::newRow("shift+left") << "set:abc ctrl+end | shift+left" << QStringList{"caret 2", "selection 2 3"};
    QTest::newRow("left ends a selection") << "set:abc ctrl+end shift+left | left" << QStringList{"selection 2 2"};
    QTest::newRow("undo typing") << "set:ab ctrl+end type:c type:d | ctrl+z"
                                 << QStringList{"update 2 -2 +\"\"", "caret 2"};
    QTest::newRow("redo typing") << "set:ab ctrl+end type:c type:d ctrl+z | ctrl+shift+z"
                                 << QStringList{"update 2 -0 +\"cd\"", "caret 4"};
    QTest::newRow("undo a deleted line break")
        << "set:one\r\ntwo ctrl+end left left left backspace | ctrl+z" << QStringList{"update 3 -0 +\"\n\"", "caret 4"};
    QTest::newRow("replacement") << "set:one\r\ntwo | set:new" << QStringList{"update 0 -7 +\"new\""};
    QTest::newRow("replacement moves the caret home")
        << "set:one ctrl+end shift+left | set:x" << QStringList{"update 0 -3 +\"x\"", "caret 0", "selection 0 0"};
    QTest::newRow("undo a replacement") << "set:one\r\ntwo set:x | ctrl+z" << QStringList{"update 0 -1 +\"one\ntwo\""};
    QTest::newRow("redo a replacement") << "set:one\r\ntwo set:x ctrl+z | ctrl+shift+z"
                                        << QStringList{"update 0 -7 +\"x\""};
    QTest::newRow("clearing") << "set:abc | clear" << QStringList{"update 0 -3 +\"\""};
}

// Each edit tells screen readers what changed, in events of the classes the desktop's bridge reads them as; the
// caret's moves and every change of the selection, its end included, are told too.
void ByteTextAreaAccessibleTest::eventsFollowEdits()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, expected);
    // The area tells only when a screen reader listens, as a bridge to one says; no public call makes Qt say so
    // under the offscreen platform, so these rows run in the test's run with an accessibility bus.
    if (!QAccessible::isActive())
        QSKIP("needs an accessibility bus: see platform_byte_text_area_accessible_screen_reader_test");
    auto *area = new ByteTextArea(m_map, m_window.get());
    area->setGeometry(0, 0, 400, 200);
    area->show();
    area->setFocus();
    QAccessible::installUpdateHandler(hear);
    listenedTo = area;
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("|"))
            heard.clear();
        else if (step.startsWith(QLatin1String("set:")))
            area->setBytes(step.mid(4).toStdString());
        else if (step.startsWith(QLatin1String("type:")))
            testing_support::typeText(area, step.mid(5));
        else if (step == QLatin1String("clear"))
            area->clearText();
        else if (step == QLatin1String("ctrl+a"))
            QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        else if (step == QLatin1String("ctrl+z"))
            QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        else if (step == QLatin1String("ctrl+shift+z"))
            QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        else if (step == QLatin1String("ctrl+end"))
            QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        else if (step == QLatin1String("left"))
            QTest::keyClick(area, Qt::Key_Left);
        else if (step == QLatin1String("shift+left"))
            QTest::keyClick(area, Qt::Key_Left, Qt::ShiftModifier);
        else if (step == QLatin1String("shift+right"))
            QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
        else if (step == QLatin1String("backspace"))
            QTest::keyClick(area, Qt::Key_Backspace);
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        // With a bus, the desktop's bridge hands keys on only once its registry has seen them.
        QVERIFY(testing_support::waitForHeldKeys(area));
    }
    QCOMPARE(heard, expected);
}

QTEST_MAIN(ByteTextAreaAccessibleTest)
#include "byte_text_area_accessible_test.moc"
