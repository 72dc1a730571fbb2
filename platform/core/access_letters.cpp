#include "platform/core/access_letters.h"

#include <bitset>
#include <optional>

namespace platform {

namespace {

// The slot of a character that can be an access letter: 0..9 for the digits, 10..35 for the letters in
// either case; nothing for every other character, non-Latin letters included.
std::optional<std::size_t> letterSlot(char16_t character)
{
    if (character >= u'0' && character <= u'9')
        return static_cast<std::size_t>(character - u'0');
    if (character >= u'A' && character <= u'Z')
        return static_cast<std::size_t>(10 + (character - u'A'));
    if (character >= u'a' && character <= u'z')
        return static_cast<std::size_t>(10 + (character - u'a'));
    return std::nullopt;
}

} // namespace

std::vector<int> accessLetterPositions(const std::vector<std::u16string> &captions)
{
    std::bitset<36> taken;
    std::vector<int> positions;
    positions.reserve(captions.size());
    for (const std::u16string &caption : captions) {
        int position = -1;
        for (std::size_t i = 0; i < caption.size(); ++i) {
            const auto slot = letterSlot(caption[i]);
            if (slot && !taken.test(*slot)) {
                taken.set(*slot);
                position = static_cast<int>(i);
                break;
            }
        }
        positions.push_back(position);
    }
    return positions;
}

} // namespace platform
