#!/usr/bin/env bash
# Checks that no source file includes a header of the project's own that it does not use, with include-what-you-use
# on the compile commands of a built tree:
#   scripts/check_includes.sh BUILD_TREE
# Only the project's own headers ("platform/core/byte_lines.h") are judged: for the toolkit's and the standard
# library's headers include-what-you-use 0.18 knows too little of which public header gives what (it would have a
# file include <bits/...> or Qt's private headers), so their removals would be noise.
set -euo pipefail
tree=$1
top=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$tree/compile_commands.json" ] || { echo "no compile_commands.json in $tree" >&2; exit 1; }
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# The project's own files alone: not those the build makes (moc, resources).
mapfile -t sources < <(cd "$top" && git ls-files '*.cpp' | sed "s#^#$top/#")
status=0
iwyu_tool -p "$tree" -j "$(nproc)" "${sources[@]}" -- -Xiwyu --no_fwd_decls -Xiwyu --quoted_includes_first \
    >"$report" 2>&1 || status=$?
# iwyu_tool's own status counts the suggestions; only a file it could not read fails here.
if grep -q "fatal error:" "$report"; then
    grep -B2 -A2 "fatal error:" "$report" >&2
    exit 1
fi
unused=$(awk '/ should remove these lines:$/ { file = $1; next }
              /^$/ { file = "" }
              file != "" && /^- #include "/ { sub(/^- /, ""); print file ": " $0 }' "$report")
if [ -n "$unused" ]; then
    echo "Headers of the project included but not used (remove them, or include what is used instead):" >&2
    echo "$unused" >&2
    exit 1
fi
echo "No unused include of the project's own headers."
