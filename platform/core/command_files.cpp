/*
 * Plans which input goes to which output, then runs the work on each pair and reports failures
 * without stopping at them. planFileJobs() settles conflicts between paths before any file is
 * opened; runFileJobs() then opens, compares, works and commits job by job. While an output file
 * is being written, its temporary path sits in one global atomic pointer, through which the signal
 * handler installed by prepareForSignals() can remove it. The rest words messages, fills closed
 * descriptors and reads keys.
 */
#include "command_files.h"

#include "byte_streams.h"
#include "command_line.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Trailing slashes are dropped first, so "notes/old/" gives "old". The size test keeps a path of
// slashes from being emptied in the loop; "/" still ends up as an empty name.
std::string fileNameOf(const std::string &path)
{
    std::string_view name(path);
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string inFolder(const std::string &folder, const std::string &name)
{
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// The temporary file of the output being written, for a signal handler to remove.
std::atomic<const char *> g_temporaryFile{nullptr};

// Uses just calls that are allowed in a signal handler. The exchange takes the path out of the
// global, so a second signal finds null and does not unlink again.
extern "C" void removeTemporaryFileAndEnd(int signal)
{
    if (const char *path = g_temporaryFile.exchange(nullptr))
        unlink(path);
    // The handler was installed to run once: the signal now ends the program as it would have.
    raise(signal);
}

// Makes the output's temporary file known to the signal handler while it exists.
class TemporaryFileWatch
{
public:
    // Stores the pointer, not a copy: the string must outlive the watch and stay unchanged
    // meanwhile. There is one global slot, so watches must not overlap.
    explicit TemporaryFileWatch(const std::string &path)
    {
        if (!path.empty())
            g_temporaryFile.store(path.c_str());
    }
    ~TemporaryFileWatch() { g_temporaryFile.store(nullptr); }
    TemporaryFileWatch(const TemporaryFileWatch &) = delete;
    TemporaryFileWatch &operator=(const TemporaryFileWatch &) = delete;
};

} // namespace

void prepareForSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action
        {
        };
        // A signal that is ignored at this point, as SIGHUP is under nohup, is left alone;
        // installing the handler would make it deadly again.
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = removeTemporaryFileAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    // With the signal ignored, a write beyond the limit fails with EFBIG and takes the ordinary
    // error path.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool fillClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // F_GETFD fails with EBADF just when the descriptor is not open; any other outcome means
        // the number is taken.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one, as the lower ones are open by now.
        const int standIn = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (standIn < 0)
            return false;
        if (standIn != fd) {
            dup2(standIn, fd);
            close(standIn);
        }
    }
    return true;
}

