# Sourced by ./run and ./test: installs the Debian packages that are missing, quietly.

vessik_build_packages=(
    g++ cmake make pkg-config
    qt6-base-dev libgl-dev libicu-dev zlib1g-dev libdeflate-dev
    fonts-dejavu-core fonts-freefont-ttf fonts-liberation
)
vessik_test_packages=(
    libgtest-dev libbenchmark-dev
    xvfb openbox # the window tests under a real window manager
    # The window tests with a screen reader: a session bus, the accessibility bus, and a listener on it.
    dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
    desktop-file-utils appstream binutils-mingw-w64-x86-64
    groff-base # the manual pages' check
    help2man   # the check that --help reads as a manual page
    lintian    # the packages' check against Debian's policy
    iwyu       # the check that no file includes a header of ours it does not use
    qt6-translations-l10n shared-mime-info # the toolkit's words in Russian, and the .vkf file type, in their tests
    bash-completion
)
# What making the Debian packages needs, for ./package and ./test.
vessik_package_packages=(
    dpkg-dev file
)
# The Windows build, cross-compiled and tested under Wine, with Qt for Windows built from Debian's source of the
# Linux build's Qt (scripts/windows_qt.sh): the cross compiler with POSIX threads, zlib for it, GoogleTest's sources
# (built for it), Wine to run the tests, and what building Qt needs beyond the Linux build's packages (apt-get
# source, and Debian's host Qt tools, which qt6-base-dev brings).
vessik_windows_packages=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
    wine wine64 ninja-build dpkg-dev xz-utils
    fonts-liberation # the fonts the window tests draw with under Wine
    qt6-translations-l10n # the toolkit's words in the user's language, shipped beside the programs
)
# What making the Windows packages needs, for ./package windows and ./test: makensis, and python3 for the zips.
vessik_windows_package_packages=(
    nsis python3
)
# The fuzz build: clang, and libFuzzer with the sanitizer runtimes for it.
vessik_fuzz_packages=(
    clang-14 libclang-rt-14-dev
)

vessik_ensure_packages()
{
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq || return 1
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || return 1
}

# Configure once per build tree, then build only what changed. Returns the build's status: a failed configure or
# build fails the caller, with the compiler's messages shown and only the progress lines left out.
vessik_build()
{
    local - # the pipefail below stays in this function
    set -o pipefail
    local preset=$1
    shift
    local dir="build/$preset"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        if ! cmake --preset "$preset" >/dev/null; then
            rm -f "$dir/CMakeCache.txt" # configure again next time rather than build a half-made tree
            return 1
        fi
    fi
    # The filter's own status is kept out of the pipeline's, so the pipeline fails exactly when the build does.
    local status=0
    cmake --build "$dir" --parallel "$(nproc)" "$@" -- --no-print-directory 2>&1 |
        { grep -v -E '^\[ *[0-9]+%\]|^(Consolidate|Scanning|Built target|Automatic MOC|Generating|Running)' || true; } ||
        status=$?
    if [ "$status" -ne 0 ]; then
        echo "Build of $dir failed (status $status)" >&2
    fi
    return "$status"
}
