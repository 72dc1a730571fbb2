#include "coding.h"

#include "lowering.h"

namespace encoder {

std::string KeyStream(std::string_view loweredKey, std::size_t length)
{
    std::string stream;
    if (loweredKey.empty())
        return stream;
    stream.reserve(length);
    std::size_t position = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (position == loweredKey.size())
            position = 0;
        stream.push_back(loweredKey[position]);
        ++position;
    }
    return stream;
}

std::string EncodeMessage(std::string_view message, std::string_view key, const AlphabetSquare &square)
{
    const std::string lowered = lowerWindows1251(message);
    const std::string stream = KeyStream(lowerWindows1251(key), lowered.size());

    std::string code(lowered.size(), '\0');
    // Set once: a symbol outside the Alphabet keeps the number found last.
    int row = 0;
    int column = 0;
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        if (const int found = square.rowNumber(lowered[i]))
            row = found;
        if (i < stream.size())
            if (const int found = square.columnNumber(stream[i]))
                column = found;
        code[i] = row != 0 && column != 0 ? square.cell(row, column) : lowered[i];
    }
    return code;
}

std::string DecodeMessage(std::string_view code, std::string_view key, const AlphabetSquare &square)
{
    const std::string lowered = lowerWindows1251(code);
    const std::string stream = KeyStream(lowerWindows1251(key), lowered.size());

    std::string text(lowered.size(), '\0');
    for (std::size_t i = 0; i < lowered.size(); ++i) {
        // Both numbers start again at every position.
        const int row = i < stream.size() ? square.rowNumber(stream[i]) : 0;
        const int column = row != 0 ? square.columnNumberInRow(row, lowered[i]) : 0;
        text[i] = column != 0 ? square.cell(1, column) : lowered[i];
    }
    return text;
}

} // namespace encoder
