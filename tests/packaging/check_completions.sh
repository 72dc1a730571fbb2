#!/usr/bin/env bash
# Installs a build tree into a throwaway folder and completes command lines of its command-line programs as bash
# does when the user presses Tab, with the completions installed there: commands, options, option values and
# file names.   check_completions.sh <build tree>
set -euo pipefail
build=$1

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
if ! cmake --install "$build" --prefix "$root/usr" >"$root/install.log" 2>&1; then
    cat "$root/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
fi
mkdir "$root/files"
touch "$root/files/letter.vkf" "$root/files/notes.txt"

# Each case: the words typed, the last one being completed, then "=>" and the words offered, in order.
cases=(
    "tovrin-cli '' => encrypt decrypt find-key"
    "tovrin-cli f => find-key"
    "tovrin-cli decrypt --st => --strict --starts-with="
    "tovrin-cli -k 5 encrypt --ke => --key= --key-file="
    "tovrin-cli find-key --code-page 125 => 1250 1251 1252 1253 1254 1255 1256 1257 1258"
    "tovrin-cli find-key --code-page=87 => 874"
    "tovrin-cli decrypt --text-encoding koi => koi8-r koi8-u"
    "tovrin-cli decrypt -k 7 $root/files/l => $root/files/letter.vkf"
    "tovrin-cli encrypt -o $root/files/n => $root/files/notes.txt"
    "tovrin-cli encrypt --key 5 => "
    "tovrin-cli decrypt --line-ends '' => lf crlf"
    "tovrin-cli decrypt --line-ends=c => crlf"
    "tovrin-cli --line-ends lf '' => encrypt decrypt find-key"
    "tovrin-cli decrypt --li => --line-ends="
    "encoder-cli '' => encode decode"
    "encoder-cli encode --enc => --encoding="
    "encoder-cli --encoding koi8 => koi8-r koi8-u"
    "encoder-cli encode --line-ends l => lf"
    "encoder-cli --line-ends crlf '' => encode decode"
    "encoder-cli decode --key-file $root/files/no => $root/files/notes.txt"
)

failed=0
for case in "${cases[@]}"; do
    typed=${case%% => *}
    wanted=${case#* => }
    got=$(
        PATH="$root/usr/bin:$PATH" bash --norc --noprofile -c '
            . /usr/share/bash-completion/bash_completion
            compopt() { :; } # only the words offered are looked at here
            eval "COMP_WORDS=($1)"
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMP_LINE="${COMP_WORDS[*]}"
            COMP_POINT=${#COMP_LINE}
            . "$2/${COMP_WORDS[0]}"
            function=$(complete -p "${COMP_WORDS[0]}" | sed -n "s/.*-F \([^ ]*\).*/\1/p")
            "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            echo ${COMPREPLY[@]+"${COMPREPLY[@]}"}
        ' completion "$typed" "$root/usr/share/bash-completion/completions"
    )
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: $typed<Tab> offers '$got', not '$wanted'"
        failed=1
    fi
done
exit "$failed"
