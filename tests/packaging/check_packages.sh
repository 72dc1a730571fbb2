#!/usr/bin/env bash
# Makes the Debian packages of a build tree in a throwaway folder and checks each: its name, version and the
# libraries it depends on, exactly the files it holds and the mode and owner of each (made under umask 077, which
# must not show in them), that no file is in two packages, that lintian finds nothing
# to say of it, that its changelog and manual pages name its version and release date, and that its program,
# unpacked into a throwaway root, opens its main window and ends with status 0 when that window is closed.
# Nothing is installed into the system.
# Usage: check_packages.sh <source tree> <build tree> <folder of the window watch plugin> <Tovrin's version>
#        <Encoder's version>   (the versions as the top-level CMakeLists.txt gives them)
set -euo pipefail
source_tree=$1
build=$2
plugins=$3
tovrin_version=$4
encoder_version=$5

# package | version | desktop program | its desktop entry | its main window's title | its command-line program |
# the files it holds besides those of every package
packages=(
    "tovrin|$tovrin_version|Tovrin|com.vessiksoft.Tovrin|Vessik - line cipher by Vessik Soft|tovrin-cli|\
./usr/share/doc/tovrin/file-format.md.gz ./usr/share/mime/packages/com.vessiksoft.Tovrin.xml"
    "encoder|$encoder_version|Encoder|com.vessiksoft.Encoder|Тарвелин 1.0|encoder-cli|"
)

