#!/usr/bin/env python3
"""The ink entity blob as an outside reader and writer see it, with nothing
but `struct`.

  ink_blob_fixtures.py write DIR   lays down the fixture blobs
  ink_blob_fixtures.py read FILE...  prints one JSON line per file: the
                                     entities it holds, or the error that
                                     stops a reader
"""
import json
import os
import struct
import sys

MAGIC = b"QVINK\0\0\0"


def header(count, version=2, reserved=0):
    return MAGIC + struct.pack("<HHI", version, reserved, count)


def common(kind, eid, layer, color):
    return struct.pack("<BqHI", kind, eid, layer & 0xFFFF, color & 0xFFFFFFFF)


def stroke(eid, layer, color, tool, width, points, pressure=False, tilt=False, ts=False, textured=False):
    flags = (1 if pressure else 0) | (2 if tilt else 0) | (4 if ts else 0) | (8 if textured else 0)
    out = common(0, eid, layer, color) + struct.pack("<BfIB", tool, width, len(points), flags)
    for p in points:
        out += struct.pack("<ff", p["x"], p["y"])
        if pressure:
            out += struct.pack("<f", p.get("p", 0.0))
        if tilt:
            out += struct.pack("<ff", p.get("tx", 0.0), p.get("ty", 0.0))
        if ts:
            out += struct.pack("<I", p.get("t", 0) & 0xFFFFFFFF)
    return out


def fill(eid, layer, color, vertices):
    out = common(1, eid, layer, color) + struct.pack("<I", len(vertices))
    for x, y in vertices:
        out += struct.pack("<ff", x, y)
    return out


def text_box(eid, layer, color, size, rotation, box, text, family=b"", weight=400, italic=False, align=0):
    left, top, right, bottom = box
    data = text.encode("utf-8") if isinstance(text, str) else text
    fam = family.encode("utf-8") if isinstance(family, str) else family
    out = common(3, eid, layer, color)
    out += struct.pack("<ffffffBHB", size, rotation, left, top, right - left, bottom - top,
                       (1 if italic else 0) | (align << 1), weight, len(fam))
    return out + fam + struct.pack("<I", len(data)) + data


PEN = 0
PENCIL = 4
MARKER = 5


def fixtures():
    three = [{"x": 10.0, "y": 20.0, "p": 0.5, "t": 0}, {"x": 11.5, "y": 21.0, "p": 0.75, "t": 8000},
             {"x": 13.0, "y": 22.5, "p": 1.0, "t": 16000}]
    s1 = stroke(1, 0, 0xFF333333, PENCIL, 2.0, three, pressure=True, ts=True)
    tilted = stroke(-7, 2, 0x803478F6, MARKER, 8.0,
                    [{"x": 0.0, "y": 0.0, "tx": 0.25, "ty": -0.5}, {"x": 4.0, "y": 4.0, "tx": 0.5, "ty": -0.25}],
                    tilt=True, textured=True)
    square = fill(2, 1, 0x4000FF00, [(0.0, 0.0), (100.0, 0.0), (100.0, 50.0), (0.0, 50.0)])
    abc = text_box(3, 0, 0xFF111111, 18.0, 0.0, (10.0, 20.0, 110.0, 44.0), "abc")
    cjk = text_box(4, 0, 0xFF111111, 24.0, 0.5, (0.0, 0.0, 200.0, 30.0), "手写 ✍️", "Noto Sans CJK SC", 700,
                   True, 1)
    family255 = text_box(5, 0, 0xFF000000, 12.0, 0.0, (0.0, 0.0, 10.0, 10.0), "x", "f" * 255)
    second = stroke(6, 0, 0xFF000000, PEN, 1.25, [{"x": 1.0, "y": 2.0}, {"x": 3.0, "y": 4.0}])
    # Values the model holds wider than the blob: width 1.1, layer 70000,
    # timestamp 2^32 + 5, align 5 and weight 950 as the writer clamps them.
    narrowed = stroke(8, 70000, 0xFF000000, PEN, 1.1, [{"x": 0.1, "y": 0.2, "t": 2 ** 32 + 5}], ts=True)
    clamped = text_box(9, 0, 0xFF000000, 10.0, 0.0, (0.0, 0.0, 1.0, 1.0), "", weight=900, align=2)
    foreign_weight = text_box(10, 0, 0xFF000000, 10.0, 0.0, (0.0, 0.0, 1.0, 1.0), "w", weight=950, align=3)
    bad_utf8 = text_box(11, 0, 0xFF000000, 10.0, 0.0, (0.0, 0.0, 1.0, 1.0), b"a\xffb\xc3", b"\xfe")

    valid = {
        "empty.bin": header(0),
        "stroke_pressure_time.bin": header(1) + s1,
        "stroke_tilt_textured.bin": header(1) + tilted,
        "shape_fill_4.bin": header(1) + square,
        "text_box_abc.bin": header(1) + abc,
        "text_box_family_255.bin": header(1) + family255,
        "mixed.bin": header(4) + s1 + cjk + second + square,
        "narrowed.bin": header(2) + narrowed + clamped,
        "foreign_weight.bin": header(1) + foreign_weight,
        "malformed_utf8_then_stroke.bin": header(2) + bad_utf8 + second,
        "trailing_bytes.bin": header(1, reserved=0xBEEF) + second + b"\x00\x01\x02",
    }
    broken = {
        "short_15.bin": header(0)[:15],
        "bad_magic.bin": b"QVINK\0\x01\0" + header(0)[8:],
        "version_1.bin": header(0, version=1),
        "version_3.bin": header(0, version=3),
        "missing_kind.bin": header(1),
        "unknown_kind_9.bin": header(1) + b"\x09" + b"\0" * 30,
        "unknown_kind_after_stroke.bin": header(2) + second + b"\xC8" + b"\0" * 30,
        "reserved_kind_2.bin": header(1) + b"\x02" + b"\0" * 30,
        "truncated_stroke_header.bin": header(1) + second[:24],
        "truncated_stroke_points.bin": header(1) + second[:-1],
        "truncated_fill_header.bin": header(1) + square[:18],
        "truncated_fill_vertices.bin": header(1) + square[:-1],
        "truncated_text_header.bin": header(1) + abc[:46],
        "truncated_text_family.bin": header(1) + family255[:47 + 254],
        "truncated_text_payload.bin": header(1) + abc[:-1],
        "tool_9.bin": header(1) + second[:15] + b"\x09" + second[16:],
        # Counts no blob could back: nothing may be reserved from them.
        "forged_counts.bin": header(0xFFFFFFFF) + second[:20] + struct.pack("<IB", 0xFFFFFFFF, 0x07),
    }
    return {**valid, **broken}


