#include "platform/core/code_page.h"
#include "platform/core/visible_bytes.h"
#include "platform/widgets/byte_text_area.h"
#include "platform/widgets/classic_font.h"
#include "tests/support/area_history.h"
#include "tests/support/area_lines.h"
#include "tests/support/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#if !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

#include <functional>
#include <memory>
#include <string>

using platform::ByteTextArea;
using testing_support::everyByte;
using testing_support::HistoryWay;
using testing_support::linesOf;
using testing_support::redo;
using testing_support::setLines;
using testing_support::shownText;
using testing_support::undo;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::size_t)

namespace {

// The same keys, typed into an area and into a plain text edit.
void typeEditingKeys(QWidget *edit)
{
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    testing_support::typeText(edit, QStringLiteral("Hello world"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
    testing_support::typeText(edit, QStringLiteral("next line"));
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Left);
    testing_support::typeText(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Delete);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator counts what it holds; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes this process has allocated and not freed, from whichever allocator it runs on.
std::size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
    // The C runtime's heap, block by block.
    std::size_t used = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    }
    return used;
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Sixty lines of different lengths, some empty, for moving the caret by rows and pages.
QString manyLines()
{
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << (i % 9 == 4 ? QString()
                             : QStringLiteral("%1 %2").arg(i).arg(QStringLiteral("words ").repeated(i % 7)));
    return lines.join(QLatin1Char('\n'));
}

// A byte-backed area and a plain text edit side by side, with the same text, font and size, for doing the same to
// both and comparing what each then shows.
struct SideBySide
{
    SideBySide(QWidget *window, const platform::VisibleByteMap &map, const QString &text)
        : area(new ByteTextArea(map, window)), plain(new QPlainTextEdit(window))
    {
        plain->setLineWrapMode(QPlainTextEdit::NoWrap);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        for (QAbstractScrollArea *edit :
             {static_cast<QAbstractScrollArea *>(area), static_cast<QAbstractScrollArea *>(plain)}) {
            edit->setFont(platform::classicFont());
            edit->resize(280, 340);
            edit->show();
        }
        area->replaceShownText(text);
        plain->setPlainText(text);
    }

    // Where the caret shows before the character at `character`, in each one's viewport.
    QPoint areaPoint(int character) const
    {
        return area->caretRectAt(area->offsetOfCharacter(static_cast<std::size_t>(character))).center();
    }
    QPoint plainPoint(int character) const
    {
        QTextCursor cursor(plain->document());
        cursor.setPosition(character);
        return plain->cursorRect(cursor).center();
    }

    // Caret, anchor and first row shown, in characters and rows, as "caret 12, anchor 3, top row 0".
    QString areaState() const
    {
        return state(int(area->characterOf(area->caret())), int(area->characterOf(area->anchor())),
                     area->verticalScrollBar()->value());
    }
    QString plainState() const
    {
        return state(plain->textCursor().position(), plain->textCursor().anchor(), plain->verticalScrollBar()->value());
    }
    static QString state(int caret, int anchor, int top)
    {
        return QStringLiteral("caret %1, anchor %2, top row %3").arg(caret).arg(anchor).arg(top);
    }

    ByteTextArea *area;
    QPlainTextEdit *plain;
};

// Does one of a user's actions, written as a word: a key with its modifiers as a key sequence names it ("PgDown",
// "Shift+Down", "Ctrl+Right"), or a click of the left button before a character of the text ("click@12",
// "shiftclick@12", "doubleclick@12", "tripleclick@12").
void act(QWidget *edit, QWidget *view, const std::function<QPoint(int)> &pointOf, const QString &action)
{
    const qsizetype at = action.indexOf(QLatin1Char('@'));
    if (at < 0) {
        const QKeyCombination key = QKeySequence::fromString(action)[0];
        QTest::keyClick(edit, key.key(), key.keyboardModifiers());
        return;
    }
    const QString how = action.left(at);
    const QPoint point = pointOf(action.mid(at + 1).toInt());
    if (how == QLatin1String("click")) {
        QTest::mouseClick(view, Qt::LeftButton, {}, point);
    } else if (how == QLatin1String("shiftclick")) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, point);
    } else if (how == QLatin1String("doubleclick")) {
        QTest::mouseDClick(view, Qt::LeftButton, {}, point);
    } else if (how == QLatin1String("tripleclick")) {
        QTest::mouseDClick(view, Qt::LeftButton, {}, point);
        QTest::mouseClick(view, Qt::LeftButton, {}, point);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

} // namespace

// Copy, cut, paste and drop carry every byte of every code page the areas work in, and the undo history gives back
// every byte a replacement of the whole text took away.
class ByteTextAreaTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copyThenPasteKeepsEveryByte_data();
    void copyThenPasteKeepsEveryByte();
    void cutFromOneAreaPastesIntoTheOther_data();
    void cutFromOneAreaPastesIntoTheOther();
    void pastedCodePageTextBecomesItsBytes_data();
    void pastedCodePageTextBecomesItsBytes();
    void droppedTextBecomesItsBytes_data();
    void droppedTextBecomesItsBytes();
    void pastedParagraphSeparatorBreaksTheLine();
    void characterBeyondTheByteRangeReadsAsOneQuestionMark();
    void inputMethodCommitsBecomeBytes();
    void mouseAndKeysSelect_data();
    void mouseAndKeysSelect();
    void scrollBarsFollowTheText();
    void horizontalRangeSpansTheWidestRow_data();
    void horizontalRangeSpansTheWidestRow();
    void placesInALongLineAreWhereTheGlyphsAre_data();
    void placesInALongLineAreWhereTheGlyphsAre();
    void crLfInsideALineStaysInIt();
    void movesAsInAPlainTextEdit_data();
    void movesAsInAPlainTextEdit();
    void rowsAreAsHighAsInAPlainTextEdit();
    void dragHeldPastAnEdgeKeepsScrolling_data();
    void dragHeldPastAnEdgeKeepsScrolling();

