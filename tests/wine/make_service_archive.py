#!/usr/bin/env python3
"""Writes a small archive laid out field by field: host.txt (read-only, a fixed time) followed
by an "ACL" block and "STM" blocks, for the Windows cases of security descriptors and
alternate data streams. Usage: make_service_archive.py OUT ACL_HEX STREAM_NAME... where each
STREAM_NAME is stored with the data "data of STREAM_NAME"; an ACL_HEX of "-" leaves the ACL
block out."""
import struct
import sys
import zlib

FILE_TIME = 0x5A8C4B22  # 2025-04-12 09:25:04, local time


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def seal(header):
    check = crc(header[2:]) & 0xFFFF
    return struct.pack("<H", check) + header[2:]


def data_block(block_type, name, data, attributes, extra=b""):
    fields = struct.pack("<HBHH", 0, block_type, 0x8000, 32 + len(name) + len(extra))
    fields += struct.pack("<IIBIIBBHI", len(data), len(data), 2, crc(data), FILE_TIME, 20, ord("0"), len(name),
                          attributes)
    return seal(fields + name + extra) + data


def main():
    out, acl_hex, streams = sys.argv[1], sys.argv[2], sys.argv[3:]
    archive = b"Tul!\x1a\x07\x00" + seal(struct.pack("<HBHHHI", 0, 0x73, 0, 13, 0, 0))
    archive += data_block(0x74, b"host.txt", b"target data", 0x21)
    if acl_hex != "-":
        archive += data_block(0x7A, b"ACL", bytes.fromhex(acl_hex), 0)
    for name in streams:
        archive += data_block(0x7A, b"STM", ("data of " + name).encode(), 0, name.encode("utf-16-le"))
    archive += seal(struct.pack("<HBHH", 0, 0x7B, 0, 7))
    with open(out, "wb") as f:
        f.write(archive)


if __name__ == "__main__":
    main()
