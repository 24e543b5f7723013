// The in-memory document the host holds.
#include "document.h"

#include <utility>

// Checks come before any field is set, so a refused shape leaves the old document as it was. An
// accepted one gets zeroed pixels.
bool Document::Reset(int16_t newMode, int16_t newDepth, int16_t newPlanes, int32_t newWidth, int32_t newHeight) {
    if (newWidth < 0 || newHeight < 0 || newPlanes < 0 || (newDepth != 8 && newDepth != 16)) return false;
    uint64_t bytes = (uint64_t)newWidth * (uint64_t)newHeight * (uint64_t)newPlanes * (newDepth == 16 ? 2u : 1u);
    // The limit is 4 GiB: 30000 x 30000 with 4 planes takes 3,600,000,000 bytes at depth 8 and
    // fits, but twice that at depth 16 does not.
    if (bytes > ((uint64_t)1 << 32)) return false;
    mode = newMode;
    depth = newDepth;
    planes = newPlanes;
    width = newWidth;
    height = newHeight;
    pixels.assign((size_t)bytes, 0);
    return true;
}

bool Document::Adopt(int16_t newMode, int16_t newPlanes, int32_t newWidth, int32_t newHeight,
                     std::vector<uint8_t>&& samples) {
    if (newWidth < 0 || newHeight < 0 || newPlanes < 0) return false;
    const uint64_t bytes = (uint64_t)newWidth * (uint64_t)newHeight * (uint64_t)newPlanes;
    // The samples must fill the shape exactly, since Sample computes positions from width, height
    // and planes alone.
    if (bytes > ((uint64_t)1 << 32) || bytes != samples.size()) return false;
    mode = newMode;
    depth = 8;
    planes = newPlanes;
    width = newWidth;
    height = newHeight;
    pixels = std::move(samples);
    return true;
}

uint8_t* Document::Sample(int plane, int32_t row, int32_t column) {
    // Planes lie one after another. In a 10 x 5 document, plane 1, row 2, column 3 is sample (5 +
    // 2) * 10 + 3 = 73, or byte 146 at depth 16.
    size_t sample = ((size_t)plane * (size_t)height + (size_t)row) * (size_t)width + (size_t)column;
    return pixels.data() + sample * (size_t)BytesPerSample();
}

std::vector<uint8_t> Document::Interleaved() const {
    std::vector<uint8_t> out((size_t)width * height * planes);
    size_t planeSamples = (size_t)width * height;
    int step = BytesPerSample();
    for (int p = 0; p < planes; ++p) {
        for (size_t i = 0; i < planeSamples; ++i) {
            // 16-bit samples keep their high byte.
            const uint8_t* sample = pixels.data() + ((size_t)p * planeSamples + i) * step;
            // 16-bit samples are stored low byte first, so the high byte kept is sample[1]: 0x34
            // 0x12 gives 0x12.
            out[i * planes + p] = step == 2 ? (uint8_t)((sample[0] | (sample[1] << 8)) >> 8) : sample[0];
        }
    }
    return out;
}

bool Document::FromInterleaved(int16_t newMode, int32_t newWidth, int32_t newHeight, int channels,
                               const uint8_t* samples) {
    if (!Reset(newMode, 8, (int16_t)channels, newWidth, newHeight)) return false;
    size_t planeSamples = (size_t)newWidth * newHeight;
    // Undoes the interleaving: with 3 channels, samples[13] is channel 1 of pixel 4 and goes to
    // position 4 of plane 1.
    for (int p = 0; p < channels; ++p)
        for (size_t i = 0; i < planeSamples; ++i) pixels[(size_t)p * planeSamples + i] = samples[i * channels + p];
    return true;
}
