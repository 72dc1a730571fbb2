#pragma once

#include "code_page.h"
#include "command_line.h"
#include "diagnostics.h"
#include "line_cipher_stream.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// tovrin-cli encrypt and decrypt (`command` names it in messages): every input's lines enciphered or deciphered
// with the key of -k or --key-file, and written in the stored form to standard output or the files of -o, the
// plain side converted from or to `textEncoding` (canonical name) in `codePage`; --strict, --repair and --force as
// --help says. Throws platform::UsageError for a mistake in the command; gives the exit status.
int runCipherCommand(const platform::CommandLine &line, LineCipherStream::Direction direction, std::string_view command,
                     const std::vector<std::string> &inputs, const platform::CodePage &codePage,
                     const std::optional<std::string> &textEncoding, platform::Diagnostics &diagnostics);

} // namespace tovrin
