// The pipeline that has a text's lines worked on by several threads: the result is the text's lines worked on
// one after another, in their order, whatever the lengths of the lines and the number of threads, and a failure
// anywhere ends it with that failure.

#include "platform/command/line_pipeline.h"
#include "tests/support/byte_stream_doubles.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using testing_support::MemorySink;
using testing_support::MemorySource;

namespace {

using platform::FileError;

// Writes every line's length in brackets in place of the line, "^" where the whole text starts: a line cut
// anywhere but at its end, or a block out of order, shows.
class MeasuringWorker final : public platform::LineWorker
{
public:
    explicit MeasuringWorker(bool failing) : m_failing(failing) {}

    void begin(bool textStart) override
    {
        m_starts = textStart;
        m_length = 0;
    }
    void piece(char *bytes, std::size_t size, std::string &out) override
    {
        if (m_failing && size > 0)
            throw std::runtime_error("worker failed");
        if (m_starts)
            out += '^';
        m_starts = false;
        for (std::size_t i = 0; i < size; ++i) {
            if (bytes[i] == '\n') {
                out += "[" + std::to_string(m_length) + "]\n";
                m_length = 0;
            } else {
                ++m_length;
            }
        }
    }
    void finish(std::string &out) override
    {
        if (m_length > 0)
            out += "[" + std::to_string(m_length) + "]";
        m_length = 0;
    }

private:
    bool m_failing;
    bool m_starts = false;
    std::size_t m_length = 0;
};

class MeasuringWork final : public platform::LineWork
{
public:
    explicit MeasuringWork(bool failing = false) : m_failing(failing) {}
    std::size_t afterLastLine(std::string_view bytes) const override
    {
        const std::size_t found = bytes.rfind('\n');
        return found == std::string_view::npos ? 0 : found + 1;
    }
    platform::LineWorker &newWorker() override
    {
        return *m_workers.emplace_back(std::make_unique<MeasuringWorker>(m_failing));
    }

private:
    bool m_failing;
    std::vector<std::unique_ptr<MeasuringWorker>> m_workers;
};

std::string measuredOneByOne(const std::string &text)
{
    std::string out = text.empty() ? "" : "^";
    std::size_t length = 0;
    for (const char c : text) {
        if (c == '\n') {
            out += "[" + std::to_string(length) + "]\n";
            length = 0;
        } else {
            ++length;
        }
    }
    if (length > 0)
        out += "[" + std::to_string(length) + "]";
    return out;
}

// Reads of random sizes up to this, so that blocks and lines are cut anywhere.
constexpr std::size_t kReadPiece = 200000;

std::string randomText(std::mt19937 &random, std::size_t lines, std::size_t longest)
{
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += std::string(random() % (longest + 1), static_cast<char>('a' + random() % 26));
        if (i + 1 < lines || random() % 2)
            text += '\n';
    }
    return text;
}

struct TextCase
{
    const char *name;
    std::size_t lines;
    std::size_t longest;
    unsigned workers;
};

class Pipeline : public testing::TestWithParam<TextCase>
{
};

