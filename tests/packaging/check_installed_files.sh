#!/usr/bin/env bash
# Installs a build tree into a throwaway folder and checks what a desktop finds there: every desktop entry and
# AppStream metainfo passes its validator without an error or a warning, starts an installed program and has
# the program icon in each size. Usage: check_installed_files.sh <build tree>
set -euo pipefail
build=$1
icon_sizes=(32 48 64 128 256)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
if ! cmake --install "$build" --prefix "$root/usr" >"$root/install.log" 2>&1; then
    cat "$root/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
fi

failed=0
fail()
{
    echo "FAIL: $*"
    failed=1
}

# Runs a validator; its report is shown, and an error or a warning in it fails the test.
validate()
{
    local what=$1
    shift
    local report status=0
    report=$("$@" 2>&1) || status=$?
    [ -z "$report" ] || printf '%s\n' "$report"
    if [ "$status" -ne 0 ] || grep -qiE '(^|[[:space:]:])(error|warning):|^ *[EW]: ' <<<"$report"; then
        fail "$what"
    fi
}

shopt -s nullglob
entries=("$root"/usr/share/applications/*.desktop)
[ ${#entries[@]} -gt 0 ] || fail "no desktop entry is installed"
for entry in "${entries[@]}"; do
    id=$(basename "$entry" .desktop)
    validate "desktop-file-validate finds fault with $id.desktop" desktop-file-validate "$entry"
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$root/usr/bin/$program" ] || fail "$id.desktop starts $program, which is not installed in bin/"
    # A desktop entry that opens files of a type takes one file (%f), and the type is one of the installed
    # shared-mime-info packages, known by its files' names, and named in the metainfo too.
    mime_types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' ')
    if [ -n "$mime_types" ]; then
        grep -qx "Exec=$program %f" "$entry" || fail "$id.desktop opens files of $mime_types but takes no %f"
    fi
    for type in $mime_types; do
        found=$(grep -l "<mime-type type=\"$type\">" "$root"/usr/share/mime/packages/*.xml 2>/dev/null || true)
        [ -n "$found" ] || fail "$id.desktop opens $type, which no installed mime package defines"
        grep -q "<mediatype>$type</mediatype>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
            fail "$id.metainfo.xml does not name $type, which $id.desktop opens"
    done
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ "$icon" = "$id" ] || fail "$id.desktop names the icon '$icon', not its own name"
    for size in "${icon_sizes[@]}"; do
        png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        file "$png" | grep -q "PNG image data, $size x $size," || fail "no ${size}x${size} icon $icon.png"
    done
    metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
    if [ -f "$metainfo" ]; then
        validate "appstreamcli finds fault with $id.metainfo.xml" appstreamcli validate --no-net "$metainfo"
    else
        fail "$id.desktop has no metainfo $id.metainfo.xml"
    fi
done
# The installed file types build a MIME database without a word from its builder, in which a file named *.vkf,
# in any case, is an enciphered text of Tovrin's with Tovrin's icon.
packages=("$root"/usr/share/mime/packages/*.xml)
[ ${#packages[@]} -gt 0 ] || fail "no shared-mime-info package is installed"
validate "update-mime-database finds fault with the installed file types" \
    env XDG_DATA_DIRS="$root/usr/share" update-mime-database "$root/usr/share/mime"
if ! grep -qx '[0-9]*:application/x-vessik-vkf:\*\.vkf' "$root/usr/share/mime/globs2" ||
    grep -q '^[0-9]*:application/x-vessik-vkf:.*:cs' "$root/usr/share/mime/globs2"; then
    fail "the MIME database knows no *.vkf in any case of application/x-vessik-vkf: $(cat "$root/usr/share/mime/globs2")"
fi
grep -qx 'application/x-vessik-vkf:com\.vessiksoft\.Tovrin' "$root/usr/share/mime/icons" ||
    fail "the MIME database gives application/x-vessik-vkf another icon than Tovrin's"
# Each metainfo's launchable matches an installed desktop entry.
validate "appstreamcli finds fault with the installed tree" appstreamcli validate-tree --no-net "$root"
exit "$failed"
