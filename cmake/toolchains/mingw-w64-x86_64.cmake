# Cross build for 64-bit Windows with Debian's mingw-w64, in its POSIX thread model (the win32 model of GCC 12
# has no std::thread). The programs built run here under Wine: tests run through wine64.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VESSIK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VESSIK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESSIK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VESSIK_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VESSIK_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VESSIK_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${VESSIK_MINGW_TRIPLET}-strip CACHE FILEPATH "")

# Libraries and headers for Windows come from the mingw sysroot (and a Qt built for Windows, when the build is
# given one through CMAKE_PREFIX_PATH); programs such as Qt's moc and rcc from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VESSIK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and build steps that run a built program run it under Wine's 64-bit loader.
find_program(VESSIK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VESSIK_WINE64 NAMES wine64)
if(VESSIK_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VESSIK_WINE64})
endif()

# The C and C++ runtimes go into each program, so that it runs without mingw's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
