#!/usr/bin/env python3
"""Writes the component archives of the Android components tests into a folder."""

import gzip
import io
import sys
import tarfile
import zipfile
from pathlib import Path


def zip_archive(path, entries, method=zipfile.ZIP_DEFLATED, comment=b""):
    """entries: (name, bytes, mode) tuples; a name ending in "/" is a folder."""
    with zipfile.ZipFile(path, "w", method) as archive:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name)
            info.external_attr = (mode & 0xFFFF) << 16
            info.compress_type = method
            archive.writestr(info, data)
        archive.comment = comment


def tar_archive(path, entries, cut=0):
    """entries: (name, bytes, mode, type) tuples, written in GNU format."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as archive:
        for name, data, mode, kind in entries:
            info = tarfile.TarInfo(name)
            info.mode = mode
            info.type = kind
            if kind == tarfile.SYMTYPE:
                info.linkname = data.decode()
                archive.addfile(info)
            else:
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
    data = buffer.getvalue()
    if cut:
        data = data[:cut]
    Path(path).write_bytes(gzip.compress(data))


def ustar_prefixed(path):
    """A ustar archive whose entry name is split into prefix and name."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        name = "jdk/" + "p" * 90 + "/" + "q" * 60 + "/file.txt"
        info = tarfile.TarInfo(name)
        info.size = 5
        archive.addfile(info, io.BytesIO(b"split"))
    # Drop the two zero blocks at the end: the stream still ends cleanly.
    data = buffer.getvalue().rstrip(b"\0")
    data += b"\0" * ((512 - len(data) % 512) % 512)
    Path(path).write_bytes(gzip.compress(data))


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    adb = b"#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/../../adb-calls\"\n"
    zip_archive(out / "platform-34.zip", [("android-34/", b"", 0o40755),
                                          ("android-34/android.jar", b"jar bytes", 0o644),
                                          ("android-34/data/fonts.xml", b"<fonts/>", 0o100644)])
    zip_archive(out / "build-tools.zip", [("android-15/aapt2", b"#!/bin/sh\n", 0o100755),
                                          ("android-15/lib/d8.jar", b"d8", 0o100700)])
    zip_archive(out / "platform-tools.zip", [("platform-tools/adb", adb, 0o100755)])
    tar_archive(out / "jdk.tar.gz", [("jdk-17.0.9+9/bin/java", b"#!/bin/sh\n", 0o755, tarfile.REGTYPE),
                                     ("jdk-17.0.9+9/lib/" + "long" * 40 + ".txt", b"long name", 0o644,
                                      tarfile.REGTYPE),
                                     ("jdk-17.0.9+9/bin/link", b"/etc/passwd", 0o777, tarfile.SYMTYPE)])
    (out / "bundletool.jar").write_bytes(b"bundletool bytes")

    # Extraction cases.
    zip_archive(out / "traversal.zip", [("top/../../escaped", b"x", 0o644), ("/top/absolute", b"x", 0o644),
                                        ("top/c:/drive", b"x", 0o644), ("top//etc/x", b"x", 0o644),
                                        ("toplevel", b"x", 0o644), ("top\\sub\\back.txt", b"back", 0o644),
                                        ("top/kept.txt", b"kept", 0o644), ("top/a/../b", b"x", 0o644)],
                comment=b"a short comment")
    zip_archive(out / "modes.zip", [("top/755", b"x", 0o100755), ("top/700", b"x", 0o100700),
                                    ("top/644", b"x", 0o100644)], method=zipfile.ZIP_STORED)
    zip_archive(out / "empty.zip", [])
    zip_archive(out / "bzip2.zip", [("top/file", b"bzip2 data", 0o644)], method=zipfile.ZIP_BZIP2)
    tar_archive(out / "traversal.tar.gz", [("top/../../escaped", b"x", 0o644, tarfile.REGTYPE),
                                           ("top/kept.txt", b"kept", 0o755, tarfile.REGTYPE),
                                           ("top/dir", b"", 0o755, tarfile.DIRTYPE),
                                           ("top/hard", b"top/kept.txt", 0o644, tarfile.LNKTYPE)])
    tar_archive(out / "truncated.tar.gz", [("top/big", b"z" * 5000, 0o644, tarfile.REGTYPE)], cut=512 + 2048)
    ustar_prefixed(out / "prefixed.tar.gz")


if __name__ == "__main__":
    main(sys.argv[1])
