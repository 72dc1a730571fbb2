# Sourced by ./test and ./package: builds Qt for Windows x86-64 once per machine, from Debian's own source package
# of the Qt that the Linux build uses, cross-compiled with mingw-w64 against Debian's host Qt tools, into a cache
# folder outside the work tree. It is built again only when Qt's version or the options below change.
#
#   vessik_windows_qt            builds it if needed and sets VESSIK_WINDOWS_QT to its folder
#   vessik_windows_qt_dir        prints the folder it is (or would be) in, building nothing
#   vessik_windows_tree_follows_qt <build tree>
#                                makes a tree configured with another Qt (or none) configure again
#
# The build takes the jobs of VESSIK_JOBS (default 8).

vessik_windows_qt_version=6.4.2

# Only what the programs use: Core, Gui, Widgets and Test, the Windows platform plugin, and the offscreen one for
# the tests. Fonts, images and regular expressions come from Qt's own copies of their libraries, so the programs
# need no DLL but Qt's and the compiler's.
vessik_windows_qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_opengl=OFF
    -DINPUT_opengl=no # with OpenGL off, the Windows platform plugin builds only when told there is none at all
    -DFEATURE_vulkan=OFF
    -DFEATURE_tabletevent=OFF # Debian's source lacks the header that tablet support needs
    -DFEATURE_zstd=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_freetype=ON # the offscreen plugin draws text with FreeType from a fonts folder
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
)

# The compilers Qt is built with: the same ones as the programs (POSIX threads, so std::thread works).
vessik_windows_qt_toolchain()
{
    cat <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# The Debian version of the installed host Qt: the source must be the same, so that its tools fit its code.
vessik_windows_qt_debian_version()
{
    dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null
}

vessik_windows_qt_stamp()
{
    echo "qt6-base $(vessik_windows_qt_debian_version)"
    echo "compiler $(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null)"
    printf '%s\n' "${vessik_windows_qt_options[@]}"
    vessik_windows_qt_toolchain
}

vessik_windows_qt_dir()
{
    local hash
    hash=$(vessik_windows_qt_stamp | sha256sum | cut -c1-12)
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/vessik/qt-$vessik_windows_qt_version-mingw-$hash"
}

# A private apt configuration with deb-src entries for the machine's own Debian mirrors (those of its release in
# /etc/apt/sources.list*), so that the machine's own sources and lists stay as they are. apt checks the signatures.
vessik_windows_qt_apt_config()
{
    local dir=$1
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mkdir -p "$dir/lists/partial" "$dir/parts"
    {
        # One-line entries: "deb [options] URI suite components..."
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed -n -E "s/^[[:space:]]*deb[[:space:]]+(.*[[:space:]]$codename[^[:space:]]*[[:space:]].*)$/deb-src \1/p"
        # deb822 entries: one block per stanza, with its URIs, Suites, Components and Signed-By.
        local file
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] || continue
            awk -v codename="$codename" '
                function flush() {
                    if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "")
                        for (u = 1; u <= nu; u++)
                            for (s = 1; s <= ns; s++)
                                if (suite[s] ~ "^" codename)
                                    printf "deb-src %s%s %s %s\n", signed, uri[u], suite[s], comps
                    types = uris = comps = signed = enabled = ""; nu = ns = 0
                }
                /^[[:space:]]*#/ { next }
                /^[[:space:]]*$/ { flush(); next }
                {
                    key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
                    if (key == "types") types = $0
                    else if (key == "uris") { uris = $0; nu = split($0, uri, " ") }
                    else if (key == "suites") ns = split($0, suite, " ")
                    else if (key == "components") comps = $0
                    else if (key == "signed-by") signed = "[signed-by=" $0 "] "
                    else if (key == "enabled") enabled = tolower($0)
                }
                END { flush() }' "$file"
        done
    } | sort -u >"$dir/sources.list"
    if [ ! -s "$dir/sources.list" ]; then
        echo "No Debian $codename mirror found in /etc/apt/sources.list*" >&2
        return 1
    fi
}

vessik_windows_qt_build()
{
    local dest=$1
    local work="$dest.work"
    local jobs=${VESSIK_JOBS:-8}
    rm -rf "$work" "$dest"
    mkdir -p "$work/src"

    echo "Building Qt $vessik_windows_qt_version for Windows in $dest (once per machine; about 1,050 steps)"
    vessik_windows_qt_apt_config "$work/apt" || return 1
    local apt=(-q -o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
        -o "Dir::State::Lists=$work/apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
        -o APT::Sandbox::User=root)
    apt-get "${apt[@]}" update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
    (cd "$work/src" && apt-get "${apt[@]}" source "qt6-base=$(vessik_windows_qt_debian_version)") \
        >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
    local src
    src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -n "$src" ] || { echo "apt-get source gave no qt6-base folder" >&2; return 1; }

    vessik_windows_qt_toolchain >"$work/toolchain.cmake"
    local multiarch
    multiarch=$(gcc -print-multiarch)
    if ! cmake -G Ninja -S "$src" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
        -DCMAKE_INSTALL_PREFIX="$dest" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" \
        "${vessik_windows_qt_options[@]}" >"$work/configure.log" 2>&1; then
        tail -n 60 "$work/configure.log" >&2
        echo "Qt's configure failed: $work/configure.log" >&2
        return 1
    fi
    if ! cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1; then
        grep -E -A 12 'FAILED|error:' "$work/build.log" | head -n 80 >&2
        echo "Qt's build failed: $work/build.log" >&2
        return 1
    fi
    cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log" >&2; return 1; }
    vessik_windows_qt_stamp >"$dest/vessik-stamp"
    rm -rf "$work"
}

vessik_windows_qt()
{
    local dest
    dest=$(vessik_windows_qt_dir)
    mkdir -p "$(dirname "$dest")"
    # One build at a time: a second run (another work tree's ./test) waits for the first and then uses its Qt.
    local lock
    exec {lock}>"$dest.lock"
    flock "$lock"
    local status=0
    if [ ! -f "$dest/vessik-stamp" ] || ! vessik_windows_qt_stamp | cmp -s - "$dest/vessik-stamp"; then
        vessik_windows_qt_build "$dest" || status=1
    fi
    exec {lock}>&-
    [ "$status" -eq 0 ] || return 1
    export VESSIK_WINDOWS_QT=$dest
}

vessik_windows_tree_follows_qt()
{
    local cache="$1/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -q -x "CMAKE_PREFIX_PATH:UNINITIALIZED=$VESSIK_WINDOWS_QT" "$cache"; then
        rm "$cache"
    fi
}
