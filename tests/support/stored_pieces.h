#pragma once

#include "tovrin/core/stored_text/stored_text_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// A whole text and its stored file at once, in memory, for callers that hold both anyway (the tests and the fuzz
// target); the programs stream. A text is its pieces between line breaks: n breaks give n + 1 pieces, the last one
// empty when the text ends with a break.

// The stored file of the text, as the programs write it.
std::string storeText(const std::vector<std::string> &pieces);

struct StoredPieces
{
    TrailerState trailer = TrailerState::None;
    std::vector<std::string> pieces;
};

// The text of a stored file as the programs read it, exactly where its trailer matches, else by the reading rules,
// and what its trailer was found to be.
StoredPieces readStoredText(std::string_view file);

} // namespace tovrin