TEST_P(Pipeline, GivesTheLinesWorkedOnInTheirOrder)
{
    std::mt19937 random(static_cast<unsigned>(GetParam().lines * 7 + GetParam().workers));
    for (int round = 0; round < 3; ++round) {
        const std::string text = randomText(random, GetParam().lines, GetParam().longest);
        MemorySource source(text, kReadPiece, true);
        MemorySink sink;
        MeasuringWork work;
        platform::PipelineOptions options;
        options.workers = GetParam().workers;
        platform::runLinePipeline(source, sink, work, options);
        ASSERT_TRUE(sink.bytes() == measuredOneByOne(text)) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Pipeline,
                         testing::Values(TextCase{"Empty", 0, 0, 2}, TextCase{"OneShortLine", 1, 10, 2},
                                         TextCase{"ManyShortLinesOneWorker", 100000, 30, 1},
                                         TextCase{"ManyShortLinesFourWorkers", 100000, 30, 4},
                                         TextCase{"LinesAroundTheBlockSize", 30, 600000, 3},
                                         TextCase{"LinesLongerThanABlock", 4, 3000000, 2},
                                         TextCase{"AsManyWorkersAsTheMachineSpares", 20000, 100, 0}),
                         [](const testing::TestParamInfo<TextCase> &row) { return std::string(row.param.name); });

TEST(PipelineText, EndsAtAZeroWhenAsked)
{
    const std::string text = std::string("one\ntwo") + '\0' + "three\n";
    MemorySource source(text, kReadPiece, true);
    MemorySink sink;
    MeasuringWork work;
    platform::PipelineOptions options;
    options.endsAtZero = true;
    const platform::PipelineResult result = platform::runLinePipeline(source, sink, work, options);
    EXPECT_EQ(sink.bytes(), "^[3]\n[3]");
    EXPECT_EQ(result.zeroAt, std::optional<std::uint64_t>(7));
}

// Each worker notes how many bytes it gave since its last notes; the work's writer gets every block's notes with
// that block's bytes, in the text's order, and writes after the last block.
struct ByteCount final : public platform::LineNotes
{
    std::size_t bytes = 0;
};

class NotingWorker final : public platform::LineWorker
{
public:
    void begin(bool textStart) override { m_measuring.begin(textStart); }
    void piece(char *bytes, std::size_t size, std::string &out) override
    {
        const std::size_t before = out.size();
        m_measuring.piece(bytes, size, out);
        m_given += out.size() - before;
    }
    void finish(std::string &out) override
    {
        const std::size_t before = out.size();
        m_measuring.finish(out);
        m_given += out.size() - before;
    }
    std::unique_ptr<platform::LineNotes> takeNotes() override
    {
        auto notes = std::make_unique<ByteCount>();
        notes->bytes = m_given;
        m_given = 0;
        return notes;
    }

private:
    MeasuringWorker m_measuring{false};
    std::size_t m_given = 0;
};

class NotingWork final : public platform::LineWork
{
public:
    std::size_t afterLastLine(std::string_view bytes) const override
    {
        const std::size_t found = bytes.rfind('\n');
        return found == std::string_view::npos ? 0 : found + 1;
    }
    platform::LineWorker &newWorker() override { return *m_workers.emplace_back(std::make_unique<NotingWorker>()); }
    void write(std::string_view bytes, std::unique_ptr<platform::LineNotes> notes, platform::ByteSink &sink) override
    {
        mismatches += static_cast<const ByteCount &>(*notes).bytes == bytes.size() ? 0 : 1;
        ++blocks;
        sink.write(bytes);
    }
    void finishOutput(platform::ByteSink &sink) override { sink.write("|end"); }

    std::size_t mismatches = 0;
    std::size_t blocks = 0;

private:
    std::vector<std::unique_ptr<NotingWorker>> m_workers;
};

TEST(PipelineText, NotesReachTheWriterWithTheirBlock)
{
    std::mt19937 random(12);
    // Short lines in many blocks, and lines longer than a block, which go a piece at a time.
    for (const std::size_t longest : {std::size_t(40), std::size_t(3000000)}) {
        const std::string text = randomText(random, longest > 100 ? 5 : 200000, longest);
        MemorySource source(text);
        MemorySink sink;
        NotingWork work;
        platform::PipelineOptions options;
        options.workers = 3;
        platform::runLinePipeline(source, sink, work, options);
        EXPECT_TRUE(sink.bytes() == measuredOneByOne(text) + "|end");
        EXPECT_GT(work.blocks, 2u);
        EXPECT_EQ(work.mismatches, 0u);
    }
}

TEST(PipelineText, ConvertsTheInputBeforeAndTheOutputAfter)
{
    const platform::CodePage &cp1251 = platform::CodePage::windows(1251);
    const auto input = platform::recoderToCodePage("UTF-8", cp1251);
    const auto output = platform::recoderFromCodePage(cp1251, "UTF-16LE");
    MemorySource source("яя\nя\n", kReadPiece, true);
    MemorySink sink;
    MeasuringWork work;
    platform::PipelineOptions options;
    options.input = input.get();
    options.output = output.get();
    platform::runLinePipeline(source, sink, work, options);
    // The lines are measured in Windows-1251 bytes and the result comes out in UTF-16.
    EXPECT_EQ(sink.bytes(), std::string("^\0[\0"
                                        "2\0]\0\n\0[\0"
                                        "1\0]\0\n\0",
                                        18));
}

#ifndef _WIN32 // Windows has no limit on a user's threads to set (and no fork to set it in)
// Where the system starts fewer threads than asked for (a limit on a user's processes), the text goes through
// those that started, or through the calling thread alone, with the same result.
class PipelineWithFewThreads : public testing::TestWithParam<rlim_t>
{
};

TEST_P(PipelineWithFewThreads, GivesTheSameResult)
{
    std::mt19937 random(11);
    const std::string text =
        randomText(random, 50000, 40) + std::string(3000000, 'x') + "\n" + randomText(random, 10, 5);
    const pid_t child = fork();
    if (child == 0) {
        // The limit binds another user than root; every thread of the user's counts.
        const rlimit limit{GetParam(), GetParam()};
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0 ||
            setrlimit(RLIMIT_NPROC, &limit) != 0)
            _exit(3);
        MemorySource source(text, kReadPiece, true);
        MemorySink sink;
        MeasuringWork work;
        platform::PipelineOptions options;
        options.workers = 4;
        platform::runLinePipeline(source, sink, work, options);
        _exit(sink.bytes() == measuredOneByOne(text) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PipelineWithFewThreads, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<rlim_t> &row) {
                             return std::to_string(row.param) + "ThreadsInAll";
                         });
#endif

struct FailureCase
{
    const char *name;
    bool sourceFails;
    bool workerFails;
    std::size_t sinkLimit;
    const char *what;
};

class PipelineFailures : public testing::TestWithParam<FailureCase>
{
};

TEST_P(PipelineFailures, EndTheRunWithTheFailure)
{
    std::mt19937 random(9);
    MemorySource source(randomText(random, 200000, 40), kReadPiece, true, GetParam().sourceFails);
    MemorySink sink(GetParam().sinkLimit);
    MeasuringWork work(GetParam().workerFails);
    try {
        platform::runLinePipeline(source, sink, work, {});
        FAIL() << "no failure";
    } catch (const std::exception &error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().what), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PipelineFailures,
                         testing::Values(FailureCase{"SourceFails", true, false, std::string::npos, "read error"},
                                         FailureCase{"WorkerFails", false, true, std::string::npos, "worker failed"},
                                         FailureCase{"SinkFails", false, false, 100000, "write error"}),
                         [](const testing::TestParamInfo<FailureCase> &row) { return std::string(row.param.name); });

} // namespace
