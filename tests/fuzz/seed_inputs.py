#!/usr/bin/env python3
"""Writes the small files that tests/fuzz/make_seeds.sh packs into seed archives: one of each
kind of data the writer treats differently (text, x86 code in ELF and PE files, 8- and 16-bit
WAV audio, 24-bit BMP, PPM and TGA images, noise, long repeats, an empty file and folder, a
name outside ASCII), each a few hundred bytes to 2 KiB so that the archives stay near the
fuzzers' input size. Deterministic: the same files on every run.
Usage: seed_inputs.py FOLDER"""
import math
import os
import struct
import sys

WORDS = ("the archive file block header name size data packed window match length distance "
         "table symbol filter model order escape volume comment password salt key folder "
         "install setup program read write check value of a and to in is for with").split()


class Lcg:
    """A fixed pseudo-random sequence, so that every run writes the same bytes."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % bound


def text(size, seed):
    """Lines of words, some capitalised, cut to exactly size bytes."""
    rng, out = Lcg(seed), []
    while sum(len(line) for line in out) < size:
        words = [WORDS[rng.next(len(WORDS))] for _ in range(4 + rng.next(9))]
        words[0] = words[0].capitalize()
        out.append(" ".join(words) + (".\n" if rng.next(3) else ",\r\n"))
    return "".join(out).encode()[:size]


def x86_code(size, seed):
    """Function-like byte runs with calls (E8) and jumps (E9) to nearby targets."""
    rng, code = Lcg(seed), bytearray()
    while len(code) < size:
        code += b"\x55\x48\x89\xe5\x48\x83\xec" + bytes([8 * (1 + rng.next(8))])
        for _ in range(1 + rng.next(4)):
            code += b"\xe8" + struct.pack("<i", rng.next(2048) - 1024 - len(code))
            code += b"\x89\xc1\x85\xc0\x74" + bytes([rng.next(40)])
        code += b"\xe9" + struct.pack("<i", -len(code) + rng.next(64)) + b"\xc9\xc3\x90\x90"
    return bytes(code[:size])


def elf(code):
    """A 64-bit x86 ELF header, one executable loadable segment, the code right behind."""
    header_size, entry_size = 64, 56
    offset = header_size + entry_size
    ident = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9)
    header = ident + struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0x400000 + offset, header_size, 0, 0, header_size,
                                 entry_size, 1, 0, 0, 0)
    segment = struct.pack("<IIQQQQQQ", 1, 5, offset, 0x400000 + offset, 0x400000 + offset, len(code), len(code),
                          0x1000)
    return header + segment + code


def pe(code):
    """A 32-bit x86 PE file: DOS header, PE header, one code section at 0x200."""
    pe_at, raw_at = 0x40, 0x200
    dos = b"MZ" + bytes(pe_at - 6) + struct.pack("<I", pe_at)
    optional = struct.pack("<HBB", 0x10B, 1, 0) + bytes(0xE0 - 4)
    file_header = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, len(optional), 0x102)
    section = b".text\0\0\0" + struct.pack("<IIIIIIHHI", len(code), 0x1000, len(code), raw_at, 0, 0, 0, 0,
                                           0x60000020)
    head = dos + file_header + optional + section
    return head + bytes(raw_at - len(head)) + code


def wave(frames, channels, bits):
    """PCM samples of two mixed tones."""
    samples = bytearray()
    for i in range(frames):
        for c in range(channels):
            value = math.sin(i * (0.05 + 0.02 * c)) * 0.6 + math.sin(i * 0.31) * 0.2
            if bits == 16:
                samples += struct.pack("<h", int(value * 12000))
            else:
                samples.append(int(128 + value * 100))
    frame = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, 22050, 22050 * frame, frame, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pixels(width, height):
    """Rows of smooth 24-bit colour gradients."""
    return [bytes(b for x in range(width) for b in ((x * 9 + y * 3) & 255, (x * 4 + y * 7) & 255, (x + y) * 5 & 255))
            for y in range(height)]


def bmp(width, height):
    rows = [row + bytes(-len(row) % 4) for row in pixels(width, height)]
    data = b"".join(reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(data), 0, 0, 14 + len(info)) + info + data


def ppm(width, height):
    return b"P6\n# seed\n%d %d\n255\n" % (width, height) + b"".join(pixels(width, height))


def tga(width, height):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0) + b"".join(pixels(width, height))


def noise(size, seed):
    rng = Lcg(seed)
    return bytes(rng.next(256) for _ in range(size))


FILES = {
    "notes.txt": lambda: text(2048, 1),
    "readme.txt": lambda: text(2048, 2),
    "prog.elf": lambda: elf(x86_code(1200, 3)),
    "setup.exe": lambda: pe(x86_code(900, 4)),
    "tone.wav": lambda: wave(400, 2, 16),
    "click.wav": lambda: wave(600, 1, 8),
    "pic.bmp": lambda: bmp(21, 12),
    "pic.ppm": lambda: ppm(16, 10),
    "pic.tga": lambda: tga(12, 12),
    "noise.bin": lambda: noise(300, 5),
    "sub/deeper/repeat.txt": lambda: (b"abcabcabd" * 50 + b"0123456789" * 40 + b"\0" * 300),
    "sub/Gr\u00fc\u00dfe \u6587\u5b57.txt": lambda: "Gr\u00fc\u00dfe aus dem Archiv\n".encode() * 3,
    "empty.txt": lambda: b"",
}


def main():
    folder = sys.argv[1]
    for name, make in FILES.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(make())
    os.makedirs(os.path.join(folder, "sub", "empty folder"), exist_ok=True)


if __name__ == "__main__":
    main()
