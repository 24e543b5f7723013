// Which sub-image is the picture to show, how large it is, and how much
// of it a record read from a file cut short holds.
#include "sti.h"

int32_t sti_primary_sub(const StiImage* image) {
    const uint32_t etrleIndexed = STI_INDEXED | STI_ETRLE;
    if ((image->flags & etrleIndexed) != etrleIndexed) return -1;
    // subImageCount <= 65535 after a parse, so every index fits in int32_t.
    for (uint32_t i = 0; i < image->subImageCount; ++i) {
        const StiSubImage* e = &image->subImages[i];
        if (e->width != 0 && e->height != 0) return (int32_t)i;
    }
    return -1;
}

void sti_canvas_size(const StiImage* image, uint16_t* width, uint16_t* height) {
    int32_t primary = sti_primary_sub(image);
    if (primary < 0) {
        *width = image->width;
        *height = image->height;
        return;
    }
    *width = image->subImages[primary].width;
    *height = image->subImages[primary].height;
}

int sti_sub_stream_held(const StiImage* image, uint32_t index) {
    const uint32_t etrleIndexed = STI_INDEXED | STI_ETRLE;
    if ((image->flags & etrleIndexed) != etrleIndexed || index >= image->subImageCount) return 0;
    const StiSubImage* e = &image->subImages[index];
    // Two u32 values summed in 64 bits cannot wrap.
    return e->dataLength == 0 || (uint64_t)e->dataOffset + e->dataLength <= image->pixelDataSize;
}

uint64_t sti_picture_pixels_held(const StiImage* image) {
    // The parser reads RGB first, as here.
    uint64_t bytesPerPixel = 0;
    if (image->flags & STI_RGB) {
        bytesPerPixel = 2;
    } else if ((image->flags & (STI_INDEXED | STI_ETRLE)) == STI_INDEXED) {
        bytesPerPixel = 1;
    } else {
        return 0;
    }
    const uint64_t pixels = (uint64_t)image->width * image->height;
    const uint64_t held = image->pixelDataSize / bytesPerPixel;
    return held < pixels ? held : pixels;
}
