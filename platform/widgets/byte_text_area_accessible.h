#pragma once

namespace platform {

// Lets screen readers read and edit a ByteTextArea as they would any multi-line text field: its name, role, text,
// caret and selection, counted in characters as the area shows them (a line break one character).
void installByteTextAreaAccessibility();

} // namespace platform
