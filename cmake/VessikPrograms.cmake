# How each program becomes part of its deliverable: its version information, its Windows resources, the files
# it installs and the Debian package it goes into.

include(GNUInstallDirs)

set(VESSIK_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/templates)

# Every installed file and folder gets its mode from here, never from the umask of whoever builds or installs:
# a package built under umask 077 must still give every user the programs, their folders and their documents.
set(VESSIK_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(VESSIK_PROGRAM_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VESSIK_DIRECTORY_PERMISSIONS ${VESSIK_PROGRAM_PERMISSIONS})
# The folders an install makes on its way to a file: never more than rwxr-xr-x (the umask may take more away;
# the packages give them exactly this, see VessikPackages.cmake).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${VESSIK_DIRECTORY_PERMISSIONS})

# vessik_compress(<file> <compressed>)
#
# Compresses a file as Debian keeps manual pages and changelogs: gzip at its best, without the file's name and
# time, so that the same file always gives the same bytes. Done while configuring; a changed file configures the
# build again.
function(vessik_compress file compressed)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    get_filename_component(folder "${compressed}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND gzip -9nc "${file}" OUTPUT_FILE "${compressed}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${file}")
    endif()
endfunction()

# vessik_install_program(<target> COMPONENT <package> [MAN_PAGES <page>...] [COMPLETION <bash completion>])
#
# Installs a program into bin/ as part of a package, with its manual pages and its bash completion: each page's
# file name ends in its section number (tovrin-cli.1) and is installed compressed, as Debian keeps manual pages;
# the completion is installed under the program's name where bash-completion looks for it. A stripped install
# (cpack, cmake --install --strip) also drops the compiler's notes, which no one running the program needs.
function(vessik_install_program target)
    cmake_parse_arguments(ARG "" "COMPONENT;COMPLETION" "MAN_PAGES" ${ARGN})
    if(NOT ARG_COMPONENT)
        message(FATAL_ERROR "vessik_install_program(${target}): COMPONENT names the package it goes into")
    endif()
    if(WIN32)
        # A Windows program lives in a folder of its own, with what it needs beside it; a command-line program
        # has the version information of its window program's package (see vessik_desktop_program).
        install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT ${ARG_COMPONENT})
        get_property(resources GLOBAL PROPERTY VESSIK_WINDOWS_RESOURCES_OF_${target})
        if(resources)
            list(GET resources 0 script)
            list(GET resources 1 icons)
            target_sources(${target} PRIVATE ${script})
            add_dependencies(${target} ${icons})
        endif()
        return()
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_COMPONENT}
        PERMISSIONS ${VESSIK_PROGRAM_PERMISSIONS})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${ARG_COMPONENT})
    foreach(page IN LISTS ARG_MAN_PAGES)
        get_filename_component(page "${page}" ABSOLUTE)
        get_filename_component(name "${page}" NAME)
        if(NOT name MATCHES "\\.([1-9])$")
            message(FATAL_ERROR "The manual page ${page} must end in its section number")
        endif()
        set(section ${CMAKE_MATCH_1})
        set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
        vessik_compress("${page}" "${compressed}")
        install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${ARG_COMPONENT}
            PERMISSIONS ${VESSIK_FILE_PERMISSIONS})
    endforeach()
    if(ARG_COMPLETION)
        install(FILES ${ARG_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME $<TARGET_FILE_NAME:${target}> COMPONENT ${ARG_COMPONENT} PERMISSIONS ${VESSIK_FILE_PERMISSIONS})
    endif()
endfunction()

# vessik_install_package_documents(<package> [DOCUMENTS <file>...])
#
# Installs what Debian asks of every package in share/doc/<package>: the machine-readable copyright file
# data/copyright, and changelog.gz with the package's own entries of the one changelog data/changelog (in
# Debian's format, entries of both packages, newest first); the DOCUMENTS beside them, compressed as Debian keeps
# documents (<name>.gz); and the package's lintian overrides, where data/lintian/<package> gives any, each with
# its reason.
function(vessik_install_package_documents package)
    cmake_parse_arguments(ARG "" "" "DOCUMENTS" ${ARGN})
    set(changelog ${PROJECT_SOURCE_DIR}/data/changelog)
    file(READ ${changelog} rest)
    set(entries "")
    # Each entry runs from its first line, "<package> (<version>) ...", to its line " -- <maintainer>  <date>".
    while(rest MATCHES "^[ \n]*([a-z0-9][a-z0-9.+-]*) \\(")
        set(name ${CMAKE_MATCH_1})
        string(STRIP "${rest}" rest)
        string(FIND "${rest}" "\n -- " trailer)
        if(trailer EQUAL -1)
            message(FATAL_ERROR "${changelog}: the entry of ${name} has no line \" -- <maintainer>  <date>\"")
        endif()
        math(EXPR after "${trailer} + 1")
        string(SUBSTRING "${rest}" ${after} -1 tail)
        string(FIND "${tail}" "\n" end)
        if(end EQUAL -1)
            string(LENGTH "${tail}" end)
        endif()
        math(EXPR length "${after} + ${end}")
        string(SUBSTRING "${rest}" 0 ${length} entry)
        string(STRIP "${entry}" entry)
        string(SUBSTRING "${rest}" ${length} -1 rest)
        if(name STREQUAL package)
            if(entries)
                string(APPEND entries "\n")
            endif()
            string(APPEND entries "${entry}\n")
        endif()
    endwhile()
    if(NOT entries)
        message(FATAL_ERROR "${changelog} has no entry for the package ${package}")
    endif()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/doc/${package})
    file(WRITE ${folder}/changelog "${entries}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
    vessik_compress(${folder}/changelog ${folder}/changelog.gz)
    set(documents ${PROJECT_SOURCE_DIR}/data/copyright ${folder}/changelog.gz)
    foreach(document IN LISTS ARG_DOCUMENTS)
        get_filename_component(document "${document}" ABSOLUTE)
        get_filename_component(name "${document}" NAME)
        vessik_compress("${document}" ${folder}/${name}.gz)
        list(APPEND documents ${folder}/${name}.gz)
    endforeach()
    install(FILES ${documents}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package} PERMISSIONS ${VESSIK_FILE_PERMISSIONS})
    set(overrides ${PROJECT_SOURCE_DIR}/data/lintian/${package})
    if(EXISTS ${overrides})
        install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${package}
            PERMISSIONS ${VESSIK_FILE_PERMISSIONS})
    endif()
