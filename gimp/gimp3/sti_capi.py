"""ctypes binding of the C interface (capi/sti_capi.h) for the GIMP 3 plug-in.

The library sits in the plug-in's own folder: libsti_capi.so on Linux,
sti_capi.dll on Windows x64. Every call that fails raises CapiError with
the library's message; nothing here decides how a file becomes an image.
"""
import ctypes
import os
import sys

# The interface version this binding was written for (STI_CAPI_VERSION).
CAPI_VERSION = 2

MODE_INDEXED = 0
MODE_RGB = 1
MODE_GRAY = 2

PIXELS_NONE = 0
PIXELS_INDEXED = 1
PIXELS_INDEXED_ALPHA = 2
PIXELS_RGB = 3

GUIDE_HORIZONTAL = 0
GUIDE_VERTICAL = 1

IMAGE = -1

FORM_ETRLE = 1

_u8p = ctypes.POINTER(ctypes.c_uint8)


class CapiError(Exception):
    """A failure of the library, with its message."""


class DocumentInfo(ctypes.Structure):
    _fields_ = [("mode", ctypes.c_uint32), ("width", ctypes.c_uint32), ("height", ctypes.c_uint32),
                ("layerCount", ctypes.c_uint32), ("guideCount", ctypes.c_uint32),
                ("colourCount", ctypes.c_uint32), ("factCount", ctypes.c_uint32),
                ("warningCount", ctypes.c_uint32), ("pictureSize", ctypes.c_uint64)]


class FileInfo(ctypes.Structure):
    _fields_ = [("form", ctypes.c_uint32), ("flags", ctypes.c_uint32), ("width", ctypes.c_uint16),
                ("height", ctypes.c_uint16), ("pictureWidth", ctypes.c_uint16), ("pictureHeight", ctypes.c_uint16),
                ("pageCount", ctypes.c_uint32), ("firstPage", ctypes.c_int32), ("bitsPerPixel", ctypes.c_uint32),
                ("paletteColours", ctypes.c_uint32), ("pixelDataSize", ctypes.c_uint32),
                ("appDataSize", ctypes.c_uint32)]


class LayerInfo(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32), ("width", ctypes.c_uint32),
                ("height", ctypes.c_uint32), ("form", ctypes.c_uint32), ("isGroup", ctypes.c_uint32),
                ("factCount", ctypes.c_uint32)]


class Guide(ctypes.Structure):
    _fields_ = [("orientation", ctypes.c_uint32), ("position", ctypes.c_int32)]


def library_path():
    """The library beside this file, for the system Python runs on."""
    name = "sti_capi.dll" if sys.platform == "win32" else "libsti_capi.so"
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), name)


