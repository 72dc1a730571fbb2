// The encoder's coding: codes and decoded texts keep their length, follow the square's arithmetic on any bytes,
// and decoding undoes encoding on texts and keys of Alphabet symbols and their capitals.

#include "encoder/core/alphabet.h"
#include "encoder/core/coding.h"
#include "encoder/core/lowering.h"
#include "encoder/core/plain_coding.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>

namespace {

// Any byte as one of the Alphabet's symbols or the capital of one of its letters (А to Я, Ё), with the lowercase
// symbol it stands for.
struct AlphabetText
{
    std::string text;
    std::string lowered;
};

AlphabetText alphabetText(std::string_view bytes)
{
    constexpr int kChoices = 2 * encoder::AlphabetLength - 1; // every symbol, and every letter's capital
    AlphabetText result;
    for (const char byte : bytes) {
        const int choice = static_cast<unsigned char>(byte) % kChoices;
        const int index = choice < encoder::AlphabetLength ? choice : choice - encoder::AlphabetLength + 1;
        const char symbol = encoder::plain::symbolAt(index);
        char shown = symbol;
        if (choice >= encoder::AlphabetLength) // ё (0xB8) has its capital Ё at 0xA8, а to я theirs 0x20 lower
            shown = static_cast<char>(static_cast<unsigned char>(symbol) - (symbol == '\xB8' ? 0x10 : 0x20));
        result.text += shown;
        result.lowered += symbol;
    }
    return result;
}

void checkCoding(std::string_view message, std::string_view key)
{
    const std::string code = encoder::EncodeMessage(message, key);
    const std::string text = encoder::DecodeMessage(message, key);
    const std::string with = " with the key " + fuzz::quoted(key);
    if (code.size() != message.size())
        fuzz::fail("the code of " + fuzz::quoted(message) + with + " is " + std::to_string(code.size()) + " long");
    if (text.size() != message.size())
        fuzz::fail("decoding " + fuzz::quoted(message) + with + " gave " + std::to_string(text.size()) + " bytes");
    if (code != encoder::plain::encodeMessage(message, key))
        fuzz::fail("encoding " + fuzz::quoted(message) + with + " gave " + fuzz::quoted(code) + ", expected " +
                   fuzz::quoted(encoder::plain::encodeMessage(message, key)));
    if (text != encoder::plain::decodeMessage(message, key))
        fuzz::fail("decoding " + fuzz::quoted(message) + with + " gave " + fuzz::quoted(text) + ", expected " +
                   fuzz::quoted(encoder::plain::decodeMessage(message, key)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    encoder::BuildAlphabetSquare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    const std::string key = provider.ConsumeRandomLengthString();
    const std::string message = provider.ConsumeRemainingBytesAsString();
    checkCoding(message, key);

    // The same bytes read as symbols of the Alphabet and their capitals: the code decodes to the lowered message.
    const AlphabetText alphabetMessage = alphabetText(message);
    const AlphabetText alphabetKey = alphabetText(key);
    checkCoding(alphabetMessage.text, alphabetKey.text);
    const std::string code = encoder::EncodeMessage(alphabetMessage.text, alphabetKey.text);
    const std::string decoded = encoder::DecodeMessage(code, alphabetKey.text);
    if (decoded != alphabetMessage.lowered)
        fuzz::fail("the code of " + fuzz::quoted(alphabetMessage.text) + " with the key " +
                   fuzz::quoted(alphabetKey.text) + " decodes to " + fuzz::quoted(decoded));
    return 0;
}
