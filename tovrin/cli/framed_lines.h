#pragma once

#include "platform/command/byte_streams.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tovrin {

// Lines of any bytes as tovrin-cli's line pipeline takes them, in the framing of line_framing: it cuts them into
// blocks after any CR LF, and FramedLineSplitter gives them back. An old file's text comes so from RepairedText.

// A stored text read with its trailer, framed as it comes. Reads of any size are taken, a single byte too: the
// framing writes an escape whole, so a read too small for one is given from two bytes held here.
class FramedTextSource final : public platform::ByteSource
{
public:
    FramedTextSource(StoredBytes &file, const StoredLayout &layout) : m_text(file, layout) {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        if (m_heldUsed == m_heldSize && size >= m_held.size())
            return m_text.read(buffer, size);
        if (size == 0)
            return 0;
        if (m_heldUsed == m_heldSize) {
            m_heldSize = m_text.read(m_held.data(), m_held.size());
            m_heldUsed = 0;
        }
        const std::size_t given = std::min(size, m_heldSize - m_heldUsed);
        std::copy_n(m_held.data() + m_heldUsed, given, buffer);
        m_heldUsed += given;
        return given;
    }

private:
    FramedText m_text;
    std::array<char, 2> m_held{};
    std::size_t m_heldSize = 0;
    std::size_t m_heldUsed = 0;
};

} // namespace tovrin
