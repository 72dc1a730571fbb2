// The command-line programs on large files, timed as a user would run them: each command is started as its own
// process, its wall time and peak memory taken from the kernel, and compared with cp of the same file: each
// tovrin-cli run beside a cp run of its own input, the best run set against cp's best, and the median of the
// ratios of the pairs with their spread. Where the machine is busy, cp's own time varies, and the bests say most.
//
//   cli_bench [--folder DIR] [--mib N] [--old PATH] [--old-encoder PATH] [--replace]
//
// DIR (default /dev/shm where it exists, else $TMPDIR or /tmp) holds the files, and the temporary files the programs
// make (TMPDIR is set to it); N MiB (default 1024) is the size of the large texts. Files in the page cache and
// output to a file system in memory give the programs' own speed; on a disk the disk's speed is the limit. With
// --old, every tovrin-cli command is also run with the tovrin-cli at PATH (an earlier build), right after it, and
// the two outputs are compared; --old-encoder does the same for the encoder-cli commands that are set against
// iconv.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run
{
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long peakKiB = 0;
    int status = -1;
};

// Runs a program with its arguments, standard output to `output` (or /dev/null), and waits for it.
Run runProgram(const std::vector<std::string> &command, const std::string &output = "/dev/null")
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        // Notes on standard error are no part of the work timed.
        if (fd < 0 || null < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0)
            _exit(126);
        std::vector<char *> argv;
        for (const std::string &argument : command)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The best of a few runs, so that one disturbed by other work on the machine does not count.
Run bestOf(int times, const std::vector<std::string> &command, const std::string &output = "/dev/null")
{
    Run best;
    for (int i = 0; i < times; ++i) {
        const Run run = runProgram(command, output);
        if (run.status != 0) {
            std::string line;
            for (const std::string &argument : command)
                line += (line.empty() ? "" : " ") + argument;
            std::fprintf(stderr, "'%s' failed with status %d\n", line.c_str(), run.status);
            std::exit(1);
        }
        if (i == 0 || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

void writeFile(const std::string &path, std::size_t bytes, const auto &fill)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::string block;
    for (std::size_t written = 0; written < bytes; written += block.size()) {
        block = fill(std::min<std::size_t>(bytes - written, std::size_t(1) << 20));
        std::fwrite(block.data(), 1, block.size(), file);
    }
    std::fclose(file);
}

// Lines of 78 letters, spaces and punctuation and a CR LF: 80 bytes a line.
std::string proseLines(std::size_t bytes, std::mt19937 &random)
{
    static const std::string characters = "etaoinshrdlucmfwypvbgkjqxz     ,.ETAOINSHRDLU";
    std::string block(bytes, ' ');
    for (std::size_t i = 0; i < bytes; ++i)
        block[i] = i % 80 == 78 ? '\r' : i % 80 == 79 ? '\n' : characters[random() % characters.size()];
    return block;
}

// Russian one-line messages in UTF-8, about 80 bytes a line.
std::string russianLines(std::size_t bytes, std::mt19937 &random)
{
    static const std::vector<std::string> words = {"привет", "мир", "ключ", "сообщение", "строка", "Ёлка",
                                                   "код",    "и",   "на",   "Москва",    "текст",  "2024,"};
    std::string block;
    std::size_t line = 0;
    while (block.size() < bytes) {
        const std::string &word = words[random() % words.size()];
        block += word;
        line += word.size();
        if (line > 70) {
            block += '\n';
            line = 0;
        } else {
            block += ' ';
        }
    }
    // Cut at the block's size, then blank the word cut through, so no character is left in halves.
    block.resize(bytes);
    const std::size_t lastBreak = block.find_last_of(" \n");
    if (lastBreak != std::string::npos)
        std::fill(block.begin() + std::ptrdiff_t(lastBreak), block.end(), ' ');
    return block;
}

// Copies `from` up to its first zero byte.
void truncateAtZero(const std::string &from, const std::string &to)
{
    std::FILE *in = std::fopen(from.c_str(), "rb");
    std::FILE *out = std::fopen(to.c_str(), "wb");
    if (!in || !out) {
        std::perror(to.c_str());
        std::exit(1);
    }
    std::string buffer(std::size_t(1) << 20, '\0');
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in)) {
        const std::size_t zero = std::string_view(buffer.data(), got).find('\0');
        std::fwrite(buffer.data(), 1, std::min(zero, got), out);
        if (zero != std::string_view::npos)
            break;
    }
    std::fclose(in);
    std::fclose(out);
}

