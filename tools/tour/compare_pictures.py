#!/usr/bin/env python3
"""Compares every PNG picture of a fresh folder with the picture of the same name in a reference
folder, pixel by pixel. A picture that differs (in size or in any pixel) gets NAME_err.png beside
it: the fresh picture dimmed, the differing pixels in red. Exit status 1 when any differs or has no
reference. Only the Python standard library is used (PNG: 8-bit grey, grey+alpha, RGB, RGBA,
palette, and 1-bit grey, not interlaced).

  compare_pictures.py REFERENCE_DIR FRESH_DIR
"""
import os
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}   # by colour type


def read_png(path):
    """(width, height, rows of (r, g, b) tuples)."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(path + ": not a PNG file")
    pos, idat, palette = len(SIGNATURE), b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if interlace or colour not in CHANNELS or depth not in (1, 8) or (depth == 1 and colour not in (0, 3)):
        raise ValueError("%s: PNG kind not read here (colour %d, depth %d)" % (path, colour, depth))
    raw = zlib.decompress(idat)
    channels = CHANNELS[colour]
    stride = (width * channels * depth + 7) // 8
    step = max(1, channels * depth // 8)
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        if depth == 1:
            values = [(line[x // 8] >> (7 - x % 8)) & 1 for x in range(width)]
            pixels = [palette[v] if colour == 3 else (v * 255,) * 3 for v in values]
        else:
            samples = [line[x * channels:(x + 1) * channels] for x in range(width)]
            if colour == 3:
                pixels = [palette[s[0]] for s in samples]
            elif channels <= 2:
                pixels = [(s[0],) * 3 for s in samples]
            else:
                pixels = [tuple(s[:3]) for s in samples]
        rows.append(pixels)
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def compare(reference, fresh, err_path):
    """The number of differing pixels (the whole picture when the sizes differ); writes err_path
    when any differs."""
    with open(reference, "rb") as a, open(fresh, "rb") as b:
        if a.read() == b.read():   # the same file is the same picture; decoding is slow here
            return 0
    rw, rh, rrows = read_png(reference)
    fw, fh, frows = read_png(fresh)
    red, differing = (255, 0, 0), 0
    out = []
    for y in range(fh):
        line = []
        for x in range(fw):
            p = frows[y][x]
            same = y < rh and x < rw and rrows[y][x] == p
            differing += not same
            line.append(tuple(128 + v // 2 for v in p) if same else red)
        out.append(line)
    if (rw, rh) != (fw, fh):
        differing = max(differing, 1)
    if differing:
        write_png(err_path, fw, fh, out)
    return differing


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    reference_dir, fresh_dir = sys.argv[1:]
    failures = []
    names = sorted(n for n in os.listdir(fresh_dir) if n.endswith(".png") and not n.endswith("_err.png"))
    if not names:
        failures.append("no pictures in " + fresh_dir)
    for name in names:
        reference = os.path.join(reference_dir, name)
        fresh = os.path.join(fresh_dir, name)
        if not os.path.exists(reference):
            failures.append("%s: no reference picture %s" % (name, reference))
            continue
        err = os.path.join(fresh_dir, name[:-4] + "_err.png")
        differing = compare(reference, fresh, err)
        print("%-32s %s" % (name, "same" if not differing else "%d pixels differ: %s" % (differing, err)))
        if differing:
            failures.append(name)
    if failures:
        print("pictures that differ from %s: %s" % (reference_dir, ", ".join(failures)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
