#!/bin/sh
# Runs a window test as a screen reader's user runs the programs: on a virtual X display under a window manager,
# with an accessibility bus of its own and a listener on it that takes text, caret and selection events and reads
# the text around them. Fails when the program fails or crashes, when the listener missed a kind of event or got
# no answer, and when a question went unanswered for seconds:
#   with_screen_reader.sh PROGRAM [ARGUMENT...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VESSIK_OWN_SESSION_BUS:-}" ]; then
    # A session bus of the test's own, gone with it, and a display under a window manager, which activates windows
    # as a desktop does; then this script again, inside them. The accessibility bus puts its socket in the user's
    # runtime folder: each run gets a folder of its own, so that tests run side by side never share a bus.
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    VESSIK_OWN_SESSION_BUS=1 exec dbus-run-session -- "$here/with_window_manager.sh" 1280x1024 "$0" "$@"
fi

folder=$(mktemp -d)
listener=
finish() {
    [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$folder"
    case "$XDG_RUNTIME_DIR" in "${TMPDIR:-/tmp}"/tmp.*) rm -rf "$XDG_RUNTIME_DIR" ;; esac
}
trap finish EXIT

# Waits up to ten seconds for a condition, giving up early when the process it waits for has ended.
wait_for() {
    what=$1
    process=$2
    shift 2
    waited=0
    until "$@"; do
        if [ "$waited" -ge 100 ] || ! kill -0 "$process" 2>/dev/null; then
            echo "$what did not start:" >&2
            cat "$folder/listener.out" >&2 || true
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# The session bus starts the accessibility bus's launcher when first asked for its address; it ends with the
# session bus.
if ! dbus-send --session --print-reply --reply-timeout=10000 --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >"$folder/bus.log" 2>&1; then
    echo "The accessibility bus did not start:" >&2
    cat "$folder/bus.log" >&2
    exit 1
fi

/usr/bin/python3 "$here/screen_reader_listener.py" "$folder/listening" >"$folder/listener.out" 2>&1 &
listener=$!
wait_for "The listener" "$listener" test -s "$folder/listening"

status=0
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$@" || status=$?
if [ "$status" -ne 0 ]; then
    echo "$1 failed with status $status under the accessibility bus" >&2
fi

kill -TERM "$listener"
heard=0
wait "$listener" || heard=$?
listener=
cat "$folder/listener.out"
[ "$heard" -eq 0 ] || status=1
exit "$status"