bool isFolder(const std::string &path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<FileJob> planFileJobs(std::vector<std::string> inputs, const std::optional<std::string> &output,
                                  const std::function<std::string(std::string_view)> &outputName)
{
    if (inputs.empty())
        inputs.push_back("-");
    // Counted before the output is looked at, so "-" given twice is refused wherever the results
    // go.
    std::size_t standardInputs = 0;
    for (const std::string &input : inputs)
        standardInputs += input == "-" ? 1 : 0;
    if (standardInputs > 1)
        throw UsageError("standard input ('-') can be read only once");

    std::vector<FileJob> jobs;
    if (!output || *output == "-") {
        for (std::string &input : inputs)
            jobs.push_back({std::move(input), std::nullopt});
        return jobs;
    }
    // A path that does not exist yet is no folder either, so it names the output file.
    if (!isFolder(*output)) {
        if (inputs.size() > 1)
            throw UsageError("with several inputs, -o must name a folder, and '" + printable(*output) + "' is none");
        jobs.push_back({std::move(inputs.front()), *output});
        return jobs;
    }
    std::set<std::string> outputs;
    for (std::string &input : inputs) {
        if (input == "-")
            throw UsageError("standard input has no name to give its result in the folder '" + printable(*output) +
                             "'");
        std::string path = inFolder(*output, outputName(fileNameOf(input)));
        // Paths are compared as text. With the folder "out", the inputs "a/x.txt" and "b/x.txt"
        // share a file name, so both would get the same path and the second insert fails.
        if (!outputs.insert(path).second)
            throw UsageError("two inputs would both be written to '" + printable(path) + "'");
        jobs.push_back({std::move(input), std::move(path)});
    }
    return jobs;
}

std::string inputLabel(const std::string &path)
{
    return path == "-" ? std::string("standard input") : printable(path);
}

namespace {

// The system's reason for a failure, after ": ", as GNU programs give it; nothing where there is none.
std::string reasonOf(const FileError &error)
{
    if (error.error() == 0)
        return {};
    // The files are refused anything but a regular file with this value (a FIFO, a device).
    const bool opening = error.kind() == FileError::Kind::CannotOpen || error.kind() == FileError::Kind::CannotCreate;
    if (opening && error.error() == EINVAL)
        return ": Not a regular file";
    return std::string(": ") + std::strerror(error.error());
}

} // namespace

std::string fileErrorMessage(const FileError &error, const std::string &label)
{
    const std::string reason = reasonOf(error);
    switch (error.kind()) {
    case FileError::Kind::CannotOpen:
        return "Cannot open file " + label + reason;
    case FileError::Kind::TooLarge:
        return label + ": Text exceeds memo capacity";
    case FileError::Kind::ReadFailed:
        return label + ": Stream read error" + reason;
    case FileError::Kind::CannotCreate:
        return "Cannot create file " + label + reason;
    case FileError::Kind::Exists:
        return label + " already exists (--force replaces it)";
    case FileError::Kind::WriteFailed:
        break;
    }
    return label + ": Stream write error" + reason;
}

void Diagnostics::error(const std::string &message)
{
    // The flag is never cleared, so one error among many jobs decides the final status.
    m_failed = true;
    note(message);
}

void Diagnostics::note(const std::string &message)
{
    const std::string line = m_program + ": " + withFullStop(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void runFileJobs(const std::vector<FileJob> &jobs, bool replace, ByteSink &standardOutput, Diagnostics &diagnostics,
                 const FileWork &work)
{
    for (const FileJob &job : jobs) {
        const std::string inputName = inputLabel(job.input);
        const std::string outputName = job.output ? printable(*job.output) : std::string("standard output");
        try {
            InputStream input(job.input);
            // The identities are compared before FileOutput is created, so a refused job leaves
            // its output path untouched. An output without an identity is never taken for the
            // input.
            const std::optional<FileIdentity> outputFile =
                job.output ? regularFileAt(*job.output) : StandardOutput::identity();
            if (outputFile && outputFile == input.identity()) {
                diagnostics.error(outputName + " is the input " + inputName + " itself; nothing written");
                continue;
            }
            if (!job.output) {
                // The result of the work is not used here: what has gone to standard output cannot
                // be taken back.
                work(input, standardOutput, inputName);
                continue;
            }
            FileOutput output(*job.output,
                              replace ? SafeFileWriter::Existing::Replace : SafeFileWriter::Existing::Keep);
            // Declared after the output, so it is destroyed first and the handler's pointer is
            // cleared before the output object goes. The watch still stands during commit().
            const TemporaryFileWatch watch(output.temporaryPath());
            // Without a commit, because the work returned false or threw, the result is not kept.
            if (work(input, output, inputName))
                output.commit();
        } catch (const FileError &error) {
            const bool reading =
                error.kind() == FileError::Kind::CannotOpen || error.kind() == FileError::Kind::ReadFailed;
            diagnostics.error(fileErrorMessage(error, reading ? inputName : outputName));
        }
    }
}

std::string readKeyFile(const std::string &path)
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
        const std::size_t lineEnd = piece.find_first_of("\r\n");
        // Without a line end, lineEnd is npos and the whole piece is added. "abc\r\n" gives "abc":
        // the CR ends the key and the LF is never looked at.
        bytes += piece.substr(0, lineEnd);
        // Checked after each piece of at most 4096 bytes, so an endless line is given up soon
        // after the limit; a line of exactly 1048576 bytes passes.
        if (bytes.size() > kLimit)
            throw FileError(FileError::Kind::TooLarge, 0);
        if (lineEnd != std::string_view::npos)
            break;
    }
    return bytes;
}

} // namespace platform