# name: (result type, argument types); every failing entry ends in StiCapiError**.
_ERR = ctypes.POINTER(ctypes.c_void_p)
_i32 = ctypes.c_int32
_u32 = ctypes.c_uint32
_u64 = ctypes.c_uint64
_vp = ctypes.c_void_p
# Declared and called first: a library of another version may lack the rest.
_VERSION_PROTOTYPES = {
    "sti_capi_error_message": (ctypes.c_char_p, [_vp]),
    "sti_capi_error_free": (None, [_vp]),
    "sti_capi_version": (_u32, []),
    "sti_capi_check_version": (_i32, [_u32, _ERR]),
}
_PROTOTYPES = {
    "sti_capi_file_open": (_i32, [ctypes.c_char_p, _u64, ctypes.POINTER(_vp), _ERR]),
    "sti_capi_file_free": (None, [_vp]),
    "sti_capi_file_info": (_i32, [_vp, ctypes.POINTER(FileInfo), _ERR]),
    "sti_capi_document_open": (_i32, [ctypes.c_char_p, _u64, ctypes.c_char_p, ctypes.POINTER(_vp), _ERR]),
    "sti_capi_document_open_thumbnail": (_i32, [ctypes.c_char_p, _u64, ctypes.POINTER(_vp),
                                                 ctypes.POINTER(_u32), ctypes.POINTER(_u32), _ERR]),
    "sti_capi_document_free": (None, [_vp]),
    "sti_capi_document_info": (_i32, [_vp, ctypes.POINTER(DocumentInfo), _ERR]),
    "sti_capi_document_guide": (_i32, [_vp, _u32, ctypes.POINTER(Guide), _ERR]),
    "sti_capi_document_colormap": (_i32, [_vp, ctypes.POINTER(_u8p), ctypes.POINTER(_u64), _ERR]),
    "sti_capi_document_warning": (_i32, [_vp, _u32, ctypes.POINTER(ctypes.c_char_p), _ERR]),
    "sti_capi_document_layer": (_i32, [_vp, _u32, ctypes.POINTER(LayerInfo), _ERR]),
    "sti_capi_document_layer_name": (_i32, [_vp, _u32, ctypes.POINTER(ctypes.c_char_p), _ERR]),
    "sti_capi_document_layer_pixels": (_i32, [_vp, _u32, ctypes.POINTER(_u8p), ctypes.POINTER(_u64), _ERR]),
    "sti_capi_document_fact": (_i32, [_vp, _i32, _u32, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(_u8p),
                                      ctypes.POINTER(_u64), _ERR]),
    "sti_capi_document_new": (_i32, [ctypes.POINTER(_vp), _ERR]),
    "sti_capi_document_set_canvas": (_i32, [_vp, _u32, _u32, _u32, _ERR]),
    "sti_capi_document_set_guides": (_i32, [_vp, ctypes.POINTER(Guide), _u32, _ERR]),
    "sti_capi_document_set_colormap": (_i32, [_vp, ctypes.c_char_p, _u64, _ERR]),
    "sti_capi_document_set_picture": (_i32, [_vp, ctypes.c_char_p, _u64, _ERR]),
    "sti_capi_document_insert_layer": (_i32, [_vp, _u32, ctypes.POINTER(LayerInfo), ctypes.c_char_p,
                                              ctypes.c_char_p, _u64, _ERR]),
    "sti_capi_document_set_fact": (_i32, [_vp, _i32, ctypes.c_char_p, ctypes.c_char_p, _u64, _ERR]),
    "sti_capi_document_saves_as_16bit": (_i32, [_vp, ctypes.POINTER(_i32), _ERR]),
    "sti_capi_document_save": (_i32, [_vp, ctypes.POINTER(_vp), _ERR]),
    "sti_capi_saved_free": (None, [_vp]),
    "sti_capi_saved_file": (_i32, [_vp, ctypes.POINTER(_u8p), ctypes.POINTER(_u64), _ERR]),
    "sti_capi_saved_warning_count": (_i32, [_vp, ctypes.POINTER(_u32), _ERR]),
    "sti_capi_saved_warning": (_i32, [_vp, _u32, ctypes.POINTER(ctypes.c_char_p), _ERR]),
}


class Library:
    """The loaded library, its version checked."""

    def __init__(self, path=None):
        path = path or library_path()
        try:
            self._lib = ctypes.CDLL(path)
        except OSError as failure:
            raise CapiError("Cannot load the STI library %s: %s" % (path, failure)) from failure
        self._declare(path, _VERSION_PROTOTYPES)
        self.call("sti_capi_check_version", CAPI_VERSION)
        self._declare(path, _PROTOTYPES)

    def _declare(self, path, prototypes):
        for name, (result, arguments) in prototypes.items():
            try:
                entry = getattr(self._lib, name)
            except AttributeError as failure:
                raise CapiError("The STI library %s has no entry %s." % (path, name)) from failure
            entry.restype = result
            entry.argtypes = arguments

    def call(self, name, *arguments):
        """Calls entry `name` with an error slot last; raises with its message."""
        error = ctypes.c_void_p()
        if getattr(self._lib, name)(*arguments, ctypes.byref(error)):
            return
        message = "STI library call %s failed." % name
        if error.value:
            message = self._lib.sti_capi_error_message(error).decode("utf-8", "replace")
            self._lib.sti_capi_error_free(error)
        raise CapiError(message)

    def file_info(self, data):
        """What the file of bytes `data` says of itself (StiCapiFileInfo)."""
        handle, info = ctypes.c_void_p(), FileInfo()
        self.call("sti_capi_file_open", data, len(data), ctypes.byref(handle))
        try:
            self.call("sti_capi_file_info", handle, ctypes.byref(info))
        finally:
            self._lib.sti_capi_file_free(handle)
        return info

    def free_document(self, handle):
        self._lib.sti_capi_document_free(handle)

    def free_saved(self, handle):
        self._lib.sti_capi_saved_free(handle)


def _block(pointer, size):
    return ctypes.string_at(pointer, size) if size else b""


