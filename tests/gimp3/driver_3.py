# The GIMP 3 driver of the GIMP cases (tests/gimp/cases/gimp_cases.txt and
# tests/gimp3/gimp3_cases.txt): Python run by gimp-console-3.0 through
# python-fu-eval against the plug-in under test, the counterpart of the
# GIMP 2.10 driver (driver_2_10.scm), step for step. The session feeds this
# file on standard input followed by run_cases(PATH), PATH a JSON list of
# [NAME, [[KIND, ARG...], ...]] with file names made paths.
#
# Reports are printed one a line, as "sti|NAME|what|values..." (the tests
# read them as they read the 2.10 driver's); a step that fails reports
# "sti|NAME|KIND|error|message" and ends its case. Every image a case
# makes is deleted at its end, and the last line, "sti-result: done,
# images left N", says the script ran through.
import json
import os
import sys

import gi

gi.require_version("Gimp", "3.0")
gi.require_version("Gegl", "0.4")
gi.require_version("Babl", "0.1")
from gi.repository import Babl, Gegl, Gimp, Gio, GLib  # noqa: E402

_PDB = Gimp.get_pdb()
_RGB = Babl.format("R'G'B' u8")


class StepError(Exception):
    """A step that failed, with GIMP's message."""


def say(*parts):
    print("".join(str(part) for part in parts), flush=True)


def one_line(text):
    return str(text).replace("\n", " ")


def run_procedure(name, **arguments):
    """Runs the PDB procedure `name` as a script does; its return values
    after the status, or StepError with the message GIMP returned."""
    procedure = _PDB.lookup_procedure(name)
    if procedure is None:
        raise StepError("no procedure " + name)
    config = procedure.create_config()
    for key, value in arguments.items():
        config.set_property(key.replace("_", "-"), value)
    result = procedure.run(config)
    if result.index(0) != Gimp.PDBStatusType.SUCCESS:
        message = result.index(1) if result.length() > 1 else _PDB.get_last_error()
        raise StepError(message or "%s failed" % name)
    return [result.index(i) for i in range(1, result.length())]


def gfile(path):
    return Gio.File.new_for_path(path)


def layers_bottom_first(image):
    return list(reversed(image.get_layers()))


def raw_pixels(drawable, x, y, width, height):
    """The drawable's own bytes (an indexed layer's indices, not colours)."""
    rectangle = Gegl.Rectangle.new(x, y, width, height)
    name = Babl.get_name(drawable.get_format())
    return drawable.get_buffer().get(rectangle, 1.0, name, Gegl.AbyssPolicy.NONE)


def set_raw_pixel(drawable, x, y, channels):
    buffer = drawable.get_buffer()
    buffer.set(Gegl.Rectangle.new(x, y, 1, 1), Babl.get_name(drawable.get_format()), bytes(channels))
    buffer.flush()
    drawable.update(x, y, 1, 1)


