"""Fills a new indexed image's colour map for the GIMP 3 plug-in.

libgimp's gimp_palette_set_colormap sets every entry in one call to GIMP,
but GIMP 3.0's introspection data types its colour map as a single byte, so
Python cannot reach it through GObject introspection. It is called here
through ctypes instead, on the C objects behind the Python ones (found by
the palette's resource id and the format's name). Where that cannot be done (a
library or a symbol not found), the entries are added one call each, which
gives the same colour map at about 4 ms an entry (1 s for 256).
"""
import ctypes

import gi

gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
gi.require_version("Babl", "0.1")
from gi.repository import Babl, Gegl, GLib  # noqa: E402

# The format of the colour map's bytes: red, green, blue, as in the file.
FORMAT = "R'G'B' u8"


def _loaded_library(namespace):
    """The already loaded C library behind an introspected namespace."""
    gi.require_version("GIRepository", "2.0")
    from gi.repository import GIRepository
    names = GIRepository.Repository.get_default().get_shared_library(namespace)
    if not names:
        raise OSError("no shared library is named for " + namespace)
    # The first is the namespace's own; the rest are what it needs.
    return ctypes.CDLL(names.split(",")[0])


def fill_in_one_call(image, colours):
    """Sets the colour map of `image` to `colours` (3 bytes an entry) in one
    call; False when that call cannot be made here or fails."""
    try:
        gimp = _loaded_library("Gimp")
        babl = _loaded_library("Babl")
        get_resource = gimp.gimp_resource_get_by_id
        set_colormap = gimp.gimp_palette_set_colormap
        babl_format = babl.babl_format
    except (OSError, AttributeError, ValueError, ImportError):
        return False
    get_resource.restype = ctypes.c_void_p
    get_resource.argtypes = [ctypes.c_int32]
    babl_format.restype = ctypes.c_void_p
    babl_format.argtypes = [ctypes.c_char_p]
    set_colormap.restype = ctypes.c_int
    set_colormap.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    palette = get_resource(image.get_palette().get_id())
    colour_format = babl_format(FORMAT.encode("ascii"))
    if not palette or not colour_format:
        return False
    return bool(set_colormap(palette, colour_format, bytes(colours), len(colours)))


def fill_by_entries(image, colours):
    """Adds the entries of `colours` to the image's empty colour map, one
    call to GIMP each."""
    palette = image.get_palette()
    rgb = Babl.format(FORMAT)
    for start in range(0, len(colours), 3):
        colour = Gegl.Color.new("black")
        colour.set_bytes(rgb, GLib.Bytes.new(colours[start:start + 3]))
        palette.add_entry(None, colour)


def fill(image, colours):
    """Sets the colour map of the new indexed `image` to `colours`."""
    if not fill_in_one_call(image, colours):
        fill_by_entries(image, colours)
