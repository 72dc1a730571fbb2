#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#ifdef _WIN32
#include <random>
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testing_support {

// A path as the programs name files: in UTF-8 on every system.
inline std::string pathText(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A path in UTF-8 for the file system's calls: on Windows an absolute one gets the \\?\ prefix, under which
// it may be longer than the system's old limit of 260 characters.
inline std::filesystem::path systemPath(const std::string &path)
{
#ifdef _WIN32
    if (path.size() > 2 && path[1] == ':' && (path[2] == '/' || path[2] == '\\')) {
        std::string native = path;
        for (char &c : native) {
            if (c == '/')
                c = '\\';
        }
        return std::filesystem::u8path("\\\\?\\" + native);
    }
#endif
    return std::filesystem::u8path(path);
}

// A folder of its own for a test, removed with everything in it when the test ends.
class TemporaryFolder
{
public:
#ifdef _WIN32
    TemporaryFolder()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::random_device seed;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const std::filesystem::path folder = base / ("vessik-test." + std::to_string(seed()));
            if (std::filesystem::create_directory(folder, error))
                m_path = pathText(folder);
        }
    }
    ~TemporaryFolder()
    {
        if (m_path.empty())
            return;
        // Read-only files inside are made writable first, or they would stay.
        std::error_code error;
        const std::filesystem::path folder = systemPath(m_path);
        for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error))
            std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(folder, error);
    }
#else
    TemporaryFolder()
    {
        const char *tmpdir = std::getenv("TMPDIR");
        std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/vessik-test.XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryFolder()
    {
        if (!m_path.empty()) {
            const std::string command = "chmod -R u+rwx '" + m_path + "' 2>/dev/null; rm -rf '" + m_path + "'";
            [[maybe_unused]] const int status = std::system(command.c_str());
        }
    }
#endif
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::string operator/(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(systemPath(path), std::ios::binary | std::ios::trunc) << bytes;
}

// The file's bytes, or "<missing>" when it cannot be read.
inline std::string readBytes(const std::string &path)
{
    std::ifstream file(systemPath(path), std::ios::binary);
    if (!file)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(systemPath(path), error));
}

// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
#ifdef _WIN32
    // Through the system itself: the C runtime's folder listing takes no long paths.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((systemPath(folder) / "*").wstring().c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(pathText(std::filesystem::path(name)));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
#else
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(systemPath(folder), error))
        names.push_back(pathText(entry.path().filename()));
#endif
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing_support
