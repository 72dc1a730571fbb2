#!/usr/bin/env bash
# The Linux and the Windows command-line programs give the same bytes: each one's enciphered texts (stored files
# with trailers included) decipher in the other byte for byte, and both encipher, decipher, repair, find keys and
# code alike.
#
#   cross_check.sh LINUX_BIN WINDOWS_BIN WINE DATA_FOLDER
set -euo pipefail
if [ ! -x "$1/tovrin-cli" ] || [ ! -x "$1/encoder-cli" ]; then
    echo "cross-check: no Linux build of the programs in $1 (build the dev preset first)" >&2
    exit 1
fi
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
wine=$3
data=$(cd "$4" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vessik-cross.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail()
{
    echo "cross-check: $*" >&2
    failures=$((failures + 1))
}

lin_tovrin() { "$linux/tovrin-cli" "$@"; }
win_tovrin() { "$wine" "$windows/tovrin-cli.exe" "$@"; }
lin_encoder() { "$linux/encoder-cli" "$@"; }
win_encoder() { "$wine" "$windows/encoder-cli.exe" "$@"; }

# Texts: English and Russian prose with CR LF lines, any bytes at all (zero, CR and LF bytes inside lines, so
# that the stored forms need their trailers), and a large text of lines of every length.
sed 's/$/\r/' "$data/prose_en.txt" > english.txt
sed 's/$/\r/' "$data/prose_ru.txt" > russian-utf8.txt
head -c 300000 /dev/urandom > random.bin
python3 - <<'PY'
import random
random.seed(23)
lines = []
for i in range(60000):
    n = random.choice([0, 1, 2, 7, 40, 80, 300, 2000])
    lines.append(bytes(random.choice(b"abc \x00\r\n\x01\xe9\xff") for _ in range(n)))
open("mixed.bin", "wb").write(b"\r\n".join(lines))
PY

same()
{
    cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"
}

for text in english.txt random.bin mixed.bin; do
    for key in 1 4242 65535; do
        lin_tovrin encrypt -k "$key" -o "$text.$key.lin.vkf" "$text" 2>/dev/null || true
        win_tovrin encrypt -k "$key" -o "$text.$key.win.vkf" "$text" 2>/dev/null || true
        same "$text.$key.lin.vkf" "$text.$key.win.vkf" "encrypt -k $key"
        # Each one's stored file deciphered by the other, and by itself.
        win_tovrin decrypt -k "$key" "$text.$key.lin.vkf" > "$text.$key.back.win" 2>/dev/null || true
        lin_tovrin decrypt -k "$key" "$text.$key.win.vkf" > "$text.$key.back.lin" 2>/dev/null || true
        same "$text.$key.back.win" "$text.$key.back.lin" "decrypt -k $key"
        lin_tovrin decrypt -k "$key" "$text.$key.lin.vkf" > "$text.$key.back.self" 2>/dev/null || true
        same "$text.$key.back.win" "$text.$key.back.self" "decrypt -k $key of its own file"
    done
done
[ -s random.bin.4242.lin.vkf ] || fail "nothing enciphered"

# The Russian text through UTF-8 and Windows-1251, by pipes.
lin_tovrin encrypt -k 777 --text-encoding utf-8 --code-page 1251 < russian-utf8.txt > russian.lin.vkf
win_tovrin encrypt -k 777 --text-encoding utf-8 --code-page 1251 < russian-utf8.txt > russian.win.vkf
same russian.lin.vkf russian.win.vkf "encrypt --text-encoding utf-8"
win_tovrin decrypt -k 777 --text-encoding utf-8 --code-page 1251 < russian.lin.vkf > russian.back.win
same russian.back.win russian-utf8.txt "decrypt --text-encoding utf-8"

# An old file of cut lines, repaired; the forgotten key found, with the same scores.
lin_tovrin encrypt -k 12345 -o old.vkf mixed.bin 2>/dev/null || true
head -c 4000 old.vkf | tr -d '\000' > cut.vkf
lin_tovrin decrypt --repair -k 12345 cut.vkf > repaired.lin 2>/dev/null || true
win_tovrin decrypt --repair -k 12345 cut.vkf > repaired.win 2>/dev/null || true
same repaired.lin repaired.win "decrypt --repair"
lin_tovrin find-key --top 5 english.txt.4242.lin.vkf > keys.lin 2>&1 || true
win_tovrin find-key --top 5 english.txt.4242.win.vkf > keys.win 2>&1 || true
same keys.lin keys.win "find-key"
grep -q '^4242' keys.lin || fail "find-key did not find 4242 first"

# Encoder: UTF-8, KOI8-R, UTF-16 and CP866 texts, coded and decoded. The key phrase comes from a file in the
# text's encoding: Windows gives the arguments as characters, Linux as the bytes typed.
recode()
{
    python3 -c 'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode("utf-8").encode(sys.argv[1], "replace"))' "$1"
}
for encoding in utf-8 koi8-r utf-16le cp866; do
    recode "$encoding" < russian-utf8.txt > "russian.$encoding"
    printf 'весна\n' | recode "$encoding" > "key.$encoding"
    lin_encoder encode --key-file "key.$encoding" --encoding "$encoding" "russian.$encoding" > "code.$encoding.lin" 2>/dev/null || true
    win_encoder encode --key-file "key.$encoding" --encoding "$encoding" "russian.$encoding" > "code.$encoding.win" 2>/dev/null || true
    same "code.$encoding.lin" "code.$encoding.win" "encoder-cli encode --encoding $encoding"
    win_encoder decode --key-file "key.$encoding" --encoding "$encoding" "code.$encoding.lin" > "plain.$encoding.win" 2>/dev/null || true
    lin_encoder decode --key-file "key.$encoding" --encoding "$encoding" "code.$encoding.win" > "plain.$encoding.lin" 2>/dev/null || true
    same "plain.$encoding.lin" "plain.$encoding.win" "encoder-cli decode --encoding $encoding"
done
[ -s code.koi8-r.lin ] || fail "nothing coded"

if [ "$failures" -ne 0 ]; then
    echo "cross-check: $failures differences" >&2
    exit 1
fi
echo "cross-check: the same bytes on Linux and Windows"
