#include "tovrin/cli/stored_input.h"

#include <algorithm>
#include <cstring>

namespace tovrin {

namespace {

constexpr std::size_t kInMemory = std::size_t(16) << 20; // kept in memory up to this size
constexpr std::size_t kReadSize = std::size_t(256) << 10;

} // namespace

// What was kept, read again from its start.
class StoredInput::KeptStream final : public platform::ByteSource
{
public:
    explicit KeptStream(StoredInput &input) : m_input(input) {}
    std::size_t read(char *buffer, std::size_t size) override
    {
        const std::size_t got = m_input.readAt(m_at, buffer, size);
        m_at += got;
        return got;
    }

private:
    StoredInput &m_input;
    std::uint64_t m_at = 0;
};

StoredInput::StoredInput(platform::InputStream &input) : m_input(input)
{
    if (const std::optional<std::uint64_t> size = input.regularSize()) {
        m_size = *size;
        m_stream = &input;
        return;
    }
    m_kept = true;
    std::string buffer(kReadSize, '\0');
    while (const std::size_t got = input.read(buffer.data(), buffer.size())) {
        const std::string_view bytes(buffer.data(), got);
        if (!m_spool && m_memory.size() + got > kInMemory) {
            m_spool = std::make_unique<platform::Spool>();
            m_spool->write(m_memory);
            std::string().swap(m_memory);
        }
        if (m_spool)
            m_spool->write(bytes);
        else
            m_memory += bytes;
        m_size += got;
    }
    m_ownStream = std::make_unique<KeptStream>(*this);
    m_stream = m_ownStream.get();
}

StoredInput::~StoredInput() = default;

std::size_t StoredInput::readAt(std::uint64_t offset, char *buffer, std::size_t size)
{
    if (!m_kept)
        return m_input.readAt(offset, buffer, size);
    if (m_spool)
        return m_spool->readAt(offset, buffer, size);
    if (offset >= m_memory.size())
        return 0;
    const std::size_t count = std::min<std::uint64_t>(size, m_memory.size() - offset);
    std::memcpy(buffer, m_memory.data() + offset, count);
    return count;
}

} // namespace tovrin
