#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

// What a finished program left: its exit status (-1 when a signal ended it) and what it wrote.
struct ProcessResult
{
    int status = -1;
    std::string out;
    std::string err;
};

struct ProcessOptions
{
    std::string input;                        // given on standard input
    bool closeInput = false;                  // start it with standard input closed instead
    std::optional<std::string> outputFile;    // standard output to this file (appended) instead of a pipe
    std::optional<rlim_t> fileSizeLimit;      // RLIMIT_FSIZE, with SIGXFSZ ignored, as a full disk
    std::optional<std::string> workingFolder; // where it starts
};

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

inline ProcessOptions withFileSizeLimit(rlim_t bytes)
{
    ProcessOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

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
            close(fd);
        } else {
            dup2(out[1], STDOUT_FILENO);
        }
        dup2(err[1], STDERR_FILENO);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (options.fileSizeLimit) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(125);
        }
        if (options.workingFolder && chdir(options.workingFolder->c_str()) != 0)
            _exit(125);
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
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
    int outFd = out[0];
    int errFd = err[0];
    char buffer[65536];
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
            if (p.revents == 0)
                continue;
            if (p.fd == inFd) {
                const ssize_t written = write(inFd, options.input.data() + fed, options.input.size() - fed);
                if (written > 0)
                    fed += static_cast<std::size_t>(written);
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
    if (inFd >= 0)
        close(inFd);
    int status = 0;
    waitpid(child, &status, 0);
    std::signal(SIGPIPE, savedPipeHandler);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Whether standard error holds just the one line a usage error of `program` leaves: "program: ... (see
// 'program --help')".
inline bool isOneLineHint(const std::string &program, const std::string &err)
{
    return err.starts_with(program + ": ") && err.ends_with(" (see '" + program + " --help')\n") &&
           err.find('\n') == err.size() - 1;
}

} // namespace testing_support
