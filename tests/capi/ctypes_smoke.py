#!/usr/bin/env python3
"""The C interface's shared library used as GIMP 3's Python plug-in will
use it: loaded with ctypes, every entry declared before its first call, the
version checked at load, every failure one exception with the library's
message, everything the library hands out freed by its own free calls.
Writes a sprite under a game's upper-case name, reads it back from disk and
checks what the library says of it; then opens every file of the corpus
folder (when there is one) and decodes each page.
Usage: ctypes_smoke.py LIBRARY WORK_DIR [CORPUS_DIR]"""
import ctypes
import os
import sys
from ctypes import POINTER, byref, c_char_p, c_int32, c_uint16, c_uint32, c_uint64, c_uint8, c_void_p

VERSION = 1
u8p = POINTER(c_uint8)


class FileInfo(ctypes.Structure):
    _fields_ = [("form", c_uint32), ("flags", c_uint32), ("width", c_uint16), ("height", c_uint16),
                ("pictureWidth", c_uint16), ("pictureHeight", c_uint16), ("pageCount", c_uint32),
                ("firstPage", c_int32), ("bitsPerPixel", c_uint32), ("paletteColours", c_uint32),
                ("pixelDataSize", c_uint32), ("appDataSize", c_uint32)]


class PageInfo(ctypes.Structure):
    _fields_ = [("width", c_uint16), ("height", c_uint16), ("preserved1", c_uint16), ("preserved2", c_uint16),
                ("x", c_int32), ("y", c_int32), ("dataOffset", c_uint32), ("dataLength", c_uint32)]


class StiError(Exception):
    pass


ERR = POINTER(c_void_p)
ENTRIES = {
    "error_message": (c_char_p, [c_void_p]),
    "error_free": (None, [c_void_p]),
    "version": (c_uint32, []),
    "check_version": (c_int32, [c_uint32, ERR]),
    "bytes_data": (u8p, [c_void_p]),
    "bytes_size": (c_uint64, [c_void_p]),
    "bytes_free": (None, [c_void_p]),
    "file_open": (c_int32, [c_char_p, c_uint64, POINTER(c_void_p), ERR]),
    "file_free": (None, [c_void_p]),
    "file_info": (c_int32, [c_void_p, POINTER(FileInfo), ERR]),
    "file_palette": (c_int32, [c_void_p, POINTER(u8p), ERR]),
    "file_app_data": (c_int32, [c_void_p, POINTER(u8p), POINTER(c_uint64), ERR]),
    "file_page": (c_int32, [c_void_p, c_uint32, POINTER(PageInfo), ERR]),
    "file_decode_page": (c_int32, [c_void_p, c_uint32, c_char_p, c_uint64, ERR]),
    "writer_new": (c_int32, [c_char_p, c_uint64, c_uint16, c_uint16, POINTER(c_void_p), ERR]),
    "writer_free": (None, [c_void_p]),
    "writer_add_page": (c_int32, [c_void_p, c_uint16, c_uint16, c_uint16, c_uint16, c_char_p, c_uint64, ERR]),
    "writer_set_app_data": (c_int32, [c_void_p, c_char_p, c_uint64, ERR]),
    "writer_write": (c_int32, [c_void_p, POINTER(c_void_p), ERR]),
    "palette_make": (c_int32, [c_char_p, c_uint64, c_char_p, c_uint64, POINTER(c_uint32), ERR]),
    "palette_map": (c_int32, [c_char_p, c_uint64, c_char_p, c_uint64, c_char_p, c_char_p, c_uint64, c_void_p,
                              ERR]),
}


class Library:
    """The entries of one loaded library, each declared, and the version checked."""

    def __init__(self, path):
        self.dll = ctypes.CDLL(path)
        for name, (restype, argtypes) in ENTRIES.items():
            function = getattr(self.dll, "sti_capi_" + name)
            function.restype, function.argtypes = restype, argtypes
        self.call("check_version", VERSION)

    def call(self, name, *arguments):
        """Calls an entry that answers 1 or 0, raising StiError with the library's message on 0."""
        error = c_void_p()
        if getattr(self.dll, "sti_capi_" + name)(*arguments, byref(error)) == 1:
            assert not error.value, name + " succeeded with an error"
            return
        message = self.dll.sti_capi_error_message(error).decode("utf-8")
        self.dll.sti_capi_error_free(error)
        raise StiError(message)

    def take_bytes(self, block):
        try:
            return ctypes.string_at(self.dll.sti_capi_bytes_data(block), self.dll.sti_capi_bytes_size(block))
        finally:
            self.dll.sti_capi_bytes_free(block)


