// What Open costs in time and memory for texts of several shapes, 64 MiB each, against cp of the same file: the
// time until the text is shown, the peak memory of the process and what Open added to it beyond the window's own,
// and what stays once it is done. Each Open runs in a process of its own, and each text is checked to come back
// exactly.
//
//   QT_QPA_PLATFORM=offscreen open_memory_bench

#include "bench/window_bench_support.h"
#include "platform/widgets/byte_text_area.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

namespace {

using namespace bench_support;

constexpr std::size_t textSize = std::size_t(64) << 20;

platform::ByteTextArea &areaOf(tovrin::ProgramWindows &windows, const char *name)
{
    return *windows.mainWindow.findChild<platform::ByteTextArea *>(QLatin1String(name));
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

std::string fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Child: opens the file, printing "seconds peakBeforeKiB peakKiB residentBeforeKiB residentKiB same", where `same`
// says whether the area's text is `expected`'s bytes (a file of them, or empty: not checked).
int runOpen(const QString &file, const QString &expected)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    settle();
    platform::ByteTextArea &st = areaOf(windows, "st");
    const long peakBefore = peakKiB();
    const long residentBefore = residentKiB();
    const double open = seconds([&] {
        tovrin::loadArea(st, file);
        st.repaint();
        settle();
    });
    const long peak = peakKiB();
    const long resident = residentKiB();
    const int same = expected.isEmpty() ? 1 : st.bytes() == fileBytes(expected) ? 1 : 0;
    std::printf("%.3f %ld %ld %ld %ld %d\n", open, peakBefore, peak, residentBefore, resident, same);
    return 0;
}

void writeFile(const QString &path, const std::string &bytes)
{
    std::ofstream(path.toStdString(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A text of `lineLength`-byte lines, each ending with `lineEnd`, up to textSize bytes.
std::string linesEndingWith(std::size_t lineLength, const std::string &lineEnd)
{
    std::string text = shapedText(textSize, lineLength, 7);
    if (lineEnd == "\r\n")
        return text;
    std::string changed;
    changed.reserve(text.size());
    for (std::size_t start = 0; start < text.size(); start += lineLength + 2)
        changed.append(text, start, lineLength).append(lineEnd);
    return changed;
}

// The enciphered form of 80-byte lines as Save Encrypted stores it, with its trailer, and the area text it holds.
void writeEnciphered(const QString &file, const QString &areaText)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    areaOf(windows, "st").setBytes(shapedText(textSize, 80, 7));
    windows.mainWindow.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QStringLiteral("12345"));
    windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    windows.keyReminder.hide();
    settle();
    tovrin::saveArea(areaOf(windows, "res"), file);
    writeFile(areaText, areaOf(windows, "res").bytes());
}

struct Shape
{
    const char *name;
    QString file;
    QString expected; // the area text the file must give, where it is not the file's own bytes
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--child"))
        return runOpen(arguments.at(2), arguments.at(3) == QLatin1String("-") ? QString() : arguments.at(3));

    QTemporaryDir folder;
    const auto path = [&](const char *name) { return QDir(folder.path()).filePath(QLatin1String(name)); };
    writeFile(path("lines80.txt"), linesEndingWith(80, "\r\n"));
    writeFile(path("empty.txt"), linesEndingWith(0, "\r\n"));
    writeFile(path("lines80lf.txt"), linesEndingWith(80, "\n"));
    writeEnciphered(path("enciphered.vkf"), path("enciphered.area"));
    {
        // The LF text as the area holds it: each LF made CR LF.
        const std::string lf = linesEndingWith(80, "\n");
        std::string crlf;
        for (const char byte : lf)
            crlf += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
        writeFile(path("lines80lf.area"), crlf);
    }
    const Shape shapes[] = {
        {"80-byte lines, CR LF", path("lines80.txt"), QString()},
        {"empty lines, CR LF", path("empty.txt"), QString()},
        {"80-byte lines, LF", path("lines80lf.txt"), path("lines80lf.area")},
        {"enciphered, trailer", path("enciphered.vkf"), path("enciphered.area")},
    };

    std::printf("%-22s %8s %16s %20s %20s %16s %s\n", "", "file", "Open", "peak", "peak beyond window",
                "held after Open", "text");
    for (const Shape &shape : shapes) {
        const double fileMiB = double(QFileInfo(shape.file).size()) / (1 << 20);
        const double cp = bestSeconds([&] { QProcess::execute(QStringLiteral("cp"), {shape.file, path("copy")}); });
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), shape.file, shape.expected.isEmpty() ? QStringLiteral("-") : shape.expected});
        child.waitForFinished(-1);
        double open = 0;
        long peakBefore = 0, peak = 0, residentBefore = 0, resident = 0;
        int same = 0;
        const QByteArray output = child.readAllStandardOutput();
        if (std::sscanf(output.constData(), "%lf %ld %ld %ld %ld %d", &open, &peakBefore, &peak, &residentBefore,
                        &resident, &same) != 6) {
            std::printf("%-22s %s", shape.name, output.constData());
            continue;
        }
        const auto mib = [](long kib) { return double(kib) / 1024; };
        std::printf("%-22s %4.0f MiB %6.3f s %5.1fx cp %5.0f MiB %4.2fx %7.0f MiB %4.2fx %7.0f MiB %4.2fx %s\n",
                    shape.name, fileMiB, open, open / cp, mib(peak), mib(peak) / fileMiB, mib(peak - peakBefore),
                    mib(peak - peakBefore) / fileMiB, mib(resident - residentBefore),
                    mib(resident - residentBefore) / fileMiB, same ? "exact" : "DIFFERS");
    }
    return 0;
}
