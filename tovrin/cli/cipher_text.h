#pragma once

#include "platform/command/byte_streams.h"
#include "platform/command/line_ends.h"
#include "platform/command/text_recoding.h"
#include "tovrin/cli/find_key/single_byte_search.h"
#include "tovrin/core/line_cipher_stream.h"
#include "tovrin/core/stored_text/stored_text_reader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovrin {

struct CipherSettings
{
    LineCipherStream::Direction direction = LineCipherStream::Direction::Encrypt;
    std::uint16_t key = 0;
    // The plain side's conversion, when the plain text is in another encoding than the code page: the input's
    // for Encrypt, the output's for Decrypt. Enciphered bytes are never converted. A converted text is no stored
    // text: it is read by the reading rules, and written without a trailer.
    platform::Recoder *recoder = nullptr;
    // Threads working on lines at once; 0: as many as the machine has to spare.
    unsigned workers = 0;
    // For an input without a trailer that matches: lines end only at CR LF, and a CR LF that reads better as two
    // bytes of its line under these models stays in it (see RepairedLines). None: the reading rules.
    const std::vector<TextModel> *repairModels = nullptr;
    // What follows every line of the result. CR LF gives the stored form; LF gives a plain text for Unix programs
    // instead: every line whole, whatever its bytes, with no trailer (a line that holds an LF byte is counted in
    // linesNeedingTrailer, as it reads back as two).
    platform::LineEnd lineEnd = platform::LineEnd::CrLf;
};

struct CipherReport
{
    std::size_t lines = 0;
    std::size_t linesNeedingTrailer = 0; // results that hold a zero, CR or LF byte (with LF line ends: an LF byte)
    bool trailerWritten = false;
    std::size_t substituted = 0; // characters the conversion made "?"
    // How the input was read: with its trailer, or by the reading rules (where its text ended at a zero byte, and
    // whether a trailer of this format that does not match followed it).
    TrailerState inputTrailer = TrailerState::None;
    std::optional<std::uint64_t> zeroAt;
    std::size_t joinedPairs = 0; // with repairModels: CR LF pairs kept inside a line
};

// An input to encipher or decipher: its bytes in order, and, where they may be a stored text with a trailer,
// the same bytes open to reading anywhere.
struct CipherInput
{
    platform::ByteSource &stream;
    StoredBytes *stored = nullptr;
};

// Enciphers or deciphers a text as opening it into an area, pressing Encrypt or Decrypt and saving the other
// area does: the input read in its stored form (exactly, where its trailer matches; else by the reading rules:
// lines end at CR LF, a lone CR or a lone LF, the text at the first zero byte), every line put through the
// cipher from the key, and the result written in the stored form with CR LF after every line (or as a plain text
// with LF after every line, see CipherSettings::lineEnd). The text streams
// through buffers of a fixed size, however long the file or its lines, and its lines are worked on by several
// threads at once; a trailer too large for memory waits in a temporary file. Throws what the source and the sink
// throw, platform::FileError for a temporary file that cannot be made, and StoredFileChanged.
CipherReport cipherText(const CipherInput &input, platform::ByteSink &sink, const CipherSettings &settings);

} // namespace tovrin
