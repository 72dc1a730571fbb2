#pragma once

#include "platform/core/byte_lines.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// How an edit came about, which decides whether the next one joins it as one step of the undo history: letters
// typed one after another are taken back together, and so are deletions with the same key, as users of text
// areas expect.
enum class EditKind
{
    Typing,         // a typed character: joins the typing just before it
    LineBreak,      // Return: a step of its own
    DeleteForward,  // Delete, one character
    DeleteBackward, // Backspace, one character
    Other,          // a paste, a drop, a deleted selection: a step of its own
    WithLast,       // the rest of the step just made, which Undo and Redo take together with it: text moved by
                    // drag and drop leaves one place and comes into another in one step
};

// A text of bytes with its undo history. Each edit or replacement of the whole text is a step that can be taken
// back and done again; a replacement keeps the text it replaced as it was, with no copy, and gives it back whole.
// The history has a bound: before a step that replaces the whole text, a text whose history together with it
// holds more than the bound forgets its earlier steps, so that however many commands run, the text holds its
// history and at most the larger of the bound and itself besides.
class ByteEdits
{
public:
    const ByteLines &text() const { return m_text; }

    // Replaces `length` bytes at `offset` by `with` as a step of the history, or as part of the last step where
    // `kind` continues it.
    void edit(std::size_t offset, std::size_t length, const ByteLines &with, EditKind kind);

    // Replaces the whole text by `bytes`. A replacement that starts a step first keeps the history within its
    // bound; one that continues the step just made joins it, so that one undo takes both back. A replacement that
    // changes nothing (an empty text emptied) makes no step: returns false.
    bool replaceAll(ByteLines text, bool continueStep);

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // Take the last step back or do the next one again; they give where the change ended, for the caret, or
    // nothing when there was no step.
    std::optional<std::size_t> undo();
    std::optional<std::size_t> redo();
    // What the last undo or redo changed: at `offset`, `removed` bytes holding `removedBreaks` line breaks gave
    // way to `inserted` bytes.
    struct Change
    {
        std::size_t offset = 0;
        std::size_t removed = 0;
        std::size_t removedBreaks = 0;
        std::size_t inserted = 0;
    };
    const Change &lastMove() const { return m_lastMove; }

    void setLimit(std::size_t bytes) { m_limit = bytes; }
    // Ends the last step: what comes next starts a step of its own.
    void closeStep() { m_open = false; }

    // The bytes the history keeps, every step's counted once.
    std::size_t heldBytes() const { return m_held; }

private:
    struct Step
    {
        bool whole = false;     // a replacement of the whole text: `other` holds the text it is not now
        ByteLines other;        // with `whole`
        std::size_t offset = 0; // an edit: where it starts, what it took away and put in
        ByteLines removed;
        ByteLines inserted;
        EditKind kind = EditKind::Other;
        bool withLast = false; // taken back and done again together with the step before it
        std::size_t held() const { return whole ? other.size() : removed.size() + inserted.size(); }
    };

    void push(Step step);
    // Takes one step back or does it again.
    std::size_t undoOne();
    std::size_t redoOne();
    bool joins(const Step &last, std::size_t offset, std::size_t length, const ByteLines &with, EditKind kind) const;
    void keepWithinLimit();

    ByteLines m_text;
    std::vector<Step> m_steps;
    std::size_t m_done = 0; // steps before this one are done; the rest can be done again
    bool m_open = false;    // whether the last step done may take the next edit
    std::size_t m_held = 0;
    std::size_t m_limit = std::size_t(32) << 20;
    Change m_lastMove;
};

} // namespace platform