def expect_error(message, function, *arguments):
    try:
        function(*arguments)
    except StiError as error:
        assert str(error) == message, "%r, expected %r" % (str(error), message)
        return
    raise AssertionError("no error, expected %r" % message)


class OpenedFile:
    def __init__(self, lib, data):
        self.lib, self.handle = lib, c_void_p()
        lib.call("file_open", data, len(data), byref(self.handle))

    def close(self):
        self.lib.dll.sti_capi_file_free(self.handle)

    def info(self):
        info = FileInfo()
        self.lib.call("file_info", self.handle, byref(info))
        return info

    def page(self, index):
        page = PageInfo()
        self.lib.call("file_page", self.handle, index, byref(page))
        pixels = ctypes.create_string_buffer(page.width * page.height)
        self.lib.call("file_decode_page", self.handle, index, pixels, len(pixels))
        return page, pixels.raw


PALETTE = bytes((n * 3 + k) % 256 for n in range(256) for k in range(3))
PAGES = [(2, 2, -1, 3, bytes([0, 5, 5, 0])), (3, 1, 4, -2, bytes([7, 8, 9]))]


def write_sprite(lib):
    writer = c_void_p()
    lib.call("writer_new", PALETTE, len(PALETTE), 64, 32, byref(writer))
    try:
        for width, height, x, y, indices in PAGES:
            lib.call("writer_add_page", writer, width, height, x & 0xFFFF, y & 0xFFFF, indices, len(indices))
        lib.call("writer_set_app_data", writer, b"\x01\x02", 2)
        block = c_void_p()
        lib.call("writer_write", writer, byref(block))
        return lib.take_bytes(block)
    finally:
        lib.dll.sti_capi_writer_free(writer)


def check_sprite(lib, data):
    opened = OpenedFile(lib, data)
    try:
        info = opened.info()
        assert (info.width, info.height, info.pageCount, info.appDataSize) == (64, 32, 2, 2), "header facts"
        palette = u8p()
        lib.call("file_palette", opened.handle, byref(palette))
        assert ctypes.string_at(palette, 768) == PALETTE, "palette"
        for index, (width, height, x, y, indices) in enumerate(PAGES):
            page, pixels = opened.page(index)
            assert (page.width, page.height, page.x, page.y, pixels) == (width, height, x, y, indices), index
        expect_error("Page 2 does not exist: the STI file has 2 pages.", opened.page, 2)
    finally:
        opened.close()


def check_palette(lib):
    rgba = bytes([5, 5, 5, 255, 0, 0, 0, 0, 7, 8, 9, 200])
    palette = ctypes.create_string_buffer(768)
    maker = c_uint32()
    lib.call("palette_make", rgba, 3, palette, 768, byref(maker))
    assert maker.value == 1 and palette.raw[3:9] == bytes([5, 5, 5, 7, 8, 9]), "exact palette"
    indices = ctypes.create_string_buffer(3)
    lib.call("palette_map", rgba, 3, palette.raw, 768, None, indices, 3, None)
    assert indices.raw == bytes([1, 0, 2]), "mapped indices"


def check_corpus(lib, folder):
    """Every page of every corpus file decodes or is refused with a message, nothing else."""
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith(".sti")) if os.path.isdir(folder) else []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            opened = OpenedFile(lib, f.read())
        try:
            for index in range(opened.info().pageCount):
                opened.page(index)
        finally:
            opened.close()
    return len(names)


def main():
    library, work = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) > 3 else ""
    lib = Library(library)
    expect_error("The STI library implements interface version %d; the caller needs version %d." %
                 (VERSION, VERSION + 1), lib.call, "check_version", VERSION + 1)
    os.makedirs(work, exist_ok=True)
    path = os.path.join(work, "RADIO.STI")
    with open(path, "wb") as f:
        f.write(write_sprite(lib))
    with open(path, "rb") as f:
        check_sprite(lib, f.read())
    expect_error("Not an STI file (missing STCI signature).", OpenedFile, lib, b"PNG\0" + bytes(100))
    check_palette(lib)
    files = check_corpus(lib, corpus)
    print("ctypes: the library at %s answered as expected (%d corpus files)" % (library, files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
