#!/usr/bin/python3
# Listens on the accessibility bus as a screen reader does: for text, caret and selection events, and on each it
# reads the text around the caret and at the ends, a character, a word, a sentence, a line and a paragraph at a
# time. Writes READY_FILE once it listens; on SIGTERM it says how many events of each kind came and exits with 1
# when a kind never came (the programs then sent nothing, or no bus carried it), no text could be read, or a question
# went unanswered.
#   screen_reader_listener.py READY_FILE
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

KINDS = ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed")
GRANULARITIES = (
    Atspi.TextGranularity.CHAR,
    Atspi.TextGranularity.WORD,
    Atspi.TextGranularity.SENTENCE,
    Atspi.TextGranularity.LINE,
    Atspi.TextGranularity.PARAGRAPH,
)
BOUNDARIES = (
    Atspi.TextBoundaryType.CHAR,
    Atspi.TextBoundaryType.WORD_START,
    Atspi.TextBoundaryType.WORD_END,
    Atspi.TextBoundaryType.SENTENCE_START,
    Atspi.TextBoundaryType.SENTENCE_END,
    Atspi.TextBoundaryType.LINE_START,
    Atspi.TextBoundaryType.LINE_END,
)

counts = {kind: 0 for kind in KINDS}
answered = 0
timed_out = []
other_errors = []  # a program that ended meanwhile: not a fault


def read_around(source):
    global answered
    if "Text" not in source.get_interfaces():
        return
    count = Atspi.Text.get_character_count(source)
    caret = Atspi.Text.get_caret_offset(source)
    for offset in sorted({0, max(0, min(caret, count)), count}):
        for granularity in GRANULARITIES:
            Atspi.Text.get_string_at_offset(source, offset, granularity)
            answered += 1
        for boundary in BOUNDARIES:
            Atspi.Text.get_text_at_offset(source, offset, boundary)
            Atspi.Text.get_text_before_offset(source, offset, boundary)
            Atspi.Text.get_text_after_offset(source, offset, boundary)
            answered += 3


pending = []


def on_event(event):
    for kind in KINDS:
        if event.type.startswith(kind):
            counts[kind] += 1
    # Read once the events that came together are all in, as a reader that keeps up with a fast typist does.
    if event.source not in pending:
        pending.append(event.source)
        if len(pending) == 1:
            GLib.idle_add(read_pending)


def read_pending():
    while pending:
        read_one(pending.pop(0))
    return False


def read_one(source):
    try:
        read_around(source)
    except GLib.Error as error:
        # The program may have moved on or ended; a question it never answers is a frozen window.
        if "Timeout" in str(error) or "NoReply" in str(error):
            timed_out.append(str(error))
        else:
            other_errors.append(str(error))


def finish(*_):
    Atspi.event_quit()


def main():
    ready_file = sys.argv[1]
    # A screen reader waits a few seconds at most for an answer.
    Atspi.set_timeout(10000, 10000)
    listener = Atspi.EventListener.new(on_event)
    for kind in KINDS:
        listener.register(kind)
    signal.signal(signal.SIGTERM, finish)
    signal.signal(signal.SIGINT, finish)
    # Signals reach Python between main-loop rounds only: wake it now and then.
    GLib.timeout_add(100, lambda: True)
    with open(ready_file, "w") as ready:
        ready.write("listening\n")
    Atspi.event_main()

    print("screen reader listener: " + ", ".join(f"{kind} {n}" for kind, n in counts.items()) +
          f", {answered} questions answered")
    missing = [kind for kind, n in counts.items() if n == 0]
    if missing:
        print("screen reader listener: no event of " + ", ".join(missing), file=sys.stderr)
    for failure in timed_out:
        print("screen reader listener: unanswered: " + failure, file=sys.stderr)
    if other_errors:
        print(f"screen reader listener: {len(other_errors)} questions to objects gone meanwhile, the first: "
              + other_errors[0])
    if answered == 0:
        print("screen reader listener: no text read", file=sys.stderr)
    sys.exit(1 if missing or timed_out or answered == 0 else 0)


main()
