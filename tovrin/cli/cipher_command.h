#pragma once

#include "platform/command/command_line.h"
#include "platform/command/common_options.h"
#include "platform/command/diagnostics.h"
#include "platform/command/key_file.h"
#include "platform/command/line_ends.h"
#include "platform/core/code_page.h"
#include "tovrin/core/line_cipher_stream.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// tovrin-cli encrypt and decrypt: every input's lines enciphered or deciphered with the key of -k or --key-file,
// and written in the stored form to standard output or the files of -o, as --help says.

// What one run of encrypt or decrypt is to do, read from its command line.
struct CipherCommandSettings
{
    LineCipherStream::Direction direction = LineCipherStream::Direction::Encrypt;
    std::vector<std::string> inputs;
    platform::KeyOptions key;
    platform::OutputOptions output;
    bool strict = false;
    bool repair = false;
    bool lossy = false;
    platform::LineEnd lineEnd = platform::LineEnd::CrLf;
    // The code page of --code-page, none for the locale's; the plain side is converted from or to textEncoding
    // (a canonical name) in it.
    const platform::CodePage *codePage = nullptr;
    std::optional<std::string> textEncoding;
};

// The options encrypt (without --repair) or decrypt takes.
std::span<const platform::CommandOption> cipherCommandOptions(LineCipherStream::Direction direction);

// The settings of the line, whose first operand is encrypt or decrypt. Throws platform::UsageError for a
// mistake in its options.
CipherCommandSettings readCipherCommand(const platform::CommandLine &line, LineCipherStream::Direction direction);

// Runs encrypt or decrypt. Throws platform::UsageError for a mistake in the command that shows only now (its
// inputs and outputs, the key); gives the exit status.
int runCipherCommand(const CipherCommandSettings &settings, platform::Diagnostics &diagnostics);

} // namespace tovrin
