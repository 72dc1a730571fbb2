#pragma once

#include <cstdlib>
#include <string>

namespace testing_support {

// Sets an environment variable of this process, an empty value included (setenv, or _putenv_s on Windows).
inline bool setEnvironment(const char *name, const std::string &value)
{
#ifdef _WIN32
    return _putenv_s(name, value.c_str()) == 0;
#else
    return setenv(name, value.c_str(), 1) == 0;
#endif
}

inline void unsetEnvironment(const char *name)
{
#ifdef _WIN32
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

} // namespace testing_support