    void replacementIsOneStepThatGivesBackEveryByte_data();
    void replacementIsOneStepThatGivesBackEveryByte();
    void typingGroupsAsInAPlainTextEdit();
    void replacementsOfOneStepGoTogether_data();
    void replacementsOfOneStepGoTogether();
    void historyLimitForgetsEarlierSteps_data();
    void historyLimitForgetsEarlierSteps();
    void forgottenStepsGiveTheirMemoryBack_data();
    void forgottenStepsGiveTheirMemoryBack();

private:
    void addCodePages();
    const platform::VisibleByteMap &mapOf(int codePage);
    ByteTextArea *makeArea(const platform::VisibleByteMap &map);

    std::unique_ptr<QWidget> m_window;
    std::vector<std::unique_ptr<platform::VisibleByteMap>> m_maps;
};

void ByteTextAreaTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QApplication::clipboard()->clear();
}

void ByteTextAreaTest::cleanup()
{
    m_window.reset();
}

void ByteTextAreaTest::addCodePages()
{
    QTest::addColumn<int>("codePage");
    for (const int codePage : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
        QTest::newRow(qPrintable(QStringLiteral("Windows-%1").arg(codePage))) << codePage;
}

const platform::VisibleByteMap &ByteTextAreaTest::mapOf(int codePage)
{
    m_maps.push_back(std::make_unique<platform::VisibleByteMap>(platform::CodePage::windows(codePage)));
    return *m_maps.back();
}

ByteTextArea *ByteTextAreaTest::makeArea(const platform::VisibleByteMap &map)
{
    auto *area = new ByteTextArea(map, m_window.get());
    area->resize(280, 200);
    area->show();
    return area;
}

void ByteTextAreaTest::copyThenPasteKeepsEveryByte_data()
{
    addCodePages();
}

void ByteTextAreaTest::copyThenPasteKeepsEveryByte()
{
    QFETCH(int, codePage);
    const platform::VisibleByteMap &map = mapOf(codePage);
    ByteTextArea *area = makeArea(map);
    const std::string bytes = everyByte();
    area->setBytes(bytes);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), shownText(map, bytes));

    QTest::keyClick(area, Qt::Key_Delete);
    QCOMPARE(area->bytes(), std::string());
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area->bytes(), bytes);
}

void ByteTextAreaTest::cutFromOneAreaPastesIntoTheOther_data()
{
    addCodePages();
}

