/*
 * Writes UTF-8 text to a console as UTF-16. writeToConsole() recognises a console by
 * GetConsoleMode() succeeding and otherwise returns false, which leaves the bytes to its caller;
 * writeUserText() then sends them through the C stream. Bytes of an unfinished character are kept
 * between calls, in one slot per descriptor that all callers share under a mutex.
 */
#include "platform/command/console_output.h"

#include "platform/core/win32/windows_text.h"

#include <array>
#include <mutex>
#include <string>
#include <windows.h>

namespace platform {

namespace {

HANDLE standardHandle(int fd)
{
    return GetStdHandle(fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// How many bytes at the end of `bytes` begin a UTF-8 sequence that the next write completes.
std::size_t incompleteTail(std::string_view bytes)
{
    // Looks back for the lead byte and compares the length it announces with the bytes present. E2
    // 82 gives 2, as E2 announces three bytes; E2 82 AC is complete and gives 0.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

bool writeToConsole(int fd, std::string_view utf8)
{
    const HANDLE console = standardHandle(fd);
    DWORD mode = 0;
    if (fd < 1 || fd > 2 || !GetConsoleMode(console, &mode))
        return false;
    // A character cut between two writes waits for the rest of it.
    static std::mutex mutex;
    static std::array<std::string, 3> pending;
    const std::lock_guard lock(mutex);
    std::string text = pending[static_cast<std::size_t>(fd)] + std::string(utf8);
    const std::size_t tail = incompleteTail(text);
    pending[static_cast<std::size_t>(fd)] = text.substr(text.size() - tail);
    text.resize(text.size() - tail);
    const std::wstring wide = wideOf(text);
    for (std::size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 16384));
        if (!WriteConsoleW(console, wide.data() + at, size, &written, nullptr) || written == 0)
            break;
        at += written;
    }
    return true;
}

void writeUserText(std::FILE *stream, std::string_view text)
{
    const int fd = stream == stdout ? 1 : stream == stderr ? 2 : -1;
    // The console write goes past the stream's buffer, so text already in the buffer has to come
    // out first to keep the order.
    std::fflush(stream);
    if (fd > 0 && writeToConsole(fd, text))
        return;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

bool isTerminal(int fd)
{
    DWORD mode = 0;
    return fd >= 0 && fd <= 2 && GetConsoleMode(standardHandle(fd), &mode) != 0;
}

} // namespace platform
