#!/usr/bin/env python3
# Prints the key/IV vectors pasted into key_derivation_test.cpp, computed with hashlib,
# independently of the C++ code. Run: python3 tests/crypt/key_vectors.py
import hashlib
import struct

ROUNDS = 0x40000
IV_STEP = 0x4000


def schedule_tail(block):
    """The message-schedule words 64..79 of one 64-byte block, little-endian, which is what
    the older scheme's transform leaves in a block it hashed in place."""
    w = list(struct.unpack(">16I", block))
    for t in range(16, 80):
        x = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16]
        w.append(((x << 1) | (x >> 31)) & 0xFFFFFFFF)
    return struct.pack("<16I", *w[64:80])


def derive(units, salt, new_scheme):
    raw = bytearray(b"".join(struct.pack("<H", u) for u in units) + (salt or b""))
    h = hashlib.sha1()
    hashed = 0
    iv = bytearray(16)
    for i in range(ROUNDS):
        waiting = hashed % 64
        h.update(bytes(raw))
        hashed += len(raw)
        if not new_scheme and waiting + len(raw) >= 64:
            # Blocks after the one that completed the buffer come straight from raw.
            offset = 64 - waiting
            while offset + 64 <= len(raw):
                raw[offset:offset + 64] = schedule_tail(bytes(raw[offset:offset + 64]))
                offset += 64
        h.update(bytes([i & 0xFF, (i >> 8) & 0xFF, (i >> 16) & 0xFF]))
        hashed += 3
        if i % IV_STEP == 0:
            iv[i // IV_STEP] = h.copy().digest()[19]
    d = h.digest()
    key = bytes(d[4 * k + 3 - b] for k in range(4) for b in range(4))
    return key, bytes(iv)


def c_bytes(data):
    return ", ".join("0x%02X" % b for b in data)


SALT = bytes([0x3A, 0x91, 0x05, 0xC7, 0x6E, 0x22, 0xF4, 0x18])
CASES = [
    # (comment, UTF-16 units, salt)
    ("8 characters, no salt (L = 16)", "password", None),
    ("8 characters with salt (L = 24)", "password", SALT),
    ("28 characters with salt (L = 64): the longest that hashes the same", "a" * 28, SALT),
    ("29 characters with salt (L = 66): the shortest that differs", "a" * 29, SALT),
    ("40 characters, no salt (L = 80)", "0123456789abcdefghijklmnopqrstuvwxyzABCD", None),
    ("100 characters with salt (L = 208)", "".join(chr(0x21 + (n * 7) % 90) for n in range(100)), SALT),
    ("127 characters with salt (L = 262), the longest password", "Z" * 127, SALT),
    ("Cyrillic, no salt", "\u043f\u0430\u0440\u043e\u043b\u044c", None),
]

for comment, text, salt in CASES:
    units = [ord(c) for c in text]
    print("// " + comment)
    for new_scheme in (False, True):
        key, iv = derive(units, salt, new_scheme)
        print("  %s key {%s}" % ("new" if new_scheme else "old", c_bytes(key)))
        print("  %s iv  {%s}" % ("new" if new_scheme else "old", c_bytes(iv)))