void ByteTextAreaTest::cutFromOneAreaPastesIntoTheOther()
{
    QFETCH(int, codePage);
    const platform::VisibleByteMap &map = mapOf(codePage);
    ByteTextArea *from = makeArea(map);
    ByteTextArea *to = makeArea(map);
    const std::string bytes = everyByte();
    from->setBytes(bytes);
    from->setFocus();
    QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(from, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(from->bytes(), std::string());
    to->setFocus();
    QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(to->bytes(), bytes);
}

void ByteTextAreaTest::pastedCodePageTextBecomesItsBytes_data()
{
    addCodePages();
}

// Text from another program holds the code page's own characters (a no-break space, a real tab); each becomes
// the byte it stands for.
void ByteTextAreaTest::pastedCodePageTextBecomesItsBytes()
{
    QFETCH(int, codePage);
    const platform::CodePage &page = platform::CodePage::windows(codePage);
    ByteTextArea *area = makeArea(mapOf(codePage));
    QString text;
    std::string expected;
    for (int byte = 0x20; byte < 256; ++byte) {
        if (const auto character = page.toUnicode(static_cast<unsigned char>(byte))) {
            text += QChar(*character);
            expected += static_cast<char>(byte);
        }
    }
    text += QStringLiteral("\t\r\nnext");
    expected += "\t\r\nnext";
    QApplication::clipboard()->setText(text);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area->bytes(), expected);
}

void ByteTextAreaTest::droppedTextBecomesItsBytes_data()
{
    addCodePages();
}

void ByteTextAreaTest::droppedTextBecomesItsBytes()
{
    QFETCH(int, codePage);
    const platform::VisibleByteMap &map = mapOf(codePage);
    ByteTextArea *area = makeArea(map);
    const std::string bytes = everyByte();
    QMimeData data;
    data.setText(shownText(map, bytes));
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(area->bytes(), bytes);
}

// Text from another program may hold the paragraph separator between its lines.
void ByteTextAreaTest::pastedParagraphSeparatorBreaksTheLine()
{
    ByteTextArea *area = makeArea(mapOf(1252));
    QApplication::clipboard()->setText(QStringLiteral("one\u2029two"));
    area->setFocus();
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area->bytes(), std::string("one\r\ntwo"));
    QCOMPARE(area->lineCount(), 2);
}

// Text put in through the widget's own calls, past the byte map, still reads back one byte per character.
void ByteTextAreaTest::characterBeyondTheByteRangeReadsAsOneQuestionMark()
{
    ByteTextArea *area = makeArea(mapOf(1252));
    area->insertPlainText(QStringLiteral("a\U0001F600b\ncd"));
    QCOMPARE(area->bytes(), std::string("a?b\r\ncd"));
    QCOMPARE(linesOf(*area), (std::vector<std::string>{"a?b", "cd"}));
}

// An input method composes a character first and then commits it: the composition is shown but is not the text,
// and what is committed becomes the code page's bytes.
void ByteTextAreaTest::inputMethodCommitsBecomeBytes()
{
    ByteTextArea *area = makeArea(mapOf(1251));
    area->setBytes("ab");
    area->setFocus();
    QTest::keyClick(area, Qt::Key_End);
    QVERIFY(area->inputMethodQuery(Qt::ImEnabled).toBool());
    QInputMethodEvent composing(QStringLiteral("\u0436"), {});
    QApplication::sendEvent(area, &composing);
    QCOMPARE(area->bytes(), std::string("ab"));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u0436\u0443\u043A\u00E9"));
    QApplication::sendEvent(area, &committed);
    QCOMPARE(area->bytes(), std::string("ab\xE6\xF3\xEA?"));
    QCOMPARE(area->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab\u0436\u0443\u043A?"));
    QCOMPARE(area->inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
    const QRect caret = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(area->rect().contains(caret.center()));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), std::string("ab"));
}

void ByteTextAreaTest::mouseAndKeysSelect_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("selected");
    QTest::newRow("drag across a line break") << "drag"
                                              << "ne\ntw";
    QTest::newRow("Shift with arrows") << "shift arrows"
                                       << "ne\ntw";
    QTest::newRow("Shift+End") << "shift end"
                               << "ne";
    QTest::newRow("double click") << "double click"
                                  << "one";
    QTest::newRow("Shift+click") << "shift click"
                                 << "ne\ntw";
}

