#pragma once

#ifdef _WIN32
#include "win32/file_system_calls.h"
#else
#include "file_system_calls.h"
#endif

#include <cstddef>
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

    FileError(Kind kind, int error);
    Kind kind() const { return m_kind; }
    // The errno value behind it, 0 where none.
    int error() const { return m_error; }

private:
    Kind m_kind;
    int m_error;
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
    // Reads the rest of the file, to its end whatever size it reports (files of the kernel report 0). Throws
    // TooLarge when it holds more than `limit` bytes, ReadFailed.
    std::string readAll(std::size_t limit);

private:
    std::size_t reportedSize() const;

    int m_fd = -1;
};

// Writes a file whole or not at all. The bytes go to a file beside the target, nameless where the file system
// allows it (so that a program killed meanwhile leaves nothing behind), which takes the target's place on
// commit(); nothing at the path changes before. Where no file can be made beside it, the folder refuses the
// new file its name (another user's file in a sticky folder, a file mounted on its own) or the file has several
// names (hard links, which must stay one file), the bytes are held elsewhere, and commit() writes them over
// the file in place: only after room for all of them is reserved, and the old bytes are put back should a write
// fail. A writer destroyed before commit() leaves nothing behind and the target unopened.
class SafeFileWriter
{
public:
    // Whether an existing file at the path may be replaced. Keep fails with Exists, also when a file appears
    // there while the new one is written.
    enum class Existing
    {
        Replace,
        Keep,
    };

    // Throws CannotCreate when the path names anything but a regular file or a link to one, a file of the
    // kernel (procfs, sysfs and the like), when the file is read-only (its owner's write bit unset, for every
    // user) or may not be written, when it cannot be created, or when the path goes through a link that another
    // user put into a sticky folder that everyone may write (as the kernel's protected_symlinks refuses);
    // Exists when there is a regular file (or a link to one) at the path and `existing` is Keep.
    explicit SafeFileWriter(const std::string &path, Existing existing = Existing::Replace,
                            FileSystemCalls &calls = FileSystemCalls::system());
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // Throws WriteFailed when fewer bytes could be written.
    void write(std::string_view bytes);
    // The named temporary file being written, empty when there is none (it is nameless, or the bytes are held
    // away from the folder): a program that is ended by a signal removes it on its way out.
    const std::string &temporaryPath() const { return m_temporary; }

    // Puts the file in place with the mode, extended attributes and ACLs of the file it replaces (and its owner
    // and group, where the user may keep them), or the user's default mode for a new one, and makes it last
    // (the folder too is synced). The ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) of the calling thread
    // wait until it is done. Throws WriteFailed, CannotCreate or Exists; the file at the path is then as it was.
    void commit();

private:
    enum class Way
    {
        Nameless, // a nameless file in the target's folder, linked in on commit
        Named,    // a temporary file in the target's folder, renamed on commit
        InPlace,  // bytes held elsewhere, written over the target on commit
    };

    void discard() noexcept;
    void prepareReplacement();
    bool putInPlace();
    bool linkNamelessInPlace();
    bool renameInPlace(const std::string &from);
    void writeInPlace();
    void syncFolder();

    FileSystemCalls &m_calls;
    std::string m_path;      // the file to write: a link's target
    std::string m_temporary; // the named temporary file, if any
    Way m_way = Way::InPlace;
    int m_fd = -1;
    std::size_t m_size = 0; // bytes written so far
    bool m_existed = false;
    bool m_keepExisting = false;
    unsigned m_mode = 0;
    unsigned m_owner = 0;
    unsigned m_group = 0;
};

// Writes `bytes` as the whole content of the file at `path` through a SafeFileWriter.
void writeFileSafely(const std::string &path, std::string_view bytes);

} // namespace platform
