#!/usr/bin/env bash
# Builds the packaged programs a second time, from a copy of the source tree in another folder, at another time,
# in another time zone, under another umask and with no build tree to start from, makes the packages of both
# builds and checks that they are byte for byte the same, as Debian's reproducible builds expect of two builds of
# one commit.
# Usage: check_reproducible.sh <source tree> <build tree>
set -euo pipefail
source_tree=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# The copy keeps the build tree where it stands relative to the sources, so that the paths that the compiler
# records relative to both are the same; the files get the times of now.
copy="$work/copy"
case "$build/" in
    "$source_tree"/*) copy_build="$copy/${build#"$source_tree"/}" ;;
    *) copy_build="$work/build" ;;
esac
mkdir -p "$copy"
if git -C "$source_tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_tree" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --) |
        tar -xf - -C "$copy" -m
else
    tar -cf - -C "$source_tree" --exclude=./build . | tar -xf - -C "$copy" -m
fi

# The second build and its packages: files and folders made 0600 and 0700, clocks fourteen hours ahead of UTC.
second()
{
    (umask 077 && TZ=UTC-14 "$@")
}
if ! second cmake -S "$copy" -B "$copy_build" -G "$(cache CMAKE_GENERATOR)" -D CMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" \
    -D CMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" -D VESSIK_TESTS=OFF -D VESSIK_BENCH=OFF \
    >"$work/build.log" 2>&1 ||
    ! second cmake --build "$copy_build" --parallel "$(nproc)" >>"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAIL: the second build failed"
    exit 1
fi
for tree in "$build" "$copy_build"; do
    name=$([ "$tree" = "$build" ] && echo first || echo second)
    made_by=()
    [ "$name" = first ] || made_by=(second)
    if ! "${made_by[@]}" cmake -D BUILD_DIR="$tree" -D OUTPUT_DIR="$work/$name" -P "$source_tree/cmake/make_packages.cmake" \
        >"$work/$name.log" 2>&1; then
        cat "$work/$name.log"
        echo "FAIL: the packages of the $name build could not be made"
        exit 1
    fi
done

failed=0
for deb in "$work"/first/*.deb; do
    other="$work/second/$(basename "$deb")"
    if [ ! -f "$other" ]; then
        echo "FAIL: the second build made no $(basename "$deb")"
        failed=1
    elif ! cmp -s "$deb" "$other"; then
        echo "FAIL: the two builds give different $(basename "$deb"); the files that differ:"
        dpkg-deb -R "$deb" "$work/a" && dpkg-deb -R "$other" "$work/b"
        diff -rq "$work/a" "$work/b" || true
        (cd "$work" && dpkg-deb -c first/"$(basename "$deb")" >a.list && dpkg-deb -c second/"$(basename "$deb")" >b.list &&
            diff a.list b.list) || true
        rm -rf "$work/a" "$work/b"
        failed=1
    fi
done
exit "$failed"
