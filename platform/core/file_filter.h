#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One entry of a file dialog's filter: the description shown in its file-type box and the name patterns it lists.
struct FileFilterEntry
{
    std::string description;
    std::vector<std::string> patterns;

    bool operator==(const FileFilterEntry &) const = default;
};

// Parses a filter string "description|pattern;pattern|description|pattern" into its entries, in order. Patterns
// are trimmed of surrounding spaces and empty ones dropped; a last description without patterns is ignored, as the
// dialogs list nothing for it. Never fails: an empty string gives no entries.
std::vector<FileFilterEntry> parseFileFilter(std::string_view filter);

} // namespace platform
