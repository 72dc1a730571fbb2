#!/usr/bin/env bash
# Makes the Windows packages of a built Windows tree: scripts/windows_packages.sh <build tree> <output folder>
#
# Per program, from its installed component: a portable zip <Program>-<version>-win64.zip (one folder with the
# program, its command-line program, Qt's DLLs and plugins, the compiler's runtime, the licence and a short
# readme) and a 64-bit installer <Program>-<version>-win64-setup.exe (Start-menu entry, uninstaller, and for
# Tovrin the .vkf file type). Every file is dated to SOURCE_DATE_EPOCH, or else to the newest entry of
# data/changelog, as the Debian packages are, and the zip lists its entries in one order, so that two runs on
# one commit give the same bytes.
set -euo pipefail

build=$(realpath "$1")
out=$2
source_dir=$(realpath "$(dirname "$0")/..")

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    changelog_date=$(sed -n -E 's/^ -- [^>]*>  (.+)$/\1/p' "$source_dir/data/changelog" | head -n 1)
    SOURCE_DATE_EPOCH=$(date -u -d "$changelog_date" +%s)
fi
export SOURCE_DATE_EPOCH

rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
stages="$out/stage"

# A text for Windows users' editors: CR LF line ends.
to_crlf()
{
    sed -e 's/\r$//' -e 's/$/\r/' "$1"
}

# The files of the stage, one a line, sorted bytewise, relative to it.
stage_files()
{
    (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}

make_zip()
{
    local stage=$1 folder=$2 zip=$3
    python3 - "$stage" "$folder" "$zip" <<'EOF'
import os, sys, time, zipfile
stage, folder, target = sys.argv[1:]
stamp = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
names = []
for root, dirs, files in os.walk(stage):
    names += [os.path.relpath(os.path.join(root, f), stage) for f in files]
with zipfile.ZipFile(target, "w") as archive:
    for name in sorted(names, key=lambda n: n.encode()):
        info = zipfile.ZipInfo(folder + "/" + name.replace(os.sep, "/"), date_time=stamp)
        info.create_system = 0 # made on Windows' terms: no Unix owner or mode
        info.external_attr = 0x20 # the archive attribute, as Windows' own zips set it
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(stage, name), "rb") as f:
            archive.writestr(info, f.read(), compresslevel=9)
EOF
}

# The uninstaller's list: every installed file, then every folder below the installation's, deepest first.
uninstall_list()
{
    local stage=$1
    stage_files "$stage" | sed -e 's|/|\\|g' -e 's|^\(.*\)$|    Delete "$INSTDIR\\\1"|'
    (cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r) |
        sed -e 's|/|\\|g' -e 's|^\(.*\)$|    RMDir "$INSTDIR\\\1"|'
}

for info in "$build"/windows_packages/*.sh; do
    (
        # shellcheck disable=SC1090
        . "$info"
        name=$package_PROGRAM
        base="$name-$package_VERSION-win64"
        stage="$stages/$name"
        package=$(basename "$info" .sh)
        cmake --install "$build" --component "$package" --prefix "$stage" --strip >/dev/null
        to_crlf "$source_dir/LICENSE" >"$stage/LICENSE.txt"
        sed "s/@VERSION@/$package_VERSION/g" "$source_dir/data/windows/$name.txt" | to_crlf - >"$stage/README.txt"
        # The DLLs beside the programs carry no debugging symbols either: a fifth of their size.
        find "$stage" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
        find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

        make_zip "$stage" "$base" "$out/$base.zip"

        uninstall_list "$stage" >"$stage.uninstall.nsh"
        defines=(-DNAME="$name" -DID="$package_ID" -DVERSION="$package_VERSION" -DPUBLISHER="Vessik Soft"
            -DSTAGE="$stage" -DICON="$package_ICON" -DOUTFILE="$out/$base-setup.exe")
        [ "$package_MENU_NAME" = "$name" ] || defines+=(-DTITLE="$package_MENU_NAME")
        [ "$name" != Tovrin ] || defines+=(-DVKF)
        makensis -V2 -INPUTCHARSET UTF8 "${defines[@]}" "$source_dir/data/windows/installer.nsi" >"$stage.makensis.log" 2>&1 || {
            cat "$stage.makensis.log" >&2
            exit 1
        }
        touch -d "@$SOURCE_DATE_EPOCH" "$out/$base.zip" "$out/$base-setup.exe"
    )
done
rm -rf "$stages" "$stages".*
