#!/usr/bin/env python3
"""Draws the module's icon (module.ico: 32x32 and 16x16, 16 colours) and the start dialog's side
bitmap (module.bmp: 92x302, 8-bit run-length coded, so it costs the module little) without
any image library: a box with an arrow into it over a deep blue gradient. Run it again after
a change and commit both outputs."""
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOP = (18, 52, 110)      # gradient colours, RGB
BOTTOM = (28, 128, 150)
BOX = (242, 196, 92)     # the box
BOX_SHADE = (206, 150, 58)
ARROW = (255, 255, 255)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t + 0.5) for i in range(3))


def picture(width, height, gradient):
    """Rows top to bottom of (r, g, b, alpha); the box sits in the lower middle."""
    unit = width / 32.0
    box_left, box_right = 6 * unit, 26 * unit
    box_top = height - (4 + 14) * unit if gradient else 14 * unit
    box_bottom = box_top + 14 * unit
    lid = box_top + 3 * unit
    centre = width / 2.0
    arrow_top = box_top - 12 * unit
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            px, py = x + 0.5, y + 0.5
            colour = mix(TOP, BOTTOM, y / max(1, height - 1)) if gradient else None
            if box_left <= px <= box_right and box_top <= py <= box_bottom:
                colour = BOX_SHADE if py < lid or abs(px - centre) < 1.2 * unit else BOX
            shaft = abs(px - centre) <= 2 * unit and arrow_top <= py <= box_top + 2 * unit
            head = box_top - 3 * unit <= py <= box_top + 5 * unit and abs(px - centre) <= (box_top + 5 * unit - py)
            if shaft or head:
                colour = ARROW
            row.append((*colour, 255) if colour else (0, 0, 0, 0))
        rows.append(row)
    return rows


GRADIENT_STEPS = 48  # palette entries of the gradient; the rest of the picture needs three


def quantise(rows):
    """Palette and index rows: the gradient in GRADIENT_STEPS colours, the others exact."""
    palette = []
    index_rows = []
    height = len(rows)
    for y, row in enumerate(rows):
        line = []
        for r, g, b, _ in row:
            colour = (r, g, b)
            if colour not in (BOX, BOX_SHADE, ARROW):
                step = round(y / max(1, height - 1) * (GRADIENT_STEPS - 1))
                colour = mix(TOP, BOTTOM, step / (GRADIENT_STEPS - 1))
            if colour not in palette:
                palette.append(colour)
            line.append(palette.index(colour))
        index_rows.append(line)
    return palette, index_rows


def rle8(index_rows):
    """Bottom-up rows as runs (count, index), each row ended by 0 0, the picture by 0 1."""
    out = bytearray()
    for line in reversed(index_rows):
        x = 0
        while x < len(line):
            run = 1
            while x + run < len(line) and line[x + run] == line[x] and run < 255:
                run += 1
            out += bytes((run, line[x]))
            x += run
        out += b"\0\0"
    out += b"\0\1"
    return bytes(out)


def write_bmp(path, rows):
    width, height = len(rows[0]), len(rows)
    palette, index_rows = quantise(rows)
    pixels = rle8(index_rows)
    colours = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
    BI_RLE8 = 1
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, BI_RLE8, len(pixels), 2835, 2835,
                       len(palette), 0)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    path.write_bytes(header + info + colours + pixels)


def icon_image(rows):
    """One icon image: a BITMAPINFOHEADER of double height, 4-bit pixels over a 16-colour
    palette (the picture has four colours), and the AND mask that makes the rest clear."""
    size = len(rows)
    palette = [(0, 0, 0)]
    for row in rows:
        for r, g, b, a in row:
            if a and (r, g, b) not in palette:
                palette.append((r, g, b))
    assert len(palette) <= 16
    palette += [(0, 0, 0)] * (16 - len(palette))
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 4, 0, 0, 0, 0, 16, 0)
    colours = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
    pixels = b""
    mask = b""
    row_bytes = ((size * 4 + 31) // 32) * 4
    mask_bytes = ((size + 31) // 32) * 4
    for row in reversed(rows):
        line = bytearray(row_bytes)
        bits = bytearray(mask_bytes)
        for x, (r, g, b, a) in enumerate(row):
            index = palette.index((r, g, b)) if a else 0
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        pixels += bytes(line)
        mask += bytes(bits)
    return info + colours + pixels + mask


def write_ico(path, sizes):
    images = [icon_image(picture(size, size, False)) for size in sizes]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    path.write_bytes(header + entries + b"".join(images))


if __name__ == "__main__":
    write_ico(HERE / "module.ico", [32, 16])
    write_bmp(HERE / "module.bmp", picture(92, 302, True))
