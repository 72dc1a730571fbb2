#!/usr/bin/env bash
# The Windows packages as a Windows user meets them, under Wine: two builds give the same bytes; each zip holds
# its programs with everything they need, and its window program starts from the unpacked folder; each installer
# installs for every user into Program Files with a Start-menu entry and an uninstall entry (Tovrin's also opens
# .vkf files on a double click), the installed program starts, and the uninstaller leaves no file, folder or
# registry key of the installation behind.
#
# Usage: check_windows_packages.sh <source tree> <build tree> <folder of the window watch plugin>
set -euo pipefail

source_dir=$1
build=$2
plugins=$3

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
cleanup()
{
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail()
{
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A Windows program run to its end, with a deadline; its standard output goes to the given file.
run_windows()
{
    local output=$1
    shift
    timeout 120 "$wine" "$@" >"$output" 2>"$output.err" </dev/null
}

# The window program of a folder started headless, its first window watched and closed: prints what the watch saw.
start_window_program()
{
    local program=$1
    shift
    # Wine hands a program the toolkit's variables only when they are named with WINE before them.
    WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR=/usr/share/fonts/truetype/liberation \
        WINEQT_PLUGIN_PATH="Z:$plugins" WINEQT_QPA_GENERIC_PLUGINS=vessikwindowwatch \
        run_windows "$work/watch.txt" "$program" "$@" || true
    cat "$work/watch.txt"
}

echo "== two builds of the packages"
bash "$source_dir/scripts/windows_packages.sh" "$build" "$work/first"
bash "$source_dir/scripts/windows_packages.sh" "$build" "$work/second"
for file in "$work"/first/*; do
    name=$(basename "$file")
    cmp -s "$file" "$work/second/$name" || fail "$name differs between two builds"
done
[ "$(ls "$work/first" | wc -l)" -eq 4 ] || fail "expected two zips and two installers, found: $(ls "$work/first")"

# A first start of Wine makes its prefix; later starts are quick.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

for zip in "$work"/first/*-win64.zip; do
    base=$(basename "$zip" .zip)
    program=${base%%-*}
    version=${base#"$program"-}
    version=${version%-win64}
    cli=$(echo "$program" | tr '[:upper:]' '[:lower:]')-cli.exe
    echo "== $base.zip"
    listing=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
    for needed in "$program.exe" "$cli" Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
        styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll LICENSE.txt README.txt; do
        grep -qx "$base/$needed" <<<"$listing" || fail "$base.zip lacks $needed"
    done
    if grep -q -E 'Qt6Test|qoffscreen|\.debug$' <<<"$listing"; then
        fail "$base.zip holds what only the tests need: $(grep -E 'Qt6Test|qoffscreen' <<<"$listing" | tr '\n' ' ')"
    fi
    # The version resources, in the programs themselves (a resource's texts are UTF-16).
    for exe in "$program.exe" "$cli"; do
        python3 -c '
import sys, zipfile
data = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])
sys.exit(any(text.encode("utf-16-le") not in data for text in ("FileVersion", "CompanyName", sys.argv[3])))
' "$zip" "$base/$exe" "$version" || fail "$exe in $base.zip lacks its version resource"
    done
    unpacked="$work/portable/$program"
    mkdir -p "$unpacked"
    python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
    # The offscreen plugin is the tests' own: the unpacked folder gets it only for this start.
    mkdir -p "$unpacked/$base/platforms"
    cp "$build/bin/platforms/qoffscreen.dll" "$unpacked/$base/platforms/"
    seen=$(start_window_program "$unpacked/$base/$program.exe")
    grep -q "^version: $version" <<<"$seen" || fail "$program.exe from the zip did not show its window: $seen $(cat "$work/watch.txt.err")"
    run_windows "$work/cli.txt" "$unpacked/$base/$cli" --version || fail "$cli --version failed"
    grep -q "$version" "$work/cli.txt" || fail "$cli --version does not name $version: $(cat "$work/cli.txt")"
done

# The keys of a registry file, without the times Wine writes beside them.
registry_keys()
{
    sed -n -E 's/^(\[[^]]*\]).*/\1/p' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" | LC_ALL=C sort -u
}
# Every file and folder of the prefix's drive, but for the temporary folders, which Windows empties itself.
drive_files()
{
    (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 -printf '%P\n' | grep -v -i -E '(^|/)temp(/|$)' | LC_ALL=C sort)
}

for installer in "$work"/first/*-setup.exe; do
    base=$(basename "$installer" -setup.exe)
    program=${base%%-*}
    version=${base#"$program"-}
    version=${version%-win64}
    echo "== $base-setup.exe"
    wineserver -w
    registry_keys >"$work/keys.before"
    drive_files >"$work/files.before"

    run_windows "$work/install.txt" "$installer" /S || fail "the installer of $program failed"
    wineserver -w
    folder="$WINEPREFIX/drive_c/Program Files/Vessik Soft/$program"
    for needed in "$program.exe" Uninstall.exe Qt6Core.dll platforms/qwindows.dll LICENSE.txt; do
        [ -f "$folder/$needed" ] || fail "the installer of $program did not install $needed"
    done
    menu=$(find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" -maxdepth 1 -name '*.lnk' 2>/dev/null)
    [ -n "$menu" ] || fail "the installer of $program made no Start-menu entry"
    grep -q "Uninstall\\\\\\\\com.vessiksoft.$program\]" "$WINEPREFIX/system.reg" ||
        fail "the installer of $program made no uninstall entry"

    cp "$build/bin/platforms/qoffscreen.dll" "$folder/platforms/"
    seen=$(start_window_program "C:\\Program Files\\Vessik Soft\\$program\\$program.exe")
    grep -q "^version: $version" <<<"$seen" || fail "the installed $program did not show its window: $seen"
    if [ "$program" = Tovrin ]; then
        run_windows "$work/type.txt" reg query 'HKEY_CLASSES_ROOT\.vkf' /ve || true
        grep -q "VessikSoft.Tovrin.vkf" "$work/type.txt" || fail ".vkf is not Tovrin's file type: $(cat "$work/type.txt")"
        # A double click: the shell opens the file with the program its type names.
        printf 'text\r\n' >"$work/letter.vkf"
        # A program the shell starts has no standard output: the watch writes its report to a file as well.
        rm -f "$work/report.txt"
        VESSIK_WINDOW_WATCH_REPORT="Z:$work/report.txt" start_window_program start /wait /unix "$work/letter.vkf" >/dev/null
        seen=$(cat "$work/report.txt" 2>/dev/null || true)
        grep -q "^version: $version" <<<"$seen" || fail "opening a .vkf file did not start Tovrin: $seen"
    fi
    rm "$folder/platforms/qoffscreen.dll"

    run_windows "$work/uninstall.txt" "C:\\Program Files\\Vessik Soft\\$program\\Uninstall.exe" /S ||
        fail "the uninstaller of $program failed"
    wineserver -w
    registry_keys >"$work/keys.after"
    drive_files >"$work/files.after"
    if ! diff "$work/files.before" "$work/files.after" >"$work/files.diff"; then
        fail "the uninstaller of $program left files behind or took others: $(cat "$work/files.diff")"
    fi
    # Keys that Wine itself adds as programs run are not the installation's.
    if ! diff "$work/keys.before" "$work/keys.after" | grep -i -E 'vessik|vkf|tovrin|encoder|QtProject' >"$work/keys.diff"; then
        :
    fi
    [ ! -s "$work/keys.diff" ] || fail "the uninstaller of $program left registry keys behind: $(cat "$work/keys.diff")"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the Windows packages failed" >&2
    exit 1
fi
echo "The Windows packages hold their programs, start, install and uninstall cleanly"
