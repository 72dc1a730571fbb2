// Times Encrypt and Decrypt of the real main window on 200,000 lines of 80 characters against putting the same
// text into an area, and compares the peak memory of Encrypt then Decrypt with a run that only puts the two
// texts into the two areas. Each memory figure comes from a child process of its own.
//
//   QT_QPA_PLATFORM=offscreen tovrin_window_bench

#include "byte_text_area.h"
#include "forms.h"
#include "line_cipher.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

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

platform::ByteTextArea *area(Tmain_f &window, const char *name)
{
    return window.findChild<platform::ByteTextArea *>(QLatin1String(name));
}

int runTimes()
{
    TovrinForms forms;
    forms.main_f.show();
    const std::string plain = plainText();
    const double put = seconds([&] { area(forms.main_f, "st")->setBytes(plain); });
    forms.main_f.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QString::number(key));
    const double encrypt = seconds([&] { forms.main_f.findChild<QPushButton *>(QStringLiteral("Button1"))->click(); });
    const double decrypt = seconds([&] { forms.main_f.findChild<QPushButton *>(QStringLiteral("Button2"))->click(); });
    const bool same = area(forms.main_f, "st")->bytes() == plain;
    std::printf("put text into area  %.3f s\n", put);
    std::printf("Encrypt             %.3f s  (%.2fx putting)\n", encrypt, encrypt / put);
    std::printf("Decrypt             %.3f s  (%.2fx putting)\n", decrypt, decrypt / put);
    std::printf("round trip          %s\n", same ? "exact" : "DIFFERS");
    return same ? 0 : 1;
}

// Child modes: print the peak resident size in KiB.
int runMemory(const QString &mode)
{
    TovrinForms forms;
    forms.main_f.show();
    const std::string plain = plainText();
    area(forms.main_f, "st")->setBytes(plain);
    if (mode == QLatin1String("put-both")) {
        area(forms.main_f, "res")->setBytes(cipherText(plain));
    } else {
        forms.main_f.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QString::number(key));
        forms.main_f.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        forms.main_f.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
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
