#!/usr/bin/env python3
"""Times Pillow's median-cut quantisation of a raw RGB picture.

Usage: pillow_quantize.py RAW WIDTH HEIGHT REPEATS [--from PICTURE]
Loads WIDTH x HEIGHT x 3 bytes of R, G, B from RAW (not timed), then runs
Image.quantize(255, method=Image.MEDIANCUT) REPEATS times and prints the
seconds of each run, one per line. With --from, the centre WIDTH x HEIGHT
of PICTURE (any file Pillow reads) is written to RAW first and used.
bench_save.cpp calls it so that the figures land in the same benchmark
run as the plug-in's own save path.
"""
import sys
import time

from PIL import Image


def main():
    raw, width, height, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    if len(sys.argv) == 7 and sys.argv[5] == "--from":
        picture = Image.open(sys.argv[6]).convert("RGB")
        left, top = (picture.size[0] - width) // 2, (picture.size[1] - height) // 2
        with open(raw, "wb") as f:
            f.write(picture.crop((left, top, left + width, top + height)).tobytes())
    with open(raw, "rb") as f:
        data = f.read()
    image = Image.frombytes("RGB", (width, height), data)
    for _ in range(repeats):
        start = time.perf_counter()
        image.quantize(255, method=Image.MEDIANCUT)
        print(f"{time.perf_counter() - start:.6f}", flush=True)


if __name__ == "__main__":
    main()
