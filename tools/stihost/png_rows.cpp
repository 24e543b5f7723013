/*
 * Unpacks palette indices, drops unwanted RGBA channels and stores a picture's rows as they
 * arrive. PictureRows hands out a place for a row, the caller fills it, and the next Row or Finish
 * call moves a planar row on into its planes. held_ is both the row capacity and the distance
 * between planes, so growing planar storage relocates the planes.
 */
#include "png_rows.h"

#include <string.h>

#include <algorithm>

uint8_t PaletteIndexAt(const RowPalette& palette, const uint8_t* indices, size_t x) {
    if (palette.depth == 8) return indices[x];
    const size_t bit = x * (size_t)palette.depth;
    // Pixels fill a byte from its high bits down: at depth 2, x = 5 gives bit 10, so byte 1, shift
    // 8 - 2 - 2 = 4 and mask 3.
    const int shift = 8 - palette.depth - (int)(bit % 8);
    return (uint8_t)((indices[bit / 8] >> shift) & ((1u << palette.depth) - 1));
}

bool ExpandPaletteRow(const RowPalette& palette, const uint8_t* indices, size_t width, int channels, uint8_t* out,
                      size_t* bad) {
    for (size_t x = 0; x < width; ++x, out += channels) {
        const uint8_t index = PaletteIndexAt(palette, indices, x);
        if (index >= palette.entries) {
            *bad = x;
            return false;
        }
        memcpy(out, palette.rgba + 4 * (size_t)index, (size_t)channels);
    }
    return true;
}

void ReduceRgbaRow(const uint8_t* rgba, size_t width, int channels, uint8_t* out) {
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

namespace {
// Rows held at first: about 1 MiB of samples.
size_t FirstRows(size_t rowBytes, size_t height) {
    return std::min(height, std::max<size_t>(1, (1u << 20) / rowBytes));
}
}  // namespace

PictureRows::PictureRows(size_t width, size_t height, int channels, bool planes)
    : width_(width), height_(height), channels_((size_t)channels), planes_(planes) {
    if (planes_) pending_.resize(width_ * channels_);
}

void PictureRows::Grow(size_t rows) {
    // For 1000 pixels of 4 channels the first step is 1048576 / 4000 = 262 rows, then 524, clipped
    // to the height; rows must therefore not exceed height_.
    size_t target = held_ == 0 ? FirstRows(width_ * channels_, height_) : held_;
    while (target < rows) target *= 2;
    target = std::min(target, height_);
    if (!planes_) {
        samples_.resize(target * width_ * channels_);
    } else {
        // Each plane moves to its place in the larger storage.
        std::vector<uint8_t> larger(target * width_ * channels_);
        for (size_t c = 0; c < channels_; ++c)
            if (held_ > 0)
                memcpy(larger.data() + c * target * width_, samples_.data() + c * held_ * width_, held_ * width_);
        samples_.swap(larger);
    }
    held_ = target;
}

void PictureRows::Spread() {
    if (!hasPending_) return;
    hasPending_ = false;
    if (pendingRow_ >= held_) Grow(pendingRow_ + 1);
    for (size_t c = 0; c < channels_; ++c) {
        uint8_t* at = samples_.data() + (c * held_ + pendingRow_) * width_;
        for (size_t x = 0; x < width_; ++x) at[x] = pending_[x * channels_ + c];
    }
}

uint8_t* PictureRows::Row(size_t y) {
    if (planes_) {
        Spread();
        pendingRow_ = y;
        hasPending_ = true;
        return pending_.data();
    }
    // Growing may move samples_, so a pointer from an earlier call is no longer valid.
    if (y >= held_) Grow(y + 1);
    return samples_.data() + y * width_ * channels_;
}

std::vector<uint8_t> PictureRows::Finish() {
    Spread();
    // Rows never asked for stay zero, and planes end up exactly height_ rows apart. The samples
    // are moved out, so the object is spent.
    if (held_ < height_) Grow(height_);
    return std::move(samples_);
}
