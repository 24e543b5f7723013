#!/usr/bin/env python3
"""GIMP 3 plug-in for STI files (the palette-indexed sprites of an old
tactical game). It moves pixels, names, offsets, guides and kept facts
between GIMP and the C interface's sprite documents; the library beside
this file holds every rule of how a file becomes an image.

Two load procedures: one claims the extension .sti (in any case) at a
negative priority, so that it is chosen before GIMP's raw placeholder that
claims the same extension without a magic; the other claims the "STCI"
magic at offset 0 for files of any other name.
"""
import os
import sys
import tempfile

import gi

gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
gi.require_version("Babl", "0.1")
from gi.repository import Babl, Gegl, Gimp, GLib, GObject  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import colormap_fill  # noqa: E402
import sti_capi  # noqa: E402
import sti_export  # noqa: E402

LOAD_BY_EXTENSION = "file-sti-load"
LOAD_BY_MAGIC = "file-sti-load-by-content"
THUMBNAIL = "file-sti-load-thumb"
EXPORT = "file-sti-export"

# What the export options hand the export: a sprite's layers as indexed
# layers with alpha (RGB and grayscale images converted by GIMP, masks and
# filters merged); an image opened from a 16-bit file flattened to RGB.
SPRITE_CAPABILITIES = (Gimp.ExportCapabilities.CAN_HANDLE_INDEXED | Gimp.ExportCapabilities.CAN_HANDLE_ALPHA
                       | Gimp.ExportCapabilities.CAN_HANDLE_LAYERS)
PICTURE_CAPABILITIES = Gimp.ExportCapabilities.CAN_HANDLE_RGB
# Lower wins among load procedures of one extension.
EXTENSION_PRIORITY = -100

_IMAGE_BASE = {
    sti_capi.MODE_INDEXED: Gimp.ImageBaseType.INDEXED,
    sti_capi.MODE_RGB: Gimp.ImageBaseType.RGB,
    sti_capi.MODE_GRAY: Gimp.ImageBaseType.GRAY,
}

# A layer's pixel form in the document -> its GIMP layer type, per image mode.
_LAYER_TYPE = {
    sti_capi.PIXELS_INDEXED: Gimp.ImageType.INDEXED_IMAGE,
    sti_capi.PIXELS_INDEXED_ALPHA: Gimp.ImageType.INDEXEDA_IMAGE,
    sti_capi.PIXELS_RGB: Gimp.ImageType.RGB_IMAGE,
}


def signed_bytes(data):
    """Parasites take their data as signed bytes."""
    return [value - 256 if value > 127 else value for value in data]


def attach_facts(owner, facts):
    for name, data in facts:
        owner.attach_parasite(Gimp.Parasite.new(name, Gimp.PARASITE_PERSISTENT, signed_bytes(data)))


def add_layer(image, document, index):
    info = document.layer(index)
    if info.isGroup or info.form not in _LAYER_TYPE:
        raise sti_capi.CapiError("Layer %d has a form GIMP cannot hold." % index)
    layer = Gimp.Layer.new(image, document.layer_name(index), info.width, info.height,
                           _LAYER_TYPE[info.form], 100.0, Gimp.LayerMode.NORMAL)
    # Layers come bottom first: each new one goes on top.
    image.insert_layer(layer, None, 0)
    layer.set_offsets(info.x, info.y)
    buffer = layer.get_buffer()
    buffer.set(Gegl.Rectangle.new(0, 0, info.width, info.height), Babl.get_name(layer.get_format()),
               document.layer_pixels(index))
    buffer.flush()
    attach_facts(layer, document.facts(index, info.factCount))


def add_guides(image, document, count):
    for index in range(count):
        guide = document.guide(index)
        if guide.orientation == sti_capi.GUIDE_HORIZONTAL:
            image.add_hguide(guide.position)
        else:
            image.add_vguide(guide.position)


