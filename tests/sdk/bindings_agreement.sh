#!/bin/bash
# Every engine API entry point that the generated bindings header declares, and every one its
# functions call, is defined in the engine runtime archive of each desktop target, and exactly
# once (a stub beside a real definition breaks the link of every program).
#   bindings_agreement.sh HEADER RUNTIME_DIR
set -u
header=$1 runtime=$2
declared=$(sed -n 's/^    int \(zoq_[A-Za-z0-9_]*\)(size_t count, void\* const\* args, void\* result);$/\1/p' "$header" | sort -u)
called=$(grep -o 'zoq_bind_call(zoq_[A-Za-z0-9_]*(' "$header" | sed 's/zoq_bind_call(\(.*\)(/\1/' | sort -u)
[ "$(echo "$declared" | wc -l)" -gt 1000 ] || { echo "FAIL: too few entry points declared in $header"; exit 1; }
undeclared=$(comm -13 <(echo "$declared") <(echo "$called"))
[ -z "$undeclared" ] || { echo "FAIL: called but not declared: $undeclared"; exit 1; }
status=0
for target in linux-x86_64 windows-x86_64; do
    all=$(nm --defined-only "$runtime/$target/libzoq_runtime.a" | awk '$2 == "T" {print $3}' | sort)
    defined=$(echo "$all" | uniq)
    twice=$(comm -12 <(echo "$declared") <(echo "$all" | uniq -d))
    if [ -n "$twice" ]; then
        echo "FAIL: $target: defined twice: $(echo "$twice" | head -5 | tr '\n' ' ')"
        status=1
    fi
    missing=$(comm -23 <(echo "$declared") <(echo "$defined"))
    if [ -n "$missing" ]; then
        echo "FAIL: $target: $(echo "$missing" | wc -l) entry points missing, first: $(echo "$missing" | head -5 | tr '\n' ' ')"
        status=1
    fi
done
exit $status
