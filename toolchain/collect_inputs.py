#!/usr/bin/env python3
"""Lists the files of the toolchain pack, one "<path in pack>\t<source file>" line each.

The sysroots come from the installed Debian packages (their dpkg file lists),
the resource headers from the linked Clang, the driver configuration files and
the per-target runtime folders from this directory.
"""
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
resource_dir, output = sys.argv[1], sys.argv[2]
entries = {}


def add(pack_path, source):
    if os.path.isfile(source):  # follows links: the pack stores contents only
        entries[pack_path] = os.path.realpath(source)


def package_files(package):
    listing = subprocess.run(["dpkg", "-L", package], check=True, capture_output=True, text=True).stdout
    return [line for line in listing.splitlines() if line.startswith("/") and not line.startswith("/usr/share/")]


def add_tree(prefix, folder):
    for root, _, files in os.walk(folder, followlinks=True):
        for name in files:
            source = os.path.join(root, name)
            add(prefix + "/" + os.path.relpath(source, folder), source)


# Linux x86-64: C library and kernel headers, GCC 12 run-time objects and its C++ library. The
# shared libraries they link against come from the run-time packages.
sysroot = "linux-x86_64/sysroot"
unused_gcc = re.compile(r"/(include|plugin)/|lib(asan|tsan|lsan|ubsan|hwasan|gomp|itm|quadmath|atomic|cc1|lto)")
for package in ["libc6-dev", "linux-libc-dev", "libstdc++-12-dev"]:
    for path in package_files(package):
        add(sysroot + path, path)
for path in package_files("libgcc-12-dev"):
    if not unused_gcc.search(path):
        add(sysroot + path, path)
shared = re.compile(r"^(/usr)?/lib(64)?(/x86_64-linux-gnu)?/[^/]*\.so[.0-9]*$")
for package in ["libc6", "libgcc-s1", "libstdc++6"]:
    for path in package_files(package):
        if shared.match(path):
            add(sysroot + path, path)

# Windows x86-64 (MinGW-w64): headers and import libraries, with GCC 12's
# MinGW C++ library and run-time support, linked statically (the import
# libraries of their DLLs stay out).
windows = "x86_64-w64-mingw32"
dll_runtime = {"libpthread.dll.a", "libwinpthread.dll.a"}
for path in package_files("mingw-w64-x86-64-dev"):
    for part in ["include", "lib"]:
        folder = "/usr/x86_64-w64-mingw32/" + part + "/"
        name = os.path.basename(path)
        if path.startswith(folder) and not name.endswith(".dll") and name not in dll_runtime and "/bfd-plugins/" not in path:
            add(windows + "/" + part + "/" + path[len(folder):], path)
gcc = "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/"
add_tree(windows + "/include/c++", gcc + "include/c++")
# GCC's own folder lets the driver find this GCC installation, so every
# search path it derives stays inside the toolchain.
for name in ["libstdc++.a", "libstdc++fs.a", "libsupc++.a", "libgcc.a", "libgcc_eh.a", "libssp.a", "libssp_nonshared.a",
             "crtbegin.o", "crtend.o"]:
    add("lib/gcc/x86_64-w64-mingw32/12/" + name, gcc + name)

add_tree("lib/clang/" + os.path.basename(resource_dir) + "/include", resource_dir + "/include")
add_tree("bin", os.path.join(here, "bin"))
add_tree("zoq", os.path.join(here, "zoq"))

listing = "".join(pack_path + "\t" + entries[pack_path] + "\n" for pack_path in sorted(entries))
# Rewritten only when it changes, so that configuring again does not repack.
if not os.path.exists(output) or open(output).read() != listing:
    with open(output + ".new", "w") as out:
        out.write(listing)
    os.replace(output + ".new", output)
