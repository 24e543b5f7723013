# The large font in GIMP 3 (run by large_font.sh through python-fu-eval,
# followed by a line run_large_font(FONT, EXPORTED)): opened through
# gimp-file-load and exported unchanged through the plug-in, each timed;
# the export checked against the file (byte for byte, else the same
# document: layers, names, offsets, pixels and facts); then the same
# layers, as the library gives them, made in a new image by this script
# alone, timed, to show what the plug-in adds to GIMP's own cost. The
# times are printed, never judged.
import os
import sys
import time

import gi

gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
gi.require_version("Babl", "0.1")
from gi.repository import Babl, Gegl, Gimp, Gio  # noqa: E402


def run_procedure(name, **arguments):
    procedure = Gimp.get_pdb().lookup_procedure(name)
    config = procedure.create_config()
    for key, value in arguments.items():
        config.set_property(key.replace("_", "-"), value)
    result = procedure.run(config)
    if result.index(0) != Gimp.PDBStatusType.SUCCESS:
        raise RuntimeError("%s failed: %s" % (name, result.index(1) if result.length() > 1 else ""))
    return [result.index(i) for i in range(1, result.length())]


def plug_in_modules():
    """The installed plug-in's binding of the C interface."""
    sys.path.insert(0, os.path.join(Gimp.directory(), "plug-ins", "file-sti"))
    import sti_capi
    return sti_capi


def layer_records(data):
    """What making the file's layers takes, bottom first, as the library
    gives them to the plug-in: name, type, place, size and bytes."""
    sti_capi = plug_in_modules()
    kinds = {sti_capi.PIXELS_INDEXED: Gimp.ImageType.INDEXED_IMAGE,
             sti_capi.PIXELS_INDEXED_ALPHA: Gimp.ImageType.INDEXEDA_IMAGE,
             sti_capi.PIXELS_RGB: Gimp.ImageType.RGB_IMAGE}
    with sti_capi.Document(sti_capi.Library(), data, "font") as document:
        records = []
        for index in range(document.info().layerCount):
            layer = document.layer(index)
            records.append((document.layer_name(index), kinds[layer.form], layer.x, layer.y, layer.width,
                            layer.height, document.layer_pixels(index)))
        return records


def make_layers(image, records):
    """The layers of `records` in a new image like `image`, as the plug-in
    makes them, bottom first; the seconds it took."""
    started = time.time()
    copy = Gimp.Image.new(image.get_width(), image.get_height(), image.get_base_type())
    copy.undo_disable()
    copy.set_palette(image.get_palette())
    for name, kind, x, y, width, height, pixels in records:
        layer = Gimp.Layer.new(copy, name, width, height, kind, 100.0, Gimp.LayerMode.NORMAL)
        copy.insert_layer(layer, None, 0)
        layer.set_offsets(x, y)
        buffer = layer.get_buffer()
        buffer.set(Gegl.Rectangle.new(0, 0, width, height), Babl.get_name(layer.get_format()), pixels)
        buffer.flush()
    seconds = time.time() - started
    copy.delete()
    return seconds


def document_summary(library, sti_capi, data, name):
    """Everything a document holds of a file: its layers and facts."""
    with sti_capi.Document(library, data, name) as document:
        info = document.info()
        layers = []
        for index in range(info.layerCount):
            layer = document.layer(index)
            layers.append((document.layer_name(index), layer.x, layer.y, layer.width, layer.height, layer.form,
                           document.layer_pixels(index), document.facts(index, layer.factCount)))
        return info.width, info.height, document.colormap(), layers, document.facts(sti_capi.IMAGE,
                                                                                     info.factCount)


def same_document(original, exported):
    sti_capi = plug_in_modules()
    library = sti_capi.Library()
    return document_summary(library, sti_capi, original, "original") == document_summary(library, sti_capi,
                                                                                          exported, "exported")


def run_large_font(font, exported):
    started = time.time()
    image = run_procedure("gimp-file-load", run_mode=Gimp.RunMode.NONINTERACTIVE, file=Gio.File.new_for_path(font))[0]
    opened = time.time() - started
    started = time.time()
    run_procedure("file-sti-export", run_mode=Gimp.RunMode.NONINTERACTIVE, image=image,
                  file=Gio.File.new_for_path(exported), options=None)
    saved = time.time() - started
    with open(font, "rb") as a, open(exported, "rb") as b:
        original, written = a.read(), b.read()
    records = layer_records(original)
    made = make_layers(image, records)
    if original == written:
        verdict = "byte for byte"
    elif same_document(original, written):
        verdict = "the same document, re-encoded"
    else:
        verdict = "DIFFERENT"
    print("large-font: %s: %d layers; open %.1f s, export %.1f s; a script making the same layers %.1f s"
          % (os.path.basename(font), len(records), opened, saved, made), flush=True)
    print("large-font: exported unchanged: %s" % verdict, flush=True)
    image.delete()
