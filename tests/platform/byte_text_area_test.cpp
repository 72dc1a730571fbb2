/*
 * Sends real key clicks, clipboard text and drag events to Qt text areas and checks that the bytes
 * they hold come through unchanged in ten Windows code pages. Each test function has a _data
 * partner that fills the same table of code pages, so Qt Test runs it once for each page, with
 * init() before and cleanup() after every row. A row makes its byte map first, then one or two
 * areas in the common window, and compares the areas' bytes with a string built here. The window
 * and the system clipboard are shared state, so both are renewed for each row.
 */
#include "byte_text_area.h"
#include "code_page.h"
#include "visible_bytes.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <memory>
#include <string>

using platform::ByteTextArea;

Q_DECLARE_METATYPE(std::string)

namespace {

// Two lines that hold every byte value: the first all 256 in order, the second the same backwards, so that each
// byte meets other neighbours (CR and LF included, which never form a pair here).
std::string everyByte()
{
    std::string text;
    for (int byte = 0; byte < 256; ++byte)
        text += static_cast<char>(byte);
    // The only CR LF pair in the text: 256 + 2 + 256 = 514 bytes, which shownText() turns into 513
    // characters.
    text += "\r\n";
    for (int byte = 255; byte >= 0; --byte)
        text += static_cast<char>(byte);
    return text;
}

// The characters an area shows for `bytes`, with LF between its lines: what other programs read from it.
QString shownText(const platform::VisibleByteMap &map, const std::string &bytes)
{
    QString text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // At the last byte compare() sees one byte only, so a CR that ends the text is not taken
        // for half a pair.
        if (bytes.compare(i, 2, "\r\n") == 0) {
            text += QLatin1Char('\n');
            ++i;
        } else {
            // Where char is signed, a byte from 0x80 up would be negative without the cast.
            text += QChar(map.toVisible(static_cast<unsigned char>(bytes[i])));
        }
    }
    return text;
}

} // namespace

// Copy, cut, paste and drop carry every byte of every code page the areas work in.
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

private:
    void addCodePages();
    const platform::VisibleByteMap &mapOf(int codePage);
    ByteTextArea *makeArea(const platform::VisibleByteMap &map);

    // Parent of every area a test makes; resetting it deletes them.
    std::unique_ptr<QWidget> m_window;
    // Each map has its own allocation, so references from mapOf() stay valid when the vector
    // grows. The maps are kept past cleanup() and so outlive the areas built on them.
    std::vector<std::unique_ptr<platform::VisibleByteMap>> m_maps;
};

void ByteTextAreaTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Text left by the row before could otherwise let a paste succeed that should have failed.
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
    // The window owns the area, so tests hold plain pointers and never delete them.
    auto *area = new ByteTextArea(map, m_window.get());
    area->resize(280, 200);
    // A child added to a window that is already visible stays hidden until it is shown itself.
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

    // Copying leaves everything selected, so one Delete empties the area; the bytes compared at
    // the end can then come from the paste alone.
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
    // Bytes below 0x20 are left out here, and so are those the page has no character for; tab, CR
    // and LF follow by hand.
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
    // The dropped text has a single LF between its lines, while the expected bytes have CR LF
    // there: the area has to put the pair back.
    data.setText(shownText(map, bytes));
    const QPoint at(5, 5);
    // The events go to the viewport in the order of a real drag: enter, move, drop. sendEvent()
    // returns after the event is handled, so the events and their data can live on the stack.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(area->bytes(), bytes);
}

// Makes the QApplication that widgets and clipboard need. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ByteTextAreaTest)
#include "byte_text_area_test.moc"
