#!/usr/bin/env python3
"""The C interface's shared library used as GIMP 3's Python plug-in will
use it: loaded with ctypes, every entry declared before its first call, the
version checked at load, every failure one exception with the library's
message, everything the library hands out freed by its own free calls.
Writes a sprite under a game's upper-case name, reads it back from disk and
checks what the library says of it, opens it as a sprite document, edits a
layer and saves it; then opens every file of the corpus folder (when there
is one), decodes each page and saves each document unchanged.
Usage: ctypes_smoke.py LIBRARY WORK_DIR [CORPUS_DIR]"""
import ctypes
import os
import sys
from ctypes import POINTER, byref, c_char_p, c_int32, c_uint16, c_uint32, c_uint64, c_uint8, c_void_p

VERSION = 2
u8p = POINTER(c_uint8)


class FileInfo(ctypes.Structure):
    _fields_ = [("form", c_uint32), ("flags", c_uint32), ("width", c_uint16), ("height", c_uint16),
                ("pictureWidth", c_uint16), ("pictureHeight", c_uint16), ("pageCount", c_uint32),
                ("firstPage", c_int32), ("bitsPerPixel", c_uint32), ("paletteColours", c_uint32),
                ("pixelDataSize", c_uint32), ("appDataSize", c_uint32)]


class PageInfo(ctypes.Structure):
    _fields_ = [("width", c_uint16), ("height", c_uint16), ("preserved1", c_uint16), ("preserved2", c_uint16),
                ("x", c_int32), ("y", c_int32), ("dataOffset", c_uint32), ("dataLength", c_uint32)]


class LayerInfo(ctypes.Structure):
    _fields_ = [("x", c_int32), ("y", c_int32), ("width", c_uint32), ("height", c_uint32), ("form", c_uint32),
                ("isGroup", c_uint32), ("factCount", c_uint32)]


class DocumentInfo(ctypes.Structure):
    _fields_ = [("mode", c_uint32), ("width", c_uint32), ("height", c_uint32), ("layerCount", c_uint32),
                ("guideCount", c_uint32), ("colourCount", c_uint32), ("factCount", c_uint32),
                ("warningCount", c_uint32), ("pictureSize", c_uint64)]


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
    "document_open": (c_int32, [c_char_p, c_uint64, c_char_p, POINTER(c_void_p), ERR]),
    "document_free": (None, [c_void_p]),
    "document_info": (c_int32, [c_void_p, POINTER(DocumentInfo), ERR]),
    "document_layer": (c_int32, [c_void_p, c_uint32, POINTER(LayerInfo), ERR]),
    "document_layer_name": (c_int32, [c_void_p, c_uint32, POINTER(c_char_p), ERR]),
    "document_layer_pixels": (c_int32, [c_void_p, c_uint32, POINTER(u8p), POINTER(c_uint64), ERR]),
    "document_set_layer": (c_int32, [c_void_p, c_uint32, POINTER(LayerInfo), c_char_p, c_char_p, c_uint64, ERR]),
    "document_find_fact": (c_int32, [c_void_p, c_int32, c_char_p, POINTER(u8p), POINTER(c_uint64),
                                     POINTER(c_int32), ERR]),
    "document_save": (c_int32, [c_void_p, POINTER(c_void_p), ERR]),
    "saved_free": (None, [c_void_p]),
    "saved_file": (c_int32, [c_void_p, POINTER(u8p), POINTER(c_uint64), ERR]),
    "saved_warning_count": (c_int32, [c_void_p, POINTER(c_uint32), ERR]),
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


class OpenedDocument:
    def __init__(self, lib, data, name):
        self.lib, self.handle = lib, c_void_p()
        lib.call("document_open", data, len(data), name.encode("utf-8"), byref(self.handle))

    def close(self):
        self.lib.dll.sti_capi_document_free(self.handle)

    def info(self):
        info = DocumentInfo()
        self.lib.call("document_info", self.handle, byref(info))
        return info

    def layer(self, index):
        info, name, pixels, size = LayerInfo(), c_char_p(), u8p(), c_uint64()
        self.lib.call("document_layer", self.handle, index, byref(info))
        self.lib.call("document_layer_name", self.handle, index, byref(name))
        self.lib.call("document_layer_pixels", self.handle, index, byref(pixels), byref(size))
        return info, name.value.decode("utf-8"), ctypes.string_at(pixels, size.value)

    def fact(self, name):
        data, size, found = u8p(), c_uint64(), c_int32()
        self.lib.call("document_find_fact", self.handle, -1, name.encode("utf-8"), byref(data), byref(size),
                      byref(found))
        return ctypes.string_at(data, size.value) if found.value else None

    def save(self):
        """The saved file's bytes and its number of warnings."""
        saved = c_void_p()
        self.lib.call("document_save", self.handle, byref(saved))
        try:
            data, size, warnings = u8p(), c_uint64(), c_uint32()
            self.lib.call("saved_file", saved, byref(data), byref(size))
            self.lib.call("saved_warning_count", saved, byref(warnings))
            return ctypes.string_at(data, size.value), warnings.value
        finally:
            self.lib.dll.sti_capi_saved_free(saved)


def check_document(lib, data):
    """The sprite as layers at their offsets, one pixel repainted and saved."""
    document = OpenedDocument(lib, data, "RADIO.STI")
    try:
        info = document.info()
        # Pages at (-1, 3) and (4, -2): the canvas from x -1 to 7, y -2 to 5.
        assert (info.layerCount, info.width, info.height) == (2, 8, 7), "canvas"
        assert document.fact("sti-origin") == b"1 2" and document.fact("no such fact") is None, "facts"
        layer, name, pixels = document.layer(1)
        assert (name, layer.x, layer.y, pixels) == ("Page 1 (replace)", 5, 0, bytes([7, 255, 8, 255, 9, 255])), name
        lib.call("document_set_layer", document.handle, 1, byref(layer), name.encode("utf-8"),
                 bytes([7, 255, 1, 255, 9, 255]), 6)
        saved, warnings = document.save()
    finally:
        document.close()
    opened = OpenedFile(lib, saved)
    try:
        assert opened.page(1)[1] == bytes([7, 1, 9]) and warnings == 0, "the repainted page"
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
    """Every page of every corpus file decodes, and every document saves unchanged."""
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith(".sti")) if os.path.isdir(folder) else []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        opened = OpenedFile(lib, data)
        try:
            for index in range(opened.info().pageCount):
                opened.page(index)
        finally:
            opened.close()
        document = OpenedDocument(lib, data, name)
        try:
            document.save()
        finally:
            document.close()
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
        data = f.read()
    check_sprite(lib, data)
    check_document(lib, data)
    expect_error("Not an STI file (missing STCI signature).", OpenedFile, lib, b"PNG\0" + bytes(100))
    check_palette(lib)
    files = check_corpus(lib, corpus)
    print("ctypes: the library at %s answered as expected (%d corpus files)" % (library, files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
