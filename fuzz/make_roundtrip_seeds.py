#!/usr/bin/env python3
"""Regenerates the seed inputs of fuzz_roundtrip in fuzz/corpus/roundtrip/.

Layout of an input (see fuzz_roundtrip.cpp): width - 1 (u16, mod 300),
height - 1 (mod 16), kept count (mod 4), page position (255: past the end),
application data size (mod 16), pixel mode, then per kept sub-image a length
byte and its stream, then the application data, then the pixels.
"""
import os
import random


def seed(width, height, kept, position, app, mode, pixels, kept_len=5):
    out = bytearray([(width - 1) & 0xFF, (width - 1) >> 8, height - 1, kept, position, len(app), mode])
    for i in range(kept):
        out.append(kept_len)
        out += bytes((0x80 + i + j) & 0xFF for j in range(kept_len))
    out += app
    out += pixels
    return bytes(out)


def main():
    rng = random.Random(7)
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "roundtrip")
    os.makedirs(here, exist_ok=True)
    seeds = {
        "single_opaque_pixel": seed(1, 1, 0, 0, b"", 0, b"\x05"),
        "single_transparent_pixel": seed(1, 1, 0, 0, b"", 0, b"\x00"),
        "worked_example": seed(6, 2, 0, 0, b"", 0, bytes([0, 0, 5, 7, 0, 0, 9, 9, 9, 9, 9, 9])),
        "width_127_mixed": seed(127, 2, 1, 1, b"", 1, bytes(rng.randrange(256) for _ in range(254))),
        "width_128_long_runs": seed(128, 4, 2, 2, b"abc", 2, bytes([200, 0, 120, 3, 60, 0, 255, 9])),
        "width_255_kept_middle": seed(255, 3, 3, 1, b"appdata", 1, bytes(rng.randrange(256) for _ in range(765))),
        "page_past_the_end": seed(40, 5, 2, 255, b"\x01\x02", 0, bytes(rng.choice([0, 0, 0, 7]) for _ in range(200))),
        "width_300_runs": seed(300, 16, 1, 0, b"", 2, bytes([127, 4, 126, 0, 200, 11, 255, 0] * 4)),
    }
    for name, data in seeds.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
