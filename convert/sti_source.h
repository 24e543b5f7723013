// An STI file's bytes parsed for info, export, gif and sheet, with its
// pages listed the same way for all three pixel forms.
#ifndef CONVERT_STI_SOURCE_H
#define CONVERT_STI_SOURCE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "byte_vector.h"
#include "failure.h"
#include "sti/sti.h"

namespace sticonv {

enum class StiKind { kIndexedEtrle, kIndexedUncompressed, kRgb16 };

// "indexed ETRLE", "indexed uncompressed", "16-bit RGB (5-6-5)": what info
// says and the manifest's "kind".
const char* kind_name(StiKind kind);

// What export --salvage does with a page of an indexed ETRLE file.
enum class PageSalvage : uint8_t { kKept, kCutShort, kBroken };

// Owns a parsed record; releases it on scope exit.
struct ParsedSti {
    StiImage image{};
    StiKind kind = StiKind::kIndexedEtrle;
    StiPreservedHeader header{};  // the header bytes the format does not interpret
    StiCutShort cut{};            // the parts' sizes as recorded and as held; the same for a whole file
    // Set by prepare_salvage (salvage.h): pages are decoded from what the
    // file holds, and an ETRLE page that is not kept is written transparent.
    bool salvaging = false;
    std::vector<PageSalvage> salvage;  // per ETRLE page, when salvaging

    ParsedSti() = default;
    ~ParsedSti() { sti_free(&image); }
    ParsedSti(const ParsedSti&) = delete;
    ParsedSti& operator=(const ParsedSti&) = delete;
};

// One page as info and export list it: a table entry of an ETRLE file, or
// the one picture of the other forms (header size, preserved fields 0).
struct PageEntry {
    uint16_t width;
    uint16_t height;
    uint16_t preserved1;
    uint16_t preserved2;

    bool empty() const { return width == 0 || height == 0; }
};

// A file can hold no more than header, palette, a full table and two
// blocks of 32-bit length; bytes past them are ignored by the parser, so
// anything longer is not worth reading.
const uint64_t kMaxStiFile =
    STI_HEADER_SIZE + STI_PALETTE_SIZE + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * 65535 + 2 * (uint64_t)0xFFFFFFFFu;

// Refuses, naming `path`, a file of more than kMaxStiFile bytes.
bool check_file_size(const std::string& path, uint64_t size, Failure* failure);

// Parses `size` bytes of the file `path` names into *sti (which must be
// fresh); messages name the file by `path`.
bool parse_sti(const std::string& path, const uint8_t* data, uint64_t size, ParsedSti* sti, Failure* failure);

// The same, and a file cut short is parsed too: then sti->cut says what
// it lacks, and the record holds the bytes that are there.
bool parse_sti_cut_short(const std::string& path, const uint8_t* data, uint64_t size, ParsedSti* sti,
                         Failure* failure);

// Refuses, with the codec's message, a file parse_sti_cut_short found cut
// short.
bool check_whole(const ParsedSti& sti, const std::string& path, Failure* failure);

// Whether all of page `index`'s bytes are in the file: its stream, or the
// picture's every pixel.
bool page_whole(const ParsedSti& sti, uint32_t index);

uint32_t page_count(const ParsedSti& sti);

// Page `index` < page_count(sti).
PageEntry page_entry(const ParsedSti& sti, uint32_t index);

// Decodes page `index` of a parsed file: palette indices for the indexed
// forms, 3 bytes of red, green, blue per pixel for 16-bit RGB. The message
// on failure names `path` and the page. When salvaging, a picture's pixels
// that the file lacks are index 0 or black, and a page not kept is
// transparent.
bool decode_page(const ParsedSti& sti, uint32_t index, const std::string& path, Bytes* pixels, Failure* failure);

}  // namespace sticonv

#endif
