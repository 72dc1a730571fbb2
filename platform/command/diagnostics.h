#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Messages on standard error, each on one line after the program's name, with the windows' full-stop rule;
// remembers whether an error was among them.
class Diagnostics
{
public:
    explicit Diagnostics(std::string program) : m_program(std::move(program)) {}

    // A failure: the program ends with status 1.
    void error(const std::string &message);
    // Something the user should know, which is no failure.
    void note(const std::string &message);

    bool failed() const { return m_failed; }
    int status() const { return m_failed ? 1 : 0; }
    const std::string &program() const { return m_program; }

private:
    std::string m_program;
    bool m_failed = false;
};

// "1 line" or "2 lines": the count and the word that goes with it.
std::string plural(std::size_t count, std::string_view one, std::string_view many);

} // namespace platform
