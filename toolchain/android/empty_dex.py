#!/usr/bin/env python3
"""Writes a valid dex file without classes: the stand-in for the engine's
compiled Java side, which this source tree does not hold."""
import hashlib
import struct
import sys
import zlib

header_size = 0x70
map_list = struct.pack("<I", 2) + struct.pack("<HHII", 0x0000, 0, 1, 0) + struct.pack("<HHII", 0x1000, 0, 1, header_size)
size = header_size + len(map_list)
# From file_size on: header_size, endian tag, link, map offset, the five id
# tables (size, offset each), class definitions and the data section.
rest = struct.pack("<IIIIII", size, header_size, 0x12345678, 0, 0, header_size) + bytes(8 * 6)
rest += struct.pack("<II", len(map_list), header_size) + map_list
signature = hashlib.sha1(rest).digest()
checksum = zlib.adler32(signature + rest)
data = b"dex\n035\0" + struct.pack("<I", checksum) + signature + rest
assert len(data) == size
with open(sys.argv[1], "wb") as out:
    out.write(data)
