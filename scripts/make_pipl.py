#!/usr/bin/env python3
"""Writes resources/pipl.rc: the module's property list (type PIPL, id 16000)
as a raw block of 16-bit little-endian words, with one comment per property.

Run it after changing a property; its output is committed, so the build does
not need Python. Four-character codes are 32-bit numbers whose first
character is the most significant byte, so their bytes run backwards in the
file; strings run forwards."""
import os
import struct


def code(text):
    """A four-character code as the host stores it."""
    assert len(text) == 4
    return struct.pack("<I", int.from_bytes(text.encode("ascii"), "big"))


def u16s(*values):
    return b"".join(struct.pack("<H", v) for v in values)


def u32(value):
    return struct.pack("<I", value)


def padded(data):
    return data + b"\0" * (-len(data) % 4)


NAME = b"STI (Jagged Alliance 2)"
PROPERTIES = [
    ("kind", code("8BIF"), "a file-format module"),
    ("vers", u32(0x00010000), "interface version 1.0"),
    ("name", padded(bytes([len(NAME)]) + NAME), "listed as STI (Jagged Alliance 2)"),
    ("nabo", u32(1), ""),
    ("8664", padded(b"PluginMain\0"), "entry point on x64 Windows"),
    ("mode", bytes([0x70, 0, 0, 0]), "grayscale, indexed colour, RGB"),
    ("fmTC", code("STI ") + code("8BIM"), "type and creator of written files"),
    ("RdTy", code("STI ") + code("8BIM"), "types read"),
    ("WrTy", code("STI ") + code("8BIM"), "types written"),
    ("RdEx", b"STI ", "extension read"),
    ("WrEx", b"STI ", "extension written"),
    ("fmtf", bytes([0x3C, 0, 0, 0]), "can read, write, write if read, write transparency"),
    ("mxsz", u16s(30000, 30000), "largest image: 30000 rows, 30000 columns"),
    ("mxch", u16s(0, 1, 1, 4, *([0] * 12)), "most channels per image mode"),
]


def words(data):
    assert len(data) % 2 == 0
    return ["0x%04X" % struct.unpack_from("<H", data, i)[0] for i in range(0, len(data), 2)]


def main():
    lines = [
        "// The property list the host reads to list this module as a file format.",
        "// Written by scripts/make_pipl.py; edit the script, not this file.",
        "IDR_PIPL PIPL",
        "BEGIN",
    ]
    header = u16s(1) + u32(0) + u32(len(PROPERTIES))
    total = len(header)
    lines.append("    // version 1, 0, %d properties" % len(PROPERTIES))
    lines.append("    " + ", ".join(words(header)) + ",")
    for index, (key, value, note) in enumerate(PROPERTIES):
        assert len(value) % 4 == 0
        block = code("8BIM") + code(key) + u32(0) + u32(len(value)) + value
        total += len(block)
        last = index == len(PROPERTIES) - 1
        lines.append("    // %s%s" % (key, ": " + note if note else ""))
        body = words(block)
        for start in range(0, len(body), 8):
            chunk = body[start:start + 8]
            end = "" if last and start + 8 >= len(body) else ","
            lines.append("    " + ", ".join(chunk) + end)
    lines.append("END")
    assert total == 358, total
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "pipl.rc")
    with open(out, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
