#!/bin/bash
# The emitted forms of globals, fields and statements: the text is the golden
# one, and it compiles against the SDK with the embedded compiler.
#   emitter_samples_test.sh SAMPLES ZOQ SOURCE_DIR WORK_DIR
set -u
samples=$1 zoq=$2 source=$3
work=$(mkdir -p "$4" && cd "$4" && pwd -P)
fail() { echo "FAIL: $*" >&2; exit 1; }

"$samples" > "$work/emitter_samples.cpp" || fail "the samples could not be written"
diff -u "$source/tests/backend/emitter_samples.golden" "$work/emitter_samples.cpp" || fail "the emitted text differs"
TMPDIR=$work "$zoq" --cc -std=c++20 -fwrapv -fsyntax-only -Werror=return-type -DZOQ_STATIC_RUNTIME \
    -I"$source/sdk" -I"$source/sdk/api" "$work/emitter_samples.cpp" || fail "the emitted text does not compile"
exit 0
