/*
 * Checks the texts, icons, buttons and answers of the platform's message boxes, and what
 * runCommand does with two kinds of exception thrown by a command. Each box test arms a
 * BoxAnswerer, makes the call that shows the box, and then reads the recorded box from seen(). The
 * arming has to come first, because the checks right after the call expect the box to be shown and
 * answered by then.
 */
#include "platform/widgets/message_boxes.h"
#include "platform/widgets/window_command.h"
#include "tests/support/modal_boxes.h"

#include <QApplication>
#include <QTest>

class MessageBoxesTest : public QObject
{
    Q_OBJECT

private slots:
    void fullStopRule_data();
    void fullStopRule();
    void warningBox();
    void errorFromCommand();
    void warningFromCommand();
    void warningQuestion_data();
    void warningQuestion();
};

void MessageBoxesTest::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // These rows fit a comparison of the last character's code with that of the full stop, 46: the
    // bracket (41), the hyphen (45) and the full stop itself leave the message alone, while the
    // slash (47), digits and letters gain one.
    QTest::newRow("letter") << "Stream write error"
                            << "Stream write error.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("bracket") << "Cannot open file (x)"
                             << "Cannot open file (x)";
    QTest::newRow("hyphen sorts before") << "name-"
                                         << "name-";
    QTest::newRow("slash sorts after") << "Cannot open file /tmp/"
                                       << "Cannot open file /tmp/.";
    QTest::newRow("digit") << "Cannot open file a1"
                           << "Cannot open file a1.";
    // With no last character to look at, the message has to stay empty rather than become a lone
    // full stop.
    QTest::newRow("empty") << ""
                           << "";
}

void MessageBoxesTest::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(platform::withFullStop(message), shown);
}

void MessageBoxesTest::warningBox()
{
    testing_support::BoxAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    platform::showWarning(nullptr, QStringLiteral("Key value is bad. Retype key."));
    QCOMPARE(answerer.seen().size(), std::size_t(1));
    const auto &box = answerer.seen().front();
    QCOMPARE(box.title, QStringLiteral("Warning"));
    QCOMPARE(box.text, QStringLiteral("Key value is bad. Retype key."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
}

void MessageBoxesTest::errorFromCommand()
{
    testing_support::BoxAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    bool after = false;
    platform::runCommand(nullptr, [&] {
        throw platform::CommandError(QStringLiteral("Stream write error"));
        after = true;
    });
    // Reached only if runCommand keeps the exception to itself; one that escaped would end the
    // test before this check.
    QVERIFY(!after);
    QCOMPARE(answerer.seen().size(), std::size_t(1));
    const auto &box = answerer.seen().front();
    QCOMPARE(box.title, platform::applicationTitle());
    QCOMPARE(box.title, QStringLiteral("platform_message_boxes_test")); // the first letter keeps its case
    QCOMPARE(box.text, QStringLiteral("Stream write error."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
}

void MessageBoxesTest::warningFromCommand()
{
    testing_support::BoxAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    bool after = false;
    platform::runCommand(nullptr, [&] {
        // The message ends in a letter, to which withFullStop would add a full stop, so the
        // unchanged text below shows that warnings bypass that rule while errors follow it.
        throw platform::CommandWarning(QStringLiteral("Key value is bad. Retype key"));
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(answerer.seen().size(), std::size_t(1));
    const auto &box = answerer.seen().front();
    QCOMPARE(box.title, QStringLiteral("Warning"));
    QCOMPARE(box.text, QStringLiteral("Key value is bad. Retype key")); // no full stop added
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
}

void MessageBoxesTest::warningQuestion_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("Enter takes the default, No") << "Enter" << false;
    QTest::newRow("Escape answers No") << "Escape" << false;
}

void MessageBoxesTest::warningQuestion()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);
    testing_support::BoxAnswerer answerer;
    // Yes and No are answered by button, the other rows by key press; a new value of how other
    // than these and Enter would be pressed as Escape.
    if (how == QLatin1String("Yes"))
        answerer.answer(QMessageBox::Yes);
    else if (how == QLatin1String("No"))
        answerer.answer(QMessageBox::No);
    else
        answerer.press(how == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
    QCOMPARE(platform::askWarningQuestion(nullptr, QStringLiteral("Save anyway?")), yes);
    QCOMPARE(answerer.seen().size(), std::size_t(1));
    const auto &box = answerer.seen().front();
    QCOMPARE(box.title, QStringLiteral("Warning"));
    QCOMPARE(box.text, QStringLiteral("Save anyway?"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
}

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
