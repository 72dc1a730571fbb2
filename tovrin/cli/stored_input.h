#pragma once

#include "platform/command/byte_streams.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tovrin {

// An input of tovrin-cli as the stored form of texts needs it: read in order from its start, and open to reading
// anywhere for the trailer after its text. A regular file is read where it lies. A pipe, a FIFO, a device or a
// terminal is first read to its end and kept, in memory while it is small and in a temporary file beyond that:
// whether a trailer follows its text, and what it holds, is known only at its end.
class StoredInput final : public StoredBytes
{
public:
    // Throws platform::FileError: ReadFailed, or CannotCreate when no temporary file can be made.
    explicit StoredInput(platform::InputStream &input);
    ~StoredInput() override;
    StoredInput(const StoredInput &) = delete;
    StoredInput &operator=(const StoredInput &) = delete;

    std::uint64_t size() const override { return m_size; }
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t size) override;

    // The bytes in order from the start.
    platform::ByteSource &stream() { return *m_stream; }

private:
    class KeptStream;

    platform::InputStream &m_input;
    std::uint64_t m_size = 0;
    bool m_kept = false;
    std::string m_memory;
    std::unique_ptr<platform::Spool> m_spool;
    std::unique_ptr<platform::ByteSource> m_ownStream;
    platform::ByteSource *m_stream = nullptr;
};

} // namespace tovrin
