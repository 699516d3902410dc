#!/bin/bash
# Both host glue forms of host_glue.golden compile against the runtime
# scripting header, staged the way a build with the subscripts plugin stages it.
#   host_glue_forms_test.sh ZOQ SOURCE_DIR BINDINGS_DIR WORK_DIR
set -u
zoq=$1 source=$2 bindings=$3
work=$(mkdir -p "$4" && cd "$4" && pwd -P)
here=$source/tests/backend
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '#pragma once\n#include "zoq_scripting.hpp"\n' > "$work/zoq_plugins.hpp"
awk -v work="$work" '/^==== user program$/ { out = work "/user.inc"; next }
    /^==== scripting API library$/ { out = work "/library.inc"; next } { print > out }' "$here/host_glue.golden"
# The golden keeps the place of the registry's enum lines only.
sed -i 's/    std::string script = <enum directive lines>;/    std::string script;/' "$work/library.inc"
for form in user library; do
    define=""
    [ $form = user ] && define=-DZOQ_USER_FORM
    printf '#include "host_glue_forms.hpp"\n#include "%s.inc"\n' $form > "$work/$form.cpp"
    TMPDIR=$work "$zoq" --cc -std=c++20 -fsyntax-only $define -I"$work" -I"$here" -I"$source/sdk/api" \
        -I"$bindings/api" "$work/$form.cpp" || fail "the $form form does not compile against the scripting header"
done
exit 0
