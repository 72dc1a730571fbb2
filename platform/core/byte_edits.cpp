/*
 * Keeps a text and the steps that changed it, in a list split at m_done: undo takes steps from
 * before the split, redo from after it. edit() extends the last step while m_open and joins()
 * allow it, or else pushes a new one. A step that replaces the whole text holds only the other
 * text and swaps it with the current one in both directions. m_held has to follow every change in
 * what the steps hold, because keepWithinLimit() decides by it.
 */
#include "platform/core/byte_edits.h"

#include <utility>

namespace platform {

bool ByteEdits::joins(const Step &last, std::size_t offset, std::size_t length, const ByteLines &with,
                      EditKind kind) const
{
    if (last.whole)
        return false;
    switch (kind) {
    case EditKind::Typing:
        // Typing joins only right behind what was typed: a step at 5 with 3 bytes inserted takes
        // more at 8. Typing over a selection has a length and starts a step.
        return length == 0 && last.kind == EditKind::Typing && last.offset + last.inserted.size() == offset;
    case EditKind::DeleteForward:
        return with.empty() && last.kind == kind && last.inserted.empty() && last.offset == offset;
    case EditKind::DeleteBackward:
        // Backspace moves left, so the new deletion has to end where the last began: one byte at 7
        // joins a step at 8.
        return with.empty() && last.kind == kind && last.inserted.empty() && offset + length == last.offset;
    case EditKind::LineBreak:
    case EditKind::Other:
    case EditKind::WithLast:
        break;
    }
    return false;
}

void ByteEdits::edit(std::size_t offset, std::size_t length, const ByteLines &with, EditKind kind)
{
    if (length == 0 && with.empty())
        return;
    // Copied out before the text changes, as undo needs these bytes.
    ByteLines removed = m_text.slice(offset, length);
    if (m_open && m_done == m_steps.size() && m_done > 0 && joins(m_steps.back(), offset, length, with, kind)) {
        Step &last = m_steps.back();
        m_held += length + with.size();
        if (kind == EditKind::DeleteBackward) {
            // Bytes deleted backwards go in front: "c" and then "b" are kept as "bc".
            last.removed.replace(0, 0, removed);
            last.offset = offset;
        } else {
            last.removed.replace(last.removed.size(), 0, removed);
            last.inserted.replace(last.inserted.size(), 0, with);
        }
        m_text.replace(offset, length, with);
        return;
    }
    Step step;
    step.offset = offset;
    step.removed = std::move(removed);
    step.inserted = with;
    step.kind = kind;
    // The link needs a step just before it in the list, with nothing undone since.
    step.withLast = kind == EditKind::WithLast && m_done > 0 && m_done == m_steps.size();
    m_text.replace(offset, length, with);
    push(std::move(step));
    m_open = kind != EditKind::Other && kind != EditKind::WithLast;
}

bool ByteEdits::replaceAll(ByteLines text, bool continueStep)
{
    const bool joinsLast = continueStep && m_open && m_done == m_steps.size() && m_done > 0 && m_steps.back().whole;
    if (!joinsLast && text.empty() && m_text.empty())
        return false;
    if (joinsLast) {
        // The step keeps the text from before it; what this replacement takes away was only ever in between.
        m_text = std::move(text);
        return true;
    }
    // Comes before the text moves into the step, so the limit is measured on the current text plus
    // the older history.
    keepWithinLimit();
    Step step;
    step.whole = true;
    step.other = std::move(m_text);
    m_text = std::move(text);
    push(std::move(step));
    m_open = true;
    return true;
}

void ByteEdits::push(Step step)
{
    // A new step makes the steps taken back unreachable: they go, and so does their memory.
    for (std::size_t i = m_done; i < m_steps.size(); ++i)
        m_held -= m_steps[i].held();
    m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_done), m_steps.end());
    m_held += step.held();
    m_steps.push_back(std::move(step));
    m_done = m_steps.size();
}

void ByteEdits::keepWithinLimit()
{
    if (m_text.size() + m_held <= m_limit)
        return;
    std::vector<Step>().swap(m_steps); // gives their memory back, not only forgets them
    m_done = 0;
    m_held = 0;
}

std::size_t ByteEdits::undoOne()
{
    Step &step = m_steps[--m_done];
    if (step.whole) {
        // The swap changes the step's size, so it is uncounted before and counted again after:
        // with a text of 10 bytes and 4 held, m_held grows by 6.
        m_held -= step.held();
        std::swap(step.other, m_text);
        m_held += step.held();
        // After the swap `other` is the text that went away, so it gives the removed size and
        // breaks.
        m_lastMove = {0, step.other.size(), step.other.rowCount() - 1, m_text.size()};
        return 0;
    }
    m_text.replace(step.offset, step.inserted.size(), step.removed);
    m_lastMove = {step.offset, step.inserted.size(), step.inserted.rowCount() - 1, step.removed.size()};
    return step.offset + step.removed.size();
}

std::size_t ByteEdits::redoOne()
{
    Step &step = m_steps[m_done++];
    if (step.whole) {
        m_held -= step.held();
        std::swap(step.other, m_text);
        m_held += step.held();
        m_lastMove = {0, step.other.size(), step.other.rowCount() - 1, m_text.size()};
        return 0;
    }
    m_text.replace(step.offset, step.removed.size(), step.inserted);
    m_lastMove = {step.offset, step.removed.size(), step.removed.rowCount() - 1, step.inserted.size()};
    return step.offset + step.inserted.size();
}

std::optional<std::size_t> ByteEdits::undo()
{
    if (!canUndo())
        return std::nullopt;
    m_open = false;
    std::size_t caret = undoOne();
    // m_done now points at the step just undone; its mark asks for the one before it as well.
    while (m_done > 0 && m_steps[m_done].withLast)
        caret = undoOne();
    return caret;
}

std::optional<std::size_t> ByteEdits::redo()
{
    if (!canRedo())
        return std::nullopt;
    m_open = false;
    std::size_t caret = redoOne();
    // Here m_done points at the next step, which comes along if it is linked to the one just
    // redone.
    while (m_done < m_steps.size() && m_steps[m_done].withLast)
        caret = redoOne();
    return caret;
}

} // namespace platform
