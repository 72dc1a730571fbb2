#!/usr/bin/env python3
"""Counts how prose is made in English and in Russian, for the prose models of tovrin-cli find-key.

    tools/prose_statistics.py --english FILE... --russian FILE... > tovrin/cli/find_key/prose_statistics.cpp

Reads UTF-8 texts line by line (leaving out empty lines, lines of "%" alone and attribution lines that begin
with "--") and writes how often each kind of character follows each other kind: the letters by their small
form, the space, each kind of punctuation mark (commas, full stops, dashes, quotes, ...), digits and anything
else, a line's start counting as a kind before the first character; how often a letter is a capital after each
kind; and how often each punctuation mark occurs. Only these counts are kept, not the texts. The file in the
repository counts the English and the Russian fortune cookies of Debian's packages fortunes and fortunes-ru.
"""

import argparse
import sys

ENGLISH = "abcdefghijklmnopqrstuvwxyz"
RUSSIAN = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
# The punctuation marks, as kPunctuationMarks in prose_statistics.h, and the kind of each, as kMarkKinds there.
MARKS = ",.\u2026-\u2013\u2014'\"\u00ab\u00bb\u201c\u201d\u2018\u2019\u201e?!;:()/"
MARK_KINDS = ",..---\"\"\"\"\"\"\"\"\"?!::()/"
KINDS = ",.-\"?!:()/"
CASE_CONTEXTS = ["line start", "space", "small letter", "capital", "punctuation", "digit", "other"]


def count(letters, paths):
    n = len(letters)
    space = n
    first_kind = n + 1
    digit = first_kind + len(KINDS)
    other = digit + 1
    start = other + 1
    index = {c: i for i, c in enumerate(letters)}
    pairs = [[0] * (other + 1) for _ in range(start + 1)]
    cases = [[0, 0] for _ in CASE_CONTEXTS]  # small, capital
    marks = [0] * len(MARKS)

    def classify(c):
        """The symbol of a character, and its case context."""
        low = c.lower()
        if len(low) == 1 and low in index:
            return index[low], (3 if c != low else 2)
        if c == " ":
            return space, 1
        if c in MARKS:
            return first_kind + KINDS.index(MARK_KINDS[MARKS.index(c)]), 4
        if "0" <= c <= "9":
            return digit, 5
        return other, 6

    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as text:
            for line in text:
                line = line.strip()
                if not line or line == "%" or line.startswith("--"):
                    continue
                previous, context = start, 0
                for c in line:
                    symbol, kind = classify(c)
                    pairs[previous][symbol] += 1
                    if symbol < n:
                        cases[context][1 if kind == 3 else 0] += 1
                    if c in MARKS:
                        marks[MARKS.index(c)] += 1
                    previous, context = symbol, kind
    return pairs, cases, marks


def emit(name, statistics, out):
    pairs, cases, marks = statistics
    out.write(f"const std::uint32_t k{name}Pairs[{len(pairs)}][{len(pairs[0])}] = {{\n")
    for row in pairs:
        out.write("    {" + ", ".join(str(v) for v in row) + "},\n")
    out.write("};\n\n")
    out.write(f"const std::uint32_t k{name}Cases[{len(cases)}][2] = {{\n")
    for context, row in zip(CASE_CONTEXTS, cases):
        out.write(f"    {{{row[0]}, {row[1]}}}, // after {context}\n")
    out.write("};\n\n")
    out.write(f"const std::uint32_t k{name}Marks[{len(marks)}] = {{" + ", ".join(str(v) for v in marks) + "};\n\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--english", nargs="+", required=True)
    parser.add_argument("--russian", nargs="+", required=True)
    arguments = parser.parse_args()
    out = sys.stdout
    out.write("// Written by tools/prose_statistics.py from the fortune cookies of Debian's packages fortunes and\n")
    out.write("// fortunes-ru: how often each kind of character follows each other kind in English and in Russian.\n")
    out.write("// clang-format off\n\n")
    out.write('#include "prose_statistics.h"\n\nnamespace tovrin {\n\nnamespace {\n\n')
    emit("English", count(ENGLISH, arguments.english), out)
    emit("Russian", count(RUSSIAN, arguments.russian), out)
    out.write("} // namespace\n\n")
    for name, letters in (("English", ENGLISH), ("Russian", RUSSIAN)):
        out.write(f"const LanguageStatistics k{name}Statistics{{\"{name}\", u\"{letters}\", u\"{letters.upper()}\", "
                  f"&k{name}Pairs[0][0], k{name}Cases, k{name}Marks}};\n")
    out.write("\n} // namespace tovrin\n")


if __name__ == "__main__":
    main()
