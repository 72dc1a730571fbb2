// Many lines at once, in their fast form: the plain form is plain_line_cipher.h (or EncryptLine and DecryptLine)
// applied to each line in turn. Here lines run side by side, one vector lane each, so that the processor works on
// many independent chains at once. The tests (lines of mixed lengths, every byte value) and the line_cipher_fuzz
// target hold the result equal, line for line, to the one-line forms and to plain_line_cipher.h.

#include "tovrin/core/line_cipher_batch.h"

#include "tovrin/core/line_cipher.h"

#include <cstdint>

// The vector form needs SSE2 (always there on x86-64) and the GNU dialect (attributes, an empty asm);
// TOVRIN_PLAIN_CIPHER leaves it out, so that the plain form can be tested.
#if defined(__SSE2__) && defined(__GNUC__) && !defined(TOVRIN_PLAIN_CIPHER)
#define TOVRIN_LINE_CIPHER_BATCH_SSE2 1
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <utility>
#include <vector>
#endif

namespace tovrin {

#if defined(TOVRIN_LINE_CIPHER_BATCH_SSE2)
namespace {

// Lines side by side, one 16-bit lane each, 16 bytes of every line per step: the rows are transposed so that
// one vector holds the same positions of eight lines, the cipher runs down the positions, and the result is
// transposed back. Each byte of a lane waits for the one before, so two groups of eight lines go through a step
// together and the processor overlaps their chains. Lanes of a group should finish at about the same time
// (see cipherLines); a line that outlasts its group by far is finished on its own from its lane's state.

enum class Direction
{
    Encrypt,
    Decrypt,
};

constexpr std::size_t kLanes = 8;  // lines in one vector
constexpr std::size_t kGroups = 2; // vectors going through a step together
constexpr std::size_t kRows = kLanes * kGroups;
constexpr std::size_t kStep = 16;           // bytes of each line per step
constexpr std::size_t kPrefetchBytes = 256; // of each line of the next group

struct Row
{
    unsigned char *data;
    std::size_t size;
};

using Rows = std::array<Row, kRows>;

// The shortest and the longest row of a group.
std::pair<std::size_t, std::size_t> lengthRange(const Rows &rows)
{
    const auto [shortest, longest] =
        std::minmax_element(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.size < b.size; });
    return {shortest->size, longest->size};
}

// std::array of __m128i would drop the vector type's attributes, hence plain arrays.
using Vectors = __m128i[kLanes];
using GroupStates = __m128i[kGroups];

// The step's loops must be unrolled for its vectors to stay in registers: calls f(0) .. f(count - 1) with
// compile-time indices.
template <typename F, std::size_t... indices>
[[gnu::always_inline]] inline void unrolledFor(F &&f, std::index_sequence<indices...>)
{
    (f(std::integral_constant<std::size_t, indices>{}), ...);
}

template <std::size_t count, typename F> [[gnu::always_inline]] inline void unrolledFor(F &&f)
{
    unrolledFor(std::forward<F>(f), std::make_index_sequence<count>{});
}

// One stage of the transpose: pairs the vectors whose indices differ in bit `bit` and interleaves their 16-bit
// units; the low halves go to the lower index, the high halves to the upper.
template <std::size_t bit> [[gnu::always_inline]] inline void unpackStage(Vectors &x)
{
    unrolledFor<kLanes>([&](auto index) {
        constexpr std::size_t v = index;
        if constexpr ((v & bit) == 0) {
            const __m128i a = x[v];
            const __m128i b = x[v | bit];
            x[v] = _mm_unpacklo_epi16(a, b);
            x[v | bit] = _mm_unpackhi_epi16(a, b);
        }
    });
}

// Exchanges rows and positions, taking two neighbouring positions as one 16-bit unit. From eight rows of 16
// bytes it makes x[positionVector(j)] hold positions j (low byte) and j + 1 (high byte) of every row, one
// 16-bit lane a row (laneOfRow). The same stages bring that layout back to rows.
[[gnu::always_inline]] inline void exchangeRowsAndPositions(Vectors &x)
{
    unpackStage<1>(x);
    unpackStage<2>(x);
    unpackStage<4>(x);
}

constexpr std::size_t reverseThreeBits(std::size_t i)
{
    return ((i & 1) << 2) | (i & 2) | ((i >> 2) & 1);
}

constexpr std::size_t positionVector(std::size_t evenPosition)
{
    return reverseThreeBits(evenPosition >> 1);
}

constexpr std::size_t laneOfRow(std::size_t row)
{
    return reverseThreeBits(row);
}

// Where each row's bytes of a step are read from and written back to.
using StepBytes = std::array<unsigned char *, kRows>;

template <Direction direction> class GroupCipher
{
public:
    explicit GroupCipher(std::uint16_t key) : m_key(key) {}

    void run(const Rows &rows)
    {
        const auto [shortest, longest] = lengthRange(rows);
        GroupStates states;
        for (std::size_t g = 0; g < kGroups; ++g) {
            states[g] = _mm_set1_epi16(static_cast<short>(m_key));
        }

        StepBytes at;
        std::size_t position = 0;
        for (; position + kStep <= shortest; position += kStep) { // every row has its bytes for the step
            for (std::size_t row = 0; row < kRows; ++row) {
                at[row] = rows[row].data + position;
            }
            step(at, states);
        }
        // Rows that end inside a step go through a scratch buffer, so that no load or store leaves a line.
        for (; position < longest && activeRows(rows, position) >= kFewestRowsForSteps; position += kStep) {
            for (std::size_t row = 0; row < kRows; ++row) {
                at[row] = rows[row].size >= position + kStep ? rows[row].data + position
                                                             : scratchFilled(row, rows[row], position);
            }
            step(at, states);
            for (std::size_t row = 0; row < kRows; ++row) {
                if (rows[row].size > position && rows[row].size < position + kStep) {
                    copyShort(rows[row].data + position, m_scratch[row].data(), rows[row].size - position);
                }
            }
        }
        if (position < longest) {
            finishAlone(rows, position, states);
        }
    }

private:
    // Enciphering one line alone costs a few cycles a byte, about what a step costs per position for all its
    // lanes together. Deciphering one line alone is vectorised along the line and beats a step with few
    // lanes busy.
    static constexpr std::size_t kFewestRowsForSteps = direction == Direction::Encrypt ? 2 : 5;

    static std::size_t activeRows(const Rows &rows, std::size_t position)
    {
        return static_cast<std::size_t>(
            std::count_if(rows.begin(), rows.end(), [position](const Row &row) { return row.size > position; }));
    }

    // The scratch bytes past a row's end need no clearing: what the lane makes of them is never copied back,
    // and its state is not used again.
    unsigned char *scratchFilled(std::size_t row, const Row &line, std::size_t position)
    {
        unsigned char *scratch = m_scratch[row].data();
        if (line.size > position) {
            copyShort(scratch, line.data + position, line.size - position);
        }
        return scratch;
    }

    // Copies fewer than 16 bytes with a few fixed-size moves (two overlapping ones for 2..15 bytes): a call to
    // memcpy for every partial row would cost more than the step itself.
    static void copyShort(unsigned char *to, const unsigned char *from, std::size_t count)
    {
        auto copyTwoOverlapping = [&](auto unit) {
            constexpr std::size_t size = sizeof(unit);
            std::memcpy(&unit, from, size);
            decltype(unit) last;
            std::memcpy(&last, from + count - size, size);
            std::memcpy(to, &unit, size);
            std::memcpy(to + count - size, &last, size);
        };
        if (count >= 8) {
            copyTwoOverlapping(std::uint64_t{});
        } else if (count >= 4) {
            copyTwoOverlapping(std::uint32_t{});
        } else if (count >= 2) {
            copyTwoOverlapping(std::uint16_t{});
        } else if (count == 1) {
            *to = *from;
        }
    }

    // Two neighbouring positions of eight lines, one in the low and one in the high byte of each lane: the
    // state goes through both and the pair comes back enciphered or deciphered in the same layout.
    [[gnu::always_inline]] static __m128i cipherPair(__m128i &state, __m128i pair)
    {
        const __m128i multiplier = _mm_set1_epi16(static_cast<short>(kLineCipherMultiplier));
        const __m128i addend = _mm_set1_epi16(static_cast<short>(kLineCipherAddend));
        const __m128i lowBytes = _mm_set1_epi16(0x00FF);
        const __m128i highBytes = _mm_set1_epi16(static_cast<short>(0xFF00));
        auto advance = [&](__m128i enciphered) {
            state = _mm_add_epi16(_mm_mullo_epi16(_mm_add_epi16(state, enciphered), multiplier), addend);
        };
        if constexpr (direction == Direction::Encrypt) {
            // Enciphering waits on each byte just made, so the state's own product is formed beside the new
            // byte's instead of after the sum.
            auto advanceBeside = [&](__m128i enciphered) {
                __m128i stateProduct = _mm_add_epi16(_mm_mullo_epi16(state, multiplier), addend);
                asm("" : "+x"(stateProduct)); // keep the compiler from folding the products back together
                state = _mm_add_epi16(stateProduct, _mm_mullo_epi16(enciphered, multiplier));
            };
            const __m128i firstDone = _mm_xor_si128(pair, _mm_srli_epi16(state, 8)); // high byte still plain
            advanceBeside(_mm_and_si128(firstDone, lowBytes));
            const __m128i bothDone = _mm_xor_si128(firstDone, _mm_and_si128(state, highBytes));
            advanceBeside(_mm_srli_epi16(bothDone, 8));
            return bothDone;
        } else {
            const __m128i firstKey = _mm_srli_epi16(state, 8);
            advance(_mm_and_si128(pair, lowBytes));
            const __m128i secondKey = _mm_and_si128(state, highBytes);
            advance(_mm_srli_epi16(pair, 8));
            return _mm_xor_si128(pair, _mm_or_si128(firstKey, secondKey));
        }
    }

    // 16 bytes of every row, in place.
    static void step(const StepBytes &at, GroupStates &states)
    {
        Vectors bytes[kGroups];
        unrolledFor<kGroups>([&](auto g) {
            unrolledFor<kLanes>([&](auto row) {
                bytes[g][row] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at[g * kLanes + row]));
            });
            exchangeRowsAndPositions(bytes[g]);
        });
        unrolledFor<kStep / 2>([&](auto pair) {
            constexpr std::size_t v = positionVector(2 * pair);
            unrolledFor<kGroups>([&](auto g) { bytes[g][v] = cipherPair(states[g], bytes[g][v]); });
        });
        unrolledFor<kGroups>([&](auto g) {
            exchangeRowsAndPositions(bytes[g]);
            unrolledFor<kLanes>(
                [&](auto row) { _mm_storeu_si128(reinterpret_cast<__m128i *>(at[g * kLanes + row]), bytes[g][row]); });
        });
    }

    void finishAlone(const Rows &rows, std::size_t position, const GroupStates &states)
    {
        alignas(16) std::array<std::uint16_t, kRows> laneStates{};
        for (std::size_t g = 0; g < kGroups; ++g) {
            _mm_store_si128(reinterpret_cast<__m128i *>(laneStates.data() + g * kLanes), states[g]);
        }
        for (std::size_t row = 0; row < kRows; ++row) {
            const Row &line = rows[row];
            if (line.size <= position) {
                continue;
            }
            // The rest of a line is a line of its own whose key is the state reached so far.
            const std::uint16_t state = laneStates[row / kLanes * kLanes + laneOfRow(row % kLanes)];
            const std::string_view rest(reinterpret_cast<const char *>(line.data + position), line.size - position);
            char *out = reinterpret_cast<char *>(line.data + position);
            if constexpr (direction == Direction::Encrypt) {
                encryptLineInto(rest, out, state);
            } else {
                decryptLineInto(rest, out, state);
            }
        }
    }

    std::uint16_t m_key;
    std::array<std::array<unsigned char, kStep>, kRows> m_scratch{};
};

