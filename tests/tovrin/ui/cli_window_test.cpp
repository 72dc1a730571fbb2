// tovrin-cli against the window it stands beside: a random file opened into an area, the command pressed and
// the other area saved gives exactly the bytes the program writes, for plain files and stored texts with their
// trailer alike, and the program says nothing about lines.

#include "platform/widgets/byte_text_area.h"
#include "tests/support/modal_boxes.h"
#include "tests/support/run_process.h"
#include "tests/support/temporary_folder.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

using platform::ByteTextArea;
using testing_support::BoxAnswerer;

namespace {

const std::string kProgram = TOVRIN_CLI;

// Random bytes of every value in lines of random lengths, with all three line breaks, and now and then a zero
// byte, which ends the text.
std::string randomFile(std::mt19937 &random)
{
    std::string file;
    // Zero lines is possible, which gives an empty file. About a third of the files allow lines of
    // up to 5000 bytes, the rest up to 120.
    const std::size_t lines = random() % 60;
    const std::size_t longest = random() % 3 == 0 ? 5000 : 120;
    const char *breaks[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t length = random() % (longest + 1);
        // Yields 1 to 255, leaving zero to the step below. CR and LF can turn up inside a line
        // too, so a file may have more breaks than the loop adds.
        for (std::size_t j = 0; j < length; ++j)
            file += static_cast<char>(1 + random() % 255);
        if (i + 1 < lines || random() % 2)
            file += breaks[random() % 4];
    }
    // The position is below the size, so at least one byte follows the zero and gets cut off. The
    // check for an empty file also keeps the remainder from dividing by zero.
    if (!file.empty() && random() % 5 == 0)
        file.insert(random() % file.size(), 1, '\0');
    return file;
}

} // namespace

class CliWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once per data row, so one window serves all 40 rounds and each round has to replace
    // what the last one left in the areas.
    void init()
    {
        m_windows = std::make_unique<tovrin::ProgramWindows>();
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }
    void cleanup()
    {
        // The windows must be destroyed before the check, or they would themselves count as left
        // over.
        m_windows.reset();
        QCOMPARE(testing_support::strayTopLevelWindows(), QStringList());
    }

    void commandsGiveTheBytesTheWindowSaves_data();
    void commandsGiveTheBytesTheWindowSaves();

private:
    tovrin::MainWindow &window() { return m_windows->mainWindow; }
    ByteTextArea &area(const char *name) { return *window().findChild<ByteTextArea *>(QLatin1String(name)); }

    std::unique_ptr<tovrin::ProgramWindows> m_windows;
};

void CliWindowTest::commandsGiveTheBytesTheWindowSaves_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("Encrypt") << true;
    QTest::newRow("Decrypt") << false;
}

void CliWindowTest::commandsGiveTheBytesTheWindowSaves()
{
    QFETCH(bool, encrypt);
    testing_support::TemporaryFolder folder;
    QVERIFY(folder.valid());
    // Separate fixed seeds give the two directions different files, and the same ones on each run.
    std::mt19937 random(encrypt ? 11 : 12);
    for (int round = 0; round < 40; ++round) {
        const std::string file = randomFile(random);
        // Covers the whole signed 32-bit range, so about half the keys are negative and reach the
        // program as an argument starting with a minus sign.
        const std::int32_t key = std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(random);
        const QString keyText = QString::number(key);
        testing_support::writeBytes(folder / "in", file);

        // Encrypt reads "st" and fills "res"; Decrypt goes the other way. The second half of the
        // round uses the same pair in reverse.
        ByteTextArea &source = area(encrypt ? "st" : "res");
        ByteTextArea &target = area(encrypt ? "res" : "st");
        tovrin::loadArea(source, QString::fromStdString(folder / "in"));
        window().findChild<QLineEdit *>(QStringLiteral("key"))->setText(keyText);
        QTest::mouseClick(window().findChild<QPushButton *>(QLatin1String(encrypt ? "Button1" : "Button2")),
                          Qt::LeftButton);
        m_windows->keyReminder.hide();
        // Set up around the save, with no answer arranged: saving has to go through without asking
        // anything.
        BoxAnswerer boxes;
        tovrin::saveArea(target, QString::fromStdString(folder / "window"));
        QCOMPARE(boxes.unexpectedCount(), 0);

        // Removes the output of the round before, so that a run that writes nothing can't be
        // judged by an old file.
        std::remove((folder / "cli").c_str());
        const testing_support::ProcessResult cli =
            testing_support::runProcess(kProgram, {encrypt ? "encrypt" : "decrypt", "-k", keyText.toStdString(), "-o",
                                                   folder / "cli", folder / "in"});
        const std::string context = "round " + std::to_string(round) + ", key " + keyText.toStdString();
        QVERIFY2(cli.status == 0, (context + ": " + cli.err).c_str());
        QVERIFY2(testing_support::readBytes(folder / "cli") == testing_support::readBytes(folder / "window"),
                 context.c_str());
        // A zero byte in the input must be mentioned on the error output while the status stays 0;
        // without one the program has to be silent.
        const bool zero = file.find('\0') != std::string::npos;
        QVERIFY2(zero ? cli.err.find("zero byte") != std::string::npos : cli.err.empty(), cli.err.c_str());
        // The window's file, opened again and put through the other command, in both: a stored text that often
        // needs its trailer.
        std::remove((folder / "back").c_str());
        // Loads the saved file into the area it came from, so the opposite command starts from
        // stored bytes and not from text still held in the window.
        tovrin::loadArea(target, QString::fromStdString(folder / "window"));
        QTest::mouseClick(window().findChild<QPushButton *>(QLatin1String(encrypt ? "Button2" : "Button1")),
                          Qt::LeftButton);
        m_windows->keyReminder.hide();
        const testing_support::ProcessResult back =
            testing_support::runProcess(kProgram, {encrypt ? "decrypt" : "encrypt", "-k", keyText.toStdString(), "-o",
                                                   folder / "back", folder / "window"});
        // Stricter than the first run: the input is now a file the window saved, and not even the
        // message about a zero byte is accepted.
        QVERIFY2(back.status == 0 && back.err.empty(), (context + ": " + back.err).c_str());
        tovrin::saveArea(source, QString::fromStdString(folder / "window-back"));
        // Compares the program with the window, not with the random input, whose mixed breaks and
        // cut text need not come back.
        QVERIFY2(testing_support::readBytes(folder / "back") == testing_support::readBytes(folder / "window-back"),
                 context.c_str());
    }
}

QTEST_MAIN(CliWindowTest)
#include "cli_window_test.moc"
