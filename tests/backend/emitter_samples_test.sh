#!/bin/bash
# Emitted samples: the text is the golden one, it compiles against the SDK with
# the embedded compiler, and the harness runs the parts that can run.
#   emitter_samples_test.sh NAME SAMPLES ZOQ SOURCE_DIR RUNTIME_DIR WORK_DIR BINDINGS_DIR
# NAME.golden is the text, NAME_main.cpp the harness, NAME.expected its output.
set -u
sample=$1 samples=$2 zoq=$3 source=$4 runtime=$5 bindings=$7
work=$(mkdir -p "$6" && cd "$6" && pwd -P)
here=$source/tests/backend
fail() { echo "FAIL: $*" >&2; exit 1; }

"$samples" > "$work/$sample.cpp" || fail "the samples could not be written"
diff -u "$here/$sample.golden" "$work/$sample.cpp" || fail "the emitted text differs"
TMPDIR=$work "$zoq" --cc -std=c++20 -fwrapv -Werror=return-type -DZOQ_STATIC_RUNTIME -I"$work" -I"$source/sdk" \
    -I"$source/sdk/api" -I"$bindings/api" "$here/${sample}_main.cpp" "$runtime/linux-x86_64/libzoq_runtime.a" \
    -o "$work/$sample" || fail "the emitted text does not compile"
actual=$("$work/$sample") || fail "the samples program failed"
[ "$actual" = "$(cat "$here/$sample.expected")" ] || fail "the samples program printed: $actual"
exit 0
