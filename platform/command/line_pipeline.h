#pragma once

#include "byte_streams.h"
#include "text_recoding.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Texts whose lines are worked on each on its own (enciphered, coded) go through several threads at once: the
// text is cut into blocks of whole lines, each block is worked on by whichever thread is free, and the results
// are written in the text's order. Memory stays within a few blocks whatever the text's size; a line too long
// for a block is worked on piece by piece in order instead.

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
};

struct PipelineOptions
{
    Recoder *input = nullptr;  // converts the input in order, before it is cut into blocks
    Recoder *output = nullptr; // converts the output in order, after the blocks are put back together
    bool endsAtZero = false;   // the text ends at its first zero byte; nothing after it is read
    unsigned workers = 0;      // threads working on blocks; 0: as many as the machine has to spare, up to 4
};

// Reads `source` to its end (or its text's end), has `work` done on it and writes the result to `sink`. Throws
// what the source, the sink and the workers throw, after every thread has stopped.
void runLinePipeline(ByteSource &source, ByteSink &sink, LineWork &work, const PipelineOptions &options);

} // namespace platform
