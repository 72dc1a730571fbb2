#pragma once

#ifdef _WIN32
#include "platform/core/win32/file_system_calls.h"
#else
#include "platform/core/file_system_calls.h"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Writes a file whole or not at all. The bytes go to a file beside the target, nameless where the file system
// allows it (so that a program killed meanwhile leaves nothing behind), which takes the target's place on
// commit(); nothing at the path changes before. A named one is called ".NAME.saving-XXXXXX", and the next save of
// NAME removes such files that a save ended midway left. The target is written over in place only where it
// cannot be replaced: it has several names (hard links, which must stay one file), its folder refuses a new file
// or the new file the target's name (another user's file in a sticky folder, a file mounted on its own), or the
// new file could not keep the target's owner, group or mode. Its bytes are then held elsewhere, and commit()
// writes them over the file under a lock that other saves wait for, only after room for all of them is reserved
// and the old bytes are copied aside ("NAME.before-save-XXXXXX" beside it where the folder allows, else in
// $TMPDIR or /tmp): they are put back should a write fail, and kept there, for the user, should the program be
// killed meanwhile. A writer destroyed before commit() leaves nothing behind and the target unopened.
class SafeFileWriter
{
public:
    // Whether an existing file at the path may be replaced. Keep fails with Exists, also when a file appears
    // there while the new one is written.
    enum class Existing
    {
        Replace,
        Keep,
    };

    // Throws CannotCreate when the path names anything but a regular file or a link to one (a path that ends in a
    // slash names a folder), a file of the
    // kernel (procfs, sysfs and the like), when the file is read-only (its owner's write bit unset, for every
    // user) or may not be written, when it cannot be created, or when the path goes through a link that another
    // user put into a sticky folder that everyone may write (as the kernel's protected_symlinks refuses);
    // Exists when there is a regular file (or a link to one) at the path and `existing` is Keep.
    explicit SafeFileWriter(const std::string &path, Existing existing = Existing::Replace,
                            FileSystemCalls &calls = FileSystemCalls::system());
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    // Throws WriteFailed when fewer bytes could be written.
    void write(std::string_view bytes);
    // About `more` bytes beyond those written so far are to follow (later calls may say more): where the system
    // allows, room for them is made ahead on a thread of its own while the program is busy elsewhere, so that
    // writing them is only copying; room that was not written goes again on commit(). Nothing changes that can be
    // seen, and nothing fails here.
    void expect(std::uint64_t more);
    // Writes the first `size` bytes of the file open as `descriptor`, copied by the system alone where it can
    // (on one file system, between files of the same kind); false, with nothing written, where it cannot. Throws
    // WriteFailed.
    bool writeCopyOf(int descriptor, std::uint64_t size);
    // Drops every byte written so far, so that the file is written again from its start. Throws WriteFailed.
    void startOver();
    // The named temporary file being written, empty when there is none (it is nameless, or the bytes are held
    // away from the folder): a program that is ended by a signal removes it on its way out.
    const std::string &temporaryPath() const { return m_temporary; }

    // Puts the file in place with the mode, extended attributes and ACLs of the file it replaces (and its owner
    // and group, where the user may keep them), or the user's default mode for a new one, and makes it last
    // (the folder too is synced). The ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) wait until it is done
    // (see save_signals.h). Throws WriteFailed, CannotCreate or Exists; the file at the path is then as it was,
    // or, where it was written over and could not be put back, its old bytes are in the error's keptCopy().
    void commit();

private:
    class RoomMaker;

    enum class Way
    {
        Nameless, // a nameless file in the target's folder, linked in on commit
        Named,    // a temporary file in the target's folder, renamed on commit
        InPlace,  // bytes held elsewhere, written over the target on commit
    };

    void discard() noexcept;
    void commitByWay();
    bool prepareReplacement();
    bool putInPlace();
    bool linkNamelessInPlace();
    bool renameInPlace(const std::string &from);
    void writeInPlace();
    void syncFolder();

    FileSystemCalls &m_calls;
    std::string m_path;      // the file to write: a link's target
    std::string m_temporary; // the named temporary file, if any
    Way m_way = Way::InPlace;
    int m_fd = -1;
    std::size_t m_size = 0; // bytes written so far
    std::unique_ptr<RoomMaker> m_roomMaker;
    bool m_existed = false;
    bool m_keepExisting = false;
    unsigned m_mode = 0;
    unsigned m_owner = 0;
    unsigned m_group = 0;
};

// Writes `bytes` as the whole content of the file at `path` through a SafeFileWriter.
void writeFileSafely(const std::string &path, std::string_view bytes);

} // namespace platform
