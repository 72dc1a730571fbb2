#!/usr/bin/python3
# Listens on the accessibility bus as a screen reader does: for text, caret and selection events; on each it reads
# the text around the event's offset and at the end, a character, a word, a sentence and a line at a time, with the
# questions the desktop's bridge answers (GetTextAtOffset, GetTextBeforeOffset, GetTextAfterOffset). Writes
# READY_FILE once it listens; on SIGTERM it says how many events of each kind came and exits with 1 when a kind never
# came (the program then sent nothing, or no bus carried it), no text could be read, or a question went unanswered
# for seconds (a frozen window). A reader that fell behind the program still has its events to take when SIGTERM
# comes: it takes them all, until the bus has been quiet for a while, before it counts.
#   screen_reader_listener.py READY_FILE
import signal
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Qt's bridge answers the older text questions only, which the library now calls deprecated.
warnings.filterwarnings("ignore", category=DeprecationWarning)

KINDS = ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed")
BOUNDARIES = (
    Atspi.TextBoundaryType.CHAR,
    Atspi.TextBoundaryType.WORD_START,
    Atspi.TextBoundaryType.WORD_END,
    Atspi.TextBoundaryType.SENTENCE_START,
    Atspi.TextBoundaryType.SENTENCE_END,
    Atspi.TextBoundaryType.LINE_START,
    Atspi.TextBoundaryType.LINE_END,
)
# A reader gives up on an answer after a few seconds; one that takes as long is a window that froze.
TIMEOUT_MS = 5000
SLOW_S = 3.0
# Once told to finish: the quiet that says every event sent has been taken, and the longest wait for it.
QUIET_S = 1.0
DRAIN_S = 60.0

counts = {kind: 0 for kind in KINDS}
answered = 0
unanswered = []
gone = []  # questions to objects the program dropped meanwhile, or asked after it ended: not a fault
pending = {}  # source -> the offsets its events named
last_event = time.monotonic()
finishing_since = None  # when SIGTERM came


def ask(question, *arguments):
    global answered
    started = time.monotonic()
    try:
        result = question(*arguments)
    except GLib.Error as error:
        if time.monotonic() - started >= SLOW_S:
            unanswered.append(f"{question.__name__}{arguments[1:]}: {error.message}")
        else:
            gone.append(error.message)
        return None
    if time.monotonic() - started >= SLOW_S:
        unanswered.append(f"{question.__name__}{arguments[1:]}: answered only after {time.monotonic() - started:.1f} s")
    answered += 1
    return result


def read_around(source, offsets):
    count = ask(Atspi.Text.get_character_count, source)
    if count is None:
        return
    caret = ask(Atspi.Text.get_caret_offset, source)
    places = {count}  # the end of the text, where a sentence query once froze the window
    for offset in offsets | ({caret} if caret is not None else set()):
        places.add(max(0, min(offset, count)))
    for offset in sorted(places):
        for boundary in BOUNDARIES:
            ask(Atspi.Text.get_text_at_offset, source, offset, boundary)
        ask(Atspi.Text.get_text_before_offset, source, offset, Atspi.TextBoundaryType.SENTENCE_START)
        ask(Atspi.Text.get_text_after_offset, source, offset, Atspi.TextBoundaryType.WORD_START)


def on_event(event):
    global last_event
    last_event = time.monotonic()
    for kind in KINDS:
        if event.type.startswith(kind):
            counts[kind] += 1
    # The events name their offsets: where text came or went (detail1), where the caret went.
    source = event.source
    if source is None:
        return
    if not pending:
        # Read once the events that came together are all in, as a reader that keeps up with a fast typist does.
        GLib.idle_add(read_pending)
    pending.setdefault(source, set()).add(max(0, event.detail1))


def read_pending():
    while pending:
        source, offsets = pending.popitem()
        # Once the program has ended there is no text left to read: only its last events to count.
        if finishing_since is None:
            read_around(source, offsets)
    return False


def finish(*_):
    global finishing_since
    if finishing_since is None:
        finishing_since = time.monotonic()
        GLib.timeout_add(100, quit_when_quiet)


def quit_when_quiet():
    now = time.monotonic()
    if now - max(last_event, finishing_since) >= QUIET_S or now - finishing_since >= DRAIN_S:
        Atspi.event_quit()
        return False
    return True


def main():
    ready_file = sys.argv[1]
    Atspi.set_timeout(TIMEOUT_MS, TIMEOUT_MS)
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
          f", {answered} questions answered, {len(gone)} to objects gone meanwhile" +
          (f" (the first: {gone[0]})" if gone else ""))
    missing = [kind for kind, n in counts.items() if n == 0]
    if missing:
        print("screen reader listener: no event of " + ", ".join(missing), file=sys.stderr)
    for failure in unanswered:
        print("screen reader listener: unanswered: " + failure, file=sys.stderr)
    if answered == 0:
        print("screen reader listener: no text read", file=sys.stderr)
    sys.exit(1 if missing or unanswered or answered == 0 else 0)


main()
