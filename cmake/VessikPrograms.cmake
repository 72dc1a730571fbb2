# How each program becomes part of its deliverable: its version information, its Windows resources, the files
# it installs and the Debian package it goes into.

include(GNUInstallDirs)

set(VESSIK_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/templates)

# vessik_install_program(<target> COMPONENT <package> [MAN_PAGES <page>...])
#
# Installs a program into bin/ as part of a package, with its manual pages: each page's file name ends in its
# section number (tovrin-cli.1) and is installed compressed, as Debian keeps manual pages.
function(vessik_install_program target)
    cmake_parse_arguments(ARG "" "COMPONENT" "MAN_PAGES" ${ARGN})
    if(NOT ARG_COMPONENT)
        message(FATAL_ERROR "vessik_install_program(${target}): COMPONENT names the package it goes into")
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${ARG_COMPONENT})
    foreach(page IN LISTS ARG_MAN_PAGES)
        get_filename_component(page "${page}" ABSOLUTE)
        get_filename_component(name "${page}" NAME)
        if(NOT name MATCHES "\\.([1-9])$")
            message(FATAL_ERROR "The manual page ${page} must end in its section number")
        endif()
        set(section ${CMAKE_MATCH_1})
        set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
        # Compressed while configuring; a changed page configures the build again.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${page}")
        file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
        file(ARCHIVE_CREATE OUTPUT ${compressed} PATHS "${page}" FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
        install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${ARG_COMPONENT})
    endforeach()
endfunction()

# vessik_desktop_program(<target>
#     COMPONENT <package> ID <reverse-DNS name> INFO_LIBRARY <name>
#     FILE_VERSION <a.b.c.d> PRODUCT_VERSION <a.b.c.d> RELEASE_DATE <yyyy-mm-dd>
#     PRODUCT_NAME <text> FILE_DESCRIPTION <text> WINDOWS_LANGUAGE <language id, four hex digits>
#     PACKAGE_SUMMARY <text> PACKAGE_DESCRIPTION <text> [MAN_PAGES <page>...])
#
# Makes <target> a desktop program of the package <package>:
# - INFO_LIBRARY, an interface library whose header program_info.h gives the program its versions and the name
#   of its desktop entry;
# - resources with the version information and the program icon, compiled into the program on Windows
#   (elsewhere a test compiles them on their own);
# - the installed program and manual pages, the desktop entry data/<ID>.desktop, the AppStream metainfo
#   data/<ID>.metainfo.xml.in with its release, and the program icon in the hicolor theme under the name <ID>;
# - the Debian package <package> at the file version, with the summary and description given.
function(vessik_desktop_program target)
    set(single COMPONENT ID INFO_LIBRARY FILE_VERSION PRODUCT_VERSION RELEASE_DATE PRODUCT_NAME FILE_DESCRIPTION
        WINDOWS_LANGUAGE PACKAGE_SUMMARY PACKAGE_DESCRIPTION)
    cmake_parse_arguments(ARG "" "${single}" "MAN_PAGES" ${ARGN})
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

    add_custom_command(OUTPUT ${WINDOWS_ICON}
        COMMAND program_icons ${ICON_THEME} ${ID} ${WINDOWS_ICON}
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
    install(FILES ${PROJECT_SOURCE_DIR}/data/${ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${ARG_COMPONENT})
    configure_file(${PROJECT_SOURCE_DIR}/data/${ID}.metainfo.xml.in ${generated}/${ID}.metainfo.xml @ONLY)
    install(FILES ${generated}/${ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${ARG_COMPONENT})
    install(DIRECTORY ${ICON_THEME}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT ${ARG_COMPONENT})

    set_property(GLOBAL APPEND PROPERTY VESSIK_PACKAGES ${ARG_COMPONENT})
    set_property(GLOBAL PROPERTY VESSIK_PACKAGE_${ARG_COMPONENT}_VERSION ${ARG_FILE_VERSION})
    set_property(GLOBAL PROPERTY VESSIK_PACKAGE_${ARG_COMPONENT}_SUMMARY "${ARG_PACKAGE_SUMMARY}")
    set_property(GLOBAL PROPERTY VESSIK_PACKAGE_${ARG_COMPONENT}_DESCRIPTION "${ARG_PACKAGE_DESCRIPTION}")
endfunction()
