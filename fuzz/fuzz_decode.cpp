// Parses any input, then decodes every sub-image, the main picture and (for
// RGB images) the 16-bit picture into heap buffers of exactly the required
// size, so that the sanitizers catch any write past them. Checks that a
// refused record owns nothing, that every decoded mask is 1 exactly where
// the index is non-zero, and that the main picture equals its sub-image.
// Reads the input as a file cut short too: that read agrees with the whole
// parse, and what it holds decodes within its buffers, a stream it lacks
// refused and a picture's lost pixels zero.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sti/sti.h"

namespace {

// Pixels decoded per input at most, so that headers claiming 65535 x 65535
// pages keep each run fast and small; inputs above it are still parsed.
const uint64_t kPixelBudget = (uint64_t)1 << 20;

void require(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

void check_message(const char* error) {
    require(memchr(error, '\0', 256) != nullptr, "error message is NUL-terminated");
    require(error[0] != '\0', "a failure carries a message");
}

void check_mask(const uint8_t* indices, const uint8_t* mask, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) require(mask[i] == (indices[i] != 0), "mask is 1 exactly where the index is set");
}

// Owns two exactly sized planes.
struct Planes {
    uint8_t* indices;
    uint8_t* mask;
    explicit Planes(uint64_t n) {
        // For n = 0 the sanitizer's malloc still hands out a block of no
        // usable bytes, so any write to it is caught.
        indices = (uint8_t*)malloc((size_t)n);
        mask = (uint8_t*)malloc((size_t)n);
        require(n == 0 || (indices != nullptr && mask != nullptr), "allocation");
    }
    ~Planes() {
        free(indices);
        free(mask);
    }
};

void decode_subs(const StiImage& image, uint64_t* budget) {
    char error[256];
    for (uint32_t i = 0; i < image.subImageCount; ++i) {
        const StiSubImage& e = image.subImages[i];
        require((uint64_t)e.dataOffset + e.dataLength <= image.pixelDataSize, "streams lie inside the pixel section");
        uint64_t n = (uint64_t)e.width * e.height;
        if (n > *budget) continue;
        *budget -= n;
        Planes p(n);
        if (sti_decode_sub(&image, i, p.indices, p.mask, error, sizeof error)) {
            check_mask(p.indices, p.mask, n);
        } else {
            check_message(error);
        }
    }
}

void decode_main(const StiImage& image, uint64_t* budget) {
    char error[256];
    uint16_t w = 0, h = 0;
    sti_canvas_size(&image, &w, &h);
    uint64_t n = (uint64_t)w * h;
    if (n > *budget) return;
    *budget -= n;
    Planes main(n);
    int ok = sti_decode_indexed(&image, main.indices, main.mask, error, sizeof error);
    if (ok) {
        check_mask(main.indices, main.mask, n);
    } else {
        check_message(error);
    }
    int32_t primary = sti_primary_sub(&image);
    if (primary < 0) return;
    require((uint32_t)primary < image.subImageCount, "primary index inside the table");
    Planes sub(n);
    int subOk = sti_decode_sub(&image, (uint32_t)primary, sub.indices, sub.mask, error, sizeof error);
    require(subOk == ok, "main picture decodes as its sub-image");
    if (ok) {
        require(n == 0 || memcmp(sub.indices, main.indices, (size_t)n) == 0, "same indices as the sub-image");
    }
}

void decode_rgb(const StiImage& image, uint64_t budget) {
    uint64_t n = 3 * (uint64_t)image.width * image.height;
    if (n > 3 * budget) return;
    uint8_t* rgb = (uint8_t*)malloc((size_t)n);
    require(n == 0 || rgb != nullptr, "allocation");
    char error[256];
    if (!sti_decode_rgb565(&image, rgb, error, sizeof error)) check_message(error);
    free(rgb);
}

// The sub-images and the picture of a record read from a file cut short.
void decode_held(const StiImage& image, uint64_t* budget) {
    char error[256];
    for (uint32_t i = 0; i < image.subImageCount; ++i) {
        const StiSubImage& e = image.subImages[i];
        const bool held = e.dataLength == 0 || (uint64_t)e.dataOffset + e.dataLength <= image.pixelDataSize;
        require(sti_sub_stream_held(&image, i) == (int)held, "a stream is held exactly when it lies in pixelData");
        uint64_t n = (uint64_t)e.width * e.height;
        if (n > *budget) continue;
        *budget -= n;
        Planes p(n);
        const int ok = sti_decode_sub(&image, i, p.indices, p.mask, error, sizeof error);
        require(held || !ok, "a stream not held is refused");
        if (ok) check_mask(p.indices, p.mask, n);
    }
    const uint64_t n = (uint64_t)image.width * image.height;
    const uint64_t held = sti_picture_pixels_held(&image);
    require(held <= n, "no more pixels held than the picture has");
    const bool picture = (image.flags & STI_RGB) || (image.flags & (STI_INDEXED | STI_ETRLE)) == STI_INDEXED;
    if (!picture || n > *budget) return;
    *budget -= n;
    if (image.flags & STI_RGB) {
        uint8_t* rgb = (uint8_t*)malloc((size_t)(3 * n));
        require(n == 0 || rgb != nullptr, "allocation");
        require(sti_decode_rgb565_held(&image, rgb, error, sizeof error) == 1, "a 16-bit picture decodes");
        for (uint64_t k = 3 * held; k < 3 * n; ++k) require(rgb[k] == 0, "a lost pixel is black");
        free(rgb);
    } else {
        Planes p(n);
        require(sti_decode_indexed_held(&image, p.indices, p.mask, error, sizeof error) == 1,
                "an uncompressed picture decodes");
        check_mask(p.indices, p.mask, n);
        for (uint64_t k = held; k < n; ++k) require(p.indices[k] == 0, "a lost pixel is index 0");
    }
}

// The cut-short read beside sti_parse's result (`parsed`, its message).
void read_cut_short(const uint8_t* data, size_t size, int parsed, const char* parseError, uint64_t* budget) {
    StiImage image;
    StiCutShort cut;
    char error[256];
    const int read = sti_parse_cut_short(data, size, &image, &cut, error, sizeof error);
    const bool cutMessage = strcmp(parseError, "STI pixel data is truncated.") == 0 ||
                            strcmp(parseError, "STI application data is truncated.") == 0;
    if (!read) {
        require(!parsed && !cutMessage && strcmp(error, parseError) == 0, "refused with sti_parse's message");
        require(image.pixelData == nullptr && image.subImages == nullptr, "a refused record owns no buffer");
        return;
    }
    require(parsed || cutMessage, "read only what sti_parse reads or refuses as cut short");
    require(cut.pixelBytesHeld <= cut.pixelDataSize && cut.appBytesHeld <= cut.appDataSize, "held within recorded");
    require(cut.heldSize <= size && cut.heldSize <= cut.recordedSize, "held sizes within the file");
    require(image.pixelDataSize == cut.pixelBytesHeld && image.appDataSize == cut.appBytesHeld,
            "the record holds what the file holds");
    const int whole = sti_check_whole(&cut, error, sizeof error);
    require(whole == parsed, "whole exactly when sti_parse reads it");
    if (!whole) {
        require(strcmp(error, parseError) == 0, "the cut's message is sti_parse's");
        decode_held(image, budget);
    }
    sti_free(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StiImage image;
    char error[256];
    uint64_t budget = kPixelBudget;
    if (!sti_parse(data, size, &image, error, sizeof error)) {
        check_message(error);
        require(image.subImages == nullptr && image.pixelData == nullptr && image.appData == nullptr,
                "a refused record owns no buffer");
        require(image.subImageCount == 0 && image.pixelDataSize == 0 && image.appDataSize == 0,
                "a refused record has no sizes");
        read_cut_short(data, size, 0, error, &budget);
        return 0;
    }
    read_cut_short(data, size, 1, "", &budget);
    require(image.width != 0 && image.height != 0, "parsed size is not zero");
    require((image.pixelData == nullptr) == (image.pixelDataSize == 0), "pixel buffer matches its size");
    require((image.appData == nullptr) == (image.appDataSize == 0), "app buffer matches its size");
    decode_subs(image, &budget);
    decode_main(image, &budget);
    if (image.flags & STI_RGB) decode_rgb(image, budget);
    sti_free(&image);
    require(image.subImages == nullptr && image.pixelData == nullptr && image.appData == nullptr, "freed");
    return 0;
}
