#pragma once

#include "byte_streams.h"
#include "line_cipher_stream.h"
#include "text_recoding.h"

#include <cstddef>
#include <cstdint>

namespace tovrin {

struct CipherSettings
{
    LineCipherStream::Direction direction = LineCipherStream::Direction::Encrypt;
    std::uint16_t key = 0;
    // The plain side's conversion, when the plain text is in another encoding than the code page: the input's
    // for Encrypt, the output's for Decrypt. Enciphered bytes are never converted.
    platform::Recoder *recoder = nullptr;
    // Threads working on lines at once; 0: as many as the machine has to spare.
    unsigned workers = 0;
};

struct CipherReport
{
    std::size_t lines = 0;
    std::size_t linesNotReadBack = 0; // results holding a zero, CR or LF byte
    std::size_t substituted = 0;      // characters the conversion made "?"
};

// Enciphers or deciphers a text file as opening it into an area, pressing Encrypt or Decrypt and saving the
// other area does: the input read by the reading rules (lines end at CR LF, a lone CR or a lone LF, the text
// at the first zero byte), every line put through the cipher from the key, each result written up to its
// first zero byte and followed by CR LF. The text streams through buffers of a fixed size, however long the
// file or its lines, and its lines are worked on by several threads at once. Throws what the source and the
// sink throw.
CipherReport cipherText(platform::ByteSource &source, platform::ByteSink &sink, const CipherSettings &settings);

} // namespace tovrin
