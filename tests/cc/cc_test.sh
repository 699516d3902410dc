#!/bin/bash
# End-to-end cases of "zoq --cc": cc_test.sh CASE ZOQ WORK_DIR SEED_DIR
# The compiler runs with an empty environment besides TMPDIR, so nothing but
# zoq and a writable temporary directory is used. The install case installs
# the toolchain into SEED_DIR; the cases that reuse it run in a private copy
# of it (tests/support/private_tmp.sh gives them $TMPDIR), so that no case
# writes into the folder that other tests copy.
set -u
case_name=$1 zoq=$2
mkdir -p "$3" || exit 1
work=$(cd "$3" && pwd -P) # the compiler cache refuses paths through links
here=$(cd "$(dirname "$0")" && pwd)
if [ "$case_name" = install ]; then mkdir -p "$4" || exit 1; shared=$(cd "$4" && pwd -P); else shared=${TMPDIR:-}; fi

fail() { echo "FAIL: $*" >&2; exit 1; }
zoq_cc() { local tmp=$1; shift; env -i PATH=/nonexistent TMPDIR="$tmp" "$zoq" --cc "$@"; }
fresh_tmp() { rm -rf "$1"; mkdir -p "$1"; echo "$1"; }
toolchains() { find "$1/ZOQ/cache" -maxdepth 1 -name 'toolchain-*' | sort; }
expect_one_toolchain() {
    local found
    found=$(toolchains "$1")
    [ "$(echo "$found" | grep -c .)" = 1 ] || fail "expected one toolchain folder, found: $found"
    [ -f "$found/.complete" ] || fail "toolchain folder without .complete"
}
expect_hello() { [ "$("$@")" = "hello from the embedded toolchain" ] || fail "unexpected output of $*"; }

cd "$work" || exit 1
case $case_name in
install)
    tmp=$(fresh_tmp "$shared")
    zoq_cc "$tmp" "$here/hello.cpp" -o hello || fail "compile and link"
    expect_hello ./hello
    expect_one_toolchain "$tmp"
    ;;
runtime)
    zoq_cc "$shared" --zoq-runtime "$here/hello.cpp" -o hello-static || fail "link with the runtime"
    expect_hello ./hello-static
    readelf -d hello-static | grep -q 'libstdc++' && fail "the runtime link keeps libstdc++ shared"
    readelf -d hello-static | grep -q 'RUNPATH.*\$ORIGIN/lib' || fail "no rpath to the lib folder"
    zoq_cc "$shared" --zoq-runtime --zoq-runtime -fsyntax-only -Werror "$here/hello.cpp" || fail "syntax check"
    ;;
windows)
    zoq_cc "$shared" --target=x86_64-w64-mingw32 "$here/hello.cpp" -o hello.exe || fail "windows build"
    [ "$(head -c 2 hello.exe)" = MZ ] || fail "not a PE executable"
    wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null) || { echo "wine64 missing: not run"; exit 77; }
    out=$(WINEPREFIX=$work/wineprefix WINEDEBUG=-all "$wine" ./hello.exe 2>/dev/null | tr -d '\r')
    [ "$out" = "hello from the embedded toolchain" ] || fail "wine64 printed '$out'"
    ;;
errors)
    printf 'int main() { return missing; }\n' > broken.cpp
    zoq_cc "$shared" broken.cpp -o broken 2> broken.err
    [ $? = 1 ] || fail "a compile error must exit with 1"
    grep -q "use of undeclared identifier 'missing'" broken.err || fail "no compiler message"
    zoq_cc "$shared" 2> none.err
    [ $? = 1 ] || fail "no input must exit with 1"
    grep -q "no input files" none.err || fail "no driver message"
    zoq_cc /nonexistent "$here/hello.cpp" -o hello 2> nocache.err
    [ $? = 1 ] || fail "no cache folder must exit with 1"
    [ "$(cat nocache.err)" = "error: the native compiler is unavailable: no writable directory is available for the ZOQ compiler cache (\$TMPDIR/ZOQ/cache, else the per-user \$XDG_CACHE_HOME/zoq or ~/.cache/zoq)" ] ||
        fail "unexpected message without a cache: $(cat nocache.err)"
    zoq_cc "$shared" -c "$here/hello.cpp" -o hello.o -Wl,--no-such-flag || fail "-c must not link"
    zoq_cc "$shared" hello.o -o hello-linked -Wl,--no-such-flag 2> link.err
    [ $? != 0 ] || fail "a bad linker flag must fail"
    grep -q "no-such-flag" link.err || fail "no linker message"
    ;;
