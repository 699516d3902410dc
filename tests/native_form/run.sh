#!/bin/sh
# Builds form.zoq with "zoq -c -w 2" (a script warning fails the build) for Linux and runs it on
# a private X server; its output must be form.out. Then builds it for Windows, which has no native
# UI library, and runs it under wine (in WINE_PREFIX): its first native UI call must raise.
#   run.sh ZOQ WORK_DIR WINE_PREFIX
# Exits 77 (skipped) when no X server can be started.
zoq=$1 here=$(cd "$(dirname "$0")" && pwd -P)
mkdir -p "$2" && work=$(cd "$2" && pwd -P)/native_form
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
command -v xvfb-run >/dev/null 2>&1 || { echo "skipped: xvfb-run is not installed"; exit 77; }
. "$here/x_display.sh"
cp "$here/form.zoq" . || exit 1
"$zoq" -c -Q -w 2 -p linux form.zoq > build.log 2>&1 || { cat build.log; echo "FAIL: the build failed"; exit 1; }
[ -f form/lib/libzoq_native_ui.so ] || { echo "FAIL: libzoq_native_ui.so was not copied beside the program"; exit 1; }
run_x ./form/form > stdout 2> stderr
status=$?
diff -u "$here/form.out" stdout || { cat stderr; echo "FAIL: the output differs"; exit 1; }
[ "$status" = 0 ] || { cat stderr; echo "FAIL: exit status $status"; exit 1; }
# Without a display the form reports that it has no window.
env -u DISPLAY -u WAYLAND_DISPLAY ./form/form > headless 2>&1
head -1 headless | grep -qx "no window: -1 5" && sed -n 2p headless | grep -q "^window: 5 false" ||
    { cat headless; echo "FAIL: without a display"; exit 1; }
"$zoq" -c -Q -w 2 -p windows form.zoq > build.log 2>&1 || { cat build.log; echo "FAIL: the Windows build failed"; exit 1; }
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
if [ -n "$wine" ]; then
    WINEPREFIX=$3 WINEDEBUG=-all "$wine" ./form/form.exe > windows_stdout 2> windows_stderr
    grep -q "native_ui_window_create_ex is not available in this runtime" windows_stderr ||
        { cat windows_stdout windows_stderr; echo "FAIL: on Windows"; exit 1; }
fi
echo "passed"
