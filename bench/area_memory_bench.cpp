// Memory over many commands in the real main window: rounds of Open Original (a 2 MiB text), Encrypt, Decrypt and
// Clear All; rounds of typing into "Original Text" and Clear Original; and rounds of each Clear command after its
// area was filled. Prints the process's resident size every 10 rounds and its peak at the end of each run, so that
// one sees whether memory levels off once the undo history reaches its bound.
//
//   QT_QPA_PLATFORM=offscreen area_memory_bench [rounds]

#include "bench/window_bench_support.h"
#include "platform/widgets/byte_text_area.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/program_windows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <random>

namespace {

using namespace bench_support;

constexpr std::size_t textSize = std::size_t(2) << 20;
constexpr int lineLength = 78;

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

std::string plainText()
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> printable(32, 126);
    std::string text;
    text.reserve(textSize);
    while (text.size() + lineLength + 2 <= textSize) {
        for (int i = 0; i < lineLength; ++i)
            text.push_back(static_cast<char>(printable(random)));
        text += "\r\n";
    }
    return text;
}

platform::ByteTextArea &area(tovrin::ProgramWindows &windows, const char *name)
{
    return *windows.mainWindow.findChild<platform::ByteTextArea *>(QLatin1String(name));
}

void trigger(tovrin::ProgramWindows &windows, const char *action)
{
    windows.mainWindow.findChild<QAction *>(QLatin1String(action))->trigger();
}

template <typename Round> void runRounds(const char *title, int rounds, Round &&round)
{
    std::printf("%s\n  round    resident\n", title);
    std::printf("  %5d  %7ld MiB\n", 0, residentKiB() / 1024);
    for (int i = 1; i <= rounds; ++i) {
        round();
        QCoreApplication::processEvents(); // as the program's event loop does between commands: repaints and all

        if (i % 10 == 0)
            std::printf("  %5d  %7ld MiB\n", i, residentKiB() / 1024);
        std::fflush(stdout);
    }
}

// Each run in a process of its own, so that one run's peak is not another's.
int runOne(const QString &run, int rounds)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    windows.mainWindow.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QStringLiteral("4242"));
    auto *encrypt = windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button1"));
    auto *decrypt = windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button2"));

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("text.txt"));
    const std::string text = plainText();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return 1;
    file.close();

    if (run == QLatin1String("commands")) {
        runRounds("Open Original (2 MiB), Encrypt, Decrypt, Clear All", rounds, [&] {
            tovrin::loadArea(area(windows, "st"), path);
            encrypt->click();
            decrypt->click();
            trigger(windows, "ClearAll1");
        });
    } else if (run == QLatin1String("typing")) {
        // Typing takes long to reach the history's bound, so this run gives the area a bound of 256 Ki characters.
        platform::ByteTextArea &st = area(windows, "st");
        st.setHistoryLimit(qsizetype(256) * 1024);
        st.setFocus();
        const QString line = QStringLiteral("typed by hand, a line at a time");
        runRounds("Typing 500 lines (16 KiB), Clear Original; a history bound of 256 Ki characters", rounds, [&] {
            for (int i = 0; i < 500; ++i) {
                QTest::keyClicks(&st, line);
                QTest::keyClick(&st, Qt::Key_Return);
            }
            trigger(windows, "ClearOriginal1");
        });
    } else {
        const char *clear = run == QLatin1String("clear-original")    ? "ClearOriginal1"
                            : run == QLatin1String("clear-encrypted") ? "ClearEncrypted1"
                                                                      : "ClearAll1";
        runRounds(qPrintable(QStringLiteral("Open Original, Encrypt, %1").arg(QLatin1String(clear))), rounds, [&] {
            tovrin::loadArea(area(windows, "st"), path);
            encrypt->click();
            trigger(windows, clear);
        });
    }
    windows.keyReminder.hide();
    std::printf("  peak   %7ld MiB\n\n", peakKiB() / 1024);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2)
        return runOne(arguments.at(1), arguments.at(2).toInt());

    const int rounds = arguments.size() > 1 ? arguments.at(1).toInt() : 100;
    std::printf("undo history bound: %lld characters\n\n",
                static_cast<long long>(platform::ByteTextArea::defaultHistoryLimit));
    int status = 0;
    for (const char *run : {"commands", "typing", "clear-original", "clear-encrypted", "clear-all"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(run), QString::number(rounds)});
        child.waitForFinished(-1);
        status |= child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }
    return status;
}
