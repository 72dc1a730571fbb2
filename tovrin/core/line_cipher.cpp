// The line cipher for one line, in its fast forms. The plain form is plain_line_cipher.h: a byte is xor-ed with
// the state's high byte, and the state takes in the enciphered byte. Here enciphering runs that chain in a few
// lines of assembly, where the chain is as short as the processor allows; deciphering, which knows every enciphered
// byte in advance, finds sixteen states at a time as a prefix scan in vectors. Both have a plain branch of their
// own (TOVRIN_PLAIN_CIPHER), and the tests and the fuzz target hold every form equal to plain_line_cipher.h.

#include "tovrin/core/line_cipher.h"

#include <array>
#include <cstddef>

// The vector form of deciphering needs SSE2 (always there on x86-64) and the GNU dialect for its attributes;
// TOVRIN_PLAIN_CIPHER leaves it and the assembly form of enciphering out, so that the plain forms can be tested.
#if defined(__SSE2__) && defined(__GNUC__) && !defined(TOVRIN_PLAIN_CIPHER)
#define TOVRIN_LINE_CIPHER_SSE2 1
#include <emmintrin.h>
#endif

namespace tovrin {
namespace {

constexpr std::uint32_t kMultiplier = kLineCipherMultiplier;
constexpr std::uint32_t kAddend = kLineCipherAddend;

const unsigned char *bytesOf(std::string_view line)
{
    return reinterpret_cast<const unsigned char *>(line.data());
}

// Enciphering is one chain through every byte: the next key byte needs the byte just enciphered. The chain is
// kept short by multiplying the state and the new byte separately (state * M + A beside c * M) instead of
// (state + c) * M, and by taking the state's high byte straight from a high-byte register, so a byte costs
// xor + multiply + add. Compilers fold the two products back into one, hence the few lines of assembly.
void encryptBytes(const unsigned char *in, unsigned char *out, std::size_t size, std::uint16_t key)
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(TOVRIN_PLAIN_CIPHER)
    std::uint32_t state = key; // bits above 15 are don't-care: only bits 8..15 and products mod 65536 are used
    for (std::size_t i = 0; i < size; ++i) {
        std::uint32_t byte = in[i];
        std::uint32_t stateProduct;
        std::uint32_t byteProduct;
        // Both operands must be in a, b, c or d ("Q"): an instruction that names a high-byte register cannot
        // also name sil, dil or r8b..r15b.
        asm("xorb %h[state], %b[byte]\n\t"
            "imull %[m], %k[state], %k[stateProduct]\n\t"
            "imull %[m], %k[byte], %k[byteProduct]\n\t"
            "addl %[a], %k[stateProduct]\n\t"
            "leal (%q[stateProduct],%q[byteProduct]), %k[state]"
            :
            [state] "+Q"(state), [byte] "+Q"(byte), [stateProduct] "=&r"(stateProduct), [byteProduct] "=&r"(byteProduct)
            : [m] "i"(kMultiplier), [a] "i"(kAddend));
        out[i] = static_cast<unsigned char>(byte);
    }
#else
    std::uint32_t state = key;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t c = in[i] ^ ((state >> 8) & 0xFFu);
        out[i] = static_cast<unsigned char>(c);
        state = ((state + c) * kMultiplier + kAddend) & 0xFFFFu;
    }
#endif
}

void decryptBytesScalar(const unsigned char *in, unsigned char *out, std::size_t size, std::uint32_t state)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint32_t c = in[i]; // read before the write: out may be in
        out[i] = static_cast<unsigned char>(c ^ ((state >> 8) & 0xFFu));
        state = ((state + c) * kMultiplier + kAddend) & 0xFFFFu;
    }
}

#if defined(TOVRIN_LINE_CIPHER_SSE2)

