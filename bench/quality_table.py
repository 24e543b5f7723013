#!/usr/bin/env python3
"""Palette quality and speed of a new RGB document's save, side by side with
Pillow's quantisers.

Usage: quality_table.py [--stihost PATH] [--sticonv PATH] [--corpus DIR]
                        [--repeats N] [--only NAME]

For each picture: `stihost save IN.png OUT.sti --mode rgb` (the path a new
RGB document takes in the editor; process start and PNG decoding included),
the file opened again with `stihost open`, and Pillow's
Image.quantize(255, method, dither=NONE) with MEDIANCUT, FASTOCTREE and
LIBIMAGEQUANT on the same pixels (quantisation alone). Prints a Markdown
table of PSNR in dB over the three channels and seconds (the least of the
repeats), a mean row (an exact picture counts as 99 dB), and the goals:
every picture of at most 255 colours exact, every picture within 0.5 dB of
MEDIANCUT or better, the mean at least LIBIMAGEQUANT's, and the save of the
2048 x 2048 photograph at least 4 times faster than MEDIANCUT alone.

Pictures: real photographs from Debian's mate-backgrounds, the 16-bit
picture of the corpus folder (through `sticonv export`), and pictures made
here (a sprite of few colours, gradients of more than 255). A picture whose
source is missing is skipped with a note.
"""
import argparse
import math
import os
import resource
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BACKGROUNDS = "/usr/share/backgrounds/mate"
SPEED_PICTURE = "photograph 2048 x 2048"
METHODS = [("MEDIANCUT", Image.Quantize.MEDIANCUT), ("FASTOCTREE", Image.Quantize.FASTOCTREE),
           ("LIBIMAGEQUANT", Image.Quantize.LIBIMAGEQUANT)]
EXACT_DB = 99.0


def photo(path, crop_side=None):
    def make(_work):
        full = os.path.join(BACKGROUNDS, path)
        if not os.path.exists(full):
            return None, "mate-backgrounds is not installed"
        image = Image.open(full).convert("RGB")
        if crop_side:
            w, h = image.size
            left, top = (w - crop_side) // 2, (h - crop_side) // 2
            image = image.crop((left, top, left + crop_side, top + crop_side))
        return image, None
    return make


def corpus_rgb16(corpus, sticonv):
    def make(work):
        if not os.path.isdir(corpus):
            return None, "no corpus folder"
        if not os.path.exists(sticonv):
            return None, "no sticonv"
        for name in sorted(os.listdir(corpus)):
            path = os.path.join(corpus, name)
            with open(path, "rb") as f:
                header = f.read(64)
            # Flags (u32 at 16) with the RGB bit: the 16-bit picture.
            if len(header) < 64 or header[:4] != b"STCI" or not header[16] & 0x04:
                continue
            out = os.path.join(work, "rgb16")
            subprocess.run([sticonv, "export", path, out, "--force"], check=True, stdout=subprocess.DEVNULL)
            return Image.open(os.path.join(out, "page-00000.png")).convert("RGB"), None
        return None, "no 16-bit picture in the corpus"
    return make