bool sameFiles(const std::string &first, const std::string &second)
{
    return runProgram({"cmp", "-s", first, second}).status == 0;
}

void readThrough(const std::string &path)
{
    Run run = runProgram({"cat", path});
    (void)run;
}

std::size_t sizeOf(const std::string &path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

void report(const char *what, const Run &run, std::size_t bytes, const Run *cp = nullptr)
{
    std::printf("%-44s %7.3f s %8.0f MB/s  peak %6.1f MiB", what, run.seconds, bytes / run.seconds / 1e6,
                run.peakKiB / 1024.0);
    if (cp)
        std::printf("  %.2f x cp", run.seconds / cp->seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    std::string folder;
    std::size_t mib = 1024;
    std::string oldTovrin;
    std::string oldEncoder;
    bool replace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--replace")
            replace = true;
        else if (i + 1 == argc)
            break;
        else if (option == "--folder")
            folder = argv[++i];
        else if (option == "--mib")
            mib = std::strtoul(argv[++i], nullptr, 10);
        else if (option == "--old")
            oldTovrin = argv[++i];
        else if (option == "--old-encoder")
            oldEncoder = argv[++i];
    }
    if (folder.empty()) {
        struct stat info
        {
        };
        const char *tmpdir = std::getenv("TMPDIR");
        folder = stat("/dev/shm", &info) == 0 ? "/dev/shm" : tmpdir ? tmpdir : "/tmp";
    }
    folder += "/vessik_cli_bench." + std::to_string(getpid());
    if (mkdir(folder.c_str(), 0700) != 0) {
        std::perror(folder.c_str());
        return 1;
    }
    // A trailer too large for memory, and a pipe's text, wait in temporary files: beside the others.
    setenv("TMPDIR", folder.c_str(), 1);
    const std::string tovrin = TOVRIN_CLI;
    const std::string encoder = ENCODER_CLI;
    const std::size_t bytes = mib << 20;
    std::mt19937 random(1);
    std::printf("files in %s, %zu MiB each\n", folder.c_str(), mib);

    const std::string plain = folder + "/lines.txt";
    writeFile(plain, bytes, [&](std::size_t n) { return proseLines(n, random); });
    readThrough(plain);
    const Run cp = bestOf(3, {"cp", plain, folder + "/copy.txt"});
    report("cp of 80-byte lines", cp, bytes);
    unlink((folder + "/copy.txt").c_str());

    // A tovrin-cli command timed, and with --old the same command of the earlier build after it, its -o file
    // beside the new one's and compared with it. Each run is paired with a cp of the command's input (its last
    // argument) to a new file right after it, and the ratio taken pair by pair, so that a change in the machine's
    // load meets both sides of a ratio alike. Each output is removed before its run, so that neither side pays
    // for freeing the file it replaces; with --replace, each run replaces the output of the run before, as a user
    // running a command again does, and cp its copy, after a first run of each that is not counted.
    const auto timeTovrin = [&](const char *what, int times, std::vector<std::string> command) {
        const auto timed = [&](const char *label, const std::vector<std::string> &line) {
            std::string output;
            for (std::size_t i = 0; i + 1 < line.size(); ++i)
                output = line[i] == "-o" ? line[i + 1] : output;
            const std::string copy = folder + "/copy.bin";
            Run best;
            Run bestCp;
            std::vector<double> ratios;
            if (replace) {
                bestOf(1, line);
                bestOf(1, {"cp", line.back(), copy});
            }
            for (int i = 0; i < std::max(times, 5); ++i) {
                if (!output.empty() && !replace)
                    unlink(output.c_str());
                const Run run = bestOf(1, line);
                if (!replace)
                    unlink(copy.c_str());
                const Run cpRun = bestOf(1, {"cp", line.back(), copy});
                ratios.push_back(run.seconds / cpRun.seconds);
                if (i == 0 || run.seconds < best.seconds)
                    best = run;
                if (i == 0 || cpRun.seconds < bestCp.seconds)
                    bestCp = cpRun;
            }
            unlink(copy.c_str());
            std::sort(ratios.begin(), ratios.end());
            report(label, best, bytes);
            std::printf("%-44s %.2f x cp's best; the pairs' median %.2f [%.2f-%.2f] of %zu\n", "",
                        best.seconds / bestCp.seconds, ratios[ratios.size() / 2], ratios.front(), ratios.back(),
                        ratios.size());
        };
        timed(what, command);
        if (oldTovrin.empty())
            return;
        command.front() = oldTovrin;
        std::string output;
        for (std::size_t i = 0; i + 1 < command.size(); ++i) {
            if (command[i] == "-o") {
                output = command[i + 1];
                command[i + 1] += ".old";
            }
        }
        timed((std::string("  old build: ") + what).c_str(), command);
        if (!output.empty()) {
            if (!sameFiles(output, output + ".old"))
                std::printf("  the two builds' outputs differ\n");
            unlink((output + ".old").c_str());
        }
    };

    const std::string enciphered = folder + "/lines.vkf";
    timeTovrin("tovrin-cli encrypt, 80-byte lines", 3,
               {tovrin, "encrypt", "-k", "12345", "--force", "-o", enciphered, plain});
    // Deciphering costs the same whatever the bytes: the plain file is a file of 80-byte lines to decipher, whose
    // result takes a trailer. What encrypt wrote has its trailer, read with the lines.
    const std::string deciphered = folder + "/back.txt";
    timeTovrin("tovrin-cli decrypt, 80-byte lines", 3,
               {tovrin, "decrypt", "-k", "12345", "--force", "-o", deciphered, plain});
    timeTovrin("tovrin-cli decrypt of what encrypt wrote", 3,
               {tovrin, "decrypt", "-k", "12345", "--force", "-o", deciphered, enciphered});
    // The same file as older copies wrote it: its text before the zero byte alone.
    const std::string old = folder + "/old.vkf";
    truncateAtZero(enciphered, old);
    timeTovrin("tovrin-cli decrypt --repair of it as older copies wrote it", 1,
               {tovrin, "decrypt", "--repair", "-k", "12345", "--force", "-o", deciphered, old});
    unlink(old.c_str());
    timeTovrin("tovrin-cli encrypt to standard output", 3, {tovrin, "encrypt", "-k", "12345", plain});
    unlink(deciphered.c_str());

    const std::string small = folder + "/small.vkf";
    writeFile(folder + "/small.txt", std::size_t(1) << 20, [&](std::size_t n) { return proseLines(n, random); });
    bestOf(1, {tovrin, "encrypt", "-k", "4242", "--force", "-o", small, folder + "/small.txt"});
    report("tovrin-cli find-key, 1 MiB", bestOf(3, {tovrin, "find-key", small}), std::size_t(1) << 20);
    unlink(plain.c_str());
    unlink(enciphered.c_str());

    const std::string oneLine = folder + "/one-line.txt";
    writeFile(oneLine, bytes, [&](std::size_t n) {
        std::string block = proseLines(n, random);
        for (char &c : block)
            c = c == '\r' || c == '\n' ? ' ' : c;
        return block;
    });
    timeTovrin("tovrin-cli encrypt, one line", 1,
               {tovrin, "encrypt", "-k", "12345", "--force", "-o", enciphered, oneLine});
    // The enciphered line holds zero bytes, where its text ends; deciphering the plain line does the same work.
    timeTovrin("tovrin-cli decrypt, one line", 1,
               {tovrin, "decrypt", "-k", "12345", "--force", "-o", deciphered, oneLine});
    unlink(oneLine.c_str());
    unlink(enciphered.c_str());
    unlink(deciphered.c_str());

    // The most lines a text can hold, each growing from LF to CR LF: the most bookkeeping and output a byte.
    const std::string emptyLines = folder + "/empty-lines.txt";
    writeFile(emptyLines, bytes, [](std::size_t n) { return std::string(n, '\n'); });
    timeTovrin("tovrin-cli encrypt, empty lines", 1,
               {tovrin, "encrypt", "-k", "12345", "--force", "-o", enciphered, emptyLines});
    unlink(emptyLines.c_str());
    unlink(enciphered.c_str());

    const std::string messages = folder + "/messages.txt";
    writeFile(messages, bytes, [&](std::size_t n) { return russianLines(n, random); });
    readThrough(messages);
    const std::string code = folder + "/messages.code";
    report("encoder-cli encode, UTF-8 lines",
           bestOf(3, {encoder, "encode", "-k", "ключ", "--force", "-o", code, messages}), bytes);
    report("encoder-cli decode, UTF-8 lines",
           bestOf(3, {encoder, "decode", "-k", "ключ", "--force", "-o", deciphered, code}), bytes);
    const std::string longMessage = folder + "/long-message.txt";
    writeFile(longMessage, bytes, [&](std::size_t n) {
        std::string block = russianLines(n, random);
        for (char &c : block)
            c = c == '\n' ? ' ' : c;
        return block;
    });
    report("encoder-cli encode, one line",
           bestOf(1, {encoder, "encode", "-k", "ключ", "--force", "-o", code, longMessage}), bytes);
    unlink(longMessage.c_str());
    report("encoder-cli encode, cp1251 bytes",
           bestOf(3, {encoder, "encode", "--encoding", "cp1251", "-k", "key", "--force", "-o", code, messages}), bytes);

    // KOI8-R against iconv on the same text: iconv -t koi8-r makes the KOI8-R form of the UTF-8 lines, which
    // encoder-cli then encodes; its code is decoded against iconv -f koi8-r of that form, a file of the same size.
    // Each pair runs in turn, best of 5, so that both see the machine alike; with --old-encoder the earlier build
    // runs in the same rounds and the outputs are compared.
    const std::string koi8 = folder + "/messages.koi8";
    const std::string koi8Code = folder + "/messages.koi8.code";
    const std::string koi8Back = folder + "/back.koi8";
    const std::string koi8Key = "\xCB\xCC\xC0\xDE"; // "ключ"
    bestOf(1, {"iconv", "-f", "utf-8", "-t", "koi8-r", messages}, koi8);
    const std::size_t koi8Bytes = sizeOf(koi8);
    const auto timeAgainstIconv = [&](const char *coding, const std::vector<std::string> &iconv,
                                      const std::string &input, const std::string &output) {
        const auto command = [&](const std::string &program, const std::string &to) {
            return std::vector<std::string>{program, coding,    "--encoding", "koi8-r", "-k",
                                            koi8Key, "--force", "-o",         to,       input};
        };
        const bool withOld = !oldEncoder.empty();
        Run best;
        Run bestIconv;
        Run bestOld;
        for (int round = 0; round < 5; ++round) {
            const Run run = bestOf(1, command(encoder, output));
            const Run converted = bestOf(1, iconv, folder + "/iconv.out");
            const Run oldRun = withOld ? bestOf(1, command(oldEncoder, output + ".old")) : Run{};
            if (round == 0 || run.seconds < best.seconds)
                best = run;
            if (round == 0 || converted.seconds < bestIconv.seconds)
                bestIconv = converted;
            if (round == 0 || oldRun.seconds < bestOld.seconds)
                bestOld = oldRun;
        }
        unlink((folder + "/iconv.out").c_str());
        std::string what = iconv[0];
        for (std::size_t i = 1; i + 1 < iconv.size(); ++i)
            what += " " + iconv[i];
        // MB/s of the KOI8-R text, whichever side it is on; and the CPU time of every thread of the command.
        const auto againstIconv = [&](const std::string &name, const Run &run) {
            std::printf("%-44s %7.3f s %8.0f MB/s  peak %6.1f MiB  CPU %.3f s  %.2f x iconv (CPU %.2f x)\n",
                        name.c_str(), run.seconds, koi8Bytes / run.seconds / 1e6, run.peakKiB / 1024.0, run.cpuSeconds,
                        run.seconds / bestIconv.seconds, run.cpuSeconds / bestIconv.cpuSeconds);
        };
        againstIconv(what, bestIconv);
        what = std::string("encoder-cli ") + coding + " --encoding koi8-r";
        againstIconv(what, best);
        if (!withOld)
            return;
        againstIconv("  old build: " + what, bestOld);
        if (!sameFiles(output, output + ".old"))
            std::printf("  the two builds' outputs differ\n");
        unlink((output + ".old").c_str());
    };
    timeAgainstIconv("encode", {"iconv", "-f", "utf-8", "-t", "koi8-r", messages}, koi8, koi8Code);
    timeAgainstIconv("decode", {"iconv", "-f", "koi8-r", "-t", "utf-8", koi8}, koi8Code, koi8Back);
    unlink(koi8.c_str());
    unlink(koi8Code.c_str());
    unlink(koi8Back.c_str());
    unlink(messages.c_str());
    unlink(code.c_str());
    unlink(deciphered.c_str());
    unlink(small.c_str());
    unlink((folder + "/small.txt").c_str());
    rmdir(folder.c_str());
    return 0;
}
