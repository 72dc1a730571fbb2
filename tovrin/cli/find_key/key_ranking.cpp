#include "tovrin/cli/find_key/key_ranking.h"

#include <algorithm>
#include <array>

namespace tovrin {

std::vector<std::vector<RankedKey>> rankKeys(const std::vector<KeyScore> &scores, std::size_t top,
                                             const std::function<bool(std::uint16_t)> &admitted)
{
    std::vector<RankedKey> keys;
    keys.reserve(scores.size());
    for (std::size_t key = 0; key < scores.size(); ++key) {
        const auto k = static_cast<std::uint16_t>(key);
        if (!admitted || admitted(k))
            keys.push_back({k, scores[key]});
    }
    const auto better = [](const RankedKey &a, const RankedKey &b) {
        return a.score.total != b.score.total ? a.score.total > b.score.total : a.key < b.key;
    };
    const std::size_t count = std::min(top, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count), keys.end(), better);
    keys.resize(count);

    std::vector<std::vector<RankedKey>> families;
    std::array<int, 256> familyAt;
    familyAt.fill(-1);
    for (const RankedKey &key : keys) {
        int &at = familyAt[familyOf(key.key)];
        if (at < 0) {
            at = static_cast<int>(families.size());
            families.emplace_back();
        }
        families[static_cast<std::size_t>(at)].push_back(key);
    }
    return families;
}

} // namespace tovrin
