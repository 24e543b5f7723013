#include "picture/png_rows.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

namespace picture {

namespace {

// Rows held at first: about 1 MiB of samples, or all the file can hold.
size_t first_rows(size_t rowBytes, size_t height, size_t fileRows) {
    const size_t mebibyte = std::max<size_t>(1, ((size_t)1 << 20) / std::max<size_t>(1, rowBytes));
    return std::min(height, std::max(mebibyte, fileRows));
}

// Samples a pixel of each colour type has in the file.
unsigned samples_of(uint8_t colourType) {
    switch (colourType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

// Keeps `channels` of each RGBA pixel: 1 grey (red), 2 grey and alpha,
// 3 RGB, 4 all.
void reduce_rgba_row(const uint8_t* rgba, size_t width, int channels, uint8_t* out) {
    if (channels == 4) {
        memcpy(out, rgba, width * 4);
        return;
    }
    for (size_t x = 0; x < width; ++x, rgba += 4) {
        switch (channels) {
            case 1: *out++ = rgba[0]; break;
            case 2: *out++ = rgba[0]; *out++ = rgba[3]; break;
            default: *out++ = rgba[0]; *out++ = rgba[1]; *out++ = rgba[2]; break;
        }
    }
}

// Expands a row of indices through the palette to `Channels` (3 or 4)
// samples a pixel; the first pixel whose index is past the PLTE, or
// `width` when there is none.
template <size_t Channels>
size_t expand_row(const RowPalette& palette, const uint8_t* indices, size_t width, uint8_t* out) {
    for (size_t x = 0; x < width; ++x, out += Channels) {
        const uint8_t index = palette.depth == 8 ? indices[x] : index_at(indices, palette.depth, x);
        if (index >= palette.entries) return x;
        memcpy(out, palette.rgba + 4 * (size_t)index, Channels);
    }
    return width;
}

}  // namespace

RowPalette make_row_palette(const Bytes& plte, const Bytes& alpha, unsigned depth) {
    RowPalette palette;
    palette.depth = depth;
    // Both readers take at most 256 entries.
    palette.entries = (uint32_t)std::min<size_t>(plte.size() / 3, 256);
    for (size_t i = 0; i < palette.entries; ++i) {
        memcpy(palette.rgba + 4 * i, plte.data() + 3 * i, 3);
        palette.rgba[4 * i + 3] = i < alpha.size() ? alpha[i] : 255;
    }
    return palette;
}

int file_channels(uint8_t colourType, bool trns) {
    switch (colourType) {
        case 0: return trns ? 2 : 1;
        case 2: return trns ? 4 : 3;
        case 4: return 2;
        default: return 4;
    }
}

bool convert_row(const RowShape& shape, size_t y, const uint8_t* decoded, uint8_t* out, std::string* error) {
    const size_t width = shape.width;
    const RowPalette& palette = shape.palette;
    switch (shape.kind) {
        case RowKind::indices:
            if (palette.depth == 8) {
                memcpy(out, decoded, width);
                return true;
            }
            for (size_t x = 0; x < width; ++x) out[x] = index_at(decoded, palette.depth, x);
            return true;
        case RowKind::palette_colours: {
            const size_t bad = shape.channels == 4 ? expand_row<4>(palette, decoded, width, out)
                                                   : expand_row<3>(palette, decoded, width, out);
            if (bad == width) return true;
            *error = "pixel at x " + std::to_string(bad) + ", y " + std::to_string(y) + " has index " +
                     std::to_string(index_at(decoded, palette.depth, bad)) + ", past the PNG's palette of " +
                     std::to_string(palette.entries) + " colours";
            return false;
        }
        case RowKind::rgba_to_channels:
            reduce_rgba_row(decoded, width, shape.channels, out);
            return true;
        case RowKind::as_decoded:
            memcpy(out, decoded, width * (size_t)shape.channels);
            return true;
    }
    return true;
}

size_t rows_the_file_can_hold(uint64_t fileBytes, uint32_t width, unsigned depth, uint8_t colourType) {
    // Below 2^31 pixels of at most 64 bits, and files far below 2^40 bytes:
    // neither product wraps.
    const uint64_t rowBytes = 1 + ((uint64_t)width * depth * samples_of(colourType) + 7) / 8;
    const uint64_t rows = fileBytes * 1032 / rowBytes;
    return (size_t)std::min<uint64_t>(rows, SIZE_MAX);
}

PictureRows::PictureRows(size_t width, size_t height, int channels, bool planes, size_t fileRows)
    : width_(width), height_(height), channels_((size_t)channels), planes_(planes), fileRows_(fileRows) {
    if (planes_) pending_.resize(width_ * channels_);
}

void PictureRows::grow(size_t rows) {
    size_t target = held_ == 0 ? first_rows(width_ * channels_, height_, fileRows_) : held_;
    while (target < rows) target *= 2;
    target = std::min(target, height_);
    if (!planes_) {
        samples_.resize(target * width_ * channels_);
    } else {
        // Each plane moves to its place in the larger storage.
        Bytes larger(target * width_ * channels_);
        for (size_t c = 0; c < channels_ && held_ > 0; ++c)
            memcpy(larger.data() + c * target * width_, samples_.data() + c * held_ * width_, held_ * width_);
        samples_.swap(larger);
    }
    held_ = target;
}

void PictureRows::spread() {
    if (!hasPending_) return;
    hasPending_ = false;
    if (pendingRow_ >= held_) grow(pendingRow_ + 1);
    for (size_t c = 0; c < channels_; ++c) {
        uint8_t* at = samples_.data() + (c * held_ + pendingRow_) * width_;
        for (size_t x = 0; x < width_; ++x) at[x] = pending_[x * channels_ + c];
    }
}

uint8_t* PictureRows::row(size_t y) {
    if (planes_) {
        spread();
        pendingRow_ = y;
        hasPending_ = true;
        return pending_.data();
    }
    if (y >= held_) grow(y + 1);
    return samples_.data() + y * width_ * channels_;
}

Bytes PictureRows::finish() {
    spread();
    if (held_ < height_) grow(height_);
    return std::move(samples_);
}

void split_into_planes(PngImage* image) {
    if (image->layout == PngLayout::planes) return;
    const size_t count = (size_t)image->width * image->height;
    const size_t channels = (size_t)image->channels;
    Bytes planes(image->samples.size());
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < count; ++i) planes[c * count + i] = image->samples[i * channels + c];
    image->samples.swap(planes);
    image->layout = PngLayout::planes;
}

}  // namespace picture
