/*
 * Decides which sub-images can be picked, words their list lines and turns one into bitmap rows.
 * Listing, position and decoding rest on the same test, IsListedPage, so they agree on what a page
 * is. For a preview, DecodePreviewIndices yields palette indices, which FillPreviewBits turns into
 * rows PreviewStride bytes apart. The image is only read; the index block passes to the caller,
 * who must free it.
 */
#include "page_dialog.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

bool IsListedPage(const StiImage* image, uint32_t index) {
    if (index >= image->subImageCount || image->subImages == nullptr) return false;
    const StiSubImage& sub = image->subImages[index];
    return sub.width != 0 && sub.height != 0;
}

void FormatPageText(const StiImage* image, uint32_t index, char* text, size_t capacity) {
    // No check here: the index must already have passed IsListedPage.
    const StiSubImage& sub = image->subImages[index];
    snprintf(text, capacity, "%u:  %u x %u", (unsigned)index, (unsigned)sub.width, (unsigned)sub.height);
}

// Counts the listed pages before this one: if page 1 is empty, page 2 is at position 1.
int32_t PageListPosition(const StiImage* image, int32_t page) {
    if (page < 0 || !IsListedPage(image, (uint32_t)page)) return -1;
    int32_t position = 0;
    for (int32_t i = 0; i < page; ++i) {
        if (IsListedPage(image, (uint32_t)i)) ++position;
    }
    return position;
}

void ScalePreview(uint32_t width, uint32_t height, int32_t maxWidth, int32_t maxHeight, int32_t* targetWidth,
                  int32_t* targetHeight) {
    // Both sides must be non-zero. A 400 x 100 page in a 200 x 200 area has scales 0.5 and 2,
    // giving 200 x 50; small pages are enlarged.
    double scaleX = (double)maxWidth / width;
    double scaleY = (double)maxHeight / height;
    double scale = scaleX < scaleY ? scaleX : scaleY;
    // Both products are at most maxWidth and maxHeight, so they fit an int.
    int32_t w = (int32_t)(width * scale);
    int32_t h = (int32_t)(height * scale);
    *targetWidth = w > 0 ? w : 1;
    *targetHeight = h > 0 ? h : 1;
}

// Width 5 needs 15 bytes and gets 16; 64-bit arithmetic keeps 3 x width from wrapping.
uint64_t PreviewStride(uint32_t width) { return ((uint64_t)width * 3 + 3) & ~(uint64_t)3; }

uint8_t* DecodePreviewIndices(const StiImage* image, uint32_t index) {
    if (!IsListedPage(image, index)) return nullptr;
    const StiSubImage& sub = image->subImages[index];
    // Both sides are 16-bit, so the product fits 32 bits; size_t may not
    // hold it on a 32-bit system.
    uint64_t count = (uint64_t)sub.width * sub.height;
    if (count > SIZE_MAX) return nullptr;
    uint8_t* indices = (uint8_t*)malloc((size_t)count);
    uint8_t* mask = (uint8_t*)malloc((size_t)count);
    char error[256];
    // The mask and the error text serve only the decoder's call. Either block may be null here,
    // which free accepts.
    if (indices == nullptr || mask == nullptr || !sti_decode_sub(image, index, indices, mask, error, sizeof error)) {
        free(indices);
        indices = nullptr;
    }
    free(mask);
    return indices;
}

void FillPreviewBits(const uint8_t* indices, uint32_t width, uint32_t height, const uint8_t* palette,
                     uint8_t* bits) {
    uint64_t stride = PreviewStride(width);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = bits + y * stride;
        const uint8_t* in = indices + (uint64_t)y * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* colour = palette + 3 * in[x];
            out[3 * x] = colour[2];
            out[3 * x + 1] = colour[1];
            out[3 * x + 2] = colour[0];
        }
        memset(out + 3 * (uint64_t)width, 0, (size_t)(stride - 3 * (uint64_t)width));
    }
}