// What is selected, by the mouse or by the keys, is what Copy puts on the clipboard.
void ByteTextAreaTest::mouseAndKeysSelect()
{
    QFETCH(QString, way);
    QFETCH(QString, selected);
    ByteTextArea *area = makeArea(mapOf(1252));
    area->setBytes("one\r\ntwo\r\nthree");
    area->setFocus();
    QWidget *view = area->viewport();
    const QPoint afterO = area->caretRectAt(1).center();
    const QPoint afterTw = area->caretRectAt(7).center();
    if (way == QLatin1String("drag")) {
        QTest::mousePress(view, Qt::LeftButton, {}, afterO);
        QMouseEvent move(QEvent::MouseMove, afterTw, view->mapToGlobal(afterTw), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, afterTw);
    } else if (way == QLatin1String("shift click")) {
        QTest::mouseClick(view, Qt::LeftButton, {}, afterO);
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, afterTw);
    } else if (way == QLatin1String("double click")) {
        QTest::mouseDClick(view, Qt::LeftButton, {}, afterO);
    } else {
        QTest::keyClick(area, Qt::Key_Right);
        if (way == QLatin1String("shift end")) {
            QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
        } else {
            QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(area, Qt::Key_Right, Qt::ShiftModifier);
        }
    }
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), selected);
}

// The scroll bars span the text: a long line and many lines can be scrolled to, and the caret brings its place into
// view.
void ByteTextAreaTest::scrollBarsFollowTheText()
{
    ByteTextArea *area = makeArea(mapOf(1252));
    QScrollBar *horizontal = area->horizontalScrollBar();
    QScrollBar *vertical = area->verticalScrollBar();
    QVERIFY(horizontal->isVisible());
    QVERIFY(vertical->isVisible());
    area->setBytes("short");
    QCOMPARE(horizontal->maximum(), 0);
    QCOMPARE(vertical->maximum(), 0);

    std::string text(5000, 'w');
    for (int i = 0; i < 300; ++i)
        text += "\r\nline";
    area->setBytes(text);
    QVERIFY(horizontal->maximum() > area->viewport()->width());
    QVERIFY(vertical->maximum() > 250);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_End);
    QVERIFY(horizontal->value() > 0);
    QVERIFY(area->viewport()->rect().contains(area->caretRectAt(area->caret()).center()));
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(vertical->value() > 250);
    QVERIFY(area->viewport()->rect().contains(area->caretRectAt(area->caret()).center()));
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(vertical->value(), 0);
    QCOMPARE(horizontal->value(), 0);
}

void ByteTextAreaTest::horizontalRangeSpansTheWidestRow_data()
{
    QTest::addColumn<std::size_t>("rows");
    QTest::addColumn<double>("at"); // where the widest row is, as a share of the rows
    // A large text is measured in parts side by side: the widest row in each of them, and at the very end.
    for (const std::size_t rows : {std::size_t(1000), std::size_t(300000)}) {
        for (const double at : {0.0, 0.3, 0.6, 1.0})
            QTest::newRow(qPrintable(QStringLiteral("%1 rows, widest at %2").arg(rows).arg(at))) << rows << at;
    }
}

void ByteTextAreaTest::horizontalRangeSpansTheWidestRow()
{
    QFETCH(std::size_t, rows);
    QFETCH(double, at);
    const platform::VisibleByteMap &map = mapOf(1252);
    ByteTextArea *area = makeArea(map);
    // Rows of the same length, of narrow letters but for one of wide ones: the length alone tells none apart.
    const std::string narrow(60, 'i');
    const std::string wide(60, 'W');
    const auto widestRow = std::min(rows - 1, static_cast<std::size_t>(double(rows) * at));
    std::string text;
    for (std::size_t row = 0; row < rows; ++row)
        text += (row == widestRow ? wide : narrow) + (row + 1 < rows ? "\r\n" : "");
    area->setBytes(text);
    const int margin = area->caretRectAt(0).x();
    const QFontMetrics metrics(area->font());
    const qint64 width = metrics.horizontalAdvance(QStringLiteral("W")) * qint64(wide.size());
    QCOMPARE(area->horizontalScrollBar()->maximum(), width + 2 * margin + 1 - area->viewport()->width());
}

void ByteTextAreaTest::placesInALongLineAreWhereTheGlyphsAre_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("caret at the end") << QStringLiteral("");
    QTest::newRow("caret at the end, letters typed") << QStringLiteral("xyz");
}

