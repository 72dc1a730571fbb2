#pragma once

#include "platform/command/byte_streams.h"
#include "platform/command/text_recoding.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Texts whose lines are worked on each on its own (enciphered, coded) go through several threads at once: the
// text is cut into blocks of whole lines, each block is worked on by whichever thread is free, and the results
// are written in the text's order. Memory stays within a few blocks whatever the text's size; a line too long
// for a block is worked on piece by piece in order instead, with what can be done ahead of the order done on
// the threads side by side.

// What a worker hands to the work's writer beside the result of a block: a work's own kind of notes.
class LineNotes
{
public:
    virtual ~LineNotes() = default;
};

// Works on texts of whole lines, in pieces; one worker is used by one thread at a time.
class LineWorker
{
public:
    virtual ~LineWorker() = default;

    // A new text starts; `textStart` tells whether it is the start of the whole input or a block after others.
    virtual void begin(bool textStart) = 0;
    // The next piece of the text; a line may cross pieces. The result is appended to `out`; the piece's bytes
    // may be changed.
    virtual void piece(char *bytes, std::size_t size, std::string &out) = 0;
    // The text has ended: what is left is appended to `out`.
    virtual void finish(std::string &out) = 0;
    // What the work's writer needs to know of the pieces since the last call besides their result: asked for
    // after each block, and after each piece of a line too long for a block. None by default.
    virtual std::unique_ptr<LineNotes> takeNotes() { return nullptr; }
    // What LineWork::workAhead() did for the next piece, before piece() is called for it.
    virtual void takeAhead(std::unique_ptr<LineNotes> ahead) { static_cast<void>(ahead); }
};

// What a line-by-line program tells the pipeline.
class LineWork
{
public:
    virtual ~LineWork() = default;

    // Where `bytes` may be cut so that both sides hold whole lines: just after its last line end, 0 when it holds
    // none. A line end that the bytes after it could still change (a CR that may be followed by an LF) does not
    // count.
    virtual std::size_t afterLastLine(std::string_view bytes) const = 0;
    // A worker for one more thread; the work keeps it, so that it can sum up what its workers found.
    virtual LineWorker &newWorker() = 0;
    // Writes the result of a block (converted, where the output is) with the notes its worker took, in the
    // text's order, on the one thread that writes: by default the bytes as they are.
    virtual void write(std::string_view bytes, std::unique_ptr<LineNotes> notes, ByteSink &sink)
    {
        static_cast<void>(notes);
        sink.write(bytes);
    }
    // For a piece of a line too long for a block: the part of its work that needs nothing of the pieces before
    // it but the bytes just before it (`before`, up to 16), done on any thread, several pieces at once, while
    // the pieces go through their worker one after the other. What it gives reaches the worker with the piece;
    // it may change the piece's bytes. Nothing by default.
    virtual std::unique_ptr<LineNotes> workAhead(char *bytes, std::size_t size, std::string_view before) const
    {
        static_cast<void>(bytes);
        static_cast<void>(size);
        static_cast<void>(before);
        return nullptr;
    }
    // After the last block: anything to write after the text.
    virtual void finishOutput(ByteSink &sink) { static_cast<void>(sink); }
};

struct PipelineOptions
{
    Recoder *input = nullptr;  // converts the input in order, before it is cut into blocks
    Recoder *output = nullptr; // converts the output in order, after the blocks are put back together
    bool endsAtZero = false;   // the text ends at its first zero byte; nothing after it is read
    unsigned workers = 0;      // threads working on blocks; 0: as many as the machine has to spare, up to 4
};

struct PipelineResult
{
    // With endsAtZero: where the zero byte that ended the text was, counted in the (converted) input.
    std::optional<std::uint64_t> zeroAt;
};

// Reads `source` to its end (or its text's end), has `work` done on it and writes the result to `sink`. Throws
// what the source, the sink and the workers throw, after every thread has stopped.
PipelineResult runLinePipeline(ByteSource &source, ByteSink &sink, LineWork &work, const PipelineOptions &options);

} // namespace platform