# The files every package holds besides folders: @package@, @program@, @cli@ and @id@ stand for the package, its
# desktop program, its command-line program and its desktop entry.
files_of_every_package='./usr/bin/@program@
./usr/bin/@cli@
./usr/share/applications/@id@.desktop
./usr/share/bash-completion/completions/@cli@
./usr/share/doc/@package@/changelog.gz
./usr/share/doc/@package@/copyright
./usr/share/lintian/overrides/@package@
./usr/share/icons/hicolor/32x32/apps/@id@.png
./usr/share/icons/hicolor/48x48/apps/@id@.png
./usr/share/icons/hicolor/64x64/apps/@id@.png
./usr/share/icons/hicolor/128x128/apps/@id@.png
./usr/share/icons/hicolor/256x256/apps/@id@.png
./usr/share/man/man1/@program@.1.gz
./usr/share/man/man1/@cli@.1.gz
./usr/share/metainfo/@id@.metainfo.xml'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Whoever makes the packages, with whatever umask, gives every user the same files.
if ! (umask 077 && cmake -D BUILD_DIR="$build" -D OUTPUT_DIR="$work/packages" \
    -P "$source_tree/cmake/make_packages.cmake" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    echo "FAIL: the packages could not be made"
    exit 1
fi
architecture=$(dpkg --print-architecture)
mkdir -m 700 "$work/runtime"

failed=0
fail()
{
    echo "FAIL: $package: $*"
    failed=1
}

for row in "${packages[@]}"; do
    IFS='|' read -r package version program id title cli own_files <<<"$row"
    deb="$work/packages/${package}_${version}_${architecture}.deb"
    if [ ! -f "$deb" ]; then
        fail "no $(basename "$deb") was made; there are: $(cd "$work/packages" && echo *.deb)"
        continue
    fi
    [ "$(stat -c %a "$deb")" = 644 ] || fail "$(basename "$deb") has the mode $(stat -c %a "$deb"), not 644"
    [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "its control file names $(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "has version $(dpkg-deb -f "$deb" Version)"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libicu; do
        grep -q "\\b$library" <<<"$depends" || fail "does not depend on $library: $depends"
    done

    expected=$({
        sed -e "s|@package@|$package|g" -e "s|@program@|$program|g" -e "s|@cli@|$cli|g" -e "s|@id@|$id|g" \
            <<<"$files_of_every_package"
        [ -z "$own_files" ] || tr ' ' '\n' <<<"$own_files"
    } | sort)
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/$package.files"
    if ! diff <(printf '%s\n' "$expected") "$work/$package.files" >"$work/$package.diff"; then
        fail "holds other files than expected (< missing, > unexpected):"
        cat "$work/$package.diff"
    fi
    # Folders and programs rwxr-xr-x, every other file rw-r--r--, all of root.
    modes=$(dpkg-deb -c "$deb" | awk '{
        wanted = $1 ~ /^d/ || $6 ~ /^\.\/usr\/bin\/./ ? "rwxr-xr-x" : "rw-r--r--"
        if (substr($1, 2) != wanted || $2 != "root/root") print $1, $2, $6 }')
    [ -z "$modes" ] || fail "holds files or folders of other modes or owners:"$'\n'"$modes"

    # Every tag lintian knows, informational, pedantic and experimental ones included, fails the test; a tag that
    # is wrong about a package is overridden in data/lintian/<package>, with the reason.
    if ! lintian --info --display-info --display-experimental --pedantic --fail-on error,warning,info,pedantic \
        "$deb" >"$work/$package.lintian" 2>&1 || grep -qE '^[EWIPX]: ' "$work/$package.lintian"; then
        fail "lintian finds fault with it:"
        grep -v '^running with root privileges' "$work/$package.lintian"
    fi

    root="$work/root-$package"
    dpkg-deb -x "$deb" "$root"

    # A reason that names calls (read(), getcwd()) names calls its program makes: a stale one fails.
    overrides="$root/usr/share/lintian/overrides/$package"
    reason=""
    while IFS= read -r line; do
        if [[ $line == "#"* ]]; then
            reason+="$line"$'\n'
            continue
        fi
        if [[ $line =~ \[(usr/bin/[^]]+)\] ]]; then
            calls=$(readelf --dyn-syms -W "$root/${BASH_REMATCH[1]}" | awk '{ sub(/@.*/, "", $8); print $8 }')
            for call in $(grep -oE '\b[a-z_]+\(\)' <<<"$reason" | tr -d '()' | sort -u); do
                grep -qx "$call" <<<"$calls" ||
                    fail "its lintian override of ${BASH_REMATCH[1]} names $call(), which the program does not call"
            done
        fi
        reason=""
    done <"$overrides"

    # The changelog's newest entry is of this version; each manual page's footer gives the release date of the
    # metainfo and the program's version, the same on the window program's page and the command-line one's; the
    # window program's page names the command-line program.
    changelog_head=$(zcat "$root/usr/share/doc/$package/changelog.gz" | head -n 1)
    [[ $changelog_head == "$package ($version) "* ]] || fail "its changelog begins with: $changelog_head"
    release_date=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$root/usr/share/metainfo/$id.metainfo.xml")
    for page in "$program" "$cli"; do
        footer=$(zcat "$root/usr/share/man/man1/$page.1.gz" | grep '^\.TH ')
        mapfile -t fields < <(xargs -n1 <<<"${footer#.TH }") # title, section, date, source, manual
        [ "${fields[2]:-}" = "$release_date" ] || fail "$page.1 is dated '${fields[2]:-}', not $release_date"
        [ "${fields[3]:-}" = "$program $version" ] || fail "$page.1 names '${fields[3]:-}', not '$program $version'"
    done
    if ! zcat "$root/usr/share/man/man1/$program.1.gz" | sed -n -e 's/\\-/-/g' -e '/^\.SH SEE ALSO/,$p' |
        grep -q "^\.BR $cli (1)"; then
        fail "$program.1 does not name $cli under SEE ALSO"
    fi
    if readelf -d "$root/usr/bin/$program" | grep -qE '\((RPATH|RUNPATH)\)'; then
        fail "its program looks for libraries in a folder of its own: $(readelf -d "$root/usr/bin/$program" | grep PATH)"
    fi
    status=0
    (cd "$work" && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
        QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=vessikwindowwatch \
        timeout 60 "$root/usr/bin/$program" >"$work/$package.out" 2>"$work/$package.err") || status=$?
    [ "$status" -eq 0 ] || fail "its program ended with status $status"
    seen=$(cat "$work/$package.out")
    wanted=$(printf 'window: %s\nversion: %s\ndesktop entry: %s' "$title" "$version" "$id")
    if [ "$seen" != "$wanted" ]; then
        fail "its program did not show its main window as expected; it said:"
        cat "$work/$package.out" "$work/$package.err"
    fi
done

# dpkg refuses to install two packages that hold the same file: no program may come with another's files.
shared=$(cat "$work"/*.files | sort | uniq -d)
if [ -n "$shared" ]; then
    package="all"
    fail "files held by more than one package:"
    printf '%s\n' "$shared"
fi
exit "$failed"
