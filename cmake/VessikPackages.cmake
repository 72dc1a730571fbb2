# One Debian package per deliverable, each at its deliverable's own version. CPack gives a single run one
# version, so each run of cpack makes one package, chosen with -D VESSIK_PACKAGE=<package>;
# cmake/make_packages.cmake runs it once for every package.
#
# Include this after every vessik_desktop_program().

get_property(VESSIK_PACKAGES GLOBAL PROPERTY VESSIK_PACKAGES)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "Vessik Soft")
set(CPACK_PACKAGE_CONTACT "Vessik Soft <packages@vessiksoft.com>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries each program needs, found by dpkg-shlibdeps in the installed binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are laid out for the metrics of Liberation Sans, the face they ask for first; the toolkit's own words
# (the text fields' menus, the standard buttons, the file dialogs) come in the user's language from its
# translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
# Every installed file has its mode from the install rules; the folders the install makes on its way to them take
# the umask's, so they are given theirs before the files are packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_folder_modes.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/VessikPackageChoice.cmake)

# The time every file of the packages is given, unless SOURCE_DATE_EPOCH says otherwise: that of the newest
# entry of the changelog, as Debian's own builds take it, so that two builds of one commit give the same bytes.
file(READ ${PROJECT_SOURCE_DIR}/data/changelog changelog)
if(NOT changelog MATCHES "\n -- [^\n]*>  ([^\n]+)")
    message(FATAL_ERROR "data/changelog has no line \" -- <maintainer>  <date>\"")
endif()
execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s OUTPUT_VARIABLE changelog_time
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog)

# The packages and, for each run of cpack, the settings of the package it makes.
file(WRITE ${CMAKE_BINARY_DIR}/VessikPackageList.cmake
    "# Written by CMake: the packages of this build tree and the time of their files.\n"
    "set(VESSIK_PACKAGES \"${VESSIK_PACKAGES}\")\nset(VESSIK_SOURCE_DATE_EPOCH ${changelog_time})\n")
set(choice "# Written by CMake: the settings of the one package this run of cpack makes.\n")
string(APPEND choice "include(\"${CMAKE_BINARY_DIR}/VessikPackageList.cmake\")\n")
string(APPEND choice "list(FIND VESSIK_PACKAGES \"\${VESSIK_PACKAGE}\" chosen)\n")
string(APPEND choice "if(chosen EQUAL -1)\n")
string(APPEND choice "    message(FATAL_ERROR \"Choose the package with -D VESSIK_PACKAGE=<one of ${VESSIK_PACKAGES}>, "
    "or make them all with cmake -P ${PROJECT_SOURCE_DIR}/cmake/make_packages.cmake\")\n")
string(APPEND choice "endif()\n")
foreach(package IN LISTS VESSIK_PACKAGES)
    string(TOUPPER ${package} upper)
    get_property(version GLOBAL PROPERTY VESSIK_PACKAGE_${package}_VERSION)
    get_property(summary GLOBAL PROPERTY VESSIK_PACKAGE_${package}_SUMMARY)
    get_property(description GLOBAL PROPERTY VESSIK_PACKAGE_${package}_DESCRIPTION)
    string(APPEND choice "if(VESSIK_PACKAGE STREQUAL \"${package}\")\n")
    string(APPEND choice "    set(CPACK_COMPONENTS_ALL ${package})\n")
    string(APPEND choice "    set(CPACK_PACKAGE_NAME ${package})\n")
    string(APPEND choice "    set(CPACK_PACKAGE_VERSION ${version})\n")
    string(APPEND choice "    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})\n")
    string(APPEND choice "    set(CPACK_DEBIAN_${upper}_DESCRIPTION [==[${summary}\n${description}]==])\n")
    string(APPEND choice "endif()\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/VessikPackageChoice.cmake "${choice}")

include(CPack)
