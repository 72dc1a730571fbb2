# GoogleTest for the Windows build: Debian packages its sources (googletest, in /usr/src/googletest) but no build
# for mingw, so they are built here with the cross compiler (their own CMake names them GTest::gtest and
# GTest::gtest_main).

set(VESSIK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Windows' own threads, not the pthreads of mingw's runtime.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${VESSIK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main)
    # Not our code: built without our warnings.
    set_target_properties(${library} PROPERTIES COMPILE_OPTIONS "" COMPILE_WARNING_AS_ERROR OFF)
endforeach()
