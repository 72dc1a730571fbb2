#include "platform/widgets/area_rewrite.h"

#include <QProgressBar>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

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

    // The first `lines` lines are done, and as many as before at least.
    void linesDone(int lines)
    {
        for (; m_done < lines; ++m_done) {
            if (m_done - m_shown >= m_step || m_done == m_last) {
                m_bar.setValue(m_done);
                m_shown = m_done;
            }
        }
    }

private:
    QProgressBar &m_bar;
    int m_last;
    int m_step;
    int m_shown = 0;
    int m_done = 0;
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

    // The target takes a copy of the source's lines whole, bytes and index, into one replacement that it takes
    // over at the end; each piece of it is rewritten in place and measured as soon as it is copied, while it is
    // fresh in the cache, in parts side by side. The result is never held twice, nor copied once more, and the
    // area need not look for its widest row again.
    ByteTextArea::Replacement replacement(m_step);
    replacement.reserve(source.text().size() + 2, static_cast<std::size_t>(count));
    const ByteTextArea &target = m_step.area();
    const ByteLines &copy = replacement.text();
    const std::thread::id barThread = std::this_thread::get_id();
    std::atomic<int> done{0};
    std::mutex widestLock;
    ByteTextArea::WidestRow widest;
    const auto fillPart = [&](std::size_t from, std::size_t to) {
        const std::size_t end = std::min(to, static_cast<std::size_t>(count)); // not the empty row after the last
        std::vector<std::span<char>> batch;
        batch.reserve(end > from ? end - from : 0);
        copy.forEachRow(from, end, [&](std::string_view line) {
            const auto offset = static_cast<std::size_t>(line.data() - copy.bytes().data());
            batch.push_back(replacement.bytesToRewrite(offset, line.size()));
        });
        if (!batch.empty())
            rewrite(batch);
        const ByteTextArea::WidestRow found = target.widerRow(copy, from, to, {0, from});
        {
            // The first of the widest rows of all, whichever part finds it first.
            const std::lock_guard<std::mutex> lock(widestLock);
            if (found.width > widest.width || (found.width == widest.width && found.row < widest.row))
                widest = found;
        }
        done += static_cast<int>(batch.size());
        // The bar follows the lines of every part, from the thread it belongs to.
        if (std::this_thread::get_id() == barThread)
            steps.linesDone(done);
    };
    try {
        replacement.copyLinesOf(source.text(), fillPart);
    } catch (...) {
        // Parts may be missing anywhere: the target stays empty rather than show them.
        replacement.discard();
        throw;
    }
    steps.linesDone(count);
    replacement.setWidest(widest);
}

} // namespace platform
