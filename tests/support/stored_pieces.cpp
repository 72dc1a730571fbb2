/*
 * Passes whole texts through the stored-text writer and reader in memory. Reading examines the
 * file's layout first, since the reader needs it, and then joins the segments back into pieces.
 */
#include "tests/support/stored_pieces.h"

#include "tovrin/core/stored_text/stored_text_writer.h"

namespace tovrin {

std::string storeText(const std::vector<std::string> &pieces)
{
    StoredFileBuilder builder;
    for (const std::string &piece : pieces)
        builder.addPiece(piece);
    return builder.finish();
}

StoredPieces readStoredText(std::string_view file)
{
    MemoryBytes bytes(file);
    const StoredLayout layout = examineStoredFile(bytes);
    StoredTextReader reader(bytes, layout);
    // One empty piece is there from the start for back() to extend: "ab", then "c" ending its
    // line, give "abc" and a new empty piece.
    StoredPieces result{layout.trailer, {""}};
    std::vector<TextSegment> segments;
    while (reader.read(segments)) {
        for (const TextSegment &segment : segments) {
            result.pieces.back() += segment.bytes;
            if (segment.endsLine)
                result.pieces.emplace_back();
        }
        segments.clear();
    }
    return result;
}

} // namespace tovrin
