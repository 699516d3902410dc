#!/bin/bash
# Builds the generated layout program with zoq's own toolchain for Linux and
# for Windows and runs both (Windows under wine64):
#   api_layouts.sh ZOQ SOURCE_DIR BINDINGS_DIR RUNTIME_DIR PROGRAM OUT_DIR
# OUT_DIR/api_layouts_linux.txt and api_layouts_windows.txt hold their lines;
# api_layouts.txt, the measurement's profile, is the Windows one, or the Linux
# one when wine64 is missing. The work folder (toolchain, wine prefix) goes.
set -eu
zoq=$1 source=$2 bindings=$3 runtime=$4 program=$5 out=$6
rm -rf "$out/layouts" && mkdir -p "$out/layouts"
clean() {
    server=$(command -v wineserver || ls /usr/lib/wine/wineserver64 2>/dev/null || true)
    [ -z "$server" ] || WINEPREFIX=$out/layouts/wineprefix "$server" -k 2> /dev/null || true
    rm -rf "$out/layouts"
}
trap clean EXIT
export TMPDIR=$out/layouts
flags=(-std=c++20 -fwrapv -DZOQ_STATIC_RUNTIME -I"$source/sdk" -I"$source/sdk/api" -I"$bindings/api"
       -I"$source/sdk/native/crypto")
"$zoq" --cc "${flags[@]}" "$program" "$runtime/linux-x86_64/libzoq_runtime.a" -o "$out/layouts/linux"
"$out/layouts/linux" > "$out/api_layouts_linux.txt"
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null || true)
if [ -z "$wine" ]; then
    echo "wine64 is missing: the stack measurement uses the Linux layouts"
    cp "$out/api_layouts_linux.txt" "$out/api_layouts.txt"
    exit 0
fi
"$zoq" --cc "${flags[@]}" --target=x86_64-w64-mingw32 -static "$program" \
    "$runtime/windows-x86_64/libzoq_runtime.a" -o "$out/layouts/windows.exe"
WINEPREFIX=$out/layouts/wineprefix WINEDEBUG=-all "$wine" "$out/layouts/windows.exe" | tr -d '\r' \
    > "$out/api_layouts_windows.txt" || true
if [ "$(wc -l < "$out/api_layouts_windows.txt")" != "$(wc -l < "$out/api_layouts_linux.txt")" ]; then
    echo "the Windows layout program did not run: the stack measurement uses the Linux layouts"
    cp "$out/api_layouts_linux.txt" "$out/api_layouts.txt"
    exit 0
fi
cp "$out/api_layouts_windows.txt" "$out/api_layouts.txt"
