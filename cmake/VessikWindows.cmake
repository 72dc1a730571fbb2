# Compiler and linker settings of the Windows build (see cmake/toolchains/mingw-w64-x86_64.cmake).

# The Win32 API in its wide (UTF-16) forms, Windows 10's API, and windows.h without min/max macros.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# Programs that start at will at any address, with a stack that no code runs from, as Windows expects.
add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
# Reproducible: no link time in the programs' headers, and the trees' paths written as ".".
add_link_options(-Wl,--no-insert-timestamp)
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)

# vessik_windows_console_program(<target>)
#
# A command-line program starts at wmain, so that it gets its arguments as the user typed them (UTF-16), file
# names outside the ANSI code page included.
function(vessik_windows_console_program target)
    target_link_options(${target} PRIVATE -municode)
endfunction()
