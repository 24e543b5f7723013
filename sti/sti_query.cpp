// Which sub-image is the picture to show, and how large it is.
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
