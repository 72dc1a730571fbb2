// The areas' costs against cp of the same file and against the area as it was before it had a view of its own, in
// one run: Open, Encrypt and Decrypt of a 64 MiB text of 80-byte lines, each until shown, and the peak memory after
// Open and after Encrypt and Decrypt, each in a process of its own; a keystroke in a line of 16 MiB (of 256 KiB for
// the area before, which takes seconds for more), until drawn; the first keys at the end of a file of one 16 MiB
// line in a window just started, Ctrl+End and three letters, each until drawn; and the processor time while the
// window waits with the caret in that line.
//
// The commands are held against cp as a user meets it: the files lie on /dev/shm where there is one (as a file
// just saved or downloaded lies in the page cache, so that neither side waits for a disk), and cp runs as a whole
// process to a new file each time, as `cp FILE COPY` does, not over a copy already there, whose pages the kernel
// would reuse. Each figure is the median of several runs, and each run of the commands goes beside a run of cp,
// so that a load that comes and goes on the machine weighs on both sides alike; the ratios are those of each run
// with its own cp, their median and their spread.
//
//   QT_QPA_PLATFORM=offscreen area_view_bench [RUNS]
//   QT_QPA_PLATFORM=offscreen area_view_bench commands FILE     (one run of Open, Encrypt, Decrypt alone)

#include "bench/previous_area.h"
#include "bench/window_bench_support.h"
#include "platform/core/code_page.h"
#include "platform/widgets/byte_text_area.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/core/stored_text/reading_rules.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace bench_support;

constexpr std::size_t textSize = std::size_t(64) << 20;
constexpr std::size_t lineLength = 80;
constexpr std::size_t longLine = std::size_t(16) << 20;

platform::ByteTextArea &areaOf(tovrin::ProgramWindows &windows, const char *name)
{
    return *windows.mainWindow.findChild<platform::ByteTextArea *>(QLatin1String(name));
}

void click(tovrin::ProgramWindows &windows, const char *button)
{
    windows.mainWindow.findChild<QPushButton *>(QLatin1String(button))->click();
    settle();
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The time from a key to the area drawn again, the best of a few keys, the caret in the middle of the line.
template <typename Edit> double keystrokeMs(Edit &edit, QWidget *viewport)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&edit, Qt::Key_X);
        viewport->repaint();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The share of a core the process takes while it waits for three seconds, the caret blinking.
double idlePercent()
{
    const double before = processorSeconds();
    QTest::qWait(3000);
    return (processorSeconds() - before) / 3.0 * 100;
}

// Child: Open, Encrypt, Decrypt, printing "seconds peakKiB" after each.
int runCommands(const QString &file)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    settle();
    platform::ByteTextArea &st = areaOf(windows, "st");
    const double open = seconds([&] {
        tovrin::loadArea(st, file);
        settle();
    });
    std::printf("%.3f %ld\n", open, peakKiB());
    windows.mainWindow.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QStringLiteral("12345"));
    const double encrypt = seconds([&] { click(windows, "Button1"); });
    const double decrypt = seconds([&] { click(windows, "Button2"); });
    std::printf("%.3f %.3f %ld\n", encrypt, decrypt, peakKiB());
    return 0;
}