endfunction()

# vessik_desktop_program(<target>
#     COMPONENT <package> ID <reverse-DNS name> INFO_LIBRARY <name>
#     FILE_VERSION <a.b.c.d> PRODUCT_VERSION <a.b.c.d> RELEASE_DATE <yyyy-mm-dd>
#     PRODUCT_NAME <text> FILE_DESCRIPTION <text> WINDOWS_LANGUAGE <language id, four hex digits>
#     PACKAGE_SUMMARY <text> PACKAGE_DESCRIPTION <text> [MAN_PAGES <page>...] [DOCUMENTS <file>...]
#     [MIME_INFO <file>] [COMMAND_LINE_PROGRAM <target> COMMAND_LINE_DESCRIPTION <text>])
#
# Makes <target> a desktop program of the package <package>:
# - INFO_LIBRARY, an interface library whose header program_info.h gives the program its versions and the name
#   of its desktop entry;
# - resources with the version information and the program icon, compiled into the program on Windows
#   (elsewhere a test compiles them on their own), and on Windows the same for the package's command-line
#   program, which must be declared after this;
# - the installed program and manual pages, the package's copyright file, changelog and DOCUMENTS, the desktop entry
#   data/<ID>.desktop, the AppStream metainfo data/<ID>.metainfo.xml.in with its release, and the program icon
#   in the hicolor theme under the name <ID>; and MIME_INFO, a shared-mime-info package file of the file types
#   the desktop entry opens, under the name <ID>.xml;
# - the Debian package <package> at the file version, with the summary and description given.
function(vessik_desktop_program target)
    set(single COMPONENT ID INFO_LIBRARY FILE_VERSION PRODUCT_VERSION RELEASE_DATE PRODUCT_NAME FILE_DESCRIPTION
        WINDOWS_LANGUAGE PACKAGE_SUMMARY PACKAGE_DESCRIPTION)
    cmake_parse_arguments(ARG "" "${single};MIME_INFO;COMMAND_LINE_PROGRAM;COMMAND_LINE_DESCRIPTION"
        "MAN_PAGES;DOCUMENTS" ${ARGN})
    foreach(required IN LISTS single)
        if(NOT ARG_${required})
            message(FATAL_ERROR "vessik_desktop_program(${target}) needs ${required}")
        endif()
    endforeach()
    foreach(version FILE_VERSION PRODUCT_VERSION)
        if(NOT ARG_${version} MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
            message(FATAL_ERROR "vessik_desktop_program(${target}): ${version} must have four numbers")
        endif()
    endforeach()

    # Everything the templates fill in.
    set(PROGRAM ${target})
    set(ID ${ARG_ID})
    set(FILE_VERSION ${ARG_FILE_VERSION})
    set(PRODUCT_VERSION ${ARG_PRODUCT_VERSION})
    string(REPLACE "." "," FILE_VERSION_NUMBERS ${ARG_FILE_VERSION})
    string(REPLACE "." "," PRODUCT_VERSION_NUMBERS ${ARG_PRODUCT_VERSION})
    set(RELEASE_DATE ${ARG_RELEASE_DATE})
    set(PRODUCT_NAME ${ARG_PRODUCT_NAME})
    set(FILE_DESCRIPTION ${ARG_FILE_DESCRIPTION})
    if(NOT ARG_WINDOWS_LANGUAGE MATCHES "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F]$")
        message(FATAL_ERROR "vessik_desktop_program(${target}): WINDOWS_LANGUAGE is a language id of four hex digits")
    endif()
    set(LANGUAGE_ID ${ARG_WINDOWS_LANGUAGE})
    math(EXPR LANGUAGE_PRIMARY "0x${LANGUAGE_ID} & 0x3FF")
    math(EXPR LANGUAGE_SUB "0x${LANGUAGE_ID} >> 10")
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/program_info)
    set(ICON_THEME ${generated}/icons)
    set(WINDOWS_ICON ${generated}/${target}.ico)

    configure_file(${VESSIK_TEMPLATES}/program_info.h.in ${generated}/program_info.h @ONLY)
    add_library(${ARG_INFO_LIBRARY} INTERFACE)
    target_include_directories(${ARG_INFO_LIBRARY} INTERFACE ${generated})
    # A build without the windows (Windows without Qt) has the version information for the command-line
    # programs alone.
    if(NOT TARGET ${target})
        return()
    endif()

    set(draw_icons program_icons)
    if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
        # Run under the emulator in a Wine prefix of the build tree's own, quietly.
        set(draw_icons ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:program_icons>)
    endif()
    add_custom_command(OUTPUT ${WINDOWS_ICON}
        COMMAND ${draw_icons} ${ICON_THEME} ${ID} ${WINDOWS_ICON}
        DEPENDS program_icons
        COMMENT "Drawing the program icon of ${target}"
        VERBATIM)
    add_custom_target(${target}_icons ALL DEPENDS ${WINDOWS_ICON})

    configure_file(${VESSIK_TEMPLATES}/program.rc.in ${generated}/${target}.rc @ONLY)
    set_property(GLOBAL APPEND PROPERTY VESSIK_WINDOWS_RESOURCES ${target})
    set_property(GLOBAL PROPERTY VESSIK_WINDOWS_RESOURCES_${target} ${generated}/${target}.rc)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    if(WIN32)
        target_sources(${target} PRIVATE ${generated}/${target}.rc)
        add_dependencies(${target} ${target}_icons)
    endif()

    vessik_install_program(${target} COMPONENT ${ARG_COMPONENT} MAN_PAGES ${ARG_MAN_PAGES})
    if(WIN32)
        vessik_windows_install_runtime(${ARG_COMPONENT})
        if(ARG_COMMAND_LINE_PROGRAM)
            # The command-line program's own version information, with the same versions and icon.
            set(PROGRAM ${ARG_COMMAND_LINE_PROGRAM})
            set(FILE_DESCRIPTION ${ARG_COMMAND_LINE_DESCRIPTION})
            configure_file(${VESSIK_TEMPLATES}/program.rc.in ${generated}/${PROGRAM}.rc @ONLY)
            set_property(GLOBAL PROPERTY VESSIK_WINDOWS_RESOURCES_OF_${PROGRAM} ${generated}/${PROGRAM}.rc
                ${target}_icons)
        endif()
        # The Start-menu entry is named as the desktop entry is.
        file(STRINGS ${PROJECT_SOURCE_DIR}/data/${ID}.desktop menu_name REGEX "^Name=" LIMIT_COUNT 1)
        string(REGEX REPLACE "^Name=" "" menu_name "${menu_name}")
        vessik_windows_package(${ARG_COMPONENT} PROGRAM ${target} ID ${ID} VERSION ${ARG_FILE_VERSION}
            MENU_NAME "${menu_name}" ICON ${WINDOWS_ICON} SUMMARY "${ARG_PACKAGE_SUMMARY}")
        return()
    endif()
    vessik_install_package_documents(${ARG_COMPONENT} DOCUMENTS ${ARG_DOCUMENTS})
    install(FILES ${PROJECT_SOURCE_DIR}/data/${ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${ARG_COMPONENT}
        PERMISSIONS ${VESSIK_FILE_PERMISSIONS})
    configure_file(${PROJECT_SOURCE_DIR}/data/${ID}.metainfo.xml.in ${generated}/${ID}.metainfo.xml @ONLY)
    install(FILES ${generated}/${ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${ARG_COMPONENT}
        PERMISSIONS ${VESSIK_FILE_PERMISSIONS})
    install(DIRECTORY ${ICON_THEME}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT ${ARG_COMPONENT}
        FILE_PERMISSIONS ${VESSIK_FILE_PERMISSIONS} DIRECTORY_PERMISSIONS ${VESSIK_DIRECTORY_PERMISSIONS})
    if(ARG_MIME_INFO)
        install(FILES ${ARG_MIME_INFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${ID}.xml
            COMPONENT ${ARG_COMPONENT} PERMISSIONS ${VESSIK_FILE_PERMISSIONS})
    endif()

    set_property(GLOBAL APPEND PROPERTY VESSIK_PACKAGES ${ARG_COMPONENT})
    set_property(GLOBAL PROPERTY VESSIK_PACKAGE_${ARG_COMPONENT}_VERSION ${ARG_FILE_VERSION})
    set_property(GLOBAL PROPERTY VESSIK_PACKAGE_${ARG_COMPONENT}_SUMMARY "${ARG_PACKAGE_SUMMARY}")
    set_property(GLOBAL PROPERTY VESSIK_PACKAGE_${ARG_COMPONENT}_DESCRIPTION "${ARG_PACKAGE_DESCRIPTION}")
endfunction()
