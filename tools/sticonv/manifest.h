// sti.json, the manifest of an exported folder: the header's size, the
// palette, the application data's file and the pages in table order. Export
// writes it; import reads it back, also after hand edits (pages added,
// removed or reordered, offsets changed), so every field is checked.
//
//   {
//     "kind": "indexed ETRLE",            what the file was; not read back
//     "width": 640, "height": 480,        the header's size, 1 to 65535
//     "appData": "appdata.bin",           only when the file has any
//     "palette": [[0, 0, 0], ...],        256 entries of red, green, blue
//     "pages": [                          1 to 65535 entries
//       {"png": "page-00000.png", "width": 47, "height": 92, "x": -25, "y": -83},
//       {"png": null, "width": 0, "height": 0, "x": 0, "y": 0}
//     ]
//   }
//
// x and y are the table entry's two preserved fields read as signed 16-bit
// offsets (-32768 to 32767; 32768 to 65535 are taken as the raw field). A
// page with a PNG takes the PNG's size, its width and height are for
// reading only; a page without one is empty and must have a width or
// height of 0. File names are plain names inside the folder.
#ifndef STICONV_MANIFEST_H
#define STICONV_MANIFEST_H

#include <stdint.h>

#include <string>
#include <vector>

namespace sticonv {

struct ManifestPage {
    std::string png;  // file name in the folder; empty for an empty page
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t preserved1 = 0;  // "x"
    uint16_t preserved2 = 0;  // "y"
};

struct Manifest {
    std::string kind;    // written by export, ignored by import
    uint16_t width = 0;  // the header's size
    uint16_t height = 0;
    uint8_t palette[768] = {};
    std::string appData;  // file name of the application data; empty for none
    std::vector<ManifestPage> pages;
};

const char kManifestName[] = "sti.json";

// The manifest as JSON text, one palette entry and one page per line.
std::string write_manifest(const Manifest& manifest);

// Parses and checks JSON text; *error names the first fault and where it
// is ("pages[3].x must be ...").
bool read_manifest(const std::string& text, Manifest* manifest, std::string* error);

}  // namespace sticonv

#endif
