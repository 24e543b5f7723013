// The sprite document: an STI file as an image editor holds it, in plain
// types that know nothing of any editor. sprite_open.h makes one from a
// file's bytes, sprite_save.h makes a file's bytes from one; a front end
// (the GIMP plug-ins, the C interface) only moves what is here into its
// editor and back, and holds no rule of its own.
//
// What a document holds:
//
// - The canvas: its size, and guides. An opened sprite's canvas holds every
//   page at its offsets and the offsets' origin, marked by one horizontal
//   and one vertical guide. A save takes the origin on each axis from the
//   only guide of that orientation, else from the origin kept at open (the
//   fact sti-origin), else the canvas's top left corner.
// - The layers in stack order, bottom first: page 0 of an opened sprite is
//   layers[0]. Each has a name, its top-left corner on the canvas, its
//   size, its pixels and its facts. An opened indexed page is a layer
//   "Page N (replace)" of index and alpha pairs (index 0 at alpha 0, every
//   other index at 255); an empty page is a 1 x 1 transparent layer
//   "Page N (empty)" at its offsets whose fact sti-empty-page keeps its
//   size. A 16-bit file is one RGB layer "Picture".
// - The colour map of an indexed document (the file's 256 entries at open;
//   1 to 256 entries at save: up to 255 are written from entry 1 on,
//   behind a black entry 0 for transparency).
// - Facts: what the file holds that an editor has no field for, as named
//   byte blocks, the image's and each layer's. A GIMP front end keeps each
//   as a persistent parasite of that name, so the names and bytes below are
//   exactly the parasites an XCF saved by the GIMP 2.10 plug-in carries,
//   and such an XCF still exports the same file:
//
//     sti-form           image  "indexed" or "rgb565": the pixel form opened
//     sti-origin         image  "X Y": the offsets' origin on the canvas at open
//     sti-header-size    image  "W H": the header's width and height
//     sti-header         image  the 64-byte header as opened, for the bytes no
//                               reader interprets (the codec's preserved header)
//     sti-header-follows image  "page": the file had one page, of the header's
//                               size; saved as one page, the header takes that
//                               page's new size
//     sti-app-data       image  the application data block, raw, when it is not
//                               kept per page
//     sti-app-pages      image  the page count that block came with, decimal
//     sti-app-records    image  "16": the block is kept one record per page
//     sti-app-record     layer  the page's 16-byte record, raw
//     sti-empty-page     layer  "W H": the empty page the 1 x 1 layer stands for
//
//   "A B" texts are two decimal integers and one space. A fact of another
//   name is carried by a front end but ignored here; a damaged one is
//   treated as absent.
// - For the 16-bit form only, the picture a save writes: the image as one
//   RGB picture of the canvas's size, composed by the editor (a GIMP front
//   end flattens a copy of the image). An opened 16-bit file gives its
//   pixels both as its one layer and as the picture, so that a document
//   saved unchanged gives the same file.
//
// Transparency comes only from alpha: a pixel with alpha below 128 is
// transparent, every other pixel is opaque, and a layer without alpha is
// opaque everywhere. An opaque pixel of colour-map entry 0 (which STI keeps
// for transparency) in a 256-entry colour map takes the lowest other entry
// of entry 0's colour; when there is none the save is refused, naming the
// layer, the pixel and its colour.
#ifndef STI_SPRITE_DOCUMENT_H
#define STI_SPRITE_DOCUMENT_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace sti_sprite {

// The image's mode, as the editor holds it. A save writes an indexed image
// as a sprite, and an image whose sti-form is "rgb565" as a 16-bit picture
// whatever its mode; any other image is refused.
enum SpriteMode : uint32_t {
    kModeIndexed = 0,
    kModeRgb = 1,
    kModeGray = 2,
};

// How a layer's pixels are laid out, rows top to bottom, no padding.
enum SpritePixels : uint32_t {
    kPixelsNone = 0,          // no pixels given: the layer counts for its name and facts only
    kPixelsIndexed = 1,       // 1 byte a pixel: a colour-map index; no alpha, so opaque
    kPixelsIndexedAlpha = 2,  // 2 bytes a pixel: index, then alpha
    kPixelsRgb = 3,           // 3 bytes a pixel: red, green, blue; opaque
};

// Bytes a pixel of `form` takes (0 for kPixelsNone or an unknown form).
uint32_t bytes_per_pixel(SpritePixels form);

enum SpriteGuideOrientation : uint32_t {
    kGuideHorizontal = 0,  // a line across: its position is a row
    kGuideVertical = 1,    // a line down: its position is a column
};

struct SpriteGuide {
    SpriteGuideOrientation orientation = kGuideHorizontal;
    int32_t position = 0;  // from the canvas's top or left edge
};

// A named byte block (the list above).
struct SpriteFact {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct SpriteLayer {
    std::string name;
    int32_t x = 0;  // the layer's top-left corner on the canvas
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    SpritePixels form = kPixelsNone;
    std::vector<uint8_t> pixels;  // width x height x bytes_per_pixel(form)
    bool isGroup = false;         // a layer group: an STI page is one layer, so a save refuses it
    std::vector<SpriteFact> facts;
};

struct SpriteDocument {
    SpriteMode mode = kModeIndexed;
    uint32_t width = 0;  // the canvas
    uint32_t height = 0;
    std::vector<SpriteGuide> guides;   // in the editor's order
    std::vector<uint8_t> colormap;     // indexed: 3 bytes (red, green, blue) an entry
    std::vector<SpriteLayer> layers;   // bottom first
    std::vector<SpriteFact> facts;     // the image's
    std::vector<uint8_t> picture;      // 16-bit form: width x height x 3 (red, green, blue)
};

// The fact called `name` in `facts`, or null.
const SpriteFact* find_fact(const std::vector<SpriteFact>& facts, const std::string& name);

}  // namespace sti_sprite

#endif
