#include "encoder/ui/main_window.h"
#include "tests/support/held_keys.h"
#include "tests/support/modal_boxes.h"
#include "tests/support/typing.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// The encoder's fields and buttons as a screen reader's user works them, run by with_screen_reader.sh on a desktop
// with an accessibility bus and a listener on it that reads the text around every change: typing, selecting,
// undoing, coding and switching panels each tell the reader what changed, and none of them takes the program down.
class EncoderScreenReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void codingBothWaysByKeysAndClicks();

private:
    QLineEdit *edit(const char *name) const { return m_window->findChild<QLineEdit *>(QLatin1String(name)); }
    void click(const char *name) const
    {
        QTest::mouseClick(m_window->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    }
    void keys(const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QLineEdit *field = edit(name);
        field->setFocus();
        QTest::keyClick(field, key, modifiers);
        QVERIFY(testing_support::waitForHeldKeys(field));
    }
    void type(const char *name, const QString &text) const
    {
        QLineEdit *field = edit(name);
        field->setFocus();
        testing_support::typeText(field, text);
        QVERIFY(testing_support::waitForHeldKeys(field));
    }

    std::unique_ptr<testing_support::BoxAnswerer> m_boxes;
    std::unique_ptr<encoder::MainWindow> m_window;
};

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

void EncoderScreenReaderTest::init()
{
    m_boxes = std::make_unique<testing_support::BoxAnswerer>();
    m_window = std::make_unique<encoder::MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void EncoderScreenReaderTest::cleanup()
{
    // The reader's questions about the last changes are answered before the window goes.
    QTest::qWait(100);
    QCOMPARE(m_boxes->unexpectedCount(), 0);
    m_window.reset();
    m_boxes.reset();
    QCOMPARE(testing_support::strayTopLevelWindows(), QStringList());
}

void EncoderScreenReaderTest::codingBothWaysByKeysAndClicks()
{
    // Typing, selecting and undoing in the encoding panel.
    type("loz", u("ключ"));
    type("str", u("привет мир. второе"));
    keys("str", Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    keys("str", Qt::Key_Backspace);
    QCOMPARE(edit("str")->text(), u("привет мир. "));
    keys("str", Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit("str")->text(), u("привет мир. второе"));
    keys("str", Qt::Key_Home, Qt::ShiftModifier);
    keys("str", Qt::Key_End);
    keys("str", Qt::Key_Backspace);
    keys("str", Qt::Key_Backspace);
    keys("str", Qt::Key_Backspace);
    keys("str", Qt::Key_Backspace);
    keys("str", Qt::Key_Backspace);
    keys("str", Qt::Key_Backspace);
    keys("str", Qt::Key_Backspace);
    keys("str", Qt::Key_Backspace);
    QCOMPARE(edit("str")->text(), u("привет мир"));

    // Encoding writes the code; the reader hears the result field change.
    click("Button1");
    QCOMPARE(edit("Edit1")->text(), u("ыэжъряюдфэ"));
    keys("Edit1", Qt::Key_A, Qt::ControlModifier);
    keys("Edit1", Qt::Key_End);

    // Decoding, in the other panel.
    click("Button5");
    type("Edit2", u("ключ"));
    type("Edit3", u("ыэжъряюдфэ"));
    click("Button2");
    QCOMPARE(edit("Edit4")->text(), u("привет мир"));
    keys("Edit4", Qt::Key_Home);
    keys("Edit4", Qt::Key_End, Qt::ShiftModifier);
    keys("Edit4", Qt::Key_Delete);
    QCOMPARE(edit("Edit4")->text(), QString());
    keys("Edit4", Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit("Edit4")->text(), u("привет мир"));

    // Back to encoding: every text stayed.
    click("Button4");
    QCOMPARE(edit("loz")->text(), u("ключ"));
    QCOMPARE(edit("Edit1")->text(), u("ыэжъряюдфэ"));
}

QTEST_MAIN(EncoderScreenReaderTest)
#include "screen_reader_test.moc"
