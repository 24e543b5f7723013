// The sheet of a file: the shown pages (shown_pages.h) side by side in one
// indexed picture with the file's palette, left to right and top to
// bottom, each at (1, 1) in a cell of the widest and tallest page's size
// plus a pixel on every side; the rest is index 0.
#ifndef CONVERT_SHEET_PICTURE_H
#define CONVERT_SHEET_PICTURE_H

#include <stdint.h>

#include <string>

#include "byte_vector.h"
#include "failure.h"
#include "sti_source.h"

namespace sticonv {

// The most columns asked for: one per page of the largest table.
const uint32_t kMaxColumns = 65535;

struct SheetPicture {
    uint32_t width = 0;  // both sides below 2^28, the pixels at most kMaxPagePixels
    uint32_t height = 0;
    Bytes indices;       // width x height, rows top to bottom
};

// The sheet of `sti` in `columns` columns; 0 picks the smallest square
// that holds the pages, and more columns than pages gives one per page,
// with a note that says so. Refuses what list_shown_pages and
// check_shown_size refuse, a sheet of more than kMaxPagePixels, and a page
// that does not decode, naming `path`.
bool make_sheet(const ParsedSti& sti, const std::string& path, uint32_t columns, SheetPicture* sheet, Notes* notes,
                Failure* failure);

}  // namespace sticonv

#endif
