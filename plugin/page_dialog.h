// The page dialog: which sub-images a multi-page file offers, and the
// preview of the selected one. The Win32 dialog lives in page_dialog_win.cpp;
// the kernels below are portable so that tests reach them without a window.
#ifndef PLUGIN_PAGE_DIALOG_H
#define PLUGIN_PAGE_DIALOG_H

#include <stddef.h>
#include <stdint.h>

#include "../sti/sti.h"

// The dialog's parameter, owned by ReadStart for the life of the dialog.
struct PageDialogData {
    const StiImage* image;  // the parsed file, read only
    int32_t page;           // in: the page chosen so far; out: the page picked with OK
};

enum : int {
    pageDialogOk = 1,
    pageDialogCancel = 2,
    pageDialogFailed = -1,  // the dialog could not be created
};

// Runs the modal dialog owned by `owner` (a window handle; 0 for the
// active window). Answers pageDialogOk (data->page then holds the picked
// page), pageDialogCancel, or pageDialogFailed when the dialog cannot be
// shown (always on POSIX).
int RunPageDialog(PageDialogData* data, intptr_t owner);

// Capacity of one list text: "%u:  %u x %u" with three 32-bit numbers.
enum : size_t { pageTextCapacity = 48 };

// True when sub-image `index` exists and has a non-zero width and height;
// only such pages are listed.
bool IsListedPage(const StiImage* image, uint32_t index);

// The list text of sub-image `index`: its index, width and height.
void FormatPageText(const StiImage* image, uint32_t index, char* text, size_t capacity);

// Position of `page` in the list, or -1 when it is not listed.
int32_t PageListPosition(const StiImage* image, int32_t page);

// The preview's size: the page scaled by the smaller of maxWidth / width
// and maxHeight / height, each side at least 1 pixel.
void ScalePreview(uint32_t width, uint32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* targetWidth,
                  int32_t* targetHeight);

// Bytes per row of a 24-bit bitmap: 3 x width rounded up to a multiple of 4.
uint64_t PreviewStride(uint32_t width);

// Decodes sub-image `index` for the preview into a new C-allocator block of
// width x height indices; null when the page is empty, memory is short or
// the stream is damaged.
uint8_t* DecodePreviewIndices(const StiImage* image, uint32_t index);

// Fills a top-down 24-bit bitmap of PreviewStride(width) x height bytes:
// each pixel is its palette colour in the order blue, green, red; the row
// padding is zeroed. Index 0 is drawn in its own colour.
void FillPreviewBits(const uint8_t* indices, uint32_t width, uint32_t height, const uint8_t* palette,
                     uint8_t* bits);

#endif
