"""Builds a C interface sprite document from a GIMP 3 image, for export.

The image is the export options' copy: already indexed, masks and filters
merged. This moves its colour map, layers, guides and parasites into the
document; the library decides what the file holds.
"""
import gi

gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
gi.require_version("Babl", "0.1")
from gi.repository import Babl, Gegl, Gimp  # noqa: E402

import sti_capi  # noqa: E402

_MODE = {
    Gimp.ImageBaseType.INDEXED: sti_capi.MODE_INDEXED,
    Gimp.ImageBaseType.RGB: sti_capi.MODE_RGB,
    Gimp.ImageBaseType.GRAY: sti_capi.MODE_GRAY,
}


def unsigned_bytes(data):
    """Parasites give their data as signed bytes."""
    return bytes(value & 0xFF for value in data)


def copy_facts(document, owner_index, owner):
    for name in owner.get_parasite_list():
        document.set_fact(owner_index, name, unsigned_bytes(owner.get_parasite(name).get_data()))


def colormap(image):
    rgb = Babl.format("R'G'B' u8")
    return b"".join(colour.get_bytes(rgb).get_data() for colour in image.get_palette().get_colors())


def guides(image):
    result = []
    guide = image.find_next_guide(0)
    while guide:
        orientation = image.get_guide_orientation(guide)
        kind = (sti_capi.GUIDE_HORIZONTAL if orientation == Gimp.OrientationType.HORIZONTAL
                else sti_capi.GUIDE_VERTICAL)
        result.append((kind, image.get_guide_position(guide)))
        guide = image.find_next_guide(guide)
    return result


def layer_pixels(layer):
    width, height = layer.get_width(), layer.get_height()
    rectangle = Gegl.Rectangle.new(0, 0, width, height)
    return layer.get_buffer().get(rectangle, 1.0, Babl.get_name(layer.get_format()), Gegl.AbyssPolicy.NONE)


def add_named_layer(document, position, layer):
    """A layer that counts for its name, place and facts, not its pixels."""
    _, x, y = layer.get_offsets()
    document.insert_layer(position, x, y, layer.get_width(), layer.get_height(), sti_capi.PIXELS_NONE,
                          layer.get_name(), b"", is_group=layer.is_group())
    copy_facts(document, position, layer)


def add_layer(document, position, layer):
    if layer.is_group():
        # The document holds the group without pixels; its save refuses it.
        add_named_layer(document, position, layer)
        return
    _, x, y = layer.get_offsets()
    form = sti_capi.PIXELS_INDEXED_ALPHA if layer.has_alpha() else sti_capi.PIXELS_INDEXED
    document.insert_layer(position, x, y, layer.get_width(), layer.get_height(), form, layer.get_name(),
                          layer_pixels(layer))
    copy_facts(document, position, layer)


def picture_rgb(image):
    """The flattened image's pixels as red, green, blue bytes."""
    layer = image.get_layers()[0]
    rectangle = Gegl.Rectangle.new(0, 0, image.get_width(), image.get_height())
    return layer.get_buffer().get(rectangle, 1.0, "R'G'B' u8", Gegl.AbyssPolicy.NONE)


def fill_document(document, image, shown):
    """Moves everything of `image`, the export options' copy of the image
    `shown`, into the empty `document`. A 16-bit picture's copy is one
    flattened layer: the layers, with their facts, come from `shown`."""
    document.set_canvas(_MODE[image.get_base_type()], image.get_width(), image.get_height())
    copy_facts(document, sti_capi.IMAGE, image)
    document.set_guides(guides(image))
    if image.get_base_type() == Gimp.ImageBaseType.INDEXED:
        document.set_colormap(colormap(image))
    # GIMP lists layers top first; the document holds them bottom first.
    if document.saves_as_16bit():
        document.set_picture(picture_rgb(image))
        for position, layer in enumerate(reversed(shown.get_layers())):
            add_named_layer(document, position, layer)
        return
    for position, layer in enumerate(reversed(image.get_layers())):
        add_layer(document, position, layer)


def saves_as_16bit(image):
    """Whether the library saves `image` as a 16-bit picture, judged from
    its parasites, before GIMP's export options prepare it."""
    library = sti_capi.Library()
    document = sti_capi.Document.new(library)
    with document:
        copy_facts(document, sti_capi.IMAGE, image)
        return document.saves_as_16bit()


def export_bytes(image, shown):
    """The file's bytes for `image`, the export options' copy of the image
    `shown`, and the lines to show the user."""
    library = sti_capi.Library()
    document = sti_capi.Document.new(library)
    with document:
        fill_document(document, image, shown)
        return document.save()
