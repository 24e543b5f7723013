// Saving from the host program: a new document made from a PNG, and the
// open-edit-save of an STI page that keeps the revert snapshot.
#ifndef STIHOST_SAVE_SEQUENCE_H
#define STIHOST_SAVE_SEQUENCE_H

#include <stdint.h>

#include <string>

#include "host.h"
#include "png_files.h"

enum class SaveMode { rgb, gray, indexed };

// "rgb", "gray" or "indexed"; false for anything else.
bool ParseSaveMode(const std::string& text, SaveMode* mode);

// The document the editor would hold for `png` in `mode`, taking the PNG's
// samples when they are laid out as its planes. Transparency is alpha 0;
// any other alpha is opaque. A PNG without alpha gives a document without
// a transparency plane, as the editor's flattened picture has none.
//   rgb:     planes R, G, B and the alpha as transparency plane 3.
//   gray:    the luminance (77 R + 150 G + 29 B + 128) >> 8, and the alpha
//            as transparency plane 1.
//   indexed: a colour table of the PNG's own opaque colours in order of
//            first appearance in the entries other than `transparentIndex`
//            (0..255), at most 255 of them; transparent pixels take
//            `transparentIndex`. The document always names its transparent
//            index, so no opaque colour ends up as the file's index 0.
// False, with a message, when the PNG does not fit the mode.
bool DocumentFromPng(PngImage&& png, SaveMode mode, int32_t transparentIndex, Document* document,
                     std::string* error);

// Puts `png` into an RGB document with transparency plane 3 (as an opened
// STI is), at the PNG's size: a different size is a canvas resize.
bool ReplacePixels(const PngImage& png, Document* document, std::string* error);

// Opens `input` as the open command does (page given, or the dialog's
// choice when `page` is null), puts `replacement` into the document when
// there is one, and saves to `output` with the revert snapshot the open
// left, as a user who opens, edits and saves does. Returns the first
// non-zero result with a message; *hostFailed tells whether the host, not
// the module, failed (a file, the environment or the replacement).
int16_t RunEdit(Host& host, const std::string& input, const std::string& output, const char* page,
                const PngImage* replacement, std::string* error, bool* hostFailed = nullptr);

#endif
