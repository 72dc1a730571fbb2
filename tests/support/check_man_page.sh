#!/bin/sh
# Checks a manual page against its program: groff renders it without a warning, and it describes every option
# that the program's --help lists.   check_man_page.sh PAGE PROGRAM
set -eu
page=$1
program=$2
export LC_ALL=C.UTF-8

warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    printf '%s: groff warns:\n%s\n' "$page" "$warnings" >&2
    exit 1
fi

# Wide lines and no hyphenation, so that no option is broken across lines.
text=$(groff -k -Tutf8 -P-cbou -rLL=300n -rHY=0 -man "$page")
options=$("$program" --help | grep -o -e '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "$program --help lists no option" >&2; exit 1; }
missing=0
for option in $options; do
    if ! printf '%s\n' "$text" | grep -q -e "$option"; then
        echo "$page does not describe $option" >&2
        missing=1
    fi
done
exit "$missing"
