#!/usr/bin/env python3
"""Writes an archive of stored files laid out field by field, each holding "data of NAME",
under the names given (with '\\' separators), for the cases of names that Windows treats
specially: tul on Linux would warn about them, and tul.exe cannot read such files from disk.
Usage: make_special_names_archive.py OUT NAME..."""
import struct
import sys

from make_service_archive import data_block, seal


def main():
    out, names = sys.argv[1], sys.argv[2:]
    archive = b"Tul!\x1a\x07\x00" + seal(struct.pack("<HBHHHI", 0, 0x73, 0, 13, 0, 0))
    for name in names:
        archive += data_block(0x74, name.encode("ascii"), ("data of " + name).encode("ascii"), 0x20)
    archive += seal(struct.pack("<HBHH", 0, 0x7B, 0, 7))
    with open(out, "wb") as f:
        f.write(archive)


if __name__ == "__main__":
    main()
