#!/bin/bash
# Builds the script of all_rows.py for Linux and Windows with "zoq -C" (a debug build compiles it
# in a third of the time), runs it (Windows under wine) and checks that it reaches its end and
# ends with status 0; prints its counts. With --members, builds the script of
# "all_rows.py --members" (every method of every object type) for both targets, without running it.
#   all_rows.sh [--members] ZOQ ROW_DUMP TYPE_DUMP WORK_DIR
set -u
members=""
[ "$1" = --members ] && members=$1 && shift
zoq=$1 dump=$2 types=$3
here=$(cd "$(dirname "$0")" && pwd -P)
mkdir -p "$4" && work=$(cd "$4" && pwd -P)/engine_api_all_rows$members
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }
"$dump" > rows.txt || fail "the row dump failed"
"$types" > types.txt && python3 "$here/all_rows.py" $members rows.txt types.txt > all_rows.zoq ||
    fail "the generator failed"
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
for target in linux windows; do
    TMPDIR=$(dirname "$work")/tmp "$zoq" -C -Q -p "$target" -s build.linux_bundle=0 -s build.windows_bundle=0 \
        all_rows.zoq > build.log 2>&1 || { cat build.log >&2; fail "$target: the build failed"; }
    if [ -n "$members" ]; then
        echo "$target: $(grep -c ' // ' all_rows.zoq) member calls compile"
        continue
    fi
    if [ "$target" = linux ]; then
        ./all_rows > stdout 2> stderr
        status=$?
    else
        [ -n "$wine" ] || { echo "wine64 is missing: the Windows build is not run"; continue; }
        WINEPREFIX=$(dirname "$work")/wineprefix WINEDEBUG=-all "$wine" ./all_rows.exe 2> stderr | tr -d '\r' > stdout
        status=${PIPESTATUS[0]}
    fi
    grep -q "^methods called: " stdout || fail "$target: the program did not reach its end: $(tail -3 stderr)"
    [ "$status" = 0 ] || fail "$target: the program ended with status $status: $(tail -3 stderr)"
    echo "$target: $(grep "called: " stdout | tr "\n" " ")"
done