// In a long line the area finds a column from places it knows, before it or after it (its end among them): every
// caret place and every click lands where adding up the glyphs from the line's start puts it, far from the caret
// and near it, with the view scrolled to the end.
void ByteTextAreaTest::placesInALongLineAreWhereTheGlyphsAre()
{
    QFETCH(QString, keys);
    const platform::VisibleByteMap &map = mapOf(1252);
    ByteTextArea *area = makeArea(map);
    std::string line;
    const std::string pieces[] = {"iW", "m.", "lll", "WWW", "a b", "\x01\xC4"};
    for (std::size_t i = 0; line.size() < 8000; i = (i * 7 + 3) % 6)
        line += pieces[i];
    area->setBytes(line);
    const int margin = area->caretRectAt(0).x();
    area->setFocus();
    QTest::keyClick(area, Qt::Key_End);
    testing_support::typeText(area, keys);
    line += keys.toStdString();

    const QFontMetrics metrics(area->font());
    std::vector<qint64> x{0}; // where each byte starts, from the line's start
    std::vector<int> advances;
    for (const char byte : line) {
        advances.push_back(
            std::max(0, metrics.horizontalAdvance(QString(QChar(map.toVisible(static_cast<unsigned char>(byte)))))));
        x.push_back(x.back() + advances.back());
    }
    const int scrolled = area->horizontalScrollBar()->value();
    QVERIFY(scrolled > 0);
    const int y = area->caretRectAt(0).center().y();
    for (const std::size_t offset : {std::size_t(2), std::size_t(2500), std::size_t(5000), line.size() - 2500,
                                     line.size() - 40, line.size() - 1, line.size()}) {
        const qint64 shownX = margin - scrolled + x[offset];
        QCOMPARE(area->caretRectAt(offset).x(), shownX);
        for (const int nudge : {-2, 1}) {
            // The byte under a click counts when its middle is before it.
            const qint64 clicked = x[offset] + nudge;
            std::size_t expected = 0;
            while (expected < line.size() && x[expected] + advances[expected] / 2 < clicked)
                ++expected;
            QCOMPARE(area->offsetAt(QPoint(static_cast<int>(shownX + nudge), y)), expected);
        }
    }
}

// A line of cipher text may hold the bytes CR LF: they stay in their line through typing, copying and Undo, and
// show as the characters of their bytes.
void ByteTextAreaTest::crLfInsideALineStaysInIt()
{
    const platform::VisibleByteMap &map = mapOf(1252);
    ByteTextArea *area = makeArea(map);
    setLines(*area, {"a\r\nb", "c"});
    QCOMPARE(area->lineCount(), 2);
    const QString shownPair = QString(QChar(map.toVisible('\r'))) + QChar(map.toVisible('\n'));
    QCOMPARE(area->toPlainText(), QStringLiteral("a") + shownPair + QStringLiteral("b\nc\n"));
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Right);
    QTest::keyClick(area, Qt::Key_Right);
    QTest::keyClick(area, Qt::Key_X);
    QTest::keyClick(area, Qt::Key_Delete);
    QCOMPARE(linesOf(*area), (std::vector<std::string>{"a\rxb", "c"}));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(linesOf(*area), (std::vector<std::string>{"a\r\nb", "c"}));
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(linesOf(*area), (std::vector<std::string>{"a\r\nb", "c"}));
}

