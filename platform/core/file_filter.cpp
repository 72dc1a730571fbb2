/*
 * Splits a filter string at '|' into fields taken in pairs, then the second field of each pair at
 * ';' into patterns. The pieces are views into the caller's string until they are copied into the
 * entries.
 */
#include "platform/core/file_filter.h"

namespace platform {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // Empty pieces are kept: "a||b" gives three, so descriptions and patterns stay paired.
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // A last character exists here, as a first one was found; " *.c " gives 3 - 1 + 1 = 3
    // characters.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::vector<FileFilterEntry> parseFileFilter(std::string_view filter)
{
    std::vector<FileFilterEntry> entries;
    if (filter.empty())
        return entries;
    const std::vector<std::string_view> fields = split(filter, '|');
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        FileFilterEntry entry;
        entry.description = std::string(fields[i]);
        for (const std::string_view pattern : split(fields[i + 1], ';')) {
            if (const std::string_view clean = trimmed(pattern); !clean.empty())
                entry.patterns.emplace_back(clean);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace platform
