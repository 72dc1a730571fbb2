/*
 * Starts a program with a chosen standard input, output and folder, collects what it writes to its
 * pipes and returns that with its exit status. On POSIX systems one poll loop serves the pipes
 * after fork; on Windows threads serve them after CreateProcessW. In both, the parent must close
 * its copies of the child's pipe ends after the start, because a stream's end shows only when no
 * write end is left open. The exit status is fetched last, once the outputs have been read.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#ifdef _WIN32
#include <thread>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

// What a finished program left: its exit status (-1 when a signal ended it) and what it wrote.
struct ProcessResult
{
    // Also stays -1 when the run fails before there is a child. A POSIX child that cannot complete
    // its set-up exits with 125, and with 127 when execv fails.
    int status = -1;
    std::string out;
    std::string err;
};

// With the defaults the child finds its standard input at its end at once, and both its outputs
// are collected.
struct ProcessOptions
{
    std::string input;                        // given on standard input
    bool closeInput = false;                  // start it with standard input closed instead
    std::optional<std::string> outputFile;    // standard output to this file (appended) instead of a pipe
    std::optional<std::uint64_t> fileSizeLimit; // RLIMIT_FSIZE, with SIGXFSZ ignored, as a full disk (not on Windows)
    std::optional<std::string> workingFolder; // where it starts
};

// This helper and the three after it set one option each; to combine options, set further fields
// on what they return.
inline ProcessOptions withInput(std::string input)
{
    ProcessOptions options;
    options.input = std::move(input);
    return options;
}

inline ProcessOptions withInputClosed()
{
    ProcessOptions options;
    options.closeInput = true;
    return options;
}

inline ProcessOptions withOutputTo(std::string path)
{
    ProcessOptions options;
    options.outputFile = std::move(path);
    return options;
}

inline ProcessOptions withFileSizeLimit(std::uint64_t bytes)
{
    ProcessOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

#ifndef _WIN32
// Runs a program with arguments (no shell) and waits for it, feeding and draining its pipes together so that
// neither side waits on the other.
inline ProcessResult runProcess(const std::string &program, const std::vector<std::string> &arguments,
                                const ProcessOptions &options = {})
{
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return {};
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        if (options.closeInput)
            close(STDIN_FILENO);
        else
            dup2(in[0], STDIN_FILENO);
        if (options.outputFile) {
            const int fd = open(options.outputFile->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd < 0)
                _exit(125);
            dup2(fd, STDOUT_FILENO);
            // With standard input closed, open returns the lowest free descriptor, 0; closing it
            // here leaves standard input closed as asked.
            close(fd);
        } else {
            dup2(out[1], STDOUT_FILENO);
        }
        dup2(err[1], STDERR_FILENO);
        // The child must not keep in[1]: while it held a write end of its own standard input, it
        // would never see that input end.
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (options.fileSizeLimit) {
            // An ignored signal stays ignored across execv, so a write past the limit fails with
            // an error in the program instead of ending it.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit), static_cast<rlim_t>(*options.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(125);
        }
        // Comes after the output file is opened: a relative outputFile counts from the caller's
        // folder, a relative program path from the new one.
        if (options.workingFolder && chdir(options.workingFolder->c_str()) != 0)
            _exit(125);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and the unwritten
        // stream buffers the child copied from the test.
        _exit(127);
    }
    // If the parent kept out[1] or err[1], the loop below would wait for an end that never comes.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A program that stops reading early must not end the test by SIGPIPE.
    const auto savedPipeHandler = std::signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    std::size_t fed = 0;
    int inFd = in[1];
    if (options.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    // With an outputFile no one writes to this pipe; it reports its end once the child has closed
    // its copies, and result.out stays empty.
    int outFd = out[0];
    int errFd = err[0];
    char buffer[65536];
    // Runs until both outputs have ended, whether or not all the input was taken. A finished
    // stream's descriptor is -1 and is left out of the next poll.
    while (outFd >= 0 || errFd >= 0) {
        std::vector<pollfd> fds;
        if (inFd >= 0)
            fds.push_back({inFd, POLLOUT, 0});
        if (outFd >= 0)
            fds.push_back({outFd, POLLIN, 0});
        if (errFd >= 0)
            fds.push_back({errFd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (const pollfd &p : fds) {
            // Hang-ups and errors are reported without being asked for, so any event leads on to
            // the read or write that finds out what happened.
            if (p.revents == 0)
                continue;
            if (p.fd == inFd) {
                const ssize_t written = write(inFd, options.input.data() + fed, options.input.size() - fed);
                if (written > 0)
                    fed += static_cast<std::size_t>(written);
                // A failed write, as when the program no longer reads, only ends the feeding; its
                // output is still collected.
                if (written < 0 || fed == options.input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            const ssize_t got = read(p.fd, buffer, sizeof buffer);
            std::string &target = p.fd == outFd ? result.out : result.err;
            if (got > 0) {
                target.append(buffer, static_cast<std::size_t>(got));
            } else {
                close(p.fd);
                (p.fd == outFd ? outFd : errFd) = -1;
            }
        }
    }
    // Must come before waitpid: a program that has closed its outputs but still reads to the end
    // of its input would otherwise never exit.
    if (inFd >= 0)
        close(inFd);
    int status = 0;
    waitpid(child, &status, 0);
    std::signal(SIGPIPE, savedPipeHandler);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#else
namespace windows_process {

// The first conversion only measures. As the size is passed, no closing zero is counted: two UTF-8
// bytes for one accented letter give length 1. Empty text returns early because the conversion
// treats size 0 as an error.
inline std::wstring wide(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}

// One argument as the C runtime's parser reads it back: quoted where it holds a space, a tab or a quote, with
// the backslashes before a quote doubled.
inline std::wstring quoted(const std::wstring &argument)
{
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes 2 * 1 + 1 = 3: two stand for the backslash and the
        // third escapes the quote. Before other characters backslashes stay as they are.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end meet the closing quote, so they are doubled too; otherwise the last
    // one would escape it.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// Owns one handle. close() sets it to null, so the destructor does nothing after an early close;
// copying is barred because two owners would close the same handle.
struct Handle
{
    HANDLE handle = nullptr;
    Handle() = default;
    explicit Handle(HANDLE h) : handle(h) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { close(); }
    void close()
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = nullptr;
    }
};

// Returns when ReadFile fails because the last write end is closed, so the caller must have closed
// its own copy first.
inline void drain(HANDLE from, std::string &into)
{
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        into.append(buffer, got);
}

} // namespace windows_process

// Runs a program with arguments (no shell) and waits for it, feeding and draining its pipes together (on threads
// of their own) so that neither side waits on the other.
inline ProcessResult runProcess(const std::string &program, const std::vector<std::string> &arguments,
                                const ProcessOptions &options = {})
{
    using windows_process::Handle;
    if (options.fileSizeLimit)
        return {}; // Windows has no limit on a file's size to set
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead.handle, &inWrite.handle, &inherited, 0) ||
        !CreatePipe(&outRead.handle, &outWrite.handle, &inherited, 0) ||
        !CreatePipe(&errRead.handle, &errWrite.handle, &inherited, 0))
        return {};
    // The parent's ends stay its own.
    SetHandleInformation(inWrite.handle, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead.handle, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.handle, HANDLE_FLAG_INHERIT, 0);
    Handle outputFile;
    if (options.outputFile) {
        // Append access without general write access puts each write at the end of the file, like
        // O_APPEND in the other branch.
        outputFile.handle = CreateFileW(windows_process::wide(*options.outputFile).c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (outputFile.handle == INVALID_HANDLE_VALUE)
            return {};
    }

    std::wstring commandLine = windows_process::quoted(windows_process::wide(program));
    for (const std::string &argument : arguments)
        commandLine += L" " + windows_process::quoted(windows_process::wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = options.closeInput ? INVALID_HANDLE_VALUE : inRead.handle;
    startup.hStdOutput = options.outputFile ? outputFile.handle : outWrite.handle;
    startup.hStdError = errWrite.handle;
    PROCESS_INFORMATION process{};
    const std::wstring folder = options.workingFolder ? windows_process::wide(*options.workingFolder) : L"";
    // With no separate program name given, the program is taken from the first part of the command
    // line. CreateProcessW may change that buffer, hence the writable data().
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        options.workingFolder ? folder.c_str() : nullptr, &startup, &process))
        return {};
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
    inRead.close();
    outWrite.close();
    errWrite.close();
    outputFile.close();

    ProcessResult result;
    // Sends at most 65536 bytes a call: 100000 bytes go as 65536 and then 34464 when each write is
    // taken whole. Closing the pipe afterwards is what tells the program its input has ended.
    std::thread feeder([&] {
        std::size_t fed = 0;
        while (fed < options.input.size()) {
            DWORD written = 0;
            const DWORD size = static_cast<DWORD>(std::min<std::size_t>(options.input.size() - fed, 65536));
            if (!WriteFile(inWrite.handle, options.input.data() + fed, size, &written, nullptr))
                break;
            fed += written;
        }
        inWrite.close();
    });
    std::thread errors([&] { windows_process::drain(errRead.handle, result.err); });
    windows_process::drain(outRead.handle, result.out);
    // Both threads use this function's locals, so they must finish before it returns. Each output
    // goes to a string of its own, which needs no lock.
    errors.join();
    feeder.join();
    // A program can close its outputs before it ends, and until it ends there is no final exit
    // code to fetch.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    result.status = GetExitCodeProcess(process.hProcess, &status) ? static_cast<int>(status) : -1;
    return result;
}
#endif

// Whether standard error holds just the one line a usage error of `program` leaves: "program: ... (see
// 'program --help')".
inline bool isOneLineHint(const std::string &program, const std::string &err)
{
    // The first line break must also be the last character, which rules out a second line.
    return err.starts_with(program + ": ") && err.ends_with(" (see '" + program + " --help')\n") &&
           err.find('\n') == err.size() - 1;
}

} // namespace testing_support
