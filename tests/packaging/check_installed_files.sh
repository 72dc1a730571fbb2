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
    program=$(sed -n 's/^Exec=//p' "$entry")
    [ -x "$root/usr/bin/$program" ] || fail "$id.desktop starts $program, which is not installed in bin/"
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
# Each metainfo's launchable matches an installed desktop entry.
validate "appstreamcli finds fault with the installed tree" appstreamcli validate-tree --no-net "$root"
exit "$failed"
