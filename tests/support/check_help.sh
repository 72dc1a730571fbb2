#!/bin/sh
# Checks a command-line program's --help as GNU programs write it: every line fits 80 columns, the usage lines
# read "Usage: PROGRAM ..." and then "  or:  PROGRAM ...", and help2man makes of it a manual page whose SYNOPSIS
# holds every usage line and whose DESCRIPTION none.   check_help.sh PROGRAM
set -eu
program=$1
name=$(basename "$program")
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

"$program" --help >"$work/help"
wide=$(awk 'length($0) >= 80 { printf "%d: %s\n", NR, $0 }' "$work/help")
if [ -n "$wide" ]; then
    printf '%s --help has lines of 80 columns or more:\n%s\n' "$name" "$wide" >&2
    failed=1
fi
if ! head -n 1 "$work/help" | grep -q "^Usage: $name "; then
    echo "$name --help does not begin with 'Usage: $name ...'" >&2
    failed=1
fi
# The usage lines: the first, and those after it that begin "  or:  ".
sed -n -e '1s/^Usage: //p' -e '2,${/^  or:  /!q;s/^  or:  //p}' "$work/help" >"$work/usage"
[ "$(wc -l <"$work/usage")" -ge 2 ] || { echo "$name --help has one usage line only" >&2; failed=1; }

help2man --no-info --no-discard-stderr --version-string=0 "$program" >"$work/page.1"
groff -k -Tutf8 -P-cbou -rLL=300n -rHY=0 -man "$work/page.1" >"$work/page.txt"
sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' "$work/page.txt" | tr -s ' ' >"$work/synopsis"
sed -n '/^DESCRIPTION/,/^[A-Z]/p' "$work/page.txt" | sed -n '2,4p' >"$work/description"
while IFS= read -r usage; do
    squeezed=$(printf '%s\n' "$usage" | tr -s ' ')
    if ! grep -qF -e "$squeezed" "$work/synopsis"; then
        printf 'help2man puts no "%s" in SYNOPSIS:\n' "$usage" >&2
        cat "$work/synopsis" >&2
        failed=1
    fi
done <"$work/usage"
if grep -q -e "or:" -e "$name " "$work/description"; then
    echo "help2man puts usage lines into DESCRIPTION:" >&2
    cat "$work/description" >&2
    failed=1
fi
exit "$failed"
