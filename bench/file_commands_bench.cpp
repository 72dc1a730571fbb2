// Times loading a 64 MiB text file of 800,000 lines into the real main window's "Original Text" area and saving
// it again, the work the Open Original and Save Original commands do once a name is confirmed, against the
// plain text edit's setPlainText of the same text; and reading the area's bytes, which Save does, against the plain
// text edit's toPlainText. Then the same lines enciphered, in "Encrypted Text": Save Encrypted and Open Encrypted
// of a text that takes a trailer. Compares the peak memory of Open then Save with a run that only puts the text
// into the area; each memory figure comes from a child process of its own.
//
//   QT_QPA_PLATFORM=offscreen file_commands_bench

#include "bench/window_bench_support.h"
#include "platform/widgets/byte_text_area.h"
#include "tests/support/area_lines.h"
#include "tovrin/core/line_cipher_batch.h"
#include "tovrin/ui/area_files.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

using namespace bench_support;

constexpr int lineCount = 800'000;
constexpr std::size_t fileSize = std::size_t(64) << 20;

// Printable lines, CR LF after each, exactly fileSize bytes in all: no byte that would ask before saving.
std::string plainText()
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> printable(32, 126);
    const std::size_t textBytes = fileSize - std::size_t(lineCount) * 2;
    std::string text;
    text.reserve(fileSize);
    for (int i = 0; i < lineCount; ++i) {
        const std::size_t length = textBytes / lineCount + (std::size_t(i) < textBytes % lineCount ? 1 : 0);
        for (std::size_t j = 0; j < length; ++j)
            text.push_back(static_cast<char>(printable(random)));
        text += "\r\n";
    }
    return text;
}

platform::ByteTextArea &originalArea(tovrin::ProgramWindows &windows)
{
    return *windows.mainWindow.findChild<platform::ByteTextArea *>(QStringLiteral("st"));
}

std::string fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

int runTimes(const QString &folder)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    platform::ByteTextArea &st = originalArea(windows);
    const QString input = QDir(folder).filePath(QStringLiteral("input.txt"));
    const QString output = QDir(folder).filePath(QStringLiteral("output.txt"));

    const std::string text = plainText();
    const QString shown = testing_support::shownText(st.byteMap(), text);
    QPlainTextEdit plainEdit(&windows.mainWindow); // the widget the area was built on, as a measure
    const double put = bestSeconds([&] {
        plainEdit.clear();
        plainEdit.setPlainText(shown);
    });
    const double open = bestSeconds([&] {
        st.clearText();
        tovrin::loadArea(st, input);
    });
    const double plainTextOut = bestSeconds([&] { static_cast<void>(plainEdit.toPlainText()); }, 9);
    const double bytesOut = bestSeconds([&] { static_cast<void>(st.bytes()); }, 9);
    const double save = bestSeconds([&] { tovrin::saveArea(st, output); });
    const bool same = fileBytes(output) == text;

    // The lines enciphered: most of them hold a zero, CR or LF byte somewhere, and the file takes a trailer.
    platform::ByteTextArea &res = *windows.mainWindow.findChild<platform::ByteTextArea *>(QStringLiteral("res"));
    std::vector<std::string> lines = testing_support::linesOf(st);
    tovrin::EncryptLines(lines, 12345);
    testing_support::setLines(res, lines);
    const QString enciphered = QDir(folder).filePath(QStringLiteral("enciphered.vkf"));
    const double saveEnciphered = bestSeconds([&] { tovrin::saveArea(res, enciphered); });
    const double openEnciphered = bestSeconds([&] {
        res.clearText();
        tovrin::loadArea(res, enciphered);
    });
    const bool encipheredBack = testing_support::linesOf(res) == lines;

    std::printf("setPlainText         %.3f s\n", put);
    std::printf("Open (load into st)  %.3f s  (%.2fx setPlainText)\n", open, open / put);
    std::printf("toPlainText          %.3f s\n", plainTextOut);
    std::printf("bytes()              %.3f s  (%.2fx toPlainText)\n", bytesOut, bytesOut / plainTextOut);
    std::printf("Save (st to file)    %.3f s  (%.2fx setPlainText)\n", save, save / put);
    std::printf("saved file           %s\n", same ? "identical to the opened one" : "DIFFERS");
    std::printf("Save of enciphered   %.3f s  (%.2fx Save), file %.1f MiB\n", saveEnciphered, saveEnciphered / save,
                double(QFileInfo(enciphered).size()) / (1 << 20));
    std::printf("Open of enciphered   %.3f s  (%.2fx Open)\n", openEnciphered, openEnciphered / open);
    std::printf("enciphered lines     %s\n", encipheredBack ? "read back exactly" : "DIFFER");
    return same && encipheredBack ? 0 : 1;
}

// Child modes: print the peak resident size in KiB.
int runMemory(const QString &mode, const QString &folder)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    platform::ByteTextArea &st = originalArea(windows);
    if (mode == QLatin1String("put")) {
        QPlainTextEdit plainEdit(&windows.mainWindow);
        plainEdit.setPlainText(testing_support::shownText(st.byteMap(), plainText()));
    } else {
        tovrin::loadArea(st, QDir(folder).filePath(QStringLiteral("input.txt")));
        tovrin::saveArea(st, QDir(folder).filePath(QStringLiteral("output.txt")));
    }
    std::printf("%ld\n", peakKiB());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2)
        return runMemory(arguments.at(1), arguments.at(2));

    QTemporaryDir folder;
    {
        QFile input(QDir(folder.path()).filePath(QStringLiteral("input.txt")));
        const std::string text = plainText();
        if (!input.open(QIODevice::WriteOnly) || input.write(text.data(), qint64(text.size())) != qint64(text.size()))
            return 2;
    }
    std::printf("%d lines, %.1f MiB\n", lineCount, double(fileSize) / (1 << 20));
    const int status = runTimes(folder.path());
    const long put = childPeakKiB({QStringLiteral("put"), folder.path()});
    const long openSave = childPeakKiB({QStringLiteral("open-save"), folder.path()});
    std::printf("peak memory, put text         %ld MiB\n", put / 1024);
    std::printf("peak memory, Open then Save   %ld MiB  (%.2fx)\n", openSave / 1024, double(openSave) / double(put));
    return status;
}