Row rowOf(std::string &line)
{
    return {reinterpret_cast<unsigned char *>(line.data()), line.size()};
}

Row rowOf(std::span<char> line)
{
    return {reinterpret_cast<unsigned char *>(line.data()), line.size()};
}

// Lines live apart on the heap, where the processor does not guess the next ones: the next group's bytes are
// asked for while a group is worked on.
void prefetch(const Rows &rows)
{
    for (const Row &row : rows) {
        for (std::size_t offset = 0; offset < std::min(row.size, kPrefetchBytes); offset += 64) {
            _mm_prefetch(reinterpret_cast<const char *>(row.data + offset), _MM_HINT_T0);
        }
    }
}

// The given lines in groups, the last one filled up with empty rows.
template <Direction direction, typename LineAt>
void cipherInGroups(GroupCipher<direction> &group, std::size_t count, LineAt &&lineAt)
{
    auto groupAt = [&](std::size_t first) {
        Rows rows;
        for (std::size_t row = 0; row < kRows; ++row) {
            rows[row] = first + row < count ? rowOf(lineAt(first + row)) : Row{nullptr, 0};
        }
        return rows;
    };
    Rows rows = groupAt(0);
    for (std::size_t first = 0; first < count; first += kRows) {
        const Rows next = groupAt(first + kRows);
        prefetch(next);
        group.run(rows);
        rows = next;
    }
}

