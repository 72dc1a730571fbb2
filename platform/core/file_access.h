#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Reading and writing the user's files without surprises: only regular files (or links to them) are read or
// replaced, opening never blocks, a read-only file or a file of the kernel is never written, and a replaced file
// keeps its mode, owner, group, extended attributes and ACLs. Paths are byte strings in the file system's own
// encoding.

// Why a file could not be read or written; the windows and the command-line programs word each for their users.
class FileError : public std::runtime_error
{
public:
    enum class Kind
    {
        CannotOpen,   // missing, not a regular file, no access
        TooLarge,     // more bytes than the reader takes
        ReadFailed,   // the read itself failed
        CannotCreate, // the file cannot be created, is not a regular file, is read-only or may not be written
        WriteFailed,  // the write stopped short (a full disk) or the file could not be put in place
        Exists,       // a file that was to be kept is already there
    };

    FileError(Kind kind, int error, std::string keptCopy = {});
    Kind kind() const { return m_kind; }
    // The errno value behind it, 0 where none.
    int error() const { return m_error; }
    // Where the file's old bytes are kept when a write over the file itself failed and they could not be put
    // back; empty when the file is as it was.
    const std::string &keptCopy() const { return m_keptCopy; }

private:
    Kind m_kind;
    int m_error;
    std::string m_keptCopy;
};

// A file opened for reading, closed when it goes.
class ReadableFile
{
public:
    // Opens a regular file (or a link to one) without waiting: a FIFO, a device or a folder fails at once
    // with CannotOpen.
    explicit ReadableFile(const std::string &path);
    ~ReadableFile();
    ReadableFile(const ReadableFile &) = delete;
    ReadableFile &operator=(const ReadableFile &) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end. Throws ReadFailed.
    std::size_t read(char *buffer, std::size_t size);
    // The size the file reports now (files of the kernel report 0). Throws ReadFailed.
    std::uint64_t size() const;
    // Reads up to `size` bytes at `offset` into `buffer`, fewer only at the end, without moving on from where
    // read() is. Throws ReadFailed.
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size) const;
    // Reads the rest of the file, to its end whatever size it reports (files of the kernel report 0). Throws
    // TooLarge when it holds more than `limit` bytes, ReadFailed.
    std::string readAll(std::size_t limit);

private:
    std::size_t reportedSize() const;

    int m_fd = -1;
};

} // namespace platform