// Child: the same commands on the area as it was before (a plain text edit underneath), in a window of the same
// size, printing the same figures; then a keystroke in a line of 256 KiB and the processor time while it waits.
int runPrevious(const QString &file)
{
    const platform::VisibleByteMap map(platform::CodePage::windows(1252));
    QWidget window;
    window.resize(715, 460);
    auto *st = new bench_previous::TextArea(map, &window);
    st->setGeometry(10, 32, 340, 345);
    auto *res = new bench_previous::TextArea(map, &window);
    res->setGeometry(365, 32, 340, 345);
    auto *progress = new QProgressBar(&window);
    progress->setGeometry(336, 424, 265, 17);
    window.show();
    settle();
    const double open = seconds([&] {
        // As Open did for this area: the file read whole, its line breaks made CR LF.
        QFile opened(file);
        if (!opened.open(QIODevice::ReadOnly))
            std::abort();
        st->setBytes(tovrin::textFromFileBytes(opened.readAll().toStdString()));
        settle();
    });
    std::printf("%.3f %ld\n", open, peakKiB());
    const auto cipher = [](void (*lines)(std::span<std::string>, std::uint16_t)) {
        return [lines](std::span<std::string> batch) { lines(batch, 12345); };
    };
    const double encrypt = seconds([&] {
        bench_previous::rewrite(*res, *st, cipher(tovrin::EncryptLines), *progress);
        settle();
    });
    const double decrypt = seconds([&] {
        bench_previous::rewrite(*st, *res, cipher(tovrin::DecryptLines), *progress);
        settle();
    });
    std::printf("%.3f %.3f %ld\n", encrypt, decrypt, peakKiB());

    const std::size_t line = std::size_t(256) << 10;
    st->setBytes(std::string(line, 'a'));
    st->setFocus();
    QTextCursor cursor = st->textCursor();
    cursor.setPosition(int(line / 2));
    st->setTextCursor(cursor);
    settle();
    std::printf("%.2f\n", keystrokeMs(*st, st->viewport()));
    std::printf("%.1f\n", idlePercent());
    return 0;
}

