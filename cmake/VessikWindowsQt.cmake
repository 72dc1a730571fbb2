# The windows on Windows: Qt's DLLs and plugins beside the programs, as a Windows program finds them (its own
# folder first, the plugins in folders of their own below it), so that the build's bin/ runs as it is, under
# Wine for the tests, and is what the packages hold.

# Qt's own folder, from where CMake found it (<prefix>/lib/cmake/Qt6).
get_filename_component(VESSIK_WINDOWS_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)

# What every window program needs at run time: Qt's libraries, the platform plugin, the native style and the
# icon reader. Qt Test and the offscreen plugin only the tests.
set(VESSIK_WINDOWS_QT_RUNTIME
    bin/Qt6Core.dll
    bin/Qt6Gui.dll
    bin/Qt6Widgets.dll
    plugins/platforms/qwindows.dll
    plugins/styles/qwindowsvistastyle.dll
    plugins/imageformats/qico.dll
)
set(VESSIK_WINDOWS_QT_TEST_RUNTIME
    bin/Qt6Test.dll
    plugins/platforms/qoffscreen.dll
)
# Qt is built on the compiler's shared C++ runtime, which it needs beside it.
set(VESSIK_WINDOWS_COMPILER_RUNTIME libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)

function(vessik_windows_runtime_file source folder)
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "The Windows programs need ${source}, which is missing")
    endif()
    file(COPY "${source}" DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

set(VESSIK_WINDOWS_PROGRAM_RUNTIME "") # <file>|<folder below the program's own>, for the packages
foreach(file IN LISTS VESSIK_WINDOWS_QT_RUNTIME VESSIK_WINDOWS_QT_TEST_RUNTIME)
    get_filename_component(folder "${file}" DIRECTORY)
    string(REGEX REPLACE "^(bin|plugins/?)" "" folder "${folder}")
    vessik_windows_runtime_file("${VESSIK_WINDOWS_QT_PREFIX}/${file}" "${folder}")
    if(file IN_LIST VESSIK_WINDOWS_QT_RUNTIME)
        list(APPEND VESSIK_WINDOWS_PROGRAM_RUNTIME "${VESSIK_WINDOWS_QT_PREFIX}/${file}|${folder}")
    endif()
endforeach()
foreach(name IN LISTS VESSIK_WINDOWS_COMPILER_RUNTIME)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(path "${path}" ABSOLUTE)
    vessik_windows_runtime_file("${path}" "")
    list(APPEND VESSIK_WINDOWS_PROGRAM_RUNTIME "${path}|")
endforeach()

# The toolkit's own words in the user's language (its menus, its buttons): Debian's translations of the same Qt,
# which are the same files on every system, in translations/ beside the programs, where they look first.
file(GLOB VESSIK_WINDOWS_TRANSLATIONS /usr/share/qt6/translations/qtbase_*.qm)
if(NOT VESSIK_WINDOWS_TRANSLATIONS)
    message(FATAL_ERROR "The Windows programs need the toolkit's translations (Debian's qt6-translations-l10n)")
endif()
foreach(path IN LISTS VESSIK_WINDOWS_TRANSLATIONS)
    vessik_windows_runtime_file("${path}" translations)
    list(APPEND VESSIK_WINDOWS_PROGRAM_RUNTIME "${path}|translations")
endforeach()

# The fonts the offscreen plugin draws with under Wine, which has none of the desktop's: Debian's, from one
# folder (the plugin reads a single folder). Liberation Sans, as the Linux tests find it first.
set(VESSIK_WINDOWS_TEST_FONTS /usr/share/fonts/truetype/liberation CACHE PATH
    "Fonts for the window tests under Wine's offscreen platform")

# vessik_windows_install_runtime(<package>)
#
# Installs what a window program needs beside it in the package's folder: Qt's DLLs and plugins and the
# compiler's runtime.
function(vessik_windows_install_runtime package)
    foreach(entry IN LISTS VESSIK_WINDOWS_PROGRAM_RUNTIME)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 file)
        list(LENGTH entry parts)
        set(folder .)
        if(parts GREATER 1)
            list(GET entry 1 folder)
            if(folder STREQUAL "")
                set(folder .)
            endif()
        endif()
        install(FILES "${file}" DESTINATION "${folder}" COMPONENT ${package})
    endforeach()
endfunction()

# vessik_windows_package(<package> PROGRAM <target> ID <id> VERSION <a.b.c.d> MENU_NAME <name> ICON <.ico>
#     SUMMARY <text>)
#
# Lists a package for ./package windows in <build>/windows_packages/<package>.sh, which the packaging script
# reads: the portable zip and the installer of <package> hold its installed component.
function(vessik_windows_package package)
    cmake_parse_arguments(ARG "" "PROGRAM;ID;VERSION;MENU_NAME;ICON;SUMMARY" "" ${ARGN})
    set(text "# Written by CMake: the Windows package ${package}, for scripts/windows_packages.sh.\n")
    foreach(field PROGRAM ID VERSION MENU_NAME ICON SUMMARY)
        string(REPLACE "'" "'\\''" value "${ARG_${field}}")
        string(APPEND text "package_${field}='${value}'\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/windows_packages/${package}.sh "${text}")
endfunction()
