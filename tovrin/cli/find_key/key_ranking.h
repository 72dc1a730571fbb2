#pragma once

#include "tovrin/cli/find_key/single_byte_search.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tovrin {

struct RankedKey
{
    std::uint16_t key;
    KeyScore score;
};

// Keys with the same low byte decipher the same text from the 9th byte of every line on (the key's high byte
// is multiplied out of the state by then), so they form a family.
inline std::uint8_t familyOf(std::uint16_t key)
{
    return static_cast<std::uint8_t>(key & 0xFF);
}

// The `top` most plausible keys among those `admitted` (all when none is given), best first, the ties in key
// order. Keys of one family stand together, where the family's best key stands, best first within it.
std::vector<std::vector<RankedKey>> rankKeys(const std::vector<KeyScore> &scores, std::size_t top,
                                             const std::function<bool(std::uint16_t)> &admitted = {});

} // namespace tovrin