void ByteTextAreaTest::movesAsInAPlainTextEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("actions");
    const QString lines = manyLines();
    const auto row = [&](const char *name, const char *actions) { QTest::newRow(name) << lines << actions; };
    row("PageDown from the top", "PgDown");
    row("PageDown keeps the column", "Right Right Right PgDown PgDown");
    row("PageDown then PageUp", "Down Down Right PgDown PgDown PgUp");
    row("PageDown on the last page", "Ctrl+End Up Up Up Home Right Right PgDown");
    row("PageDown to the end, then back", "PgDown PgDown PgDown PgUp PgUp PgUp");
    row("PageDown from the middle of the page", "Down Down Down Down Down Down Down Down Down Down End PgDown PgDown");
    row("PageUp from the end", "Ctrl+End PgUp PgUp");
    row("PageUp after a move", "Ctrl+End PgUp Down Down PgUp PgUp");
    row("PageUp on the first page", "Down Down Right PgUp");
    row("Shift+PageDown selects a page", "Right Shift+PgDown");
    row("Shift+PageUp selects back a page", "PgDown PgDown Shift+PgUp");
    row("Up on the first line keeps the caret", "Right Right Up");
    row("Shift+Up on the first line", "Right Right Shift+Up");
    row("Down on the last line keeps the caret", "Ctrl+End Left Left Down");
    row("Shift+Down on the last line", "Ctrl+End Left Left Shift+Down");
    row("Down from the row before the last keeps the column", "Ctrl+End Up Home Down");
    row("Down keeps the column across a short line", "Down Down Down End Down Down Down Down");
    row("Right with a selection ends at its end", "Right Shift+Right Shift+Right Right");
    row("Left with a selection ends at its start", "Right Shift+Right Shift+Right Left");
    row("triple click selects the line", "tripleclick@12");
    row("Shift+click after a triple click extends by lines", "tripleclick@12 shiftclick@40");
    row("Shift+click after a triple click extends by lines, back", "tripleclick@40 shiftclick@14");
    row("triple click on the last line", "Ctrl+End tripleclick@1110");
    row("a click after a triple click", "tripleclick@12 click@40 shiftclick@50");
    const QString words = QStringLiteral("one   two three\nfour five, six seven");
    const auto wordRow = [&](const char *name, const char *actions) { QTest::newRow(name) << words << actions; };
    wordRow("Ctrl+Right skips the spaces after a word", "Ctrl+Right");
    wordRow("Ctrl+Right twice", "Ctrl+Right Ctrl+Right");
    wordRow("Ctrl+Left back over spaces", "End Ctrl+Left Ctrl+Left");
    wordRow("double click selects the word", "doubleclick@7");
    wordRow("double click then Shift+click extends by words, forward", "doubleclick@7 shiftclick@12");
    wordRow("double click then Shift+click extends by words, back", "doubleclick@11 shiftclick@1");
    wordRow("double click then Shift+click on the next line", "doubleclick@7 shiftclick@22");
    wordRow("Shift+click right beside a double click is a third click", "doubleclick@7 shiftclick@8");
    wordRow("a click after a double click", "doubleclick@7 click@1 shiftclick@12");
    wordRow("a key after a double click", "doubleclick@7 Right shiftclick@12");
}

// The same keys and clicks leave the caret, the selection and the rows shown as a plain text edit leaves them.
void ByteTextAreaTest::movesAsInAPlainTextEdit()
{
    QFETCH(QString, text);
    QFETCH(QString, actions);
    SideBySide both(m_window.get(), mapOf(1252), text);
    QCOMPARE(both.area->toPlainText(), both.plain->toPlainText());
    QCOMPARE(both.area->viewport()->size(), both.plain->viewport()->size());
    both.area->setFocus();
    both.plain->setFocus();
    QString done;
    for (const QString &action : actions.split(QLatin1Char(' '))) {
        done += QLatin1Char(' ') + action;
        both.plain->setFocus();
        act(
            both.plain, both.plain->viewport(), [&](int c) { return both.plainPoint(c); }, action);
        both.area->setFocus();
        act(
            both.area, both.area->viewport(), [&](int c) { return both.areaPoint(c); }, action);
        QVERIFY2(
            both.areaState() == both.plainState(),
            qPrintable(
                QStringLiteral("after%1: %2, a plain text edit: %3").arg(done, both.areaState(), both.plainState())));
    }
}

// Rows as high as a plain text edit's in the same font: as many show on a page.
void ByteTextAreaTest::rowsAreAsHighAsInAPlainTextEdit()
{
    SideBySide both(m_window.get(), mapOf(1252), manyLines());
    QCOMPARE(both.areaPoint(both.plain->document()->findBlockByNumber(5).position()).y() - both.areaPoint(0).y(),
             both.plainPoint(both.plain->document()->findBlockByNumber(5).position()).y() - both.plainPoint(0).y());
    QCOMPARE(both.area->verticalScrollBar()->pageStep(), both.plain->verticalScrollBar()->pageStep());
    QCOMPARE(both.area->verticalScrollBar()->maximum(), both.plain->verticalScrollBar()->maximum());
}

void ByteTextAreaTest::dragHeldPastAnEdgeKeepsScrolling_data()
{
    QTest::addColumn<bool>("down");
    QTest::newRow("below the bottom edge") << true;
    QTest::newRow("above the top edge") << false;
}

