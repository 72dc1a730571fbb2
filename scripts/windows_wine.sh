# Sourced by ./test and ./package: Wine for the Windows build's tests, headless, in a prefix of the build tree's
# own, so that nothing of the user's own Wine is touched.

# vessik_wine_start <build tree>: one Wine server for the whole run (else each program starts one, which the end
# of the last one takes down under the next), and Wine's first start (which makes the prefix and starts its
# services) over before the tests begin: those services would otherwise keep the first test's output pipe open.
vessik_wine_start()
{
    export WINEPREFIX="$PWD/$1/wine-prefix"
    export WINEDEBUG=-all
    export WINEARCH=win64
    # No .NET or HTML engines: Wine would offer to download them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # The window tests run on the offscreen platform; no window of Wine's may need a display.
    unset DISPLAY WAYLAND_DISPLAY
    mkdir -p "$WINEPREFIX"
    wineserver -k 2>/dev/null || true # one left running in this prefix by an earlier run
    wineserver -w 2>/dev/null || true
    wineserver -p || return 1
    /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || return 1
}

vessik_wine_stop()
{
    wineserver -k 2>/dev/null || true
}