def image_from_document(document):
    info = document.info()
    image = Gimp.Image.new(info.width, info.height, _IMAGE_BASE[info.mode])
    # Without undo steps each new layer costs the same; with them each
    # costs more than the last (a 7,108-page font: 17 s, not 48 s).
    image.undo_disable()
    try:
        if info.mode == sti_capi.MODE_INDEXED:
            colormap_fill.fill(image, document.colormap())
        for index in range(info.layerCount):
            add_layer(image, document, index)
        add_guides(image, document, info.guideCount)
        attach_facts(image, document.facts(sti_capi.IMAGE, info.factCount))
    except Exception:
        image.delete()
        raise
    image.undo_enable()
    return image, [document.warning(index) for index in range(info.warningCount)]


def system_error(what, path, failure):
    """The message of a failed file operation, worded as the GIMP 2.10
    plug-in words it."""
    return "%s '%s': %s" % (what, path, failure.strerror or failure)


def read_file(path):
    try:
        with open(path, "rb") as stream:
            return stream.read()
    except OSError as failure:
        raise sti_capi.CapiError(system_error("Could not read", path, failure)) from failure


def load_image(path):
    """The image of the file at `path`, and what the open had to say."""
    library = sti_capi.Library()
    with sti_capi.Document(library, read_file(path), os.path.basename(path)) as document:
        return image_from_document(document)


def full_layer_count(library, data):
    """How many layers the whole file opens as, for the Open dialog's
    preview line: a layer for every page of a sprite, empty ones included,
    one for a single picture (the file is parsed, no page decoded)."""
    info = library.file_info(data)
    return info.pageCount if info.form == sti_capi.FORM_ETRLE else 1


def load_thumbnail(path):
    """The preview image of the file at `path`, the full image's size and
    its number of layers."""
    library = sti_capi.Library()
    data = read_file(path)
    layer_count = full_layer_count(library, data)
    document, width, height = sti_capi.Document.thumbnail(library, data)
    with document:
        image, _ = image_from_document(document)
    return image, width, height, layer_count


def failure(procedure, reason):
    """The procedure's error return; `reason` a message or an exception."""
    message = reason.message if isinstance(reason, GLib.Error) else str(reason)
    error = GLib.Error.new_literal(GLib.file_error_quark(), message, 0)
    return procedure.new_return_values(Gimp.PDBStatusType.EXECUTION_ERROR, error)


def run_load(procedure, run_mode, file, metadata, flags, config, data):
    path = file.get_path()
    if path is None:
        return failure(procedure, "Only local files can be opened as STI."), flags
    try:
        image, warnings = load_image(path)
    except (OSError, GLib.Error, sti_capi.CapiError) as error:
        return failure(procedure, error), flags
    for warning in warnings:
        Gimp.message(warning)
    values = Gimp.ValueArray.new_from_values([
        GObject.Value(Gimp.PDBStatusType, Gimp.PDBStatusType.SUCCESS),
        GObject.Value(Gimp.Image, image),
    ])
    return values, flags


# A name may be 255 bytes long; the temporary name beside it adds
# ".partial-" and mkstemp's 8 characters.
_LONGEST_NAME = 255
_PARTIAL = b".partial-"
_RANDOM_CHARACTERS = 8


def temporary_prefix(name):
    """The start of the temporary name beside `name` (bytes): the name,
    its end cut at a character boundary when the suffix would not fit."""
    room = _LONGEST_NAME - len(_PARTIAL) - _RANDOM_CHARACTERS
    end = min(len(name), room)
    while 0 < end < len(name) and (name[end] & 0xC0) == 0x80:
        end -= 1
    return name[:end] + _PARTIAL


def write_file(path, data):
    """Writes a new file beside the target, then renames it over the target,
    so that a failed write (a full disk) leaves the old file as it was. The
    new file's name is made by mkstemp, which creates it exclusively: a
    link or pipe planted beside the target is never followed."""
    folder, name = os.path.split(os.path.abspath(path))
    try:
        handle, partial = tempfile.mkstemp(prefix=temporary_prefix(os.fsencode(name)), dir=os.fsencode(folder))
    except OSError as failure:
        raise sti_capi.CapiError(system_error("Could not write", path, failure)) from failure
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
        # mkstemp makes the file private; the target gets the usual mode.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(partial, 0o666 & ~umask)
        os.replace(partial, os.fsencode(path))
    except OSError as failure:
        try:
            os.remove(partial)
        except OSError:
            pass  # the write's failure is the one to report
        raise sti_capi.CapiError(system_error("Could not write", path, failure)) from failure