class Document:
    """An opened sprite document; use it in a `with` block to release it."""

    def __init__(self, library, data, file_name):
        self._library = library
        self._handle = ctypes.c_void_p()
        library.call("sti_capi_document_open", data, len(data), file_name.encode("utf-8"),
                     ctypes.byref(self._handle))

    @classmethod
    def new(cls, library):
        """An empty indexed document, to be built up and saved."""
        document = cls.__new__(cls)
        document._library = library
        document._handle = ctypes.c_void_p()
        library.call("sti_capi_document_new", ctypes.byref(document._handle))
        return document

    @classmethod
    def thumbnail(cls, library, data):
        """The open dialog's preview document, and the full image's width and height."""
        document = cls.__new__(cls)
        document._library = library
        document._handle = ctypes.c_void_p()
        width, height = ctypes.c_uint32(), ctypes.c_uint32()
        library.call("sti_capi_document_open_thumbnail", data, len(data), ctypes.byref(document._handle),
                     ctypes.byref(width), ctypes.byref(height))
        return document, width.value, height.value

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self._library.free_document(self._handle)
        self._handle = ctypes.c_void_p()

    def _call(self, name, *arguments):
        self._library.call(name, self._handle, *arguments)

    def info(self):
        info = DocumentInfo()
        self._call("sti_capi_document_info", ctypes.byref(info))
        return info

    def guide(self, index):
        guide = Guide()
        self._call("sti_capi_document_guide", index, ctypes.byref(guide))
        return guide

    def colormap(self):
        colours, size = _u8p(), ctypes.c_uint64()
        self._call("sti_capi_document_colormap", ctypes.byref(colours), ctypes.byref(size))
        return _block(colours, size.value)

    def warning(self, index):
        text = ctypes.c_char_p()
        self._call("sti_capi_document_warning", index, ctypes.byref(text))
        return text.value.decode("utf-8", "replace")

    def layer(self, index):
        info = LayerInfo()
        self._call("sti_capi_document_layer", index, ctypes.byref(info))
        return info

    def layer_name(self, index):
        name = ctypes.c_char_p()
        self._call("sti_capi_document_layer_name", index, ctypes.byref(name))
        return name.value.decode("utf-8", "replace")

    def layer_pixels(self, index):
        pixels, size = _u8p(), ctypes.c_uint64()
        self._call("sti_capi_document_layer_pixels", index, ctypes.byref(pixels), ctypes.byref(size))
        return _block(pixels, size.value)

    def facts(self, owner, count):
        """The `count` facts of `owner` (IMAGE or a layer index) as (name, bytes)."""
        result = []
        for index in range(count):
            name, data, size = ctypes.c_char_p(), _u8p(), ctypes.c_uint64()
            self._call("sti_capi_document_fact", owner, index, ctypes.byref(name), ctypes.byref(data),
                       ctypes.byref(size))
            result.append((name.value.decode("utf-8", "replace"), _block(data, size.value)))
        return result

    def set_canvas(self, mode, width, height):
        self._call("sti_capi_document_set_canvas", mode, width, height)

    def set_guides(self, guides):
        """`guides` holds (orientation, position) pairs."""
        array = (Guide * max(len(guides), 1))(*[Guide(o, p) for o, p in guides])
        self._call("sti_capi_document_set_guides", array, len(guides))

    def set_colormap(self, colours):
        self._call("sti_capi_document_set_colormap", colours, len(colours))

    def set_picture(self, rgb):
        self._call("sti_capi_document_set_picture", rgb, len(rgb))

    def insert_layer(self, position, x, y, width, height, form, name, pixels, is_group=False):
        info = LayerInfo(x, y, width, height, form, 1 if is_group else 0, 0)
        self._call("sti_capi_document_insert_layer", position, ctypes.byref(info), name.encode("utf-8"),
                   pixels, len(pixels))

    def set_fact(self, owner, name, data):
        self._call("sti_capi_document_set_fact", owner, name.encode("utf-8"), data, len(data))

    def saves_as_16bit(self):
        answer = ctypes.c_int32()
        self._call("sti_capi_document_saves_as_16bit", ctypes.byref(answer))
        return answer.value == 1

    def save(self):
        """The saved file's bytes and the lines to show the user."""
        saved = ctypes.c_void_p()
        self._call("sti_capi_document_save", ctypes.byref(saved))
        try:
            data, size, count = _u8p(), ctypes.c_uint64(), ctypes.c_uint32()
            self._library.call("sti_capi_saved_file", saved, ctypes.byref(data), ctypes.byref(size))
            self._library.call("sti_capi_saved_warning_count", saved, ctypes.byref(count))
            warnings = []
            for index in range(count.value):
                text = ctypes.c_char_p()
                self._library.call("sti_capi_saved_warning", saved, index, ctypes.byref(text))
                warnings.append(text.value.decode("utf-8", "replace"))
            return _block(data, size.value), warnings
        finally:
            self._library.free_saved(saved)
