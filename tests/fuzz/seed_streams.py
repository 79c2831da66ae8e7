#!/usr/bin/env python3
"""Turns the packed data of archives that tul wrote (unencrypted, one volume) into inputs of
the decoder fuzz targets, in the layouts their sources describe:
  lz_decoder  the first one to four compressed entries as a run of files, solid where the
              archive is, each with its unpacked size, unpack version and packed bytes;
  ppm_model   an entry whose data starts a context model: its header's order, escape and
              memory, the coded bytes, and, when the next entry of a solid run continues
              the model, that entry's coded bytes as the second file.
Each input is named after its archive. Usage: seed_streams.py LZ_FOLDER PPM_FOLDER ARCHIVE..."""
import os
import struct
import sys

MARKER = b"Tul!\x1a\x07\x00"
MAIN_BLOCK, FILE_BLOCK, END_BLOCK = 0x73, 0x74, 0x7B
HAS_DATA_SIZE, FILE_SOLID, FILE_ENCRYPTED, FILE_LARGE = 0x8000, 0x0010, 0x0004, 0x0100
METHOD_STORE = ord("0")

# lz_decoder: per-file flags and the most files a run takes.
LZ_SOLID, LZ_VERSION_36, LZ_SIZE_SHIFT_AT, LZ_MAX_FILES = 0x01, 0x02, 5, 4
LENGTH_LIMIT = 0xFFFF  # 16-bit size and length fields

# ppm_model: the header bits it copies, and its largest unpacked size (2 to the 17th).
PPM_FLAG_BLOCK, PPM_FLAG_NEW_MODEL, PPM_FLAG_NEW_ESCAPE, PPM_ORDER_MASK = 0x80, 0x20, 0x40, 0x1F
PPM_MAX_SIZE_SHIFT = 17


class Entry:
    def __init__(self, flags, size, version, method, data):
        self.flags, self.size, self.version, self.method, self.data = flags, size, version, method, data


def entries(archive):
    """The file blocks of an archive, with their packed bytes; none if it is not one we read."""
    if not archive.startswith(MARKER):
        return []
    found, at = [], len(MARKER)
    while at + 7 <= len(archive):
        _, kind, flags, head_size = struct.unpack_from("<HBHH", archive, at)
        if kind == END_BLOCK or head_size < 7:
            break
        data_size = 0
        if kind == FILE_BLOCK:
            pack_size, unp_size = struct.unpack_from("<II", archive, at + 7)
            version, method = archive[at + 24], archive[at + 25]
            if flags & FILE_LARGE:
                high_pack, high_unp = struct.unpack_from("<II", archive, at + 32)
                pack_size, unp_size = pack_size | high_pack << 32, unp_size | high_unp << 32
            data_size = pack_size
            start = at + head_size
            found.append(Entry(flags, unp_size, version, method, archive[start:start + pack_size]))
        elif kind != MAIN_BLOCK and flags & HAS_DATA_SIZE:
            data_size = struct.unpack_from("<I", archive, at + 7)[0]
        at += head_size + data_size
    return found


def compressed(archive):
    return [e for e in entries(archive) if e.method != METHOD_STORE and e.data and not e.flags & FILE_ENCRYPTED]


def lz_input(files):
    out = bytearray([len(files) - 1])
    for i, e in enumerate(files):
        shift = 0
        while (e.size + (1 << shift) - 1) >> shift > LENGTH_LIMIT:
            shift += 1
        flags = shift << LZ_SIZE_SHIFT_AT | (LZ_VERSION_36 if e.version == 36 else 0)
        flags |= LZ_SOLID if i > 0 and e.flags & FILE_SOLID else 0
        size = (e.size + (1 << shift) - 1) >> shift
        out += struct.pack("<BHBH", flags, size, 7 * i + 1, len(e.data)) + e.data
    return bytes(out)


def split_byte(first, total):
    """The split byte that gives the first file exactly `first` of `total` bytes, or None."""
    for b in range(256):
        if b * total // 256 == first:
            return b
    return None


def ppm_input(files):
    first = files[0]
    header = first.data[0]
    # The data of a later file of a solid run goes on from the file before: its first byte
    # is no block header.
    if first.flags & FILE_SOLID or header & (PPM_FLAG_BLOCK | PPM_FLAG_NEW_MODEL) != PPM_FLAG_BLOCK | PPM_FLAG_NEW_MODEL:
        return None
    escape = first.data[2] if header & PPM_FLAG_NEW_ESCAPE else 0
    coded = first.data[3:] if header & PPM_FLAG_NEW_ESCAPE else first.data[2:]
    shift = max(0, (first.size - 1).bit_length())
    if shift > PPM_MAX_SIZE_SHIFT:
        return None
    second = b""
    if len(files) > 1 and files[1].flags & FILE_SOLID and files[1].data[0] == PPM_FLAG_BLOCK:
        second = files[1].data[1:]
    # Bytes after a file's data are never read before its size is reached: padding that
    # makes an exact split possible does no harm.
    while split_byte(len(coded), len(coded) + len(second)) is None:
        second += b"\0"
    split = split_byte(len(coded), len(coded) + len(second))
    head = bytes([header & (PPM_FLAG_NEW_ESCAPE | PPM_ORDER_MASK), first.data[1], escape, shift, split])
    return head + coded + second


def main():
    lz_folder, ppm_folder, archives = sys.argv[1], sys.argv[2], sys.argv[3:]
    for path in archives:
        with open(path, "rb") as f:
            files = [e for e in compressed(f.read()) if len(e.data) <= LENGTH_LIMIT]
        name = os.path.basename(path)
        if files:
            with open(os.path.join(lz_folder, name), "wb") as f:
                f.write(lz_input(files[:LZ_MAX_FILES]))
        for i in range(len(files)):
            seed = ppm_input(files[i:])
            if seed is not None:
                with open(os.path.join(ppm_folder, "%s-%d" % (name, i)), "wb") as f:
                    f.write(seed)


if __name__ == "__main__":
    main()