def run_export(procedure, run_mode, image, file, options, metadata, config, data):
    path = file.get_path()
    if path is None:
        return failure(procedure, "Only local files can be exported as STI.")
    try:
        as_picture = sti_export.saves_as_16bit(image)
    except sti_capi.CapiError as error:
        return failure(procedure, error)
    capabilities = PICTURE_CAPABILITIES if as_picture else SPRITE_CAPABILITIES
    options.set_property("capabilities", capabilities)
    export_result, exported = options.get_image(image)
    try:
        data, warnings = sti_export.export_bytes(exported, image)
        write_file(path, data)
    except (OSError, GLib.Error, sti_capi.CapiError) as error:
        return failure(procedure, error)
    finally:
        if export_result == Gimp.ExportReturn.EXPORT:
            exported.delete()
    for warning in warnings:
        Gimp.message(warning)
    return procedure.new_return_values(Gimp.PDBStatusType.SUCCESS, None)


def create_export_procedure(plug_in, name):
    procedure = Gimp.ExportProcedure.new(plug_in, name, Gimp.PDBProcType.PLUGIN, False, run_export, None)
    procedure.set_image_types("*")
    procedure.set_menu_label("STI sprite")
    procedure.set_documentation("Exports an STI sprite or picture",
                                "Writes every layer as a page at its offsets, or a 16-bit picture.", name)
    procedure.set_attribution("STI tools", "STI tools", "2027")
    procedure.set_mime_types("image/x-sti")
    procedure.set_extensions("sti")
    procedure.set_capabilities(SPRITE_CAPABILITIES, None, None)
    return procedure


def run_thumbnail(procedure, file, size, config, data):
    path = file.get_path()
    if path is None:
        return failure(procedure, "Only local files can be opened as STI.")
    try:
        image, width, height, layer_count = load_thumbnail(path)
    except (OSError, GLib.Error, sti_capi.CapiError) as error:
        return failure(procedure, error)
    layer = image.get_layers()[0]
    return Gimp.ValueArray.new_from_values([
        GObject.Value(Gimp.PDBStatusType, Gimp.PDBStatusType.SUCCESS),
        GObject.Value(Gimp.Image, image),
        GObject.Value(GObject.TYPE_INT, width),
        GObject.Value(GObject.TYPE_INT, height),
        GObject.Value(Gimp.ImageType, layer.type()),
        GObject.Value(GObject.TYPE_INT, layer_count),
    ])


def create_thumbnail_procedure(plug_in, name):
    procedure = Gimp.ThumbnailProcedure.new(plug_in, name, Gimp.PDBProcType.PLUGIN, run_thumbnail, None)
    procedure.set_documentation("Previews an STI file",
                                "The first page with a size, or a 16-bit file's picture.", name)
    procedure.set_attribution("STI tools", "STI tools", "2027")
    return procedure


class StiPlugIn(Gimp.PlugIn):
    def do_set_i18n(self, name):
        # No translations are shipped.
        return False

    def do_query_procedures(self):
        # The thumbnail procedure first: the load procedures name it.
        return [THUMBNAIL, LOAD_BY_EXTENSION, LOAD_BY_MAGIC, EXPORT]

    def do_create_procedure(self, name):
        if name == THUMBNAIL:
            return create_thumbnail_procedure(self, name)
        if name == EXPORT:
            return create_export_procedure(self, name)
        procedure = Gimp.LoadProcedure.new(self, name, Gimp.PDBProcType.PLUGIN, run_load, None)
        procedure.set_menu_label("STI sprite")
        procedure.set_documentation("Opens an STI sprite or picture",
                                    "Opens every page of an STI file as a layer at its offsets.", name)
        procedure.set_attribution("STI tools", "STI tools", "2027")
        procedure.set_mime_types("image/x-sti")
        procedure.set_thumbnail_loader(THUMBNAIL)
        if name == LOAD_BY_EXTENSION:
            procedure.set_extensions("sti")
            procedure.set_priority(EXTENSION_PRIORITY)
        else:
            procedure.set_magics("0,string,STCI")
        return procedure


Gimp.main(StiPlugIn.__gtype__, sys.argv)
