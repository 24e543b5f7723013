#!/usr/bin/env python3
"""The same arithmetic in the browser page's WebAssembly build as in the
native library: a new file from a picture (the palette library's exact,
merged, median-cut and refined palettes and its nearest-colour mapping,
floating point included) and the import of every corpus file's export give
the same bytes in both. The wasm build runs under node (wasm_results.mjs),
the native library through ctypes.
Usage: wasm_same_results.py LIBRARY MODULE WORK CORPUS NODE"""
import ctypes
import json
import os
import random
import shutil
import subprocess
import sys
from ctypes import POINTER, byref, c_char_p, c_int32, c_uint32, c_uint64, c_uint8, c_void_p

library, module, work, corpus, node = sys.argv[1:6]
lib = ctypes.CDLL(library)
ERR = POINTER(c_void_p)
for name, restype, argtypes in [
    ("sti_capi_error_message", c_char_p, [c_void_p]),
    ("sti_capi_error_free", None, [c_void_p]),
    ("sti_capi_bytes_data", POINTER(c_uint8), [c_void_p]),
    ("sti_capi_bytes_size", c_uint64, [c_void_p]),
    ("sti_capi_bytes_free", None, [c_void_p]),
    ("sti_capi_sti_from_picture", c_int32,
     [c_char_p, c_uint64, c_uint32, c_uint32, POINTER(c_uint32), POINTER(c_void_p), ERR]),
    ("sti_capi_folder_from_file", c_int32, [c_char_p, c_uint64, c_char_p, c_char_p, POINTER(c_void_p), ERR]),
    ("sti_capi_folder_free", None, [c_void_p]),
    ("sti_capi_import_begin", c_int32, [c_void_p, c_char_p, c_uint32, POINTER(c_void_p), ERR]),
    ("sti_capi_import_next", c_int32, [c_void_p, c_void_p, POINTER(c_char_p), ERR]),
    ("sti_capi_import_file", c_int32, [c_void_p, POINTER(POINTER(c_uint8)), POINTER(c_uint64), ERR]),
    ("sti_capi_import_free", None, [c_void_p]),
]:
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = argtypes


class Failed(Exception):
    pass


def check(answer, error):
    if answer == 1:
        return
    message = lib.sti_capi_error_message(error).decode()
    lib.sti_capi_error_free(error)
    raise Failed(message)


def new_file(rgba, width, height):
    error, block = c_void_p(), c_void_p()
    check(lib.sti_capi_sti_from_picture(rgba, len(rgba), width, height, None, byref(block), byref(error)), error)
    data = ctypes.string_at(lib.sti_capi_bytes_data(block), lib.sti_capi_bytes_size(block))
    lib.sti_capi_bytes_free(block)
    return data


def import_export(data, name):
    error, folder, importer = c_void_p(), c_void_p(), c_void_p()
    check(lib.sti_capi_folder_from_file(data, len(data), name.encode(), b"EXPORT", byref(folder), byref(error)),
          error)
    try:
        check(lib.sti_capi_import_begin(folder, name.encode(), 0, byref(importer), byref(error)), error)
        step, file_name = (c_uint32 * 6)(), c_char_p()
        while True:
            check(lib.sti_capi_import_next(importer, step, byref(file_name), byref(error)), error)
            if step[0] == 4:
                break
            if step[0] != 1:
                raise Failed("the import asked for " + file_name.value.decode())
        at, size = POINTER(c_uint8)(), c_uint64()
        check(lib.sti_capi_import_file(importer, byref(at), byref(size), byref(error)), error)
        return ctypes.string_at(at, size.value)
    finally:
        lib.sti_capi_import_free(importer)
        lib.sti_capi_folder_free(folder)


def attempt(work_on):
    try:
        return work_on(), ""
    except Failed as e:
        return b"", str(e)


def pictures():
    """Pictures of every kind of palette: few colours, a few more than
    entries, smooth gradients, noise, and transparency around 128."""
    made = []

    def add(name, width, height, pixel):
        made.append((name, width, height, bytes(v for y in range(height) for x in range(width) for v in pixel(x, y))))

    add("few", 16, 9, lambda x, y: ((x // 4) * 60, (y // 3) * 20, 7, 255))
    add("alpha", 16, 16, lambda x, y: ((x % 3) * 100, 5, 9, x + 16 * y))
    add("merged", 20, 15, lambda x, y: (x * 12, y * 17, (x * y) % 7 * 30, 255))
    add("gradient", 96, 80, lambda x, y: (x * 2, y * 3, (x + y) % 256, 255))
    noise = random.Random(38)
    add("noise", 64, 64, lambda x, y: (noise.randrange(256), noise.randrange(256), noise.randrange(256),
                                       noise.choice((0, 127, 128, 255))))
    add("greys", 256, 4, lambda x, y: (x, x, x, 255 if y else 0))
    return made


def corpus_files():
    if not os.path.isdir(corpus):
        return []
    return sorted(n for n in os.listdir(corpus) if n.lower().endswith(".sti"))


def main():
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    listed, expected = [], {}
    for name, width, height, rgba in pictures():
        with open(os.path.join(work, name + ".rgba"), "wb") as f:
            f.write(rgba)
        listed.append({"name": name, "width": width, "height": height})
        expected[name + ".wasm"] = attempt(lambda: new_file(rgba, width, height))
    files = []
    for name in corpus_files():
        # The game's upper-case name, as the page is given it.
        upper = name.split("_", 1)[-1].upper()
        with open(os.path.join(corpus, name), "rb") as f:
            data = f.read()
        with open(os.path.join(work, upper), "wb") as f:
            f.write(data)
        files.append(upper)
        expected[upper + ".wasm.import"] = attempt(lambda: import_export(data, upper))
    with open(os.path.join(work, "pictures.json"), "w") as f:
        json.dump(listed, f)
    with open(os.path.join(work, "files.json"), "w") as f:
        json.dump(files, f)
    subprocess.run([node, os.path.join(os.path.dirname(__file__), "wasm_results.mjs"), module, work], check=True)
    differ = []
    for out, (data, failure) in expected.items():
        path = os.path.join(work, out)
        got = open(path + ".sti", "rb").read() if os.path.exists(path + ".sti") else b""
        said = open(path + ".txt").read() if os.path.exists(path + ".txt") else ""
        if (got, said) != (data, failure):
            differ.append(out)
    if differ:
        print("the WebAssembly build and the native library differ on: " + ", ".join(differ))
        return 1
    print("the WebAssembly build and the native library agree on %d pictures and %d files"
          % (len(listed), len(files)))
    return 0


sys.exit(main())