def sample_points(width, height):
    """A few pixels of every layer: corners, centre and one more."""
    return [(0, 0), (width - 1, height - 1), (width // 2, height // 2), (width // 3, (2 * height) // 3)]


def pixel_text(layer, x, y):
    return "%d,%d:%s" % (x, y, " ".join(str(b) for b in raw_pixels(layer, x, y, 1, 1)))


def report_layer(name, index, layer):
    _, x, y = layer.get_offsets()
    width, height = layer.get_width(), layer.get_height()
    samples = " ".join(pixel_text(layer, px, py) for px, py in sample_points(width, height))
    say("sti|", name, "|layer|", index, "|", layer.get_name(), "|", x, "|", y, "|", width, "|", height, "|",
        "alpha" if layer.has_alpha() else "opaque", "|", samples)


def guide_marks(image):
    marks = []
    guide = image.find_next_guide(0)
    while guide:
        horizontal = image.get_guide_orientation(guide) == Gimp.OrientationType.HORIZONTAL
        marks.append(("h" if horizontal else "v") + str(image.get_guide_position(guide)))
        guide = image.find_next_guide(guide)
    return marks


def report_guides(name, image):
    say("sti|", name, "|guides|", " ".join(guide_marks(image)))


def report_parasites(name, owner_name, owner):
    """Every parasite of the image (owner "image") or of a layer (its
    index), its data in hex: GIMP 3's own report, beside the 2.10 ones."""
    for parasite_name in owner.get_parasite_list():
        data = bytes(value & 0xFF for value in owner.get_parasite(parasite_name).get_data())
        say("sti|", name, "|parasite|", owner_name, "|", parasite_name, "|", data.hex())


def colormap_hex(image):
    return b"".join(colour.get_bytes(_RGB).get_data() for colour in image.get_palette().get_colors()).hex()


def report_image(name, image):
    layers = layers_bottom_first(image)
    say("sti|", name, "|image|", int(image.get_base_type()), "|", image.get_width(), "|", image.get_height(), "|",
        len(layers))
    if image.get_base_type() == Gimp.ImageBaseType.INDEXED:
        say("sti|", name, "|colormap|", colormap_hex(image))
    report_guides(name, image)
    for index, layer in enumerate(layers):
        report_layer(name, index, layer)
    report_parasites(name, "image", image)
    for index, layer in enumerate(layers):
        report_parasites(name, index, layer)


class Case:
    """The case running: its name, the image its steps work on, and every
    image it made, all deleted at its end."""

    def __init__(self, name):
        self.name = name
        self.image = None
        self.images = []

    def use(self, image):
        self.images.append(image)
        self.image = image

    def layer(self, wanted):
        """A layer of the case's image: by name, or @bottom and @top."""
        layers = layers_bottom_first(self.image)
        if wanted == "@bottom":
            return layers[0]
        if wanted == "@top":
            return layers[-1]
        for layer in layers:
            if layer.get_name() == wanted:
                return layer
        raise StepError("no layer " + wanted)


def open_sti(path):
    """Opens a file as File > Open does: GIMP picks the loader."""
    return run_procedure("gimp-file-load", run_mode=Gimp.RunMode.NONINTERACTIVE, file=gfile(path))[0]


# The steps, by the names the lists use; each takes the case and the
# step's arguments.

def step_open(case, path):
    case.use(open_sti(path))


def step_open_by_name(case, path):
    """The plug-in's load procedure called by its name."""
    case.use(run_procedure("file-sti-load", run_mode=Gimp.RunMode.NONINTERACTIVE, file=gfile(path))[0])


def step_thumbnail(case, path):
    """The Open dialog's preview: the first non-empty page, the full size,
    and (GIMP 3's own line) the number of layers a whole open gives."""
    image, width, height, _, layers = run_procedure("file-sti-load-thumb", file=gfile(path), thumb_size=128)
    case.use(image)
    say("sti|", case.name, "|thumbnail|", image.get_width(), "|", image.get_height(), "|", width, "|", height)
    say("sti|", case.name, "|thumbnail-layers|", layers)


_IMAGE_MODES = {"rgb": Gimp.ImageBaseType.RGB, "gray": Gimp.ImageBaseType.GRAY,
                "indexed": Gimp.ImageBaseType.INDEXED}


def step_new_image(case, width, height, mode):
    case.use(Gimp.Image.new(width, height, _IMAGE_MODES[mode]))


def step_set_colormap(case, *channels):
    palette = case.image.get_palette()
    for start in range(0, len(channels), 3):
        colour = Gegl.Color.new("black")
        colour.set_bytes(_RGB, GLib.Bytes.new(bytes(channels[start:start + 3])))
        palette.add_entry(None, colour)


_LAYER_TYPES = {"indexeda": Gimp.ImageType.INDEXEDA_IMAGE, "rgb": Gimp.ImageType.RGB_IMAGE,
                "rgba": Gimp.ImageType.RGBA_IMAGE, "graya": Gimp.ImageType.GRAYA_IMAGE}


def step_add_layer(case, name, width, height, x, y, kind):
    """A new layer on top at x, y: "indexeda", "rgb", "rgba" or "graya"."""
    layer = Gimp.Layer.new(case.image, name, width, height, _LAYER_TYPES[kind], 100.0, Gimp.LayerMode.NORMAL)
    case.image.insert_layer(layer, None, 0)
    layer.set_offsets(x, y)


def step_set_pixel(case, layer, x, y, *channels):
    """One pixel's channels as the layer stores them: index and alpha, red,
    green and blue, gray and alpha."""
    set_raw_pixel(case.layer(layer), x, y, channels)


def step_move_layer(case, layer, dx, dy):
    moved = case.layer(layer)
    _, x, y = moved.get_offsets()
    moved.set_offsets(x + dx, y + dy)


def step_resize_canvas(case, grow_x, grow_y, shift_x, shift_y):
    """The canvas enlarged, the content (and guides) moved by the shift."""
    image = case.image
    image.resize(image.get_width() + grow_x, image.get_height() + grow_y, shift_x, shift_y)


def step_delete_guides(case):
    guide = case.image.find_next_guide(0)
    while guide:
        case.image.delete_guide(guide)
        guide = case.image.find_next_guide(0)


def step_add_guides(case, row, column):
    case.image.add_hguide(row)
    case.image.add_vguide(column)


def step_convert_indexed(case):
    """RGB to indexed, its few colours exactly."""
    case.image.convert_indexed(Gimp.ConvertDitherType.NONE, Gimp.ConvertPaletteType.GENERATE, 255, False, False, "")


def step_remove_layer(case, layer):
    case.image.remove_layer(case.layer(layer))


def step_raise_to_top(case, layer):
    case.image.raise_item_to_top(case.layer(layer))


def step_paste_layer(case, path):
    """A copy of the bottom layer of the file at `path` on top."""
    source = open_sti(path)
    try:
        copy = Gimp.Layer.new_from_drawable(layers_bottom_first(source)[0], case.image)
        case.image.insert_layer(copy, None, 0)
    finally:
        source.delete()


def step_copy_into_new_image(case):
    """A new indexed image of the image's size and colour map holding a copy
    of each of its layers in the same order, as Edit > Copy and Paste as
    New Layer into a new image leave them; the steps after work on it."""
    image = case.image
    copy = Gimp.Image.new(image.get_width(), image.get_height(), Gimp.ImageBaseType.INDEXED)
    case.use(copy)
    copy.set_palette(image.get_palette())
    for layer in layers_bottom_first(image):
        copy.insert_layer(Gimp.Layer.new_from_drawable(layer, copy), None, 0)


def step_detach_parasite(case, name):
    case.image.detach_parasite(name)


def step_background_from_entry(case, entry):
    """GIMP's background colour set to the colour map's entry, for the
    flattening steps (the case's context is its own)."""
    Gimp.context_set_background(case.image.get_palette().get_entry_color(entry))


def step_flatten_image(case):
    case.image.flatten()


def step_remove_alpha(case, layer):
    """Layer > Transparency > Remove Alpha Channel."""
    case.layer(layer).flatten()


def step_resize_layer(case, layer, by, dx, dy):
    """The layer's boundary resized in place, as Layer > Layer Boundary
    Size does; the new area is transparent."""
    resized = case.layer(layer)
    resized.resize(resized.get_width() + by, resized.get_height() + by, dx, dy)


def step_autocrop_layer(case, layer):
    """Layer > Crop to Content, on the selected layer."""
    cropped = case.layer(layer)
    case.image.set_selected_layers([cropped])
    case.image.autocrop_selected_layers(cropped)


_MASKS = {"black": Gimp.AddMaskType.BLACK, "white": Gimp.AddMaskType.WHITE}


def step_add_mask(case, layer, fill):
    """A layer mask, all black (hides the layer) or all white."""
    masked = case.layer(layer)
    masked.add_mask(masked.create_mask(_MASKS[fill]))


def step_add_group(case, name):
    """An empty layer group on top."""
    group = Gimp.GroupLayer.new(case.image, name)
    case.image.insert_layer(group, None, 0)


def step_report_image(case):
    report_image(case.name, case.image)


def step_report_layer(case, layer):
    report_layer(case.name, 0, case.layer(layer))


def step_report_guides(case):
    report_guides(case.name, case.image)


def step_save(case, path):
    """The plug-in's export procedure called by its name, as a script
    calls it (the names of some saves have no extension)."""
    try:
        run_procedure("file-sti-export", run_mode=Gimp.RunMode.NONINTERACTIVE, image=case.image, file=gfile(path),
                      options=None)
    except StepError as error:
        say("sti|", case.name, "|save|error|", one_line(error))
    else:
        say("sti|", case.name, "|save|ok")


def step_save_xcf(case, path):
    run_procedure("gimp-xcf-save", run_mode=Gimp.RunMode.NONINTERACTIVE, image=case.image, file=gfile(path))


def step_compare_colormap_fills(case):
    """The plug-in's two ways of filling a colour map (colormap_fill.py in
    the installed plug-in's folder), each on a new image, with 256 entries
    of which some repeat: whether the one-call way could be taken here,
    and both colour maps."""
    sys.path.insert(0, os.path.join(Gimp.directory(), "plug-ins", "file-sti"))
    import colormap_fill
    colours = bytes((entry * 37 + channel * 101) % 256 if entry % 50 else 7 for entry in range(256)
                    for channel in range(3))
    say("sti|", case.name, "|colormap-expected|", colours.hex())
    one_call = Gimp.Image.new(2, 2, Gimp.ImageBaseType.INDEXED)
    case.use(one_call)
    say("sti|", case.name, "|colormap-one-call|", "taken" if colormap_fill.fill_in_one_call(one_call, colours)
        else "not taken", "|", colormap_hex(one_call))
    by_entries = Gimp.Image.new(2, 2, Gimp.ImageBaseType.INDEXED)
    case.use(by_entries)
    colormap_fill.fill_by_entries(by_entries, colours)
    say("sti|", case.name, "|colormap-by-entries|", colormap_hex(by_entries))


STEPS = {
    "open": step_open, "open-by-name": step_open_by_name, "open-saved": step_open, "thumbnail": step_thumbnail,
    "new-image": step_new_image, "set-colormap": step_set_colormap, "add-layer": step_add_layer,
    "set-pixel": step_set_pixel, "move-layer": step_move_layer, "resize-canvas": step_resize_canvas,
    "delete-guides": step_delete_guides, "add-guides": step_add_guides, "convert-indexed": step_convert_indexed,
    "remove-layer": step_remove_layer, "raise-to-top": step_raise_to_top, "paste-layer": step_paste_layer,
    "copy-into-new-image": step_copy_into_new_image, "detach-parasite": step_detach_parasite,
    "background-from-entry": step_background_from_entry, "flatten-image": step_flatten_image,
    "remove-alpha": step_remove_alpha, "resize-layer": step_resize_layer, "autocrop-layer": step_autocrop_layer,
    "add-mask": step_add_mask, "add-group": step_add_group, "report-image": step_report_image,
    "report-layer": step_report_layer, "report-guides": step_report_guides, "save": step_save,
    "save-xcf": step_save_xcf, "compare-colormap-fills": step_compare_colormap_fills,
}


def run_case(name, steps):
    """Runs each step in turn until one fails."""
    case = Case(name)
    Gimp.context_push()
    try:
        for kind, *arguments in steps:
            step = STEPS.get(kind)
            try:
                if step is None:
                    raise StepError("no step " + kind)
                step(case, *arguments)
            except (StepError, GLib.Error, IndexError, KeyError, TypeError, ValueError) as error:
                message = error.message if isinstance(error, GLib.Error) else str(error)
                say("sti|", name, "|", kind, "|error|", one_line(message))
                break
    finally:
        Gimp.context_pop()
        for image in case.images:
            if image.is_valid():
                image.delete()


def run_cases(path):
    with open(path, encoding="utf-8") as stream:
        cases = json.load(stream)
    for name, steps in cases:
        run_case(name, steps)
    say("sti-result: done, images left ", len(Gimp.get_images()))