class Broken(Exception):
    pass


def f32(data, at):
    return struct.unpack_from("<f", data, at)[0]


def read(data):
    if len(data) < 16:
        raise Broken("blob shorter than header")
    if data[:8] != MAGIC:
        raise Broken("bad magic")
    version, _reserved, count = struct.unpack_from("<HHI", data, 8)
    if version == 1:
        raise Broken("v1 blobs unsupported; ink canvas 0.9.9 uses v2 (clean break).")
    if version != 2:
        raise Broken("unsupported version %d" % version)
    at, out = 16, []
    for _ in range(count):
        if at >= len(data):
            raise Broken("truncated entity: missing kind tag")
        kind = data[at]
        if kind not in (0, 1, 3):
            if kind in (2, 4, 5, 6, 7):
                name = {2: "shapeRect", 4: "shapeEllipse", 5: "shapeLine", 6: "shapeArrow", 7: "bezierStroke"}[kind]
                raise Broken("no reader registered for InkEntityKind.%s (enum value exists but dispatch table is "
                             "missing an entry — fix `_readers`)" % name)
            raise Broken("unknown entity kind code=%d at offset=%d" % (kind, at))
        need = {0: 25, 1: 19, 3: 47}[kind]
        name = {0: "stroke", 1: "shape_fill", 3: "text_box"}[kind]
        if at + need > len(data):
            raise Broken("truncated %s header" % name)
        _, eid, layer, color = struct.unpack_from("<BqHI", data, at)
        e = {"kind": kind, "id": eid, "layer": layer, "color": color}
        if kind == 0:
            tool, width, n, flags = struct.unpack_from("<BfIB", data, at + 15)
            if tool > 5:
                raise Broken("Unknown InkTool code: %d" % tool)
            size = 8 + 4 * (flags & 1) + 8 * ((flags >> 1) & 1) + 4 * ((flags >> 2) & 1)
            if at + 25 + n * size > len(data):
                raise Broken("truncated stroke points array")
            e.update(tool=tool, width=width, textured=bool(flags & 8), points=[])
            p = at + 25
            for _ in range(n):
                point = [f32(data, p), f32(data, p + 4)]
                p += 8
                if flags & 1:
                    point.append(f32(data, p))
                    p += 4
                else:
                    point.append(None)
                if flags & 2:
                    point += [f32(data, p), f32(data, p + 4)]
                    p += 8
                else:
                    point += [None, None]
                if flags & 4:
                    point.append(struct.unpack_from("<I", data, p)[0])
                    p += 4
                else:
                    point.append(None)
                e["points"].append(point)
            at = p
        elif kind == 1:
            (n,) = struct.unpack_from("<I", data, at + 15)
            if at + 19 + 8 * n > len(data):
                raise Broken("truncated shape_fill vertex array")
            e["vertices"] = [[f32(data, at + 19 + 8 * i), f32(data, at + 23 + 8 * i)] for i in range(n)]
            at += 19 + 8 * n
        else:
            size, rotation, left, top, w, h, style, weight, fam = struct.unpack_from("<ffffffBHB", data, at + 15)
            if at + 47 + fam > len(data):
                raise Broken("truncated text_box font_family or text_len")
            (tlen,) = struct.unpack_from("<I", data, at + 43 + fam)
            if at + 47 + fam + tlen > len(data):
                raise Broken("truncated text_box utf-8 payload")
            family = data[at + 43:at + 43 + fam].decode("utf-8", errors="replace") if fam else None
            text = data[at + 47 + fam:at + 47 + fam + tlen].decode("utf-8", errors="replace")
            e.update(font_size=size, rotation=rotation, bbox=[left, top, left + w, top + h], italic=bool(style & 1),
                     align=min((style >> 1) & 3, 2), weight=weight, family=family, text=text)
            at += 47 + fam + tlen
        out.append(e)
    return out


def main():
    if sys.argv[1] == "write":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, data in fixtures().items():
            with open(os.path.join(sys.argv[2], name), "wb") as f:
                f.write(data)
        return
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        try:
            line = {"file": os.path.basename(path), "entities": read(data)}
        except Broken as e:
            line = {"file": os.path.basename(path), "error": str(e)}
        print(json.dumps(line, ensure_ascii=False))


if __name__ == "__main__":
    main()
