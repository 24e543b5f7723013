#!/usr/bin/env python3
"""Compares what the browser page wrote with what sticonv wrote, decoded:
PNG pages and sheets (size, mode, palette, transparency, pixels), GIFs
(canvas, colour table, loop, each frame's place, size, delay, disposal,
transparency and indices) and export folders or zips (the same files;
sti.json and appdata.bin byte for byte, pages as PNG). Reads a JSON list
of {"kind": "png"|"gif"|"tree", "page": PATH, "sticonv": PATH} on standard
input; prints a JSON list of differences ([] when all agree)."""
import io
import json
import struct
import sys
import zipfile
from pathlib import Path

from PIL import Image


def png_facts(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    facts = {"size": image.size, "mode": image.mode, "pixels": image.tobytes()}
    if image.mode == "P":
        facts["palette"] = image.getpalette()[:768]
    transparency = image.info.get("transparency")
    facts["transparency"] = list(transparency) if isinstance(transparency, bytes) else transparency
    return facts


def compare_png(page, sticonv, where):
    a, b = png_facts(page), png_facts(sticonv)
    return [f"{where}: {key} differs" for key in sorted(set(a) | set(b)) if a.get(key) != b.get(key)]


def lzw_decode(data, min_size, count):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    size, table, previous = min_size + 1, None, None
    bits = value = 0
    for byte in data:
        value |= byte << bits
        bits += 8
        while bits >= size:
            code = value & ((1 << size) - 1)
            value >>= size
            bits -= size
            if code == clear:
                table = [bytes([i]) for i in range(clear)] + [b"", b""]
                size, previous = min_size + 1, None
                continue
            if code == end:
                return bytes(out[:count])
            if previous is None:
                entry = table[code]
            else:
                entry = table[code] if code < len(table) else previous + previous[:1]
                if len(table) < 4096:
                    table.append(previous + entry[:1])
            out += entry
            previous = entry
            if len(table) == (1 << size) and size < 12:
                size += 1
    return bytes(out[:count])


def gif_facts(data):
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise ValueError("not a GIF")
    width, height, packed = struct.unpack_from("<HHB", data, 6)
    at = 13
    facts = {"canvas": (width, height), "background": data[11], "frames": [], "loop": None}
    if packed & 0x80:
        size = 3 << ((packed & 7) + 1)
        facts["palette"] = data[at:at + size]
        at += size
    control = None
    while at < len(data):
        block = data[at]
        if block == 0x3B:
            break
        if block == 0x21:
            label = data[at + 1]
            at += 2
            chunks = []
            while data[at]:
                chunks.append(data[at + 1:at + 1 + data[at]])
                at += 1 + data[at]
            at += 1
            if label == 0xF9:
                flags, delay, transparent = struct.unpack_from("<BHB", chunks[0])
                control = {"disposal": (flags >> 2) & 7, "delay": delay,
                           "transparent": transparent if flags & 1 else None}
            elif label == 0xFF and chunks[0].startswith(b"NETSCAPE2.0"):
                facts["loop"] = struct.unpack_from("<H", chunks[1], 1)[0]
            continue
        if block != 0x2C:
            raise ValueError(f"unknown GIF block {block:#x}")
        x, y, w, h, flags = struct.unpack_from("<HHHHB", data, at + 1)
        at += 10
        local = None
        if flags & 0x80:
            size = 3 << ((flags & 7) + 1)
            local = data[at:at + size]
            at += size
        min_size = data[at]
        at += 1
        stream = bytearray()
        while data[at]:
            stream += data[at + 1:at + 1 + data[at]]
            at += 1 + data[at]
        at += 1
        facts["frames"].append({"place": (x, y, w, h), "control": control, "local": local,
                                "indices": lzw_decode(bytes(stream), min_size, w * h)})
        control = None
    return facts


def compare_gif(page, sticonv, where):
    a, b = gif_facts(page), gif_facts(sticonv)
    problems = [f"{where}: {key} differs" for key in ("canvas", "background", "palette", "loop") if a.get(key) != b.get(key)]
    if len(a["frames"]) != len(b["frames"]):
        return problems + [f"{where}: {len(a['frames'])} frames, sticonv's {len(b['frames'])}"]
    for n, (fa, fb) in enumerate(zip(a["frames"], b["frames"])):
        for key in ("place", "control", "local", "indices"):
            if fa[key] != fb[key]:
                problems.append(f"{where}: frame {n}: {key} differs ({str(fa[key])[:80]} / {str(fb[key])[:80]})")
    return problems


def tree_files(path):
    path = Path(path)
    if path.is_dir():
        return {str(p.relative_to(path)): p.read_bytes() for p in sorted(path.rglob("*")) if p.is_file()}
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip()
        if bad:
            raise ValueError(f"CRC error in {bad}")
        return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}


def compare_tree(page, sticonv, where):
    a, b = tree_files(page), tree_files(sticonv)
    problems = [f"{where}: {name} is missing" for name in sorted(set(b) - set(a))]
    problems += [f"{where}: {name} is extra" for name in sorted(set(a) - set(b))]
    for name in sorted(set(a) & set(b)):
        if name.endswith(".png"):
            problems += compare_png(a[name], b[name], f"{where}/{name}")
        elif a[name] != b[name]:
            problems.append(f"{where}/{name}: bytes differ")
    return problems


def main():
    problems = []
    for case in json.load(sys.stdin):
        where = case.get("what", case["page"])
        try:
            page, sticonv = case["page"], case["sticonv"]
            if case["kind"] == "tree":
                problems += compare_tree(page, sticonv, where)
                continue
            a, b = Path(page).read_bytes(), Path(sticonv).read_bytes()
            problems += (compare_png if case["kind"] == "png" else compare_gif)(a, b, where)
        except Exception as error:  # a file that does not decode is a difference too
            problems.append(f"{where}: {error}")
    json.dump(problems, sys.stdout)


if __name__ == "__main__":
    main()
