#include "picture/gif_write.h"

#include <gif_lib.h>
#include <string.h>

#include <new>

namespace picture {

namespace {

// giflib's output callback: appends to the writer's buffer. A shortage of
// memory is a short write, which giflib reports; nothing throws through it.
int append_bytes(GifFileType* file, const GifByteType* data, int length) {
    Bytes* bytes = (Bytes*)file->UserData;
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return length;
}

// The application block that makes viewers loop the frames for ever.
int put_loop(GifFileType* file) {
    static const char kName[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(file, 11, kName) == GIF_ERROR ||
        EGifPutExtensionBlock(file, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(file) == GIF_ERROR)
        return GIF_ERROR;
    return GIF_OK;
}

bool failed(int code, std::string* error) {
    const char* text = GifErrorString(code);
    *error = std::string("cannot write GIF: ") + (text != nullptr ? text : "unknown error");
    return false;
}

}  // namespace

struct GifWriter::State {
    GifFileType* file = nullptr;
    Bytes bytes;
    uint16_t delay = 0;
    Bytes row;  // one frame row, as giflib takes it
};

GifWriter::GifWriter() : state_(new State) {}

GifWriter::~GifWriter() {
    if (state_->file != nullptr) EGifCloseFile(state_->file, nullptr);
}

bool GifWriter::begin(uint16_t width, uint16_t height, const uint8_t* palette, uint16_t delayCentiseconds,
                      std::string* error) {
    int code = 0;
    GifFileType*& file = state_->file;
    file = EGifOpen(&state_->bytes, append_bytes, &code);
    if (file == nullptr) return failed(code, error);
    state_->delay = delayCentiseconds;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (map == nullptr) return failed(E_GIF_ERR_NOT_ENOUGH_MEM, error);
    EGifSetGifVersion(file, true);
    const bool ok = EGifPutScreenDesc(file, width, height, 8, 0, map) != GIF_ERROR && put_loop(file) != GIF_ERROR;
    GifFreeMapObject(map);
    return ok || failed(file->Error, error);
}

bool GifWriter::add_frame(uint16_t left, uint16_t top, uint16_t width, uint16_t height, const uint8_t* indices,
                          std::string* error) {
    GifFileType* file = state_->file;
    Bytes& row = state_->row;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_BACKGROUND;
    control.UserInputFlag = false;
    control.DelayTime = state_->delay;
    control.TransparentColor = 0;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, (int)length, extension) == GIF_ERROR ||
        EGifPutImageDesc(file, left, top, width, height, false, nullptr) == GIF_ERROR)
        return failed(file->Error, error);
    // giflib takes rows through a pointer it does not promise to leave alone.
    row.resize(width);
    for (uint32_t y = 0; y < height; ++y) {
        memcpy(row.data(), indices + (size_t)y * width, width);
        if (EGifPutLine(file, row.data(), width) == GIF_ERROR) return failed(file->Error, error);
    }
    return true;
}

bool GifWriter::finish(Bytes* gif, std::string* warning, std::string* error) {
    int code = 0;
    const int closed = EGifCloseFile(state_->file, &code);
    state_->file = nullptr;
    if (closed == GIF_ERROR) return failed(code, error);
    gif->swap(state_->bytes);
    warning->clear();
    return true;
}

}  // namespace picture
