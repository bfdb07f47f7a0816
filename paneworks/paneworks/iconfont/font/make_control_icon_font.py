#!/usr/bin/env python3
"""Writes controlIconFont.ttf: the toolkit's own two-glyph icon font.

Family "controlIconFont"; U+E614 a triangle pointing down (the direction pad's
arrow, turned by the painter), U+E65E a circular arrow (the pad's centre).
Outlines are straight-line polygons on a 1024-unit em. Standard library only;
run it again after changing a glyph and commit the result.
"""
import math
import struct
import sys

UNITS_PER_EM = 1024
ASCENT = 896
DESCENT = 128
FAMILY = "controlIconFont"


def triangle_down():
    # Clockwise in the y-up em square.
    return [[(160, 720), (864, 720), (512, 130)]]


def circular_arrow():
    cx, cy, outer, inner = 512, 384, 400, 280
    start, end, steps = math.radians(60), math.radians(60 + 300), 40
    ring = []
    # Outer arc clockwise (decreasing angle), then the inner arc back.
    for i in range(steps + 1):
        a = end - (end - start) * i / steps
        ring.append((cx + outer * math.cos(a), cy + outer * math.sin(a)))
    for i in range(steps + 1):
        a = start + (end - start) * i / steps
        ring.append((cx + inner * math.cos(a), cy + inner * math.sin(a)))
    # Arrow head at the arc's end (angle 'end'), pointing along the turn.
    mid = (outer + inner) / 2
    ex, ey = cx + mid * math.cos(end), cy + mid * math.sin(end)
    nx, ny = math.cos(end), math.sin(end)          # outward
    tx, ty = -math.sin(end), math.cos(end)         # direction of increasing angle
    half = 130
    head = [(ex + nx * half, ey + ny * half), (ex + tx * 150, ey + ty * 150), (ex - nx * half, ey - ny * half)]
    if _area(head) > 0:
        head.reverse()
    if _area(ring) > 0:
        ring.reverse()
    return [[(round(x), round(y)) for x, y in ring], [(round(x), round(y)) for x, y in head]]


def _area(points):
    return sum(points[i][0] * points[(i + 1) % len(points)][1] - points[(i + 1) % len(points)][0] * points[i][1]
               for i in range(len(points))) / 2


def glyph_bytes(contours):
    if not contours:
        return b"", (0, 0, 0, 0), 0
    pts = [p for c in contours for p in c]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    box = (min(xs), min(ys), max(xs), max(ys))
    out = struct.pack(">hhhhh", len(contours), *box)
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)                    # no instructions
    out += bytes([0x01] * len(pts))                # on-curve, 2-byte deltas
    last = 0
    for x in xs:
        out += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        out += struct.pack(">h", y - last)
        last = y
    return out, box, len(pts)


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def name_table():
    names = {1: FAMILY, 2: "Regular", 3: FAMILY + " Regular", 4: FAMILY, 5: "Version 1.0", 6: FAMILY}
    records, strings = [], b""
    for platform, encoding, language, codec in ((1, 0, 0, "latin-1"), (3, 1, 0x409, "utf-16-be")):
        for name_id in sorted(names):
            text = names[name_id].encode(codec)
            records.append(struct.pack(">HHHHHH", platform, encoding, language, name_id, len(text), len(strings)))
            strings += text
    header = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    return header + b"".join(records) + strings


def cmap_table(mapping):
    codes = sorted(mapping)
    seg = len(codes) + 1
    ends = codes + [0xFFFF]
    starts = codes + [0xFFFF]
    deltas = [(mapping[c] - c) % 65536 for c in codes] + [1]
    search = 2 * (1 << int(math.log2(seg)))
    sub = struct.pack(">HHHHHHH", 4, 0, 0, seg * 2, search, int(math.log2(search // 2)), seg * 2 - search)
    sub += struct.pack(">%dH" % seg, *ends) + struct.pack(">H", 0)
    sub += struct.pack(">%dH" % seg, *starts)
    sub += struct.pack(">%dH" % seg, *deltas)
    sub += struct.pack(">%dH" % seg, *([0] * seg))
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def build():
    glyphs = [[], triangle_down(), circular_arrow()]
    glyf, loca, boxes, max_points, max_contours = b"", [], [], 0, 0
    for contours in glyphs:
        data, box, points = glyph_bytes(contours)
        loca.append(len(glyf))
        glyf += data + b"\0" * (-len(data) % 4)
        boxes.append(box)
        max_points, max_contours = max(max_points, points), max(max_contours, len(contours))
    loca.append(len(glyf))
    drawn = [b for b, g in zip(boxes, glyphs) if g]
    fbox = (min(b[0] for b in drawn), min(b[1] for b in drawn), max(b[2] for b in drawn), max(b[3] for b in drawn))

    tables = {}
    tables[b"head"] = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B,
                                  UNITS_PER_EM, 0, 0, *fbox, 0, 8, 2, 1, 0)
    tables[b"hhea"] = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, ASCENT, -DESCENT, 0, UNITS_PER_EM,
                                  min(b[0] for b in drawn), min(UNITS_PER_EM - b[2] for b in drawn),
                                  max(b[2] for b in drawn), 1, 0, 0, 0, 0, 0, 0, 0, len(glyphs))
    tables[b"maxp"] = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), max_points, max_contours,
                                  0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    tables[b"hmtx"] = b"".join(struct.pack(">Hh", UNITS_PER_EM, b[0]) for b in boxes)
    tables[b"loca"] = struct.pack(">%dI" % len(loca), *loca)
    tables[b"glyf"] = glyf
    tables[b"cmap"] = cmap_table({0xE614: 1, 0xE65E: 2})
    tables[b"post"] = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables[b"name"] = name_table()
    os2 = struct.pack(">HhHHH", 4, UNITS_PER_EM, 400, 5, 0)
    os2 += struct.pack(">10h", 650, 700, 0, 140, 650, 700, 0, 480, 50, 250)
    os2 += struct.pack(">h", 0) + bytes(10)
    os2 += struct.pack(">IIII", 0, 0, 0, 0) + b"KQLT"
    os2 += struct.pack(">HHH", 0x40, 0xE614, 0xE65E)
    os2 += struct.pack(">hhhHH", ASCENT, -DESCENT, 0, ASCENT, DESCENT)
    os2 += struct.pack(">II", 1, 0)
    os2 += struct.pack(">hhHHH", 500, 700, 0, 32, 0)
    assert len(os2) == 96
    tables[b"OS/2"] = os2

    tags = sorted(tables)
    count = len(tags)
    search = 16 * (1 << int(math.log2(count)))
    font = struct.pack(">IHHHH", 0x00010000, count, search, int(math.log2(search // 16)), count * 16 - search)
    offset = 12 + 16 * count
    directory, body = b"", b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font += directory + body
    head_at = 12 + 16 * count + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[:tags.index(b"head")])
    adjust = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    return font[:head_at + 8] + struct.pack(">I", adjust) + font[head_at + 12:]


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "controlIconFont.ttf"
    with open(target, "wb") as f:
        f.write(build())
