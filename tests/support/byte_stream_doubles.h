#pragma once

// Byte sources and sinks in memory for the tests of the command-line programs' pipelines: a source that hands its
// bytes out in pieces of a chosen or random size, and a sink that keeps what it is given.

#include "platform/command/byte_streams.h"
#include "platform/core/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace testing_support {

// Hands out its bytes in reads of at most `piece` bytes each, or of random sizes up to `piece` when `randomSizes`;
// with `failAtEnd`, the read at the end fails as a disk would instead of ending the input.
class MemorySource final : public platform::ByteSource
{
public:
    explicit MemorySource(std::string bytes, std::size_t piece = std::string::npos, bool randomSizes = false,
                          bool failAtEnd = false)
        : m_bytes(std::move(bytes)), m_piece(piece), m_randomSizes(randomSizes), m_failAtEnd(failAtEnd)
    {
    }

    std::size_t read(char *buffer, std::size_t size) override
    {
        if (m_at == m_bytes.size() && m_failAtEnd)
            throw platform::FileError(platform::FileError::Kind::ReadFailed, EIO);
        const std::size_t piece = m_randomSizes ? 1 + m_random() % m_piece : m_piece;
        const std::size_t count = std::min({size, piece, m_bytes.size() - m_at});
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }

private:
    std::string m_bytes;
    std::size_t m_piece;
    bool m_randomSizes;
    bool m_failAtEnd;
    std::size_t m_at = 0;
    std::mt19937 m_random{4};
};

// Keeps what it is given; once it would hold more than `limit` bytes, fails as a full disk does.
class MemorySink final : public platform::ByteSink
{
public:
    explicit MemorySink(std::size_t limit = std::string::npos) : m_limit(limit) {}

    void write(std::string_view bytes) override
    {
        if (m_bytes.size() + bytes.size() > m_limit)
            throw platform::FileError(platform::FileError::Kind::WriteFailed, ENOSPC);
        m_bytes += bytes;
    }
    const std::string &bytes() const { return m_bytes; }

private:
    std::size_t m_limit;
    std::string m_bytes;
};

} // namespace testing_support
