#!/bin/bash
# The emitted forms of globals, fields, statements and operators: the text is
# the golden one, it compiles against the SDK with the embedded compiler, and
# the harness runs the parts that can run.
#   emitter_samples_test.sh SAMPLES ZOQ SOURCE_DIR RUNTIME_DIR WORK_DIR BINDINGS_DIR
set -u
samples=$1 zoq=$2 source=$3 runtime=$4 bindings=$6
work=$(mkdir -p "$5" && cd "$5" && pwd -P)
here=$source/tests/backend
fail() { echo "FAIL: $*" >&2; exit 1; }

"$samples" > "$work/emitter_samples.cpp" || fail "the samples could not be written"
diff -u "$here/emitter_samples.golden" "$work/emitter_samples.cpp" || fail "the emitted text differs"
TMPDIR=$work "$zoq" --cc -std=c++20 -fwrapv -Werror=return-type -DZOQ_STATIC_RUNTIME -I"$work" -I"$source/sdk" \
    -I"$source/sdk/api" -I"$bindings/api" "$here/emitter_samples_main.cpp" "$runtime/linux-x86_64/libzoq_runtime.a" \
    -o "$work/emitter_samples" || fail "the emitted text does not compile"
expected=$'ordered -1\nfields 7 3 0 2 6\ngreeting hello'
actual=$("$work/emitter_samples") || fail "the samples program failed"
[ "$actual" = "$expected" ] || fail "the samples program printed: $actual"
exit 0
