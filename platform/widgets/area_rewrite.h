#pragma once

#include "platform/widgets/byte_text_area.h"

#include <functional>
#include <span>

class QProgressBar;

namespace platform {

// Rewrites a batch of an area's lines in place, each keeping its length; each span is one line's bytes, without its
// line break. Called on several threads at once, each with lines of its own.
using LineBatchRewrite = std::function<void(std::span<const std::span<char>> lines)>;

// A command that rewrites one area from the lines of another, as one step of the target area's undo history.
// Making it empties the target; fill() then gives the target every line of the source, rewritten, each followed
// by a line break. Undo takes back the emptying and the filling together.
class AreaRewrite
{
public:
    explicit AreaRewrite(ByteTextArea &target);

    // Shows `progress` while the lines are rewritten, with the range 0 to the number of lines N and the position
    // of each line done (so the last position is N - 1), and hides it again. The source is left unchanged.
    void fill(const ByteTextArea &source, const LineBatchRewrite &rewrite, QProgressBar &progress);

private:
    ByteTextArea::Step m_step;
};

} // namespace platform
