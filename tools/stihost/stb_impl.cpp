// The one translation unit that holds stb's PNG reader, and its writer on
// builds that write PNG files through stb.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>

#ifdef STIHOST_PNG_STB
#include <stdlib.h>
#include <zlib.h>

// stb's own deflate grows its buffers without checking the allocations;
// zlib's reports a shortage, which stb passes on as a failed write.
static unsigned char* CompressWithZlib(unsigned char* data, int length, int* outLength, int level) {
    uLongf bound = compressBound((uLong)length);
    unsigned char* out = (unsigned char*)malloc(bound);
    if (out == nullptr) return nullptr;
    if (compress2(out, &bound, data, (uLong)length, level) != Z_OK || bound > (uLongf)INT32_MAX) {
        free(out);
        return nullptr;
    }
    *outLength = (int)bound;
    return out;
}

#define STBIW_ZLIB_COMPRESS CompressWithZlib
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#endif
