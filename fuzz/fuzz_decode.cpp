// Parses any input, then decodes every sub-image, the main picture and (for
// RGB images) the 16-bit picture into heap buffers of exactly the required
// size, so that the sanitizers catch any write past them. Checks that a
// refused record owns nothing, that every decoded mask is 1 exactly where
// the index is non-zero, and that the main picture equals its sub-image.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StiImage image;
    char error[256];
    if (!sti_parse(data, size, &image, error, sizeof error)) {
        check_message(error);
        require(image.subImages == nullptr && image.pixelData == nullptr && image.appData == nullptr,
                "a refused record owns no buffer");
        require(image.subImageCount == 0 && image.pixelDataSize == 0 && image.appDataSize == 0,
                "a refused record has no sizes");
        return 0;
    }
    require(image.width != 0 && image.height != 0, "parsed size is not zero");
    require((image.pixelData == nullptr) == (image.pixelDataSize == 0), "pixel buffer matches its size");
    require((image.appData == nullptr) == (image.appDataSize == 0), "app buffer matches its size");
    uint64_t budget = kPixelBudget;
    decode_subs(image, &budget);
    decode_main(image, &budget);
    if (image.flags & STI_RGB) decode_rgb(image, budget);
    sti_free(&image);
    require(image.subImages == nullptr && image.pixelData == nullptr && image.appData == nullptr, "freed");
    return 0;
}
