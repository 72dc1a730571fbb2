# Debian's hardening of the programs (what dpkg-buildflags gives with every hardening feature on: fortified
# functions, the strong stack protector, format checks, read-only relocations bound at start, position-independent
# executables), for every build that is not a sanitizer or fuzz build, so that the programs the tests run are
# those that are packaged. The build type keeps its own optimisation and debugging flags.
#
# Builds are reproducible: the paths of the source and build trees are written into the programs as ".", so two
# builds of one commit in different folders give the same bytes.

set(VESSIK_HARDENING_CPPFLAGS -D_FORTIFY_SOURCE=2)
set(VESSIK_HARDENING_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
set(VESSIK_HARDENING_LDFLAGS -Wl,-z,relro -Wl,-z,now)
find_program(VESSIK_DPKG_BUILDFLAGS dpkg-buildflags)
if(VESSIK_DPKG_BUILDFLAGS)
    foreach(flags CPPFLAGS CXXFLAGS LDFLAGS)
        # Without the build type's -g -O2 and with the paths mapped below instead of dpkg's own mapping.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
                    "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${VESSIK_DPKG_BUILDFLAGS} --get ${flags}
            OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE status)
        if(status EQUAL 0)
            separate_arguments(value UNIX_COMMAND "${value}")
            set(VESSIK_HARDENING_${flags} ${value})
        endif()
    endforeach()
endif()

# Fortified functions need the optimiser, which a Debug build leaves off.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${VESSIK_HARDENING_CPPFLAGS}>" ${VESSIK_HARDENING_CXXFLAGS})
add_link_options(${VESSIK_HARDENING_LDFLAGS})
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The later map wins for the build tree inside the source tree.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
