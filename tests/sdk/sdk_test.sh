#!/bin/bash
# Hand-written programs in the shape of generated code, compiled against the SDK texts with the
# embedded toolchain and the engine runtime, then run (Windows under wine64); "sanitized" builds
# them with the host's clang++-22 under AddressSanitizer, LeakSanitizer and UBSan instead:
#   sdk_test.sh linux|windows|sanitized ZOQ SOURCE_DIR RUNTIME_DIR WORK_DIR BINDINGS_DIR
set -u
target=$1 zoq=$2 source=$3 runtime=$4 bindings=$6
mkdir -p "$5" && work=$(cd "$5" && pwd -P)/$target
here=$source/tests/sdk
mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }

flags=(-std=c++20 -fwrapv -Werror=return-type -Wall -Wextra -Werror -DZOQ_STATIC_RUNTIME
       -I"$source/sdk" -I"$source/sdk/api" -I"$bindings/api" -I"$source/sdk/native/crypto")
if [ "$target" = sanitized ]; then
    compiler=$(command -v clang++-22) || { echo "clang++-22 missing: not run"; exit 77; }
    flags=(-std=c++20 -fwrapv -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -DZOQ_STATIC_RUNTIME
           -I"$source/sdk" -I"$source/sdk/api" -I"$bindings/api" -I"$source/sdk/native/crypto")
    archive=$runtime/linux-x86_64/libzoq_runtime.a
    run() { "./$1" 2> "$1.err"; }
    suffix=
elif [ "$target" = windows ]; then
    wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null) || { echo "wine64 missing: not run"; exit 77; }
    flags+=(--target=x86_64-w64-mingw32 -static -Wl,--stack,1073741824)
    archive=$runtime/windows-x86_64/libzoq_runtime.a
    run() { WINEPREFIX=$work/wineprefix WINEDEBUG=-all "$wine" "./$1.exe" 2> "$1.err" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
    suffix=.exe
else
    archive=$runtime/linux-x86_64/libzoq_runtime.a
    run() { "./$1" 2> "$1.err"; }
    suffix=
fi

for program in language_core language_runtime engine_api sdk_checks engine_math engine_text engine_files engine_time \
    statement_budget source_access; do
    extra=()
    [ "$program" = source_access ] && extra=(-I"$here/scripting")
    if [ "$target" = sanitized ]; then
        "$compiler" "${flags[@]}" "${extra[@]}" "$here/$program.cpp" "$archive" -o "$program" || fail "$program: compile"
    else
        TMPDIR=$work "$zoq" --cc "${flags[@]}" "${extra[@]}" "$here/$program.cpp" "$archive" -o "$program$suffix" ||
            fail "$program: compile"
    fi
done

if [ "$target" = linux ]; then
    printf '#include "zoq_scripting_execution.hpp"\n' > contract.c
    TMPDIR=$work "$zoq" --cc -std=c11 -Wall -Wextra -Werror -fsyntax-only -I"$source/sdk/api" -x c contract.c ||
        fail "the execution contract header is not plain C"
fi

run language_core > language_core.out
status=$?
diff -u "$here/language_core.out" language_core.out || fail "language_core: output differs"
[ "$status" = 70 ] || fail "language_core: exit status $status, expected 70"
grep -q "Sanitizer" language_core.err && fail "language_core: $(cat language_core.err)"
grep -q "^Unhandled exception: the end$" language_core.err || fail "language_core: no report of the unhandled exception"
grep -q "in function 'void main()', file core.zoq" language_core.err || fail "language_core: no site in the report"

run language_runtime > language_runtime.out || fail "language runtime: $(cat language_runtime.out) $(cat language_runtime.err)"
run engine_api > engine_api.out || fail "engine api: $(cat engine_api.out) $(cat engine_api.err)"
run sdk_checks || fail "sdk checks: $(cat sdk_checks.err)"
grep -a -q "protected text" sdk_checks$suffix && fail "a protected literal is in plain text"
run engine_math > engine_math.out || fail "engine math: $(cat engine_math.out) $(cat engine_math.err)"
diff -u "$here/engine_math.out" engine_math.out || fail "engine math: results differ"
run engine_text > engine_text.out || fail "engine text: $(cat engine_text.out) $(cat engine_text.err)"
run engine_time > engine_time.out || fail "engine time: $(cat engine_time.out) $(cat engine_time.err)"
run engine_files > engine_files.out || fail "engine files: $(cat engine_files.out 2>/dev/null) $(cat engine_files.err)"
run statement_budget > statement_budget.out || fail "statement budget: $(cat statement_budget.out) $(cat statement_budget.err)"
run source_access > source_access.out || fail "source access: $(cat source_access.out) $(cat source_access.err)"
exit 0
