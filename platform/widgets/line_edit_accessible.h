#pragma once

namespace platform {

// Lets screen readers read a single-line edit a word, a sentence or a line at a time at every offset, its end
// included, each answer in bounded time (Qt's own answer for a line edit loops for good on a word or sentence
// asked at the end of the text); the rest is as for any line edit: name, role, text, caret, selection and editing.
void installLineEditAccessibility();

} // namespace platform
