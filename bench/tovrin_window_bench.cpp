// Times Encrypt and Decrypt of the real main window on 200,000 lines of 80 characters, each one undoable step,
// against a plain text edit's setPlainText of the same text with its undo history on, and compares the peak memory of
// Encrypt then Decrypt with a run that only puts the two texts into the two plain text edits with setPlainText. Each
// memory figure comes from a child process of its own.
//
//   QT_QPA_PLATFORM=offscreen tovrin_window_bench

#include "bench/window_bench_support.h"
#include "platform/widgets/byte_text_area.h"
#include "tests/support/area_lines.h"
#include "tovrin/core/line_cipher.h"
#include "tovrin/ui/program_windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace bench_support;

constexpr int lineCount = 200'000;
constexpr int lineLength = 80;
constexpr std::uint16_t key = 12345;

std::string plainText()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> printable(32, 126);
    std::string text;
    text.reserve(std::size_t(lineCount) * (lineLength + 2));
    for (int i = 0; i < lineCount; ++i) {
        for (int j = 0; j < lineLength; ++j)
            text.push_back(static_cast<char>(printable(random)));
        text += "\r\n";
    }
    return text;
}

std::string cipherText(const std::string &plain)
{
    std::string text;
    text.reserve(plain.size());
    for (std::size_t start = 0; start < plain.size(); start += lineLength + 2)
        text += tovrin::EncryptLine(std::string_view(plain).substr(start, lineLength), key) + "\r\n";
    return text;
}

platform::ByteTextArea *area(tovrin::MainWindow &window, const char *name)
{
    return window.findChild<platform::ByteTextArea *>(QLatin1String(name));
}

// One round of the timed steps in a new window: setPlainText into "Original Text", Encrypt into the empty
// "Encrypted Text", Encrypt again over its own result, Decrypt over the original, and the Undo of that Decrypt.
struct Round
{
    double put, encrypt, encryptAgain, decrypt, undo;
    bool exact;
};

Round runRound(const std::string &plain)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    platform::ByteTextArea &st = *area(windows.mainWindow, "st");
    platform::ByteTextArea &res = *area(windows.mainWindow, "res");
    const QString shown = testing_support::shownText(st.byteMap(), plain);
    Round round{};
    QPlainTextEdit plainEdit(&windows.mainWindow); // the widget the areas were built on, as a measure
    round.put = seconds([&] { plainEdit.setPlainText(shown); });
    st.setBytes(plain); // the text the commands encipher and decipher
    windows.mainWindow.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QString::number(key));
    auto *encryptButton = windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button1"));
    auto *decryptButton = windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button2"));
    round.encrypt = seconds([&] { encryptButton->click(); });
    const std::string encrypted = res.bytes();
    round.encryptAgain = seconds([&] { encryptButton->click(); });
    round.decrypt = seconds([&] { decryptButton->click(); });
    const bool same = st.bytes() == plain;
    round.undo = seconds([&] { st.undo(); });
    const bool undone = st.bytes() == plain; // Decrypt gave back the text it replaced
    res.undo();
    round.exact = same && undone && res.bytes() == encrypted;
    return round;
}

int runTimes()
{
    const std::string plain = plainText();
    // The best of five rounds, so that a disturbed run does not decide.
    Round best{1e9, 1e9, 1e9, 1e9, 1e9, true};
    for (int i = 0; i < 5; ++i) {
        const Round round = runRound(plain);
        best.put = std::min(best.put, round.put);
        best.encrypt = std::min(best.encrypt, round.encrypt);
        best.encryptAgain = std::min(best.encryptAgain, round.encryptAgain);
        best.decrypt = std::min(best.decrypt, round.decrypt);
        best.undo = std::min(best.undo, round.undo);
        best.exact = best.exact && round.exact;
    }
    std::printf("setPlainText, undo on     %.3f s\n", best.put);
    std::printf("Encrypt into empty area   %.3f s  (%.2fx setPlainText)\n", best.encrypt, best.encrypt / best.put);
    std::printf("Encrypt over its result   %.3f s  (%.2fx setPlainText)\n", best.encryptAgain,
                best.encryptAgain / best.put);
    std::printf("Decrypt over the original %.3f s  (%.2fx setPlainText)\n", best.decrypt, best.decrypt / best.put);
    std::printf("Undo of that Decrypt      %.3f s\n", best.undo);
    std::printf("round trip and undo       %s\n", best.exact ? "exact" : "DIFFER");
    return best.exact ? 0 : 1;
}

// Child modes: print the peak resident size in KiB.
int runMemory(const QString &mode)
{
    tovrin::ProgramWindows windows;
    windows.mainWindow.show();
    const std::string plain = plainText();
    platform::ByteTextArea &st = *area(windows.mainWindow, "st");
    if (mode == QLatin1String("put-both")) {
        // The widget the areas were built on, holding both texts, as a measure.
        QPlainTextEdit original(&windows.mainWindow);
        QPlainTextEdit encrypted(&windows.mainWindow);
        original.setPlainText(testing_support::shownText(st.byteMap(), plain));
        encrypted.setPlainText(testing_support::shownText(st.byteMap(), cipherText(plain)));
    } else {
        st.setBytes(plain);
        windows.mainWindow.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QString::number(key));
        windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        windows.mainWindow.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    }
    std::printf("%ld\n", peakKiB());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        return runMemory(arguments.at(1));

    std::printf("%d lines of %d characters, %.1f MiB\n", lineCount, lineLength,
                double(lineCount) * (lineLength + 2) / (1 << 20));
    const int status = runTimes();
    const long putBoth = childPeakKiB({QStringLiteral("put-both")});
    const long cipher = childPeakKiB({QStringLiteral("encrypt-decrypt")});
    std::printf("peak memory, put both texts     %ld MiB\n", putBoth / 1024);
    std::printf("peak memory, Encrypt + Decrypt  %ld MiB  (%.2fx)\n", cipher / 1024, double(cipher) / double(putBoth));
    return status;
}
