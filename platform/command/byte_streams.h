#pragma once

#include "platform/core/file_access.h"
#include "platform/core/safe_file_writer.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The byte streams of the command-line programs: inputs that may be pipes, and outputs that are standard
// output, a file written whole or not at all, or a spool that holds output until it is known to be wanted.

// Which file a path or a descriptor stands for, to tell when an output would overwrite an input: the device and
// inode numbers, or on Windows the volume's serial number and the file's index on it.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The regular file at `path` (following links), none when there is none.
std::optional<FileIdentity> regularFileAt(const std::string &path);

// Whether reading `path` reads the program's standard input: "-", or a name of the same file, pipe or terminal
// (/dev/stdin, /dev/fd/0, a link to it).
bool isStandardInput(const std::string &path);

// Where a program's input bytes come from.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes; 0 at the end. Throws FileError ReadFailed.
    virtual std::size_t read(char *buffer, std::size_t size) = 0;
};

// A text to read from start to end: a named file, or standard input for "-". Unlike the windows, which must
// never wait, a program in a pipeline reads what it is given: a named FIFO (as a shell's <(...) gives), a
// pipe or a device is read as the stream it is. Only a folder is refused.
class InputStream final : public ByteSource
{
public:
    // Throws FileError CannotOpen when the file is missing, a folder or may not be read.
    explicit InputStream(const std::string &path);
    ~InputStream() override;
    InputStream(const InputStream &) = delete;
    InputStream &operator=(const InputStream &) = delete;

    bool isStandardInput() const { return m_standardInput; }
    // The regular file being read, none for a pipe, a device or a terminal.
    const std::optional<FileIdentity> &identity() const { return m_identity; }
    // The size the regular file had when it was opened, from where it is read (files of the kernel report 0);
    // none for other inputs, which readAt() cannot read.
    std::optional<std::uint64_t> regularSize() const { return m_regularSize; }

    std::size_t read(char *buffer, std::size_t size) override;
    // Reads up to `size` bytes of a regular file at `offset` from where it is read, leaving the place read()
    // goes on from as it is; 0 at the end. Throws FileError ReadFailed.
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size);

private:
    int m_fd = -1;
    bool m_standardInput = false;
    std::optional<FileIdentity> m_identity;
    std::optional<std::uint64_t> m_regularSize;
    std::uint64_t m_start = 0; // of the text in the file
};

// Where a program's output bytes go.
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    // Throws FileError WriteFailed when the bytes cannot all be written.
    virtual void write(std::string_view bytes) = 0;
    // About `more` bytes beyond those written so far are to follow: a file may make room for them ahead.
    virtual void expect(std::uint64_t more) { static_cast<void>(more); }
    // Writes the first `size` bytes of the file open as `descriptor`, copied by the system alone where it can;
    // false, with nothing written, where it cannot. Throws FileError WriteFailed.
    virtual bool writeCopyOf(int descriptor, std::uint64_t size)
    {
        static_cast<void>(descriptor);
        static_cast<void>(size);
        return false;
    }
    // Whether startOver() can take back what was written: not from a pipe or a terminal, where it is gone.
    virtual bool canStartOver() const { return false; }
    // Drops everything written so far: the output starts again from nothing. Throws FileError WriteFailed.
    virtual void startOver() { throw FileError(FileError::Kind::WriteFailed, ESPIPE); }
};

// Standard output, written as it comes. A closed pipe ends the program by SIGPIPE, as for any filter.
class StandardOutput final : public ByteSink
{
public:
    void write(std::string_view bytes) override;
    // The regular file standard output was sent to, none for a pipe or a terminal.
    static std::optional<FileIdentity> identity();
};

// A file given by name, written whole or not at all through a SafeFileWriter: nothing shows at the path until
// commit().
class FileOutput final : public ByteSink
{
public:
    // Throws as SafeFileWriter's constructor does.
    FileOutput(const std::string &path, SafeFileWriter::Existing existing) : m_writer(path, existing) {}
    void write(std::string_view bytes) override { m_writer.write(bytes); }
    void expect(std::uint64_t more) override { m_writer.expect(more); }
    bool writeCopyOf(int descriptor, std::uint64_t size) override { return m_writer.writeCopyOf(descriptor, size); }
    bool canStartOver() const override { return true; }
    void startOver() override { m_writer.startOver(); }
    void commit() { m_writer.commit(); }
    const std::string &temporaryPath() const { return m_writer.temporaryPath(); }

private:
    SafeFileWriter m_writer;
};

// A temporary file without a name (in $TMPDIR, else /tmp) that holds output which must not reach its
// destination unless everything went well; it goes when the spool does.
class Spool final : public ByteSink
{
public:
    // Throws FileError CannotCreate.
    Spool();
    ~Spool() override;
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;

    void write(std::string_view bytes) override;
    // Copies everything written so far to `sink`. Throws FileError ReadFailed or what the sink throws.
    void copyTo(ByteSink &sink);
    // The same as the spool's last use: copied by the system alone where the sink can take that, else what has
    // been copied is let go of as the copy goes on; the spool is empty afterwards.
    void moveTo(ByteSink &sink);
    // Reads up to `size` of the bytes written at `offset`; 0 at their end. Throws FileError ReadFailed.
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size);
    std::uint64_t size() const { return m_size; }
    // Where spools are made.
    static std::string folder();

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

} // namespace platform
