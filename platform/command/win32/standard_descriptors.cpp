#include "platform/command/standard_descriptors.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace platform {

bool fillClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // Started without it (a program with no console, a handle closed by the parent): NUL stands in, opened
        // the wrong way round, so that reading or writing it still fails as on a closed one.
        // The C runtime gives -2 for a descriptor the program was started without, -1 for a closed one.
        const intptr_t handle = _get_osfhandle(fd);
        if (handle == -1 || handle == -2 || handle == 0) {
            const int standIn = _wopen(L"NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
            if (standIn < 0)
                return false;
            if (standIn != fd) {
                _dup2(standIn, fd);
                _close(standIn);
            }
            SetStdHandle(fd == 0   ? STD_INPUT_HANDLE
                         : fd == 1 ? STD_OUTPUT_HANDLE
                                   : STD_ERROR_HANDLE,
                         reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
        }
        // Bytes as they are: the C runtime would otherwise write LF as CR LF and end reading at a byte 0x1A.
        _setmode(fd, _O_BINARY);
    }
    return true;
}

} // namespace platform
