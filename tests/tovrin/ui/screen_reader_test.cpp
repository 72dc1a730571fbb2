#include "byte_text_area.h"
#include "program_windows.h"
#include "typing.h"
#include "window_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using platform::ByteTextArea;

// Tovrin's commands as a screen reader's user gives them, run on a desktop with an accessibility bus and a listener
// on it: every command that changes an area's text tells the reader what changed, and none of them takes the
// program down.
class ScreenReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_session.start(); }
    void cleanup() { m_session.finish(); }

    void everyCommandThatChangesAnArea();

private:
    tovrin::MainWindow &window() { return m_session.windows->mainWindow; }
    ByteTextArea *area(const char *name) { return window().findChild<ByteTextArea *>(QLatin1String(name)); }

    void chooseMenu(char menuLetter, char itemLetter)
    {
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(QTest::qWaitFor(
            [this] {
                if (!window().isActiveWindow())
                    window().activateWindow();
                return window().isActiveWindow();
            },
            5000));
        QTest::keyClick(&window(), Qt::Key(menuLetter), Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key(itemLetter));
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }
    void cipher(const char *button)
    {
        QTest::mouseClick(window().findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        m_session.windows->keyReminder.hide();
        QTest::qWait(50); // the reader reads the text around the change meanwhile
    }
    void keys(ByteTextArea *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
        QTest::qWait(20);
    }

    testing_support::WindowSession m_session;
};

void ScreenReaderTest::everyCommandThatChangesAnArea()
{
    ByteTextArea *original = area("st");
    ByteTextArea *encrypted = area("res");
    auto *key = window().findChild<QLineEdit *>(QStringLiteral("key"));
    testing_support::typeText(key, QStringLiteral("12345"));

    // Typing, moving and selecting.
    original->setFocus();
    testing_support::typeText(original, QStringLiteral("First line. Two sentences."));
    keys(original, Qt::Key_Return);
    testing_support::typeText(original, QStringLiteral("second line"));
    keys(original, Qt::Key_Left, Qt::ShiftModifier);
    keys(original, Qt::Key_Left, Qt::ShiftModifier);
    testing_support::typeText(original, QStringLiteral("NE"));
    keys(original, Qt::Key_Home, Qt::ShiftModifier);
    keys(original, Qt::Key_Up);
    keys(original, Qt::Key_End, Qt::ControlModifier);
    keys(original, Qt::Key_A, Qt::ControlModifier);
    keys(original, Qt::Key_Right);
    keys(original, Qt::Key_Backspace);
    keys(original, Qt::Key_Z, Qt::ControlModifier);
    keys(original, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    const std::string typed = original->bytes();

    // Encrypt and Decrypt, from the buttons and the menu, and their undo.
    cipher("Button1");
    QVERIFY(!encrypted->bytes().empty());
    keys(encrypted, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(encrypted->bytes().empty());
    keys(encrypted, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    chooseMenu('V', 'E');
    m_session.windows->keyReminder.hide();
    original->clearText();
    cipher("Button2");
    QCOMPARE(original->bytes(), typed);
    keys(original, Qt::Key_Z, Qt::ControlModifier);
    keys(original, Qt::Key_Z, Qt::ControlModifier);

    // The Clear commands.
    for (const char item : {'C', 'L', 'E'}) {
        original->setBytes("to be cleared");
        encrypted->setBytes("this too");
        chooseMenu('W', item);
        keys(original, Qt::Key_Z, Qt::ControlModifier);
    }

    // Open, into each area.
    const QString path = QDir(m_session.dir->path()).filePath(QStringLiteral("opened.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Opened text.\r\nIts second line.\r\n");
    file.close();
    for (const char item : {'O', 'P'}) {
        m_session.dialogs->confirm(path);
        chooseMenu('F', item);
        QTest::qWait(50);
    }
    QCOMPARE(original->bytes(), std::string("Opened text.\r\nIts second line.\r\n"));
    keys(original, Qt::Key_Z, Qt::ControlModifier);
    keys(original, Qt::Key_End, Qt::ControlModifier);
    QTest::qWait(200);
}

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