// A selecting drag held still just past the bottom or the top edge scrolls on, row after row, and the selection
// follows it; back inside the area, the scrolling stops.
void ByteTextAreaTest::dragHeldPastAnEdgeKeepsScrolling()
{
    QFETCH(bool, down);
    SideBySide both(m_window.get(), mapOf(1252), manyLines());
    ByteTextArea *area = both.area;
    QWidget *view = area->viewport();
    QScrollBar *vertical = area->verticalScrollBar();
    area->setFocus();
    if (!down)
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    const int start = vertical->value();
    const QPoint from(20, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    const QPoint past(20, down ? view->height() + 2 : -3);
    QMouseEvent move(QEvent::MouseMove, past, view->mapToGlobal(past), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view, &move);
    QTRY_VERIFY(std::abs(vertical->value() - start) >= 4);
    // The caret is on the row at the edge the mouse is past.
    const auto caretRow = qint64(area->text().rowOf(area->caret()));
    QVERIFY2(std::abs(caretRow - (down ? vertical->value() + vertical->pageStep() : vertical->value())) <= 1,
             qPrintable(QStringLiteral("caret on row %1, rows %2 on shown").arg(caretRow).arg(vertical->value())));
    QVERIFY(area->hasSelection());
    QMouseEvent back(QEvent::MouseMove, from, view->mapToGlobal(from), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view, &back);
    const int stopped = vertical->value();
    QTest::qWait(300);
    QCOMPARE(vertical->value(), stopped);
    QTest::mouseRelease(view, Qt::LeftButton, {}, from);
}

void ByteTextAreaTest::replacementIsOneStepThatGivesBackEveryByte_data()
{
    QTest::addColumn<HistoryWay>("way");
    QTest::addColumn<std::string>("before");
    QTest::addColumn<std::string>("after");
    const std::pair<const char *, HistoryWay> ways[] = {{"Ctrl+Z, Ctrl+Shift+Z", HistoryWay::KeysWithShiftZ},
                                                        {"Ctrl+Z, Ctrl+Y", HistoryWay::KeysWithY},
                                                        {"context menu", HistoryWay::ContextMenu}};
    for (const auto &[name, way] : ways) {
        QTest::addRow("%s, every byte replaced", name) << way << everyByte() << std::string("new\r\ntext\r\n");
        QTest::addRow("%s, every byte emptied", name) << way << everyByte() << std::string();
        QTest::addRow("%s, every byte put in", name) << way << std::string("old") << everyByte();
    }
    // The area removes a long text a piece at a time.
    std::string longText;
    for (int i = 0; i < 1200; ++i)
        longText += everyByte() + "\r\n";
    QTest::newRow("Ctrl+Z, Ctrl+Shift+Z, long text replaced")
        << HistoryWay::KeysWithShiftZ << longText << std::string("short\r\n");
}

void ByteTextAreaTest::replacementIsOneStepThatGivesBackEveryByte()
{
    QFETCH(HistoryWay, way);
    QFETCH(std::string, before);
    QFETCH(std::string, after);
    ByteTextArea *area = makeArea(mapOf(1252));
    area->setFocus();
    area->setBytes(before);
    if (after.empty())
        area->clearText();
    else
        area->setBytes(after);
    QCOMPARE(area->bytes(), after);

    undo(area, way);
    QCOMPARE(area->bytes(), before);
    redo(area, way);
    QCOMPARE(area->bytes(), after);
    undo(area, way);
    undo(area, way);
    QCOMPARE(area->bytes(), std::string());
    QVERIFY(!area->isUndoAvailable());
    redo(area, way);
    redo(area, way);
    QCOMPARE(area->bytes(), after);
}

// Typing, deleting and moving take back step by step as in the widget the area is built on, also right after a
// replacement of the whole text, which stays a step of its own.
void ByteTextAreaTest::typingGroupsAsInAPlainTextEdit()
{
    ByteTextArea *area = makeArea(mapOf(1252));
    auto *plain = new QPlainTextEdit(m_window.get());
    area->setBytes("first");
    plain->setPlainText(QStringLiteral("first"));
    for (QWidget *edit : {static_cast<QWidget *>(area), static_cast<QWidget *>(plain)}) {
        edit->setFocus();
        typeEditingKeys(edit);
    }
    QCOMPARE(area->toPlainText(), plain->toPlainText());
    QVERIFY(plain->document()->isUndoAvailable());
    while (plain->document()->isUndoAvailable()) {
        QTest::keyClick(plain, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->toPlainText(), plain->toPlainText());
    }
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), std::string());
    QVERIFY(!area->isUndoAvailable());
}

void ByteTextAreaTest::replacementsOfOneStepGoTogether_data()
{
    QTest::addColumn<bool>("startsEmpty");
    QTest::newRow("area with text") << false;
    QTest::newRow("empty area, emptied first") << true;
}

