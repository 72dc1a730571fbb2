// The areas' costs against cp of the same file and against a plain text edit (the widget the areas were once built
// on), in one run: Open, Encrypt and Decrypt of a 64 MiB text of 80-byte lines in the real main window, each until
// shown, and the peak memory after Open and after Encrypt and Decrypt, each in a process of its own; a keystroke in
// one line of 16 MiB (and, for the plain text edit, of 256 KiB), until drawn; and the processor time the window
// takes while it waits with the caret in a long line.
//
//   QT_QPA_PLATFORM=offscreen area_view_bench

#include "byte_text_area.h"
#include "forms.h"
#include "text_file_io.h"
#include "window_bench_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <random>
#include <sys/resource.h>

namespace {

using namespace bench_support;

constexpr std::size_t textSize = std::size_t(64) << 20;
constexpr std::size_t lineLength = 80;
constexpr std::size_t longLine = std::size_t(16) << 20;

std::string shapedText(std::size_t bytes, std::size_t length)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> printable(32, 126);
    std::string text;
    text.reserve(bytes);
    while (text.size() + length + 2 <= bytes) {
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>(printable(random)));
        text += "\r\n";
    }
    return text;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

platform::ByteTextArea &area(TovrinForms &forms, const char *name)
{
    return *forms.main_f.findChild<platform::ByteTextArea *>(QLatin1String(name));
}

void click(TovrinForms &forms, const char *button)
{
    forms.main_f.findChild<QPushButton *>(QLatin1String(button))->click();
    settle();
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Child: Open, Encrypt, Decrypt, printing "seconds peakKiB" after each.
int runCommands(const QString &file)
{
    TovrinForms forms;
    forms.main_f.show();
    settle();
    platform::ByteTextArea &st = area(forms, "st");
    const double open = seconds([&] {
        tovrin::loadArea(st, file);
        settle();
    });
    std::printf("%.3f %ld\n", open, peakKiB());
    forms.main_f.findChild<QLineEdit *>(QStringLiteral("key"))->setText(QStringLiteral("12345"));
    const double encrypt = seconds([&] { click(forms, "Button1"); });
    const double decrypt = seconds([&] { click(forms, "Button2"); });
    std::printf("%.3f %.3f %ld\n", encrypt, decrypt, peakKiB());
    return 0;
}

// Child: a plain text edit given the same text as the area shows it, until shown.
int runPlainEdit(const QString &file)
{
    TovrinForms forms;
    forms.main_f.show();
    settle();
    QPlainTextEdit edit(&forms.main_f);
    edit.setGeometry(5, 16, 340, 345);
    edit.show();
    const double open = seconds([&] {
        std::ifstream in(file.toStdString(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        edit.setPlainText(area(forms, "st").toDisplay(bytes));
        settle();
    });
    std::printf("%.3f %ld\n", open, peakKiB());
    return 0;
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("commands"))
        return runCommands(arguments.at(2));
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("plain"))
        return runPlainEdit(arguments.at(2));

    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("text.txt"));
    {
        const std::string text = shapedText(textSize, lineLength);
        std::ofstream(file.toStdString(), std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    const double cp = bestSeconds([&] {
        QProcess::execute(QStringLiteral("cp"), {file, QDir(folder.path()).filePath(QStringLiteral("copy.txt"))});
    });
    const double mib = double(textSize) / (1 << 20);
    std::printf("text: %.0f MiB of %zu-byte lines; cp of the file %.3f s\n", mib, lineLength, cp);

    const auto child = [&](const char *mode) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode), file});
        process.waitForFinished(-1);
        return QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList areaFigures = child("commands");
    const QStringList plain = child("plain");
    if (areaFigures.size() < 2 || plain.empty())
        return 2;
    const QStringList opened = areaFigures.at(0).split(QLatin1Char(' '));
    const QStringList ciphered = areaFigures.at(1).split(QLatin1Char(' '));
    const QStringList plainOpened = plain.at(0).split(QLatin1Char(' '));
    const auto ratio = [&](const QString &value) { return value.toDouble() / cp; };
    std::printf("Open      area %.3f s (%.1fx cp)   plain text edit %.3f s (%.1fx cp)\n", opened[0].toDouble(),
                ratio(opened[0]), plainOpened[0].toDouble(), ratio(plainOpened[0]));
    std::printf("Encrypt   area %.3f s (%.1fx cp)\n", ciphered[0].toDouble(), ratio(ciphered[0]));
    std::printf("Decrypt   area %.3f s (%.1fx cp)\n", ciphered[1].toDouble(), ratio(ciphered[1]));
    const auto times = [&](const QString &kib) { return kib.toDouble() / 1024 / mib; };
    std::printf("peak memory after Open             area %.0f MiB (%.1fx the text)   plain text edit %.0f MiB "
                "(%.1fx)\n",
                opened[1].toDouble() / 1024, times(opened[1]), plainOpened[1].toDouble() / 1024, times(plainOpened[1]));
    std::printf("peak memory after Encrypt, Decrypt area %.0f MiB (%.1fx the text)\n", ciphered[2].toDouble() / 1024,
                times(ciphered[2]));

    // A keystroke in one long line, the caret in its middle.
    TovrinForms forms;
    forms.main_f.show();
    settle();
    platform::ByteTextArea &st = area(forms, "st");
    st.setBytes(std::string(longLine, 'a'));
    st.setFocus();
    st.setSelection(longLine / 2, longLine / 2);
    settle();
    std::printf("keystroke in a %zu MiB line   area %.2f ms\n", longLine >> 20, keystrokeMs(st, st.viewport()));
    const std::size_t plainLine = std::size_t(256) << 10;
    {
        QPlainTextEdit edit(&forms.main_f);
        edit.setGeometry(360, 16, 340, 345);
        edit.show();
        edit.setPlainText(QString(qsizetype(plainLine), QLatin1Char('a')));
        edit.setFocus();
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(int(plainLine / 2));
        edit.setTextCursor(cursor);
        settle();
        std::printf("keystroke in a %zu KiB line  plain text edit %.2f ms\n", plainLine >> 10,
                    keystrokeMs(edit, edit.viewport()));
    }
    st.setFocus();
    settle();
    // Waiting: the caret blinks and nothing else.
    const double before = processorSeconds();
    QTest::qWait(3000);
    std::printf("idle for 3 s, caret in the long line: %.1f%% of a core\n", (processorSeconds() - before) / 3.0 * 100);
    return 0;
}
