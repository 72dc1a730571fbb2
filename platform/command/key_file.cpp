#include "key_file.h"

#include "byte_streams.h"
#include "file_access.h"

#include <array>
#include <string_view>

namespace platform {

std::string readKeyFile(const std::string &path, bool lineEndsAreBytes)
{
    constexpr std::size_t kLimit = std::size_t(1) << 20;
    InputStream file(path);
    std::string bytes;
    std::array<char, 4096> buffer{};
    for (;;) {
        const std::size_t got = file.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        const std::string_view piece(buffer.data(), got);
        const std::size_t lineEnd = lineEndsAreBytes ? piece.find_first_of("\r\n") : std::string_view::npos;
        bytes += piece.substr(0, lineEnd);
        if (bytes.size() > kLimit)
            throw FileError(FileError::Kind::TooLarge, 0);
        if (lineEnd != std::string_view::npos)
            break;
    }
    return bytes;
}

} // namespace platform
