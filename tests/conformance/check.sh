#!/bin/bash
# One program of the conformance corpus: check.sh reference|build PROGRAM WORK_DIR TOOL
#   reference: runs PROGRAM on the AngelScript reference runner TOOL and compares output and status
#              (skipped when the program says "// reference: <why not>");
#   build:     builds PROGRAM with "zoq -c" and "zoq -C" (TOOL is zoq) for Linux and Windows, runs
#              each build (Windows under wine64) and compares; a release build must not hold the
#              program's string literals in plain text.
# Exit status 77 means skipped, with the reason printed.
set -u
mode=$1 program=$2 tool=${4:-}
name=$(basename "$program" .zoq)
folder=$(dirname "$program")
expected=${ZOQ_EXPECTED_DIR:-$folder} # where PROGRAM.out and PROGRAM.status are
expected_out=$expected/$name.out
expected_status=$(cat "$expected/$name.status") || exit 1
mkdir -p "$3" && work=$(cd "$3" && pwd -P)/${ZOQ_CHECK_LABEL:-$name}-$mode # ZOQ_CHECK_LABEL: another name for the work folder
shared_tmp=$(dirname "$work")/tmp # one compiler cache for every program
rm -rf "$work" && mkdir -p "$work" "$shared_tmp" || exit 1

skip() { echo "SKIPPED: $name: $*"; exit 77; }
# A program of known_gaps.txt needs compiler work still to come: its failure is
# a skip with the listed reason, its success a failure until it leaves the list.
root=$(cd "$(dirname "$0")/../.." && pwd -P)
gap=$(sed -n "s|^$name: ||p" "$root/tests/conformance/known_gaps.txt" | head -1)
fail() {
    [ "$mode" = build ] && [ -n "$gap" ] && skip "known gap ($gap); now: $*"
    echo "FAIL: $name: $*" >&2
    exit 1
}

# compare LABEL STATUS OUTPUT_FILE
compare() {
    if ! diff -u "$expected_out" "$3" > "$work/diff"; then
        cat "$work/diff" >&2
        fail "$1: standard output differs (exit status $2; standard error: $(head -c 300 "$work/stderr" 2>/dev/null | tr '\n' ' '))"
    fi
    [ "$2" = "$expected_status" ] || fail "$1: exit status $2, expected $expected_status"
}

case $mode in
reference)
    reason=$(sed -n 's|^// reference: ||p' "$program" | head -1)
    [ -n "$reason" ] && skip "not comparable with the reference interpreter: $reason"
    [ -n "$tool" ] || skip "the AngelScript reference runner is not built (angelscript-dev missing)"
    "$tool" "$program" > "$work/stdout" 2> "$work/stderr"
    status=$?
    [ "$status" = 64 ] && { cat "$work/stderr" >&2; fail "the reference runner does not compile the program"; }
    compare reference "$status" "$work/stdout"
    ;;
build)
    cp "$program" "$work/$name.zoq"
    cd "$work" || exit 1
    wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
    for target in linux windows; do
        for flag in -c -C; do
            label="$target $flag"
            rm -f "$name" "$name.exe"
            TMPDIR=$shared_tmp "$tool" "$flag" -Q -p "$target" -s build.linux_bundle=0 -s build.windows_bundle=0 \
                "$name.zoq" > build.log 2>&1
            built=$?
            [ "$built" = 0 ] || { [ -n "$gap" ] || cat build.log >&2; fail "$label: the build failed: $(grep -m1 ERROR build.log)"; }
            if [ "$target" = linux ]; then
                ./"$name" > stdout 2> stderr
                status=$?
            else
                [ -n "$wine" ] || skip "wine64 is missing: the Windows builds cannot run"
                run_windows() {
                    WINEPREFIX=$(dirname "$work")/wineprefix WINEDEBUG=-all "$wine" ./"$name.exe" > stdout.crlf 2> stderr
                }
                run_windows
                status=$?
                # Under load wine now and then ends a program it could not start with status 1 and
                # no output at all; a second run tells that apart from the program's own result.
                if [ "$status" = 1 ] && [ ! -s stdout.crlf ] && [ ! -s stderr ]; then
                    run_windows
                    status=$?
                fi
                tr -d '\r' < stdout.crlf > stdout
            fi
            compare "$label" "$status" stdout
            if [ "$flag" = -c ]; then
                executable=$name
                [ "$target" = windows ] && executable=$name.exe
                plain=$(grep -o '"[^"\\]\{6,\}"' "$name.zoq" | tr -d '"' | sort -u | while read -r literal; do
                    # A text the SDK or the engine runtime also holds may come from there.
                    grep -rqF -- "$literal" "$root/sdk" "$root/src/engine_runtime" && continue
                    # A plain literal is a string of its own, between NUL bytes; the run-time
                    # libraries hold longer texts that merely contain short words.
                    if tr '\0' '\n' < "$executable" | grep -qxF -- "$literal"; then echo "$literal"; fi
                done)
                [ -z "$plain" ] || fail "$label: the literal \"$(echo "$plain" | head -1)\" is in plain text"
            fi
        done
    done
    if [ -n "$gap" ]; then
        echo "FAIL: $name: listed in known_gaps.txt ($gap) but builds and runs as expected: remove it" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: check.sh reference|build PROGRAM WORK_DIR TOOL" >&2
    exit 64
    ;;
esac
exit 0
