#include "platform/core/saved_file_names.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kEndLength = 6;

// The target's name as it goes into the names of its files: whole where `room` bytes hold it, else its start
// (not cut inside a UTF-8 character) and a check of the whole name, so that two long names that start alike
// still get names of their own.
std::string nameTag(const std::string &name, std::size_t room)
{
    if (name.size() <= room)
        return name;
    std::uint32_t check = 2166136261u; // FNV-1a
    for (const char byte : name)
        check = (check ^ static_cast<unsigned char>(byte)) * 16777619u;
    static constexpr std::string_view hex = "0123456789abcdef";
    std::string mark = "#";
    for (int shift = 28; shift >= 0; shift -= 4)
        mark += hex[(check >> shift) & 0xF];
    std::size_t kept = room > mark.size() ? room - mark.size() : 0;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    return name.substr(0, kept) + mark;
}

std::string prefixFor(std::string_view before, const std::string &name, std::string_view after, std::size_t nameMax)
{
    const std::size_t overhead = before.size() + after.size() + kEndLength;
    const std::size_t room = nameMax > overhead ? nameMax - overhead : 0;
    return std::string(before) + nameTag(name, room) + std::string(after);
}

} // namespace

std::string temporaryPrefixFor(const std::string &name, std::size_t nameMax)
{
    return prefixFor(".", name, ".saving-", nameMax);
}

std::string keptCopyPrefixFor(const std::string &name, std::size_t nameMax)
{
    return prefixFor("", name, ".before-save-", nameMax);
}

std::string randomNameEnd()
{
    std::array<unsigned char, kEndLength> random{};
    if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        for (unsigned char &byte : random)
            byte = static_cast<unsigned char>(std::rand());
    }
    std::string end;
    for (const unsigned char byte : random)
        end += kLetters[byte % kLetters.size()];
    return end;
}

std::size_t longestNameIn(const std::string &folder)
{
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

void removeLeftovers(const std::string &folder, const std::string &prefix)
{
    DIR *listing = opendir(folder.c_str());
    if (!listing)
        return;
    const int folderFd = dirfd(listing);
    while (const dirent *entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix) || name.size() != prefix.size() + kEndLength ||
            name.substr(prefix.size()).find_first_not_of(kLetters) != std::string_view::npos)
            continue;
        const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        // A save still at work holds its file locked; a file of someone else's, or with another name, is no
        // leftover of this user's saves.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1 &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folderFd, entry->d_name, 0);
        close(fd);
    }
    closedir(listing);
}

} // namespace platform
