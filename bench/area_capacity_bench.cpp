// Opens texts of every shape in the "Original Text" area, each in a process of its own, and measures what the area
// costs: the time of Open (reading, putting the text into the area and showing it), then of Encrypt and Decrypt,
// and the peak memory after each. The shapes: all empty lines, one line of the whole text, lines of 16 MiB,
// ordinary and short lines, each 64 MiB, and an ordinary text of 1 GiB.
//
//   QT_QPA_PLATFORM=offscreen area_capacity_bench               the shapes at the limits
//   QT_QPA_PLATFORM=offscreen area_capacity_bench SHAPE BYTES LINE_LENGTH   one shape of your own

#include "bench/window_bench_support.h"
#include "platform/widgets/byte_text_area.h"
#include "tovrin/core/area_capacity.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

using namespace bench_support;

// Child: opens the file, then enciphers and deciphers it, printing "seconds peakMiB" after each step. A shape of
// one's own is opened whatever the limits, to see what a limit would cost.
int runShape(const QString &file, bool limited)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    settle();
    auto &st = *windows.mainWindow.findChild<platform::ByteTextArea *>(QStringLiteral("st"));
    double open = 0;
    try {
        open = seconds([&] {
            if (limited)
                tovrin::loadArea(st, file);
            else
                tovrin::loadArea(st, file, {SIZE_MAX, SIZE_MAX, SIZE_MAX});
            st.repaint();
            settle();
        });
    } catch (const std::exception &error) {
        std::printf("refused: %s\n", error.what());
        return 0;
    }
    const long openPeak = peakKiB();
    windows.mainWindow.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QStringLiteral("1234"));
    const double cipher = seconds([&] {
        windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        windows.keyReminder.hide();
        settle();
        windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        settle();
    });
    std::printf("%.2f %ld %.2f %ld\n", open, openPeak / 1024, cipher, peakKiB() / 1024);
    return 0;
}

void measure(const char *name, const QString &folder, std::size_t bytes, std::size_t lineLength, bool limited = true)
{
    const QString file = QDir(folder).filePath(QStringLiteral("shape.txt"));
    {
        const std::string text = shapedText(bytes, lineLength, 5);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()))
            return;
        std::printf("%-22s %9zu lines of %8zu bytes, %6.1f MiB: ", name, text.size() / (lineLength + 2), lineLength,
                    double(text.size()) / (1 << 20));
        std::fflush(stdout);
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {limited ? QStringLiteral("--child") : QStringLiteral("--child-unlimited"), file});
    child.waitForFinished(-1);
    double open = 0, cipher = 0;
    long openPeak = 0, cipherPeak = 0;
    const QByteArray output = child.readAllStandardOutput();
    if (std::sscanf(output.constData(), "%lf %ld %lf %ld", &open, &openPeak, &cipher, &cipherPeak) == 4)
        std::printf("Open %6.2f s, peak %5ld MiB; Encrypt+Decrypt %6.2f s, peak %5ld MiB\n", open, openPeak, cipher,
                    cipherPeak);
    else
        std::printf("%s", output.constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1).startsWith(QLatin1String("--child")))
        return runShape(arguments.at(2), arguments.at(1) == QLatin1String("--child"));

    QTemporaryDir folder;
    if (arguments.size() == 4) {
        measure(qPrintable(arguments.at(1)), folder.path(), arguments.at(2).toULongLong(),
                arguments.at(3).toULongLong(), false);
        return 0;
    }
    const tovrin::AreaCapacity limits = tovrin::areaCapacity();
    std::printf("limits now: %zu bytes, %zu lines\n", limits.bytes, limits.lines);
    constexpr std::size_t mib = std::size_t(1) << 20;
    measure("all empty lines", folder.path(), 64 * mib, 0);
    measure("one line", folder.path(), 64 * mib, 64 * mib - 2);
    measure("lines of 16 MiB", folder.path(), 64 * mib, 16 * mib - 2);
    measure("ordinary, 80 a line", folder.path(), 64 * mib, 80);
    measure("short, 8 a line", folder.path(), 64 * mib, 8);
    measure("ordinary, 1 GiB", folder.path(), 1024 * mib, 80);
    return 0;
}
