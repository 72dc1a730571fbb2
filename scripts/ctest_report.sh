# Sourced by ./test: runs a build tree's tests and keeps the report short when they pass.

# Runs ctest in build tree $1, $2 tests at a time (further arguments go to ctest), with its whole report in
# $1/ctest.log, then prints every test that did not pass, with all of its output, and ctest's closing summary
# last. Returns ctest's status.
vessik_ctest()
{
    local dir=$1
    local jobs=$2
    shift 2
    local log="$dir/ctest.log"
    local status=0
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "$jobs" --timeout 600 "$@" \
        >"$log" 2>&1 || status=$?
    echo "Full report: $log"
    # A result line ("12/300 Test #7: name ....   Passed   0.01 sec") opens a test's block, which holds the
    # test's output when it failed; the next test's start line or the summary closes it.
    if ! awk '
        /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / { failed = ($0 !~ / Passed +[0-9.]+ sec$/) }
        /^ *Start +[0-9]+: / { failed = 0; next }
        /^[0-9]+% tests passed/ { summary = 1 }
        summary || failed { print }
        END { exit !summary }
    ' "$log"; then
        # No summary: ctest stopped before running the tests; all it said matters.
        cat "$log"
    fi
    return "$status"
}
