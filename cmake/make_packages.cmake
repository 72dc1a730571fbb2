# Makes every deliverable's Debian package from a configured and built tree:
#     cmake -D BUILD_DIR=<build tree> -D OUTPUT_DIR=<folder> -P cmake/make_packages.cmake
# Each package is made by its own run of cpack, at its own version (see VessikPackages.cmake). Two runs on builds
# of one commit give byte-identical packages.

if(NOT BUILD_DIR OR NOT OUTPUT_DIR)
    message(FATAL_ERROR "Usage: cmake -D BUILD_DIR=<build tree> -D OUTPUT_DIR=<folder> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
get_filename_component(OUTPUT_DIR "${OUTPUT_DIR}" ABSOLUTE)
include("${BUILD_DIR}/VessikPackageList.cmake" OPTIONAL RESULT_VARIABLE found)
if(NOT found OR NOT VESSIK_PACKAGES)
    message(FATAL_ERROR "${BUILD_DIR} names no packages: configure it first")
endif()

# cpack gives every file and the packages themselves this time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${VESSIK_SOURCE_DATE_EPOCH})
endif()

# cpack gives the parts of a package (debian-binary, control.tar.gz, data.tar.gz) the modes of the files it made
# them in, which its umask sets: the umask of Debian's own builds, whatever the caller's.
foreach(package IN LISTS VESSIK_PACKAGES)
    execute_process(
        COMMAND sh -c "umask 022 && exec \"$@\"" sh
                ${CMAKE_CPACK_COMMAND} --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUTPUT_DIR}"
                -D VESSIK_PACKAGE=${package}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cpack could not make the package ${package}")
    endif()
endforeach()

# The packages are read by whoever installs them (apt reads them as its own unprivileged user), whatever the
# umask they were made under.
file(GLOB made "${OUTPUT_DIR}/*.deb")
if(made)
    file(CHMOD ${made} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
