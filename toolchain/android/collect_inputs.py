#!/usr/bin/env python3
"""Lists the files of the android-arm64 target component, one "<path in pack>\t<source file>" line each.

Arguments: the output file, then "<path in pack>=<file>" for each file that
the build makes (the stand-in system libraries, the engine runtime, the
engine's dex file). The headers come from Debian's aarch64 cross packages;
GCC's position-independent start and end objects serve as Android's
crtbegin_so.o and crtend_so.o.
"""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
output, built = sys.argv[1], sys.argv[2:]
sysroot = "android-arm64/sysroot/usr"
libraries = sysroot + "/lib/aarch64-linux-android"
entries = {}


def add(pack_path, source):
    if os.path.isfile(source):
        entries[pack_path] = os.path.realpath(source)


headers = "/usr/aarch64-linux-gnu/include/"
for package in ["libc6-dev-arm64-cross", "linux-libc-dev-arm64-cross", "libstdc++-12-dev-arm64-cross"]:
    listing = subprocess.run(["dpkg", "-L", package], check=True, capture_output=True, text=True).stdout
    for path in listing.splitlines():
        if path.startswith(headers):
            add(sysroot + "/include/" + path[len(headers):], path)
gcc = "/usr/lib/gcc-cross/aarch64-linux-gnu/12/"
for name in ["libgcc.a", "libgcc_eh.a", "libstdc++.a", "libsupc++.a"]:
    add(libraries + "/" + name, gcc + name)
add(libraries + "/crtbegin_so.o", gcc + "crtbeginS.o")
add(libraries + "/crtend_so.o", gcc + "crtendS.o")
for folder in ["bin", "zoq"]:
    for root, _, files in os.walk(os.path.join(here, folder)):
        for name in files:
            source = os.path.join(root, name)
            add(os.path.relpath(source, here), source)
for item in built:
    pack_path, source = item.split("=", 1)
    entries[pack_path] = source

missing = [path for path in [libraries + "/libgcc.a", libraries + "/crtbegin_so.o", sysroot + "/include/stdio.h"]
           if path not in entries]
if missing:
    sys.exit("the aarch64 cross packages are not installed (scripts/install-deps): missing " + ", ".join(missing))
listing = "".join(pack_path + "\t" + entries[pack_path] + "\n" for pack_path in sorted(entries))
if not os.path.exists(output) or open(output).read() != listing:
    with open(output + ".new", "w") as out:
        out.write(listing)
    os.replace(output + ".new", output)
