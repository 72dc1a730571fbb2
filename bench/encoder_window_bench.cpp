// Times the encoder window's encode command on a million-character message against setting a text of that
// length into the result field alone. Run with QT_QPA_PLATFORM=offscreen.
#include "encoder/ui/main_window.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Drives a real window through its own fields: one untimed encode supplies the reference result
// and a length check, then the command and a bare setText of that result are timed in the same
// way. The exit status is 0 only when the lengths agree and the command takes at most 1.5 times as
// long as the bare setText.
constexpr int Rounds = 7;

// The fastest of several rounds, with `prepare` run untimed before each.
double fastestMilliseconds(const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        prepare();
        // Events left pending by the preparation are handled here, before the clock starts.
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    // Interruptions only add time, so the minimum is the steadiest figure.
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    encoder::MainWindow window;
    window.show();
    QCoreApplication::processEvents();

    auto *message = window.findChild<QLineEdit *>(QStringLiteral("str"));
    auto *key = window.findChild<QLineEdit *>(QStringLiteral("loz"));
    auto *code = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));

    QString text;
    const QString phrase = QString::fromUtf8("Съешь же ещё этих мягких французских булок, да выпей чаю. ");
    while (text.size() < 1'000'000)
        text += phrase;
    // Whole phrases overshoot the target, so the excess is cut to make the length exact.
    text.truncate(1'000'000);
    message->setText(text);
    key->setText(QString::fromUtf8("ключ из двадцати бук"));

    window.encode();
    const QString result = code->text();
    // Comparing with the text built here, not with the message field's content, also exposes a
    // field whose maximum length cut the message.
    if (result.size() != text.size()) {
        std::fprintf(stderr, "the code is %lld characters long, not %lld\n", static_cast<long long>(result.size()),
                     static_cast<long long>(text.size()));
        return 1;
    }

    // Both measurements start from an empty result field, so neither replaces a text already equal
    // to the new one.
    const auto clearResult = [code] { code->clear(); };
    const double command = fastestMilliseconds(clearResult, [&window] { window.encode(); });
    const double setText = fastestMilliseconds(clearResult, [code, &result] { code->setText(result); });

    std::printf("encode command, 1,000,000 characters: %8.2f ms\n", command);
    std::printf("setting the result field alone:       %8.2f ms\n", setText);
    std::printf("ratio: %.2f (target at most 1.50)\n", command / setText);
    return command <= 1.5 * setText ? 0 : 1;
}
