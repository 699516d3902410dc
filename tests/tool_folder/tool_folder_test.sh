#!/bin/bash
# tool_folder_test.sh CMAKE BUILD_DIR FOLDER SOURCE_DIR
set -u
cmake=$1 build=$2 folder=$3 source=$4
moved=$folder-moved
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$folder" "$moved"
"$cmake" --install "$build" --prefix "$folder" > "$folder.log" 2>&1 || fail "install: $(tail -5 "$folder.log")"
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
echo "tool folder: $(du -sh "$moved" | cut -f1), $(ls "$moved/tool_libs" | wc -l) libraries in tool_libs"
rm -rf "$moved"
