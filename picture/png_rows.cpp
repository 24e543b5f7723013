#include "picture/png_rows.h"

#include <string.h>

#include <algorithm>

namespace picture {

namespace {

// Rows held at first: about 1 MiB of samples.
size_t first_rows(size_t rowBytes, size_t height) {
    return std::min(height, std::max<size_t>(1, ((size_t)1 << 20) / std::max<size_t>(1, rowBytes)));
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

uint8_t index_at(const uint8_t* indices, unsigned depth, size_t x) {
    if (depth == 8) return indices[x];
    const size_t bit = x * depth;
    const unsigned shift = 8 - depth - (unsigned)(bit % 8);
    return (uint8_t)((indices[bit / 8] >> shift) & ((1u << depth) - 1));
}

bool convert_row(const RowShape& shape, size_t y, const uint8_t* decoded, uint8_t* out, std::string* error) {
    const size_t width = shape.width;
    const RowPalette& palette = shape.palette;
    switch (shape.kind) {
        case RowKind::indices:
            for (size_t x = 0; x < width; ++x) out[x] = index_at(decoded, palette.depth, x);
            return true;
        case RowKind::palette_colours:
            for (size_t x = 0; x < width; ++x, out += shape.channels) {
                const uint8_t index = index_at(decoded, palette.depth, x);
                if (index >= palette.entries) {
                    *error = "pixel at x " + std::to_string(x) + ", y " + std::to_string(y) + " has index " +
                             std::to_string(index) + ", past the PNG's palette of " + std::to_string(palette.entries) +
                             " colours";
                    return false;
                }
                memcpy(out, palette.rgba + 4 * (size_t)index, (size_t)shape.channels);
            }
            return true;
        case RowKind::rgba_to_channels:
            reduce_rgba_row(decoded, width, shape.channels, out);
            return true;
        case RowKind::as_decoded:
            memcpy(out, decoded, width * (size_t)shape.channels);
            return true;
    }
    return true;
}

PictureRows::PictureRows(size_t width, size_t height, int channels, bool planes)
    : width_(width), height_(height), channels_((size_t)channels), planes_(planes) {
    if (planes_) pending_.resize(width_ * channels_);
}

void PictureRows::grow(size_t rows) {
    size_t target = held_ == 0 ? first_rows(width_ * channels_, height_) : held_;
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
