#include "sheet_picture.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "page_limits.h"
#include "shown_pages.h"

namespace sticonv {

namespace {

struct Layout {
    uint32_t columns = 0, rows = 0;
    uint32_t cellWidth = 0, cellHeight = 0;
    uint64_t width() const { return (uint64_t)columns * cellWidth; }
    uint64_t height() const { return (uint64_t)rows * cellHeight; }
};

// The smallest n with n x n >= count.
uint32_t square_columns(uint32_t count) {
    uint32_t n = 1;
    while ((uint64_t)n * n < count) ++n;
    return n;
}

Layout lay_out(const ParsedSti& sti, const std::vector<uint32_t>& pages, uint32_t columns) {
    Layout layout;
    for (uint32_t index : pages) {
        const PageEntry page = page_entry(sti, index);
        layout.cellWidth = std::max<uint32_t>(layout.cellWidth, page.width + 2u);
        layout.cellHeight = std::max<uint32_t>(layout.cellHeight, page.height + 2u);
    }
    const uint32_t count = (uint32_t)pages.size();
    // Never wider than the pages need.
    layout.columns = std::min(columns != 0 ? columns : square_columns(count), count);
    layout.rows = (count + layout.columns - 1) / layout.columns;
    return layout;
}

bool fill_sheet(const ParsedSti& sti, const std::string& path, const std::vector<uint32_t>& pages,
                const Layout& layout, Bytes* sheet, Failure* failure) {
    // Checked against kMaxPagePixels by the caller.
    const size_t stride = (size_t)layout.width();
    sheet->assign(stride * (size_t)layout.height(), 0);
    for (size_t k = 0; k < pages.size(); ++k) {
        const PageEntry page = page_entry(sti, pages[k]);
        Bytes indices;
        if (!decode_page(sti, pages[k], path, &indices, failure)) return false;
        const size_t left = (k % layout.columns) * (size_t)layout.cellWidth + 1;
        const size_t top = (k / layout.columns) * (size_t)layout.cellHeight + 1;
        for (uint32_t y = 0; y < page.height; ++y)
            memcpy(sheet->data() + (top + y) * stride + left, indices.data() + (size_t)y * page.width, page.width);
    }
    return true;
}

}  // namespace

bool make_sheet(const ParsedSti& sti, const std::string& path, uint32_t columns, SheetPicture* sheet, Notes* notes,
                Failure* failure) {
    std::vector<uint32_t> pages;
    if (!list_shown_pages(sti, path, 0, UINT32_MAX, &pages, failure)) return false;
    const Layout layout = lay_out(sti, pages, columns);
    if (!check_shown_size(sti, path, pages, layout.width(), layout.height(), "the sheet would be", failure))
        return false;
    if (layout.width() * layout.height() > kMaxPagePixels)
        return fail(failure, kExitRefused,
                    path + ": a sheet of " + std::to_string(layout.width()) + " x " + std::to_string(layout.height()) +
                        " pixels is more than sticonv makes in one picture (" + std::to_string(kMaxPagePixels) +
                        " pixels); try another --columns");
    if (!fill_sheet(sti, path, pages, layout, &sheet->indices, failure)) return false;
    // Both sides below 2^28 here.
    sheet->width = (uint32_t)layout.width();
    sheet->height = (uint32_t)layout.height();
    if (columns > layout.columns)
        add_note(notes, path + ": " + std::to_string(pages.size()) + (pages.size() == 1 ? " page" : " pages") +
                            " to show, so " + std::to_string(layout.columns) +
                            (layout.columns == 1 ? " column" : " columns") + " instead of --columns " +
                            std::to_string(columns));
    return true;
}

}  // namespace sticonv
