/*
 * Cuts the title from a path with slashes or backslashes; "my.tool.exe" gives "My" only if written
 * so.
 */
#include "platform/core/app_title.h"

#include <cctype>

namespace platform {

std::string applicationTitle(std::string_view programPath)
{
    const auto slash = programPath.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    // tolower() is undefined for negative char values, hence the cast.
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

} // namespace platform
