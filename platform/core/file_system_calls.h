#pragma once

#include <cstddef>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

// The system calls through which SafeFileWriter changes files, each as the C library has it (-1 and errno on
// failure; posixFallocate returns the error). A test puts a failing one in their place to see that a failure at
// any step leaves the old file as it was.
class FileSystemCalls
{
public:
    virtual ~FileSystemCalls() = default;

    // Opens a nameless file in `folder` (O_TMPFILE), readable and writable.
    virtual int openNameless(const char *folder, mode_t mode)
    {
        return ::open(folder, O_RDWR | O_TMPFILE | O_CLOEXEC, mode);
    }
    virtual ssize_t write(int fd, const void *bytes, std::size_t size) { return ::write(fd, bytes, size); }
    virtual ssize_t pwrite(int fd, const void *bytes, std::size_t size, off_t offset)
    {
        return ::pwrite(fd, bytes, size, offset);
    }
    virtual ssize_t copyFileRange(int from, off_t *offset, int to, std::size_t size)
    {
        return ::copy_file_range(from, offset, to, nullptr, size, 0);
    }
    virtual int fsync(int fd) { return ::fsync(fd); }
    virtual int ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
    virtual int fallocate(int fd, int mode, off_t offset, off_t length)
    {
        return ::fallocate(fd, mode, offset, length);
    }
    virtual int posixFallocate(int fd, off_t offset, off_t length) { return ::posix_fallocate(fd, offset, length); }
    virtual int fsetxattr(int fd, const char *name, const void *value, std::size_t size)
    {
        return ::fsetxattr(fd, name, value, size, 0);
    }
    virtual int fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
    virtual int rename(const char *from, const char *to) { return ::rename(from, to); }
    virtual int renameNoReplace(const char *from, const char *to)
    {
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    }
    virtual int link(const char *from, const char *to) { return ::link(from, to); }
    virtual int lstat(const char *path, struct stat *info) { return ::lstat(path, info); }
    virtual int flock(int fd, int operation) { return ::flock(fd, operation); }
    // Gives the nameless file open at `fd` the name `to`.
    virtual int linkNameless(int fd, const char *to);

    // The calls as the system makes them.
    static FileSystemCalls &system();
};

} // namespace platform
