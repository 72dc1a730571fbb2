#pragma once

#include "platform/command/byte_streams.h"
#include "tovrin/cli/find_key/single_byte_search.h"
#include "tovrin/cli/repaired_text.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The lines of a file written before texts were stored with their trailer, as RepairedText reads them, in segments.
class RepairedLines final : public TextLineSource
{
public:
    // Throws std::invalid_argument without a model. `judges` and `chunkBytes` as for RepairedText.
    RepairedLines(platform::ByteSource &input, std::uint16_t key, std::vector<TextModel> models, unsigned judges = 0,
                  std::size_t chunkBytes = RepairedText::kChunkBytes);

    bool read(std::vector<TextSegment> &segments) override;

    // CR LF pairs taken for bytes of a line so far.
    std::size_t joined() const { return m_text.joined(); }
    // After the end: where a zero byte ended the text, if one did.
    std::optional<std::uint64_t> zeroAt() const { return m_text.zeroAt(); }

private:
    RepairedText m_text;
    FramedLineSplitter m_splitter;
    std::string m_buffer;
    bool m_done = false;
};

} // namespace tovrin
