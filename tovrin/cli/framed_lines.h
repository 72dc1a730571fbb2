#pragma once

#include "platform/command/byte_streams.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <cstddef>

namespace tovrin {

// Lines of any bytes as tovrin-cli's line pipeline takes them, in the framing of line_framing: it cuts them into
// blocks after any CR LF, and FramedLineSplitter gives them back. An old file's text comes so from RepairedText.

// A stored text read with its trailer, framed as it comes.
class FramedTextSource final : public platform::ByteSource
{
public:
    FramedTextSource(StoredBytes &file, const StoredLayout &layout) : m_text(file, layout) {}
    std::size_t read(char *buffer, std::size_t size) override { return m_text.read(buffer, size); }

private:
    FramedText m_text;
};

} // namespace tovrin