def sprite(_work):
    """160 x 160: a background, shaded discs and bars, 8 shades of 7 hues."""
    image = Image.new("RGB", (160, 160), (24, 40, 32))
    draw = ImageDraw.Draw(image)
    hues = [(220, 60, 40), (60, 180, 70), (50, 90, 210), (230, 200, 60), (170, 80, 200), (90, 200, 210),
            (200, 200, 200)]
    for k, (r, g, b) in enumerate(hues):
        cx, cy = 20 + (k % 4) * 38, 30 + (k // 4) * 60
        for s in range(8):
            f = 1.0 - s * 0.1
            radius = 18 - 2 * s
            draw.ellipse((cx - radius + s, cy - radius + s, cx + radius, cy + radius),
                         fill=(int(r * f), int(g * f), int(b * f)))
    return image, None


def banded_gradient(_work):
    """512 x 128: four bands of a red-to-green ramp, 1024 colours."""
    image = Image.new("RGB", (512, 128))
    image.putdata([(x // 2, 255 - x // 2, 40 + 50 * (y // 32)) for y in range(128) for x in range(512)])
    return image, None


def smooth_gradient(_work):
    """512 x 512: red across, green down, 65536 colours."""
    image = Image.new("RGB", (512, 512))
    image.putdata([(x // 2, y // 2, 255 - (x + y) // 8) for y in range(512) for x in range(512)])
    return image, None


def pictures(args):
    return [
        (SPEED_PICTURE, photo("abstract/Elephants_3840x2160.jpg", 2048)),
        ("photograph Dune 1680 x 1050", photo("nature/Dune.jpg")),
        ("photograph LadyBird 2560 x 1600", photo("nature/LadyBird.jpg")),
        ("wallpaper Ubuntu-Mate-Warm 1920 x 1280", photo("desktop/Ubuntu-Mate-Warm-no-logo.png")),
        ("corpus 16-bit picture", corpus_rgb16(args.corpus, args.sticonv)),
        ("sprite 160 x 160 (made)", sprite),
        ("banded gradient 512 x 128 (made)", banded_gradient),
        ("smooth gradient 512 x 512 (made)", smooth_gradient),
    ]


def psnr(a, b):
    """PSNR over R, G and B; None when the pictures are equal."""
    histogram = ImageChops.difference(a, b).histogram()
    squares = sum(count * (v % 256) ** 2 for v, count in enumerate(histogram))
    if squares == 0:
        return None
    mse = squares / (3 * a.size[0] * a.size[1])
    return 10 * math.log10(255 * 255 / mse)


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def save_with_stihost(stihost, image, work, repeats):
    source, written, back = (os.path.join(work, n) for n in ("in.png", "out.sti", "back.png"))
    image.save(source)
    best, best_cpu = float("inf"), float("inf")
    for _ in range(repeats):
        cpu, start = children_cpu(), time.perf_counter()
        subprocess.run([stihost, "save", source, written, "--mode", "rgb"], check=True, stdout=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
        best_cpu = min(best_cpu, children_cpu() - cpu)
    env = dict(os.environ, STI_NO_UI="1")
    subprocess.run([stihost, "open", written, "-o", back, "--page", "0"], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    return psnr(image, Image.open(back).convert("RGB")), best, best_cpu


def quantize_with_pillow(image, method, repeats):
    best, best_cpu = float("inf"), float("inf")
    for _ in range(repeats):
        cpu, start = time.process_time(), time.perf_counter()
        quantized = image.quantize(255, method=method, dither=Image.Dither.NONE)
        best = min(best, time.perf_counter() - start)
        best_cpu = min(best_cpu, time.process_time() - cpu)
    return psnr(image, quantized.convert("RGB")), best, best_cpu


def cell(db, seconds):
    return f"{'exact' if db is None else f'{db:.2f}'} ({seconds:.3f} s)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--stihost", default=os.path.join(ROOT, "dist/native/stihost"))
    parser.add_argument("--sticonv", default=os.path.join(ROOT, "dist/native/sticonv"))
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(ROOT), "shared/corpus"))
    parser.add_argument("--repeats", type=int, default=3, help="timed runs of the speed picture (others: 1)")
    parser.add_argument("--only", help="only pictures whose name contains this")
    args = parser.parse_args()

    rows, notes, failures = [], [], []
    means = {name: [] for name in ["ours"] + [m for m, _ in METHODS]}
    speed = None
    with tempfile.TemporaryDirectory() as work:
        for name, make in pictures(args):
            if args.only and args.only not in name:
                continue
            image, why = make(work)
            if image is None:
                notes.append(f"skipped {name}: {why}")
                continue
            repeats = args.repeats if name == SPEED_PICTURE else 1
            colours = len(image.getcolors(1 << 24))
            ours = save_with_stihost(args.stihost, image, work, repeats)
            theirs = {m: quantize_with_pillow(image, method, repeats) for m, method in METHODS}
            rows.append(f"| {name} | {colours:,} | {cell(*ours[:2])} | " +
                        " | ".join(cell(*theirs[m][:2]) for m, _ in METHODS) + " |")
            print(rows[-1], file=sys.stderr, flush=True)
            means["ours"].append(EXACT_DB if ours[0] is None else ours[0])
            for m, _ in METHODS:
                means[m].append(EXACT_DB if theirs[m][0] is None else theirs[m][0])
            ours_db = EXACT_DB if ours[0] is None else ours[0]
            median_db = EXACT_DB if theirs["MEDIANCUT"][0] is None else theirs["MEDIANCUT"][0]
            if colours <= 255 and ours[0] is not None:
                failures.append(f"{name}: {colours} colours but not exact")
            if ours_db < median_db - 0.5:
                failures.append(f"{name}: {ours_db:.2f} dB, more than 0.5 dB below MEDIANCUT's {median_db:.2f}")
            if name == SPEED_PICTURE:
                speed = (theirs["MEDIANCUT"][1] / ours[1], theirs["MEDIANCUT"][2] / ours[2])

    print("| picture | colours | this project, dB (s) | " + " | ".join(f"Pillow {m}, dB (s)" for m, _ in METHODS) + " |")
    print("|---|---|---|" + "---|" * len(METHODS))
    for row in rows:
        print(row)
    if rows:
        mean = {k: sum(v) / len(v) for k, v in means.items()}
        print(f"| mean PSNR (exact = {EXACT_DB:.0f} dB) | | {mean['ours']:.2f} | " +
              " | ".join(f"{mean[m]:.2f}" for m, _ in METHODS) + " |")
        if mean["ours"] < mean["LIBIMAGEQUANT"]:
            failures.append(f"mean {mean['ours']:.2f} dB below LIBIMAGEQUANT's {mean['LIBIMAGEQUANT']:.2f}")
    print()
    if speed is not None:
        print(f"speed: the save of the {SPEED_PICTURE} is {speed[0]:.2f} times faster than Pillow MEDIANCUT alone "
              f"({speed[1]:.2f} times in processor time)")
        if speed[0] < 4:
            failures.append(f"speed {speed[0]:.2f} times, below 4")
    for note in notes:
        print(note)
    print("goals: " + ("all met" if not failures else "NOT met: " + "; ".join(failures)))


if __name__ == "__main__":
    main()
