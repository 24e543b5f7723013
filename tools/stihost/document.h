// The in-memory document the host program holds, as the editor holds an
// image between an open and a save.
#ifndef STIHOST_DOCUMENT_H
#define STIHOST_DOCUMENT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

// The document the editor holds: plane-major samples (plane, then row, then
// column), one byte per sample at depth 8 and two at depth 16.
struct Document {
    int16_t mode = 0;  // imageMode: 1 grayscale, 2 indexed, 3 RGB
    int16_t depth = 8;
    int16_t planes = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    uint8_t redLUT[256] = {};
    uint8_t greenLUT[256] = {};
    uint8_t blueLUT[256] = {};
    int32_t transparentIndex = -1;   // indexed documents; -1 when none
    int32_t transparencyPlane = -1;  // -1 when there is none
    int32_t hRes = 0;                // 16.16, as the module set it
    int32_t vRes = 0;
    int32_t transparencyMatting = 0;

    int BytesPerSample() const { return depth == 16 ? 2 : 1; }
    size_t PlaneSize() const { return (size_t)width * (size_t)height * (size_t)BytesPerSample(); }
    // Sets the shape and zero-fills the pixels; false when it is not a shape
    // the host can hold (negative, or more than 4 GiB of samples).
    bool Reset(int16_t newMode, int16_t newDepth, int16_t newPlanes, int32_t newWidth, int32_t newHeight);
    // Sets an 8-bit shape and takes `samples` (exactly its planes) as the
    // pixels; false, leaving both as they were, when the sizes differ or
    // the shape is not one Reset takes.
    bool Adopt(int16_t newMode, int16_t newPlanes, int32_t newWidth, int32_t newHeight,
               std::vector<uint8_t>&& samples);
    uint8_t* Sample(int plane, int32_t row, int32_t column);
    // Pixels as interleaved 8-bit samples (plane values side by side).
    std::vector<uint8_t> Interleaved() const;
    // Fills an 8-bit document from interleaved samples of `channels` planes.
    bool FromInterleaved(int16_t newMode, int32_t newWidth, int32_t newHeight, int channels, const uint8_t* samples);
};

#endif
