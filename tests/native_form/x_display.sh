# Sourced by the native UI tests: run_x runs a command on a private X server, and the compiler cache
# is the conformance corpus's. Exits 77 (skipped) when no X server can be started.
run_x() { timeout -k 5 60 xvfb-run -a -s "-screen 0 1280x1024x24" env -u WAYLAND_DISPLAY GDK_BACKEND=x11 NO_AT_BRIDGE=1 "$@"; }
run_x true || { echo "skipped: no X server could be started"; exit 77; }
TMPDIR=$(dirname "$work")/../../conformance/work/tmp
mkdir -p "$TMPDIR" && export TMPDIR
