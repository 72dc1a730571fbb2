#include "platform/widgets/area_rewrite.h"

#include <QProgressBar>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Lines are rewritten this many at a time, between two looks at the progress bar.
constexpr int linesPerBatch = 4096;

// Moves the progress bar after the lines it can show: the bar repaints itself at once whenever its drawn
// position changes, but asking it after every line of a large text costs more than the rewriting does.
class ProgressSteps
{
public:
    ProgressSteps(QProgressBar &bar, int lines)
        : m_bar(bar), m_last(lines - 1), m_step(std::max(1, lines / std::max(1, bar.width())))
    {
        m_bar.show();
        m_bar.setMaximum(lines);
    }
    ~ProgressSteps() { m_bar.hide(); }
    ProgressSteps(const ProgressSteps &) = delete;
    ProgressSteps &operator=(const ProgressSteps &) = delete;

    void lineDone(int line)
    {
        if (line - m_shown >= m_step || line == m_last) {
            m_bar.setValue(line);
            m_shown = line;
        }
    }

private:
    QProgressBar &m_bar;
    int m_last;
    int m_step;
    int m_shown = 0;
};

} // namespace

AreaRewrite::AreaRewrite(ByteTextArea &target) : m_step(target)
{
    m_step.replace({});
}

void AreaRewrite::fill(const ByteTextArea &source, const LineBatchRewrite &rewrite, QProgressBar &progress)
{
    const int count = source.lineCount();
    ProgressSteps steps(progress, count);

    // The lines go to the target a batch at a time, copied into one replacement that the area takes over whole at
    // the end and rewritten there, while they are fresh in the cache: the result is never held twice, nor copied
    // once more.
    ByteTextArea::Replacement replacement(m_step);
    replacement.reserve(source.text().size() + 2, static_cast<std::size_t>(count));
    const ByteLines &lines = source.text();
    std::vector<std::pair<std::size_t, std::size_t>> placed; // where each line of a batch went, and its length
    std::vector<std::span<char>> batch;
    for (int first = 0; first < count; first += linesPerBatch) {
        const int end = std::min(count, first + linesPerBatch);
        placed.clear();
        lines.forEachRow(static_cast<std::size_t>(first), static_cast<std::size_t>(end), [&](std::string_view line) {
            placed.emplace_back(replacement.appendLine(line), line.size());
        });
        batch.clear();
        for (const auto &[offset, length] : placed)
            batch.push_back(replacement.bytesToRewrite(offset, length));
        rewrite(batch);
        for (int line = first; line < end; ++line)
            steps.lineDone(line);
    }
}

} // namespace platform