// A command that empties an area and then fills it is taken back at once; where the emptying changed nothing, the
// filling alone is the step, and what came before it stays a step of its own.
void ByteTextAreaTest::replacementsOfOneStepGoTogether()
{
    QFETCH(bool, startsEmpty);
    ByteTextArea *area = makeArea(mapOf(1252));
    area->setFocus();
    testing_support::typeText(area, QStringLiteral("typed"));
    if (startsEmpty) {
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(area, Qt::Key_Delete);
    }
    const std::string before = area->bytes();
    {
        ByteTextArea::Step step(*area);
        step.replace({});
        QCOMPARE(area->bytes(), std::string());
        step.replace(shownText(area->byteMap(), "new\r\n"));
    }
    QCOMPARE(area->bytes(), std::string("new\r\n"));
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), before);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->bytes(), std::string(startsEmpty ? "typed" : ""));
}

void ByteTextAreaTest::historyLimitForgetsEarlierSteps_data()
{
    // Three replacements of 40 characters each; what one, two and three undos then give.
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QByteArrayList>("undone");
    const QByteArray a(40, 'a'), b(40, 'b');
    QTest::newRow("default limit keeps all") << ByteTextArea::defaultHistoryLimit << QByteArrayList{b, a, ""};
    QTest::newRow("room for all") << qsizetype(100) << QByteArrayList{b, a, ""};
    QTest::newRow("room for two texts") << qsizetype(60) << QByteArrayList{b, b, b};
    QTest::newRow("no room keeps the last step") << qsizetype(0) << QByteArrayList{b, b, b};
}

void ByteTextAreaTest::historyLimitForgetsEarlierSteps()
{
    QFETCH(qsizetype, limit);
    QFETCH(QByteArrayList, undone);
    ByteTextArea *area = makeArea(mapOf(1252));
    area->setHistoryLimit(limit);
    area->setFocus();
    for (const char letter : {'a', 'b', 'c'})
        area->setBytes(std::string(40, letter));
    for (const QByteArray &expected : undone) {
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->bytes(), expected.toStdString());
    }
}

void ByteTextAreaTest::forgottenStepsGiveTheirMemoryBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("a command replaces the text") << "replace";
    QTest::newRow("pasted, then cleared") << "paste";
    QTest::newRow("typed, then cleared") << "type";
}

// Once the history is at its bound, filling and emptying an area again and again takes no more memory: what the
// forgotten steps kept is given back, not only forgotten.
void ByteTextAreaTest::forgottenStepsGiveTheirMemoryBack()
{
    QFETCH(QString, way);
    ByteTextArea *area = makeArea(mapOf(1252));
    area->setFocus();
    const bool typed = way == QLatin1String("type");
    const std::string line = "a line of a text that fills the area again and again";
    std::string text;
    for (int i = 0; i < (typed ? 40 : 4000); ++i)
        text += line + "\r\n";
    area->setHistoryLimit(qsizetype(text.size()) / 2);
    QApplication::clipboard()->setText(shownText(area->byteMap(), text));

    const auto round = [&] {
        if (way == QLatin1String("replace")) {
            area->setBytes(text);
        } else {
            if (typed) {
                for (int i = 0; i < 40; ++i) {
                    testing_support::typeText(area, QString::fromStdString(line));
                    QTest::keyClick(area, Qt::Key_Return);
                }
            } else {
                QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
            }
            area->clearText();
        }
        QCoreApplication::processEvents(); // the repaints that each change asks for, as between a user's commands
    };
    const int rounds = typed ? 180 : 100;
    for (int i = 0; i < rounds / 5; ++i)
        round();
    const std::size_t settled = allocatedBytes();
    for (int i = 0; i < rounds; ++i)
        round();
    const std::size_t grown = allocatedBytes() - std::min(allocatedBytes(), settled);
    // Each round puts twice the text's size in bytes into the area; kept for good, the rounds would add all of it.
    const std::size_t keptForGood = std::size_t(rounds) * 2 * text.size();
    QVERIFY2(grown < keptForGood / 4, qPrintable(QStringLiteral("%1 rounds took %2 KiB more, of %3 KiB put in")
                                                     .arg(rounds)
                                                     .arg(qint64(grown) / 1024)
                                                     .arg(qint64(keptForGood) / 1024)));
}

QTEST_MAIN(ByteTextAreaTest)
#include "byte_text_area_test.moc"
