#!/bin/bash
# One stack fixture: check.sh PROGRAM WORK_DIR ZOQ
# The program's "// zoq: OPTIONS" line gives the build options (without one,
# the environment's ZOQ_STACK_OPTIONS: programs of the conformance corpus). With
# PROGRAM.error beside it the build must fail with exactly those ERROR lines;
# otherwise it is built with "zoq -c" for Linux and Windows and with "zoq -C"
# for Linux, run (Windows under wine64) and compared with PROGRAM.out,
# PROGRAM.status and, where it exists, PROGRAM.stderr.
set -u
program=$1 tool=$3
name=$(basename "$program" .zoq)
folder=$(cd "$(dirname "$program")" && pwd -P)
mkdir -p "$2" && work=$(cd "$2" && pwd -P)/$name
shared_tmp=$(dirname "$work")/tmp # one compiler cache for every fixture
rm -rf "$work" && mkdir -p "$work" "$shared_tmp" || exit 1
line=$(sed -n 's|^// zoq: ||p' "$program" | head -1)
read -r -a options <<< "${line:-${ZOQ_STACK_OPTIONS:-}}"
cp "$program" "$work/$name.zoq" && cd "$work" || exit 1

fail() {
    echo "FAIL: $name: $*" >&2
    exit 1
}

# build TARGET [FLAG]: the build's log in build.log, its status returned
build() {
    TMPDIR=$shared_tmp "$tool" "${2:--c}" -Q -p "$1" -s build.linux_bundle=0 -s build.windows_bundle=0 \
        "${options[@]}" "$name.zoq" > build.log 2>&1
}

if [ -f "$folder/$name.error" ]; then
    build linux && fail "the build succeeded"
    tr -d '\r' < build.log | grep '^ERROR: ' > errors
    diff -u "$folder/$name.error" errors >&2 || fail "the build's errors differ"
    exit 0
fi
expected_status=$(cat "$folder/$name.status") || exit 1
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
for run in linux:-c linux:-C windows:-c; do
    target=${run%%:*}
    build "$target" "${run#*:}" || { cat build.log >&2; fail "$run: the build failed"; }
    if [ "$target" = linux ]; then
        ./"$name" > stdout 2> stderr
        status=$?
    else
        [ -n "$wine" ] || { echo "SKIPPED: $name: wine64 is missing"; exit 77; }
        WINEPREFIX=$(dirname "$work")/wineprefix WINEDEBUG=-all "$wine" ./"$name.exe" > stdout.crlf 2> stderr
        status=$?
        tr -d '\r' < stdout.crlf > stdout
    fi
    diff -u "$folder/$name.out" stdout >&2 || fail "$run: standard output differs"
    [ "$status" = "$expected_status" ] || fail "$run: exit status $status, expected $expected_status"
    if [ -f "$folder/$name.stderr" ]; then
        tr -d '\r' < stderr | diff -u "$folder/$name.stderr" - >&2 || fail "$run: standard error differs"
    fi
done
