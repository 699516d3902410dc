#!/bin/bash
# Release builds of one script for Linux and Windows, each in an empty compiler cache at the same
# path: the generated C++ and every object the builds compile (program, SDK and cryptography units)
# are the same bytes, so the links differ only by the function order that every release link draws
# afresh. A build in the warm cache gives the byte-identical executable.
#   reproducible.sh ZOQ SCRIPT WORK_DIR
set -u
zoq=$1 script=$2
mkdir -p "$3" && work=$(cd "$3" && pwd -P)/reproducible
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "$script" game.zoq || exit 1
build() { # TARGET OUTPUT_FOLDER: one release build, its products moved into the folder
    mkdir -p cache && TMPDIR=$work/cache "$zoq" -c -Q -k -p "$1" -s build.linux_bundle=0 -s build.windows_bundle=0 game.zoq \
        > build.log 2>&1 || { cat build.log >&2; fail "$1: the build failed"; }
    mkdir -p "$2" && mv game game.exe game.generated.* "$2"/ 2>/dev/null
    (cd "$work/cache" && find . -path '*/sdk-*' -name '*.o' -print0 | sort -z | xargs -0 sha256sum) > "$2/objects.txt"
}
for target in linux windows; do
    executable=game
    [ "$target" = windows ] && executable=game.exe
    rm -rf cache && build $target first
    rm -rf cache && build $target second
    [ -s first/objects.txt ] || fail "$target: no objects were found in the cache"
    cmp first/game.generated.cpp second/game.generated.cpp || fail "$target: the generated C++ differs"
    diff first/objects.txt second/objects.txt >&2 || fail "$target: the compiled objects differ"
    build $target warm
    cmp second/$executable warm/$executable || fail "$target: a build in the warm cache gives another executable"
    echo "$target: $(wc -l < first/objects.txt) objects the same; the warm build's executable the same"
    rm -rf first second warm
done
rm -rf cache
