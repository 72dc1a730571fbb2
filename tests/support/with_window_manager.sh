#!/bin/sh
# Runs a window test on a virtual X display under openbox, a small window manager, so that windows get frames and
# title bars as on a desktop: with_window_manager.sh WIDTHxHEIGHT PROGRAM [ARGUMENT...]
set -eu
size=$1
shift
folder=$(mktemp -d)
server=
manager=
finish() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$folder"
}
trap finish EXIT

# The server picks a display number that is free and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/server.log" &
server=$!
waited=0
until [ -s "$folder/display" ]; do
    if [ "$waited" -ge 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$folder/server.log" >&2
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done
DISPLAY=:$(cat "$folder/display")
export DISPLAY

# The window manager runs its start command once it manages the screen; windows made before would be placed by
# the server alone.
HOME=$folder openbox --sm-disable --startup "touch $folder/managing" >"$folder/manager.log" 2>&1 &
manager=$!
waited=0
until [ -e "$folder/managing" ]; do
    if [ "$waited" -ge 100 ] || ! kill -0 "$manager" 2>/dev/null; then
        echo "openbox did not start:" >&2
        cat "$folder/manager.log" >&2
        exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
done

QT_QPA_PLATFORM=xcb "$@"
