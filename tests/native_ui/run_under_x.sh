#!/bin/sh
# Runs one scenario of the native UI harness on a private X server.
# Usage: run_under_x.sh <harness> <library> <scenario>
# Exits 77 (skipped) when the X test tools are not installed.
harness=$1 library=$2 scenario=$3
if [ "$scenario" = no_display ]; then
  exec env -u DISPLAY -u WAYLAND_DISPLAY "$harness" "$library" "$scenario"
fi
for tool in xvfb-run xdotool xprop import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
# GDK_BACKEND keeps GTK on the X server even where a Wayland session exists.
exec timeout -k 5 150 xvfb-run -a -s "-screen 0 1280x1024x24" \
  env -u WAYLAND_DISPLAY GDK_BACKEND=x11 NO_AT_BRIDGE=1 "$harness" "$library" "$scenario"
