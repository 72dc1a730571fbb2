#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace encoder {

// The one place where the window's field texts meet the coding's Windows-1251 bytes. A character that
// Windows-1251 lacks becomes "?".
std::string fieldBytes(const QString &text);

// The characters of Windows-1251 bytes, for a field to show.
QString fieldText(std::string_view bytes);

} // namespace encoder