damaged)
    # The private copy holds hard links: the files damaged here become copies of their own first.
    tmp=$shared
    toolchain=$(toolchains "$tmp")
    header=$toolchain/linux-x86_64/sysroot/usr/include/stdlib.h
    library=$(find "$toolchain/linux-x86_64" -name 'libstdc++.a')
    for file in "$header" "$library"; do
        cp -p "$file" "$file.copy" && mv "$file.copy" "$file" || fail "unlinking $file"
    done
    echo 'garbage (' >> "$header"
    truncate -s 1000 "$library"
    zoq_cc "$tmp" "$here/hello.cpp" -o hello 2> damaged.err || fail "build after the damage: $(cat damaged.err)"
    expect_hello ./hello
    [ "$(grep -c . damaged.err)" = 1 ] || fail "expected one line about the damage: $(cat damaged.err)"
    grep -q "^the installed toolchain $toolchain is damaged (.*); installing it again$" damaged.err ||
        fail "unexpected message: $(cat damaged.err)"
    zoq_cc "$tmp" --zoq-runtime "$here/hello.cpp" -o hello-static 2> again.err || fail "runtime link after the repair"
    expect_hello ./hello-static
    [ ! -s again.err ] || fail "the repaired installation is reported again: $(cat again.err)"
    expect_one_toolchain "$tmp"
    ;;
concurrent)
    tmp=$(fresh_tmp "$work/concurrent-tmp")
    zoq_cc "$tmp" "$here/hello.cpp" -o hello-a & first=$!
    zoq_cc "$tmp" "$here/hello.cpp" -o hello-b & second=$!
    wait $first || fail "first process"
    wait $second || fail "second process"
    expect_hello ./hello-a
    expect_hello ./hello-b
    expect_one_toolchain "$tmp"
    [ -z "$(find "$tmp/ZOQ/cache" -maxdepth 1 -name '*.partial*')" ] || fail "staging folder left"
    ;;
interrupted)
    # The kill must land while the toolchain is staged; a poll can miss that window on a busy
    # machine, so a few rounds are tried, each in a fresh cache.
    for round in 1 2 3 4 5; do
        tmp=$(fresh_tmp "$work/interrupted-tmp")
        # A plain command in the background, so that $! is the zoq process itself.
        env -i PATH=/nonexistent TMPDIR="$tmp" "$zoq" --cc "$here/hello.cpp" -o hello & pid=$!
        for _ in $(seq 1 500); do
            [ -n "$(find "$tmp/ZOQ/cache" -maxdepth 1 -name '*.partial*' 2>/dev/null)" ] && break
            sleep 0.01
        done
        kill -9 $pid 2>/dev/null
        wait $pid 2>/dev/null
        [ -n "$(find "$tmp/ZOQ/cache" -maxdepth 1 -name '*.partial*')" ] && break
        echo "round $round: the install was not interrupted"
    done
    [ -n "$(find "$tmp/ZOQ/cache" -maxdepth 1 -name '*.partial*')" ] || fail "the install was not interrupted"
    zoq_cc "$tmp" "$here/hello.cpp" -o hello || fail "run after the interrupted install"
    expect_hello ./hello
    expect_one_toolchain "$tmp"
    [ -z "$(find "$tmp/ZOQ/cache" -maxdepth 1 -name '*.partial*')" ] || fail "staging folder left"
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
echo "ok: $case_name"
