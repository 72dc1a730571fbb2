/*
 * Runs two programs as child processes with chosen display variables, and checks how each one ends
 * and what it prints. The data function crosses both program paths, which come from build-time
 * macros, with three display settings. The test function rebuilds the environment for each row, so
 * that the display settings the tests themselves run under are not passed on.
 */
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Starts the real programs where no graphical display can be opened, as from a text console or a remote shell
// without a display.
class NoDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void saysSoInOneLineAndEndsWithStatusOne_data();
    void saysSoInOneLineAndEndsWithStatusOne();
};

void NoDisplayTest::saysSoInOneLineAndEndsWithStatusOne_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("platform"); // empty: the toolkit's own choice
    QTest::addColumn<QString>("display");  // empty: unset
    QTest::addColumn<QString>("reason");   // what the line says went wrong

    const QString programs[] = {QStringLiteral(TOVRIN_PROGRAM), QStringLiteral(ENCODER_PROGRAM)};
    for (const QString &program : programs) {
        const QByteArray name = program.section(QLatin1Char('/'), -1).toLatin1();
        QTest::newRow(name + ", no display at all")
            << program << QString() << QString() << QStringLiteral("could not connect to display");
        QTest::newRow(name + ", X11 without a display")
            << program << QStringLiteral("xcb") << QString() << QStringLiteral("could not connect to display");
        QTest::newRow(name + ", X11 display that is not there")
            << program << QStringLiteral("xcb") << QStringLiteral(":4711")
            << QStringLiteral("could not connect to display :4711");
    }
}

void NoDisplayTest::saysSoInOneLineAndEndsWithStatusOne()
{
    QFETCH(QString, program);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, reason);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Left in place, the first three could let the program reach a working display, and the last
    // two can make Qt log extra lines to standard error, which is compared as a whole below.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QT_DEBUG_PLUGINS", "QT_LOGGING_RULES"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    // The wait also gives false when the program cannot be started; one that opens its window
    // after all runs into the 30-second limit.
    QVERIFY2(process.waitForFinished(30000), "the program ends by itself");

    // Checked before the exit code, which means nothing after a crash; Qt's own reaction to a
    // missing display is to abort.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    const QString name = program.section(QLatin1Char('/'), -1);
    QCOMPARE(errors, QStringLiteral("%1 needs a graphical display to show its window, and none could be opened (%2).\n")
                         .arg(name, reason));
}

// Without a GUI application object, the test itself needs no display.
QTEST_GUILESS_MAIN(NoDisplayTest)
#include "no_display_test.moc"
