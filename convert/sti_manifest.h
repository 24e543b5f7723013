// sti.json, the manifest of an exported folder: the file's form, the
// header's size, the palette, the application data's file and the pages in
// table order. Export writes it; import reads it back, also after hand
// edits (pages added, removed or reordered, offsets changed), so every
// field is checked.
//
//   {
//     "kind": "indexed ETRLE",            the form the file is written in
//     "file": "flame.sti",                the file's own name, for a batch import
//     "width": 640, "height": 480,        the header's size, 1 to 65535
//     "unpackedSize": 6144000,            header bytes the format does not
//     "extraFlags": 1,                    interpret (header_bytes.h), kept so
//     "headerBytes": "00000000 08...",    the file comes back byte for byte
//     "appData": "appdata.bin",           only when the file has any, and
//     "appDataPages": 12,                 not per page; the file's page count
//     "palette": [[0, 0, 0], ...],        256 entries of red, green, blue
//     "pages": [                          1 to 65535 entries
//       {"png": "page-00000.png", "width": 47, "height": 92, "x": -25, "y": -83,
//        "appData": "0c000000..."},     the page's record (app_records.h)
//       {"png": null, "width": 0, "height": 0, "x": 0, "y": 0}
//     ]
//   }
//
// x and y are the table entry's two preserved fields read as signed 16-bit
// offsets (-32768 to 32767; 32768 to 65535 are taken as the raw field). A
// page with a PNG takes the PNG's size, its width and height are for
// reading only; a page without one is empty and must have a width or
// height of 0. File names are plain names inside the folder.
//
// "kind" "16-bit RGB (5-6-5)" (or "16-bit RGB", as exports wrote it before
// 16-bit files could be imported) makes a 16-bit RGB file: no palette (one
// given is not used), one page with a PNG and no offsets, which gives the
// picture and the header its size; headerBytes holds that form's bytes and
// unpackedSize, always 2 x width x height there, is refused. Any other
// kind is indexed ETRLE: "indexed ETRLE", "indexed uncompressed" (written
// as ETRLE) or none.
//
// A manifest without the header keys (older exports) builds the header as
// the codec's writer does; each key given replaces its part. extraFlags
// holds the flag bits besides the form's (0x04, 0x08, 0x10, 0x20), and one
// of those is refused, since it would change the form the file is written
// in.
#ifndef CONVERT_STI_MANIFEST_H
#define CONVERT_STI_MANIFEST_H

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "byte_vector.h"
#include "failure.h"
#include "sti/sti.h"

namespace sticonv {

// One page's application data record, when the block is kept per page.
const size_t kAppRecordSize = 16;
using AppRecord = std::array<uint8_t, kAppRecordSize>;

struct ManifestPage {
    std::string png;  // file name in the folder; empty for an empty page
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t preserved1 = 0;  // "x"
    uint16_t preserved2 = 0;  // "y"
    std::optional<AppRecord> appData;  // the page's record, when given
};

struct Manifest {
    std::string kind;                  // as written; `form` says what it means
    uint32_t form = STI_FORM_INDEXED;  // or STI_FORM_RGB16 for a 16-bit RGB file
    std::string fileName;              // "file": a plain name; empty when absent
    uint16_t width = 0;                // the header's size
    uint16_t height = 0;
    // The form's uninterpreted header bytes, each part when given.
    std::optional<uint32_t> unpackedSize;             // indexed form only
    std::optional<uint32_t> extraFlags;
    std::optional<std::vector<uint8_t>> headerBytes;  // sti_preserved_byte_count(form) bytes
    uint8_t palette[768] = {};                        // indexed form only
    std::string appData;  // file name of the application data; empty for none
    // The page count of the file the application data file came from, when
    // the manifest says; import warns when the pages no longer number that.
    std::optional<uint32_t> appDataPages;
    std::vector<ManifestPage> pages;
};

const char kManifestName[] = "sti.json";

// The manifest is small text: 256 palette lines and a line per page.
const uint64_t kMaxManifestFile = 64u << 20;

// Whether `name` names a file inside a folder: not empty, not "." or "..",
// no separator.
bool is_plain_name(const std::string& name);

// The manifest's header keys over `written`, a file the codec's writer has
// just made (none given: unchanged). False, with the reason, when the
// codec refuses them.
bool apply_header_keys(const Manifest& manifest, uint8_t* written, uint64_t size, std::string* error);

// The manifest as JSON text, one palette entry and one page per line.
std::string write_manifest(const Manifest& manifest);

// Parses and checks JSON text; *error names the first fault and where it
// is ("pages[3].x must be ...").
bool read_manifest(const std::string& text, Manifest* manifest, std::string* error);

// The `size` bytes of the folder `dir`'s sti.json read as import reads
// them; the failure names the file (DIR/sti.json), and one past
// kMaxManifestFile is refused.
bool read_folder_manifest(const std::string& dir, const uint8_t* text, size_t size, Manifest* manifest,
                          Failure* failure);

// The name import gives the file of a folder whose last part is
// `folderName` in an output folder: the manifest's "file" (`manifest` null
// when it could not be read), else the folder's name and ".sti".
std::string imported_file_name(const Manifest* manifest, const std::string& folderName);

}  // namespace sticonv

#endif
