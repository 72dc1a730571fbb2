#pragma once

#include <QAccessible>

#include <functional>
#include <utility>

namespace platform {

// The characters, words, sentences and lines of an accessible text, as a screen reader asks for them at an
// offset: answered from the text near the offset alone, so that a text of any size answers at once. Words and
// sentences follow Qt's own rules for a plain text edit, within reach of the offset (a longer one is cut there);
// what a line is, each text says through `lineAt` (the start and end of the line, or of its piece, around an
// offset). An offset outside the text has no unit: an empty answer, with -1 for both ends.
using TextSpan = std::pair<int, int>;
using LineAt = std::function<TextSpan(int offset)>;

// The unit at the offset.
QString textUnitAt(const QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType kind,
                   const LineAt &lineAt, int *startOffset, int *endOffset);
// The last unit that ends at or before the offset.
QString textUnitBefore(const QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType kind,
                       const LineAt &lineAt, int *startOffset, int *endOffset);
// The first unit that starts after the offset.
QString textUnitAfter(const QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType kind,
                      const LineAt &lineAt, int *startOffset, int *endOffset);

} // namespace platform
