// Writing PNG files row by row through libspng, whose sizes are 64-bit, so
// pages up to 30000 x 30000 RGBA are written without holding the picture
// twice. The file is written beside the output and moved over it once
// whole, so a failed write (a full disk) keeps the earlier file and says
// the system's reason.
#include <errno.h>
#include <spng.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fresh_file.h"
#include "png_files.h"

namespace {

// The encoder's output: a stdio stream over the new file, and the first
// errno a write of it met.
struct Output {
    FILE* file = nullptr;
    int error = 0;
};

int WriteToOutput(spng_ctx*, void* user, void* bytes, size_t length) {
    Output* output = (Output*)user;
    errno = 0;
    if (fwrite(bytes, 1, length, output->file) == length) return 0;
    if (output->error == 0) output->error = errno != 0 ? errno : EIO;
    return SPNG_IO_ERROR;
}

const uint8_t kColourTypes[] = {SPNG_COLOR_TYPE_GRAYSCALE, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                                SPNG_COLOR_TYPE_TRUECOLOR, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA};

// Encodes every row into `file`; 0 or libspng's error code.
int EncodeRows(spng_ctx* ctx, Output* output, int32_t width, int32_t height, int channels, const PngRowSource& source) {
    struct spng_ihdr ihdr = {};
    ihdr.width = (uint32_t)width;
    ihdr.height = (uint32_t)height;
    ihdr.bit_depth = 8;
    ihdr.color_type = kColourTypes[channels - 1];
    int status = spng_set_png_stream(ctx, WriteToOutput, output);
    if (status == 0) status = spng_set_ihdr(ctx, &ihdr);
    // One filter, not the adaptive choice of five: a fifth of the filtering
    // work on the largest pages, and sprite rows compress well after it.
    if (status == 0) status = spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    if (status == 0) status = spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    if (status != 0) return status;
    // At most 30000 x 4 bytes a row; from the C allocator, as a shortage
    // here must end in the clean-up below, not in an exception that leaves
    // the file half-written.
    const size_t rowSize = (size_t)width * (size_t)channels;
    uint8_t* row = (uint8_t*)malloc(rowSize);
    if (row == nullptr) return SPNG_EMEM;
    status = SPNG_EOI;  // unless the encoder sees the last row
    for (int32_t y = 0; y < height; ++y) {
        source(y, row);
        int rowStatus = spng_encode_row(ctx, row, rowSize);
        if (rowStatus != 0) {
            status = rowStatus == SPNG_EOI && y == height - 1 ? 0 : rowStatus;
            break;
        }
    }
    free(row);
    return status;
}

}  // namespace

bool SavePngRows(const std::string& path, int32_t width, int32_t height, int channels, const PngRowSource& source,
                 std::string* error) {
    if (width < 1 || height < 1 || channels < 1 || channels > 4) {
        *error = "cannot write PNG " + path + ": empty or inconsistent image";
        return false;
    }
    FreshFile fresh;
    std::string why;
    if (!CreateFreshBeside(path, &fresh, &why)) {
        *error = "cannot create PNG " + path + ": " + why;
        return false;
    }
    Output output;
    output.file = fdopen((int)fresh.handle, "wb");
    if (output.file == nullptr) {
        const int code = errno;
        close((int)fresh.handle);
        remove(fresh.path.c_str());
        *error = "cannot write PNG " + path + ": " + strerror(code);
        return false;
    }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    int status = ctx != nullptr ? EncodeRows(ctx, &output, width, height, channels, source) : SPNG_EMEM;
    spng_ctx_free(ctx);
    // fclose closes the descriptor too; its flush may be the write that
    // meets the full disk.
    errno = 0;
    if (fflush(output.file) != 0 && output.error == 0) output.error = errno != 0 ? errno : EIO;
    errno = 0;
    if (fclose(output.file) != 0 && output.error == 0) output.error = errno != 0 ? errno : EIO;
    if (status == 0 && output.error == 0) output.error = MoveOver(fresh.path, path);
    if (status == 0 && output.error == 0) return true;
    // The new file goes before any message is built.
    remove(fresh.path.c_str());
    *error = "cannot write PNG " + path + ": " +
             (output.error != 0 ? SystemErrorText(output.error) : std::string(spng_strerror(status)));
    return false;
}
