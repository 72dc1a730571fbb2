#pragma once

#include <string>

namespace platform {

// The names a save gives the files it makes beside its target: short enough for any target name that fits in
// its folder, and made from the target's name, so that the next save of the target knows what a save ended
// midway left of it. Names are byte strings in the file system's own encoding.

// The start of the name of a temporary file for the target named `name` (".NAME.saving-"; a long name cut
// short and marked with a check of the whole), in a folder whose names hold at most `nameMax` bytes.
std::string temporaryPrefixFor(const std::string &name, std::size_t nameMax);
// The start of the name of the copy of the target's old bytes that a save over the file itself keeps until it is
// done ("NAME.before-save-").
std::string keptCopyPrefixFor(const std::string &name, std::size_t nameMax);
// Six random letters and digits for the end of such a name.
std::string randomNameEnd();
// How many bytes a name may hold in `folder`.
std::size_t longestNameIn(const std::string &folder);

// Removes the temporary files in `folder` whose names start with `prefix` and end in six letters or digits, that
// belong to this user, have no other name and that no save holds open (a save locks its temporary file while it
// lives): what saves of the same target left when they were ended before they were done. Folders that cannot be
// read are left as they are.
void removeLeftovers(const std::string &folder, const std::string &prefix);

} // namespace platform
