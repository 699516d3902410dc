#!/bin/sh
# private_tmp.sh SEED COMMAND...: runs COMMAND with a TMPDIR of its own, so
# that tests running at the same time never share a compiler cache. The
# folder starts with the installed toolchain of SEED (hard links: the files
# of an installation are replaced, never written in place) and is removed
# afterwards. Without a seed the cache starts empty.
seed=$1
shift
runs=$(dirname "$seed")/runs
mkdir -p "$runs" || exit 1
tmp=$(cd "$(mktemp -d "$runs/XXXXXX")" && pwd -P) || exit 1
if [ -d "$seed/ZOQ" ]; then
    cp -al "$seed/ZOQ" "$tmp/ZOQ" || exit 1
    rm -f "$tmp"/ZOQ/cache/.*.lock # named mutexes stay per folder
    # Merging a target component appends to the manifest in place: a copy of its own.
    for manifest in "$tmp"/ZOQ/cache/toolchain-*/.manifest; do
        [ -f "$manifest" ] || continue
        cp "$manifest" "$manifest.copy" && mv "$manifest.copy" "$manifest" || exit 1
    done
fi
TMPDIR=$tmp "$@"
status=$?
rm -rf "$tmp"
exit $status
