#!/bin/sh
# Builds wait_events.zoq for Linux and runs it on a private X server, where xdotool presses a key
# on its window while the program is in wait(ms); its output must be wait_events.out.
#   wait_events.sh ZOQ WORK_DIR
# Exits 77 (skipped) when xvfb-run or xdotool is missing or no X server can be started.
zoq=$1 here=$(cd "$(dirname "$0")" && pwd -P)
mkdir -p "$2" && work=$(cd "$2" && pwd -P)/wait_events
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
for tool in xvfb-run xdotool; do
    command -v $tool >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
run_x() { timeout -k 5 60 xvfb-run -a -s "-screen 0 1280x1024x24" env -u WAYLAND_DISPLAY GDK_BACKEND=x11 NO_AT_BRIDGE=1 "$@"; }
run_x true || { echo "skipped: no X server could be started"; exit 77; }
cp "$here/wait_events.zoq" . || exit 1
TMPDIR=$(dirname "$work")/../../conformance/work/tmp
mkdir -p "$TMPDIR" && export TMPDIR
"$zoq" -c -Q -w 2 -p linux wait_events.zoq > build.log 2>&1 || { cat build.log; echo "FAIL: the build failed"; exit 1; }
run_x ./wait_events/wait_events > stdout 2> stderr
status=$?
diff -u "$here/wait_events.out" stdout || { cat stderr; echo "FAIL: the output differs"; exit 1; }
[ "$status" = 0 ] || { cat stderr; echo "FAIL: exit status $status"; exit 1; }
echo "passed"
