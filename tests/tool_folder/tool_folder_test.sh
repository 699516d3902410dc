#!/bin/bash
# tool_folder_test.sh CMAKE BUILD_DIR FOLDER SOURCE_DIR
set -u
cmake=$1 build=$2 folder=$3 source=$4
moved=$folder-moved
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$folder" "$moved"
"$cmake" --install "$build" --prefix "$folder" --component tool > "$folder.log" 2>&1 ||
    fail "install: $(tail -5 "$folder.log")"
[ -e "$folder/debug" ] && fail "the tool component installs debug/"
"$cmake" --install "$build" --prefix "$folder" --component debug >> "$folder.log" 2>&1 ||
    fail "install of debug/: $(tail -5 "$folder.log")"
mv "$folder" "$moved" || exit 1 # it must not depend on where it was installed
for file in zoq zoq_gui lib_linux/libzoq_native_ui.so lib/phonon.dll tool_libs/libLLVM.so.22.1 \
    tool_libs/libclang-cpp.so.22.1; do
    [ -e "$moved/$file" ] || fail "$file is not in the tool folder"
done

base=$(grep -v '^#' "$source/cmake/base_libraries.txt")
for program in zoq zoq_gui; do
    ldd "$moved/$program" > "$TMPDIR/ldd.txt" || fail "ldd $program"
    while read -r name arrow path _; do
        [ "$arrow" = "=>" ] || continue # the vDSO and the loader
        grep -qxF "$name" <<< "$base" && continue
        case $path in
        "$moved/tool_libs/"*) ;;
        *) fail "$program: $name resolves to $path, outside the tool folder" ;;
        esac
    done < "$TMPDIR/ldd.txt"
done

mkdir -p "$TMPDIR/hello" && cd "$TMPDIR/hello" || exit 1
env -i PATH= LD_LIBRARY_PATH= TMPDIR="$TMPDIR" "$moved/zoq" --cc "$source/tests/cc/hello.cpp" -o hello ||
    fail "the installed zoq --cc could not build hello.cpp"
[ "$(./hello)" = "hello from the embedded toolchain" ] || fail "hello printed '$(./hello)'"
# Stripped executables that name their debug file and hold its checksum.
for program in zoq zoq_gui; do
    readelf -S "$moved/$program" | grep -q '\.debug_info' && fail "$program is not stripped"
    readelf -S "$moved/debug/$program.debug" | grep -q '\.debug_info' ||
        fail "debug/$program.debug has no debug information"
    objcopy --dump-section .gnu_debuglink="$TMPDIR/link" "$moved/$program" "$TMPDIR/unused" ||
        fail "$program has no debug link"
    python3 -c '
import sys, zlib
link = open(sys.argv[1], "rb").read()
crc = int.from_bytes(link[-4:], "little")
sys.exit(link[:link.index(b"\0")].decode() != sys.argv[3] or crc != zlib.crc32(open(sys.argv[2], "rb").read()))
' "$TMPDIR/link" "$moved/debug/$program.debug" "$program.debug" || fail "$program: wrong debug link"
done

# The README's figures (MiB), each within a tenth of what is measured.
readme=$(tr '\n' ' ' < "$source/README.md" | tr -s ' ')
check_figure() { # the text after the README's figure, the measured figure
    local stated
    stated=$(grep -oE "[0-9]+ $1" <<< "$readme" | head -1 | cut -d' ' -f1)
    [ -n "$stated" ] || fail "the README gives no figure before '$1'"
    [ $((stated * 10)) -ge $(($2 * 9)) ] && [ $((stated * 10)) -le $(($2 * 11)) ] ||
        fail "the README says $stated before '$1', measured $2"
}
libraries=$(ls "$moved/tool_libs" | wc -l)
check_figure "libraries, [0-9]+ MB" "$libraries"
check_figure "MB; with the two stripped" "$(du -sm "$moved/tool_libs" | cut -f1)"
check_figure "MB each" $((($(stat -c %s "$moved/zoq") + 524288) / 1048576))
check_figure "MB without" "$(du -sm --exclude=debug "$moved" | cut -f1)"
check_figure "MB together" "$(du -sm "$moved/debug" | cut -f1)"
echo "tool folder: $(du -sh --exclude=debug "$moved" | cut -f1) without debug/, $libraries libraries in tool_libs"
rm -rf "$moved"
