#include "tovrin/core/stored_text/reading_rules.h"

namespace tovrin {

std::string textFromFileBytes(std::string bytes)
{
    if (const std::size_t zero = bytes.find('\0'); zero != std::string::npos)
        bytes.resize(zero);

    // Each lone CR or LF grows by one byte; count them to fill the result back to front in place.
    std::size_t lone = 0;
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < size && bytes[i + 1] == '\n')
                ++i;
            else
                ++lone;
        } else if (bytes[i] == '\n') {
            ++lone;
        }
    }
    if (lone == 0)
        return bytes;

    bytes.resize(size + lone);
    std::size_t out = size + lone;
    std::size_t in = size;
    while (in > 0) {
        const char byte = bytes[--in];
        if (byte == '\n') {
            // An LF after a CR is one pair with it; either way the result is CR LF.
            if (in > 0 && bytes[in - 1] == '\r')
                --in;
            bytes[--out] = '\n';
            bytes[--out] = '\r';
        } else if (byte == '\r') {
            bytes[--out] = '\n';
            bytes[--out] = '\r';
        } else {
            bytes[--out] = byte;
        }
    }
    return bytes;
}

bool needsTrailer(std::string_view line)
{
    return line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

std::string_view writtenPart(std::string_view line)
{
    return line.substr(0, line.find('\0'));
}

} // namespace tovrin