// Deciphering knows every enciphered byte in advance, so the states need not be found one after the other.
// With d[j] = c[j] * M + A the state obeys s[j+1] = s[j] * M + d[j], hence
//     s[t+k] = s[t-1] * M^(k+1) + sum_{i=0..k} d[t-1+i] * M^(k-i).
// The sum over a block of 16 is a prefix scan in 16-bit lanes. M is even, so M^16 = 0 mod 65536: the state
// at the end of a block is the scan's last lane alone, whatever came before. Blocks therefore depend on each
// other only through values they compute from their own bytes, and only the first 16 bytes see the key.

constexpr std::array<std::uint16_t, 17> powersOfMultiplier()
{
    std::array<std::uint16_t, 17> powers{};
    std::uint32_t power = 1;
    for (auto &p : powers) {
        p = static_cast<std::uint16_t>(power);
        power = (power * kMultiplier) & 0xFFFFu;
    }
    return powers;
}
constexpr auto kPowers = powersOfMultiplier();
static_assert(kPowers[16] == 0, "the block form relies on M^16 = 0 mod 65536");

// The block helpers below are small and used a few times each, and marked always_inline: left to itself the
// compiler calls them out of line, passing vectors through memory.

[[gnu::always_inline]] inline __m128i powerVector(int first)
{
    return _mm_set_epi16(static_cast<short>(kPowers[first + 7]), static_cast<short>(kPowers[first + 6]),
                         static_cast<short>(kPowers[first + 5]), static_cast<short>(kPowers[first + 4]),
                         static_cast<short>(kPowers[first + 3]), static_cast<short>(kPowers[first + 2]),
                         static_cast<short>(kPowers[first + 1]), static_cast<short>(kPowers[first]));
}

[[gnu::always_inline]] inline __m128i splat(std::uint32_t value)
{
    return _mm_set1_epi16(static_cast<short>(value));
}

[[gnu::always_inline]] inline __m128i broadcastLastLane(__m128i x)
{
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF);
}

struct BlockConstants
{
    __m128i multiplier = splat(kMultiplier);
    __m128i addend = splat(kAddend);
    __m128i squared = splat(kPowers[2]);
    __m128i fourth = splat(kPowers[4]);
    __m128i powersLow = powerVector(1);  // M^1 .. M^8
    __m128i powersHigh = powerVector(9); // M^9 .. M^16
};

// Lane k becomes sum_{i<=k} x[i] * M^(k-i).
[[gnu::always_inline]] inline __m128i scanEight(__m128i x, const BlockConstants &k)
{
    x = _mm_add_epi16(x, _mm_mullo_epi16(_mm_slli_si128(x, 2), k.multiplier));
    x = _mm_add_epi16(x, _mm_mullo_epi16(_mm_slli_si128(x, 4), k.squared));
    return _mm_add_epi16(x, _mm_mullo_epi16(_mm_slli_si128(x, 8), k.fourth));
}

struct Block
{
    __m128i low;  // scan of d[t-1 .. t+6]
    __m128i high; // scan of d[t-1 .. t+14], lanes 8..15
};

// previous holds the enciphered bytes c[t-1 .. t+14].
[[gnu::always_inline]] inline Block blockWords(__m128i previous, const BlockConstants &k)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(previous, zero);
    const __m128i high = _mm_unpackhi_epi8(previous, zero);
    return {_mm_add_epi16(_mm_mullo_epi16(low, k.multiplier), k.addend),
            _mm_add_epi16(_mm_mullo_epi16(high, k.multiplier), k.addend)};
}

[[gnu::always_inline]] inline Block scanBlock(Block words, const BlockConstants &k)
{
    const __m128i low = scanEight(words.low, k);
    const __m128i high = scanEight(words.high, k);
    return {low, _mm_add_epi16(high, _mm_mullo_epi16(broadcastLastLane(low), k.powersLow))};
}

