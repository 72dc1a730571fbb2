#include "platform/core/code_page.h"
#include "platform/core/single_byte_tables.h"

#include <windows.h>

namespace platform {

int systemAnsiCodePage()
{
    // The system's own ANSI code page where it is one of ours; a system in UTF-8 or a double-byte code page
    // stores texts of the programs in 1252, as a locale without a code page of its own does elsewhere.
    const int number = static_cast<int>(GetACP());
    return windowsCodePageTable(number) ? number : 1252;
}

} // namespace platform
