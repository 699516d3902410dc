#!/bin/bash
# The emitted classes, type declarations and accessor forms: the text is the
# golden one, it compiles against the SDK with the embedded compiler, and the
# program built around it prints what the classes do.
#   class_samples_test.sh SAMPLES ZOQ SOURCE_DIR RUNTIME_DIR WORK_DIR BINDINGS_DIR
set -u
samples=$1 zoq=$2 source=$3 runtime=$4 bindings=$6
work=$(mkdir -p "$5" && cd "$5" && pwd -P)
here=$source/tests/backend
fail() { echo "FAIL: $*" >&2; exit 1; }

"$samples" > "$work/class_samples.cpp" || fail "the samples could not be written"
diff -u "$here/class_samples.golden" "$work/class_samples.cpp" || fail "the emitted text differs"
TMPDIR=$work "$zoq" --cc -std=c++20 -fwrapv -Werror=return-type -Wno-inconsistent-missing-override \
    -DZOQ_STATIC_RUNTIME -I"$work" -I"$source/sdk" \
    -I"$source/sdk/api" -I"$bindings/api" "$here/class_samples_main.cpp" "$runtime/linux-x86_64/libzoq_runtime.a" \
    -o "$work/class_samples" || fail "the emitted text does not compile"
actual=$("$work/class_samples") || fail "the samples program failed"
diff -u "$here/class_samples.expected" <(echo "$actual") || fail "the samples program printed other lines"
exit 0