// The 16 states s[t .. t+15] from the scan and s[t-1] in every lane of carry.
[[gnu::always_inline]] inline Block blockStates(Block scan, __m128i carry, const BlockConstants &k)
{
    return {_mm_add_epi16(scan.low, _mm_mullo_epi16(carry, k.powersLow)),
            _mm_add_epi16(scan.high, _mm_mullo_epi16(carry, k.powersHigh))};
}

[[gnu::always_inline]] inline __m128i decipherBlock(__m128i enciphered, Block states)
{
    const __m128i keyBytes = _mm_packus_epi16(_mm_srli_epi16(states.low, 8), _mm_srli_epi16(states.high, 8));
    return _mm_xor_si128(enciphered, keyBytes);
}

[[gnu::always_inline]] inline __m128i load16(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

[[gnu::always_inline]] inline void store16(unsigned char *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

void decryptBytes(const unsigned char *in, unsigned char *out, std::size_t size, std::uint16_t key)
{
    if (size < 16) {
        decryptBytesScalar(in, out, size, key);
        return;
    }
    const BlockConstants k;
    const std::size_t blocks = size / 16;
    const std::size_t rest = size % 16;

    // The last, partial block is done as a full block ending at the line's end, overlapping the one before.
    // Its input is read now because writing in place overwrites it.
    __m128i tailPrevious = _mm_setzero_si128();
    __m128i tailEnciphered = _mm_setzero_si128();
    if (rest != 0) {
        tailPrevious = load16(in + size - 17);
        tailEnciphered = load16(in + size - 16);
    }

    // First block: the key stands in for the missing state before byte 0 (s[0] = 0 * M + key).
    __m128i enciphered = load16(in);
    Block words = blockWords(_mm_slli_si128(enciphered, 1), k);
    words.low = _mm_insert_epi16(words.low, key, 0);
    Block scan = scanBlock(words, k);
    Block states = blockStates(scan, _mm_setzero_si128(), k);
    store16(out, decipherBlock(enciphered, states));

    for (std::size_t b = 1; b < blocks; ++b) {
        const __m128i carry = broadcastLastLane(scan.high); // s[16b-1], from the previous block's bytes only
        const __m128i next = load16(in + 16 * b);
        const __m128i previous = _mm_or_si128(_mm_slli_si128(next, 1), _mm_srli_si128(enciphered, 15));
        enciphered = next;
        scan = scanBlock(blockWords(previous, k), k);
        states = blockStates(scan, carry, k);
        store16(out + 16 * b, decipherBlock(enciphered, states));
    }

    if (rest != 0) {
        alignas(16) std::array<std::uint16_t, 16> lastStates{};
        _mm_store_si128(reinterpret_cast<__m128i *>(lastStates.data()), states.low);
        _mm_store_si128(reinterpret_cast<__m128i *>(lastStates.data() + 8), states.high);
        const __m128i carry = splat(lastStates[rest - 1]); // s[size-17]
        const Block tailStates = blockStates(scanBlock(blockWords(tailPrevious, k), k), carry, k);
        store16(out + size - 16, decipherBlock(tailEnciphered, tailStates));
    }
}

#else

void decryptBytes(const unsigned char *in, unsigned char *out, std::size_t size, std::uint16_t key)
{
    decryptBytesScalar(in, out, size, key);
}

#endif

} // namespace

void encryptLineInto(std::string_view line, char *out, std::uint16_t key)
{
    encryptBytes(bytesOf(line), reinterpret_cast<unsigned char *>(out), line.size(), key);
}

void decryptLineInto(std::string_view line, char *out, std::uint16_t key)
{
    decryptBytes(bytesOf(line), reinterpret_cast<unsigned char *>(out), line.size(), key);
}

std::string EncryptLine(std::string_view line, std::uint16_t key)
{
    std::string result(line.size(), '\0');
    encryptLineInto(line, result.data(), key);
    return result;
}

std::string DecryptLine(std::string_view line, std::uint16_t key)
{
    std::string result(line.size(), '\0');
    decryptLineInto(line, result.data(), key);
    return result;
}

} // namespace tovrin
