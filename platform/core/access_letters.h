#pragma once

#include <string>
#include <vector>

namespace platform {

// The automatic access letters of one menu (the menu bar or one drop-down menu): the items, in their order,
// each take the first character of their caption, read from the left, that is a digit or a Latin letter
// ('A'..'Z', 'a'..'z', compared in upper case) not yet taken by an earlier item. Captions are plain text.
// Returns, for each caption in order, the index of its access letter within the caption, or -1 when no
// character of it is free.
std::vector<int> accessLetterPositions(const std::vector<std::u16string> &captions);

} // namespace platform