// Child: a file of one 16 MiB line opened, the caret taken to its end with Ctrl+End, then the first keys typed
// there, each timed until drawn, as a user meets them in a freshly started window; printing "end key1 key2 key3"
// in milliseconds.
int runFirstKeys(const QString &file)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    settle();
    platform::ByteTextArea &st = areaOf(windows, "st");
    tovrin::loadArea(st, file);
    st.setFocus();
    settle();
    const auto untilDrawn = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&st, key, modifiers);
        st.viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::printf("%.2f", untilDrawn(Qt::Key_End, Qt::ControlModifier));
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_Y, Qt::Key_Z})
        std::printf(" %.2f", untilDrawn(key, Qt::NoModifier));
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("commands"))
        return runCommands(arguments.at(2));
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("previous"))
        return runPrevious(arguments.at(2));
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("first-keys"))
        return runFirstKeys(arguments.at(2));

    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 7;
    // The area before takes seconds a command: fewer runs of it tell as much.
    const int previousRuns = std::min(runs, 3);

    QTemporaryDir folder(QDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
                             .filePath(QStringLiteral("area_view_bench.XXXXXX")));
    const QString file = QDir(folder.path()).filePath(QStringLiteral("text.txt"));
    {
        const std::string text = shapedText(textSize, lineLength, 3);
        std::ofstream(file.toStdString(), std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("copy.txt"));
    const auto cpSeconds = [&] {
        QFile::remove(copy);
        const double taken = seconds([&] { QProcess::execute(QStringLiteral("cp"), {file, copy}); });
        QFile::remove(copy);
        return taken;
    };
    const auto child = [&](const char *mode) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode), file});
        process.waitForFinished(-1);
        return QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const auto field = [](const QStringList &lines, int line, int column) {
        return lines.at(line).split(QLatin1Char(' ')).at(column).toDouble();
    };

    // Each run: cp, then the commands in a process of their own; the figures of each command (Open, Encrypt,
    // Decrypt, the peaks after Open and after all) and of cp, run by run.
    std::vector<double> cps;
    std::vector<std::vector<double>> area(5);
    std::vector<std::vector<double>> ratios(3);
    QStringList previous;
    std::vector<std::vector<double>> before(5);
    std::vector<std::vector<double>> beforeRatios(3);
    for (int run = 0; run < runs; ++run) {
        const double cp = cpSeconds();
        const QStringList figures = child("commands");
        if (figures.size() < 2)
            return 2;
        cps.push_back(cp);
        const double values[] = {field(figures, 0, 0), field(figures, 1, 0), field(figures, 1, 1), field(figures, 0, 1),
                                 field(figures, 1, 2)};
        for (std::size_t i = 0; i < 5; ++i)
            area[i].push_back(values[i]);
        for (std::size_t i = 0; i < 3; ++i)
            ratios[i].push_back(values[i] / cp);
        if (run < previousRuns) {
            const double cpBefore = cpSeconds();
            previous = child("previous");
            if (previous.size() < 4)
                return 2;
            const double valuesBefore[] = {field(previous, 0, 0), field(previous, 1, 0), field(previous, 1, 1),
                                           field(previous, 0, 1), field(previous, 1, 2)};
            for (std::size_t i = 0; i < 5; ++i)
                before[i].push_back(valuesBefore[i]);
            for (std::size_t i = 0; i < 3; ++i)
                beforeRatios[i].push_back(valuesBefore[i] / cpBefore);
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t half = values.size() / 2;
        return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
    };
    const auto spread = [](const std::vector<double> &values) {
        return std::minmax_element(values.begin(), values.end());
    };

    const QString longFile = QDir(folder.path()).filePath(QStringLiteral("long.txt"));
    {
        const std::string text = shapedText(longLine + 2, longLine, 5);
        std::ofstream(longFile.toStdString(), std::ios::binary).write(text.data(), std::streamsize(text.size() - 2));
    }
    QProcess firstKeysChild;
    firstKeysChild.start(QCoreApplication::applicationFilePath(), {QStringLiteral("first-keys"), longFile});
    firstKeysChild.waitForFinished(-1);
    const QStringList firstKeys =
        QString::fromLatin1(firstKeysChild.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (firstKeys.size() < 4)
        return 2;

    const double mib = double(textSize) / (1 << 20);
    const auto [cpLeast, cpMost] = spread(cps);
    std::printf("text: %.0f MiB of %zu-byte lines in %s; medians of %d runs (of %d for the area before), "
                "the spread in brackets\n",
                mib, lineLength, qPrintable(folder.path()), runs, previousRuns);
    std::printf("%-36s %.3f s [%.3f-%.3f]\n", "cp of the file to a new one", median(cps), *cpLeast, *cpMost);
    std::printf("%-36s %-36s %-22s\n", "", "area", "area before");
    const char *commands[] = {"Open", "Encrypt", "Decrypt"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [least, most] = spread(area[i]);
        const auto [ratioLeast, ratioMost] = spread(ratios[i]);
        std::printf("%-36s %.3f s [%.3f-%.3f] %.2fx cp [%.2f-%.2f]   %.3f s (%.1fx cp)\n", commands[i], median(area[i]),
                    *least, *most, median(ratios[i]), *ratioLeast, *ratioMost, median(before[i]),
                    median(beforeRatios[i]));
    }
    const auto mibOf = [&](double kib) { return kib / 1024; };
    const char *moments[] = {"peak memory after Open", "peak memory after Encrypt, Decrypt"};
    for (std::size_t i = 0; i < 2; ++i) {
        const double peak = mibOf(median(area[3 + i]));
        const double peakBefore = mibOf(median(before[3 + i]));
        std::printf("%-36s %6.0f MiB (%4.1fx text)                %6.0f MiB (%4.1fx text)\n", moments[i], peak,
                    peak / mib, peakBefore, peakBefore / mib);
    }

    // A keystroke in one long line, the caret in its middle.
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    settle();
    platform::ByteTextArea &st = areaOf(windows, "st");
    st.setBytes(std::string(longLine, 'a'));
    st.setFocus();
    st.setSelection(longLine / 2, longLine / 2);
    settle();
    std::printf("%-36s %6.2f ms (16 MiB line)  %6.2f ms (256 KiB line)\n", "keystroke until drawn",
                keystrokeMs(st, st.viewport()), field(previous, 2, 0));
    std::printf("%-36s Ctrl+End %s ms, then keys %s, %s, %s ms\n", "first keys at the end of a 16 MiB line",
                qPrintable(firstKeys.at(0)), qPrintable(firstKeys.at(1)), qPrintable(firstKeys.at(2)),
                qPrintable(firstKeys.at(3)));
    std::printf("%-36s %6.1f %% of a core         %6.1f %% of a core\n", "waiting 3 s, caret in that line",
                idlePercent(), field(previous, 3, 0));
    return 0;
}