bool similarLengths(const Rows &rows)
{
    const auto [shortest, longest] = lengthRange(rows);
    return longest - shortest < kStep;
}

// Line indices ordered by length in steps of 16 bytes, lines of equal steps in their given order: a counting
// sort, linear in the number of lines.
template <typename Line>
void orderByLength(std::span<Line> lines, std::vector<std::size_t> &indices, std::vector<std::size_t> &spare)
{
    constexpr std::size_t kBuckets = 64; // lines of 1008 bytes or more go together
    auto bucketOf = [&](std::size_t i) { return std::min(lines[i].size() / kStep, kBuckets - 1); };
    std::array<std::size_t, kBuckets + 1> firstOfBucket{};
    for (const std::size_t i : indices) {
        ++firstOfBucket[bucketOf(i) + 1];
    }
    for (std::size_t b = 1; b <= kBuckets; ++b) {
        firstOfBucket[b] += firstOfBucket[b - 1];
    }
    spare.resize(indices.size());
    for (const std::size_t i : indices) {
        spare[firstOfBucket[bucketOf(i)]++] = i;
    }
    indices.swap(spare);
}

// Runs of 16 neighbouring lines of about one length (as in any text of equal lines) go through as they come.
// The other lines are grouped with lines of about their own length, so that no lane idles long beside a
// longer line: they are collected and ordered window by window, so that a window's lines are still in the
// caches when they are worked on.
template <Direction direction, typename Line> void cipherLines(std::span<Line> lines, std::uint16_t key)
{
    constexpr std::size_t kWindow = 64 * kRows;
    GroupCipher<direction> group(key);
    auto groupAt = [&](std::size_t first) {
        Rows rows;
        for (std::size_t row = 0; row < kRows; ++row) {
            rows[row] = rowOf(lines[first + row]);
        }
        return rows;
    };
    std::vector<std::size_t> mixed;
    std::vector<std::size_t> spare;
    for (std::size_t windowStart = 0; windowStart < lines.size(); windowStart += kWindow) {
        const std::size_t windowEnd = std::min(windowStart + kWindow, lines.size());
        mixed.clear();
        std::size_t first = windowStart;
        for (; first + kRows <= windowEnd; first += kRows) {
            const Rows rows = groupAt(first);
            if (first + 2 * kRows <= lines.size()) {
                prefetch(groupAt(first + kRows));
            }
            if (similarLengths(rows)) {
                group.run(rows);
            } else {
                for (std::size_t row = 0; row < kRows; ++row) {
                    mixed.push_back(first + row);
                }
            }
        }
        for (; first < windowEnd; ++first) {
            mixed.push_back(first);
        }
        orderByLength(lines, mixed, spare);
        cipherInGroups(group, mixed.size(), [&](std::size_t i) -> Line & { return lines[mixed[i]]; });
    }
}

} // namespace

void EncryptLines(std::span<std::string> lines, std::uint16_t key)
{
    cipherLines<Direction::Encrypt>(lines, key);
}

void DecryptLines(std::span<std::string> lines, std::uint16_t key)
{
    cipherLines<Direction::Decrypt>(lines, key);
}

void EncryptLines(std::span<const std::span<char>> lines, std::uint16_t key)
{
    cipherLines<Direction::Encrypt>(lines, key);
}

void DecryptLines(std::span<const std::span<char>> lines, std::uint16_t key)
{
    cipherLines<Direction::Decrypt>(lines, key);
}

#else

void EncryptLines(std::span<std::string> lines, std::uint16_t key)
{
    for (std::string &line : lines) {
        encryptLineInto(line, line.data(), key);
    }
}

void DecryptLines(std::span<std::string> lines, std::uint16_t key)
{
    for (std::string &line : lines) {
        decryptLineInto(line, line.data(), key);
    }
}

void EncryptLines(std::span<const std::span<char>> lines, std::uint16_t key)
{
    for (const std::span<char> line : lines) {
        encryptLineInto(std::string_view(line.data(), line.size()), line.data(), key);
    }
}

void DecryptLines(std::span<const std::span<char>> lines, std::uint16_t key)
{
    for (const std::span<char> line : lines) {
        decryptLineInto(std::string_view(line.data(), line.size()), line.data(), key);
    }
}

#endif

} // namespace tovrin
