// ReadContinue: the page goes to the host as four planes (red, green, blue
// from the palette, then the transparency: 0 where the index is 0, 255
// elsewhere), one row per exchange. A 16-bit file goes as its three colour
// planes.
#include "handlers.h"
#include "log.h"

namespace {

const int16_t planeCount = 4;
const uint8_t opaque = 255;
const uint8_t transparent = 0;

void FillRow(const State* state, int16_t plane, int32_t y) {
    if (state->rgb16) {
        const uint8_t* rgb = state->rgb + 3 * (size_t)y * (size_t)state->width + plane;
        for (int32_t x = 0; x < state->width; ++x) state->row[x] = rgb[3 * (size_t)x];
        return;
    }
    const uint8_t* indices = state->indices + (size_t)y * (size_t)state->width;
    if (plane == planeCount - 1) {
        for (int32_t x = 0; x < state->width; ++x) state->row[x] = indices[x] != 0 ? opaque : transparent;
        return;
    }
    for (int32_t x = 0; x < state->width; ++x) state->row[x] = state->palette[3 * indices[x] + plane];
}

}  // namespace

void DoReadContinue(FormatRecord* record, State* state, int16_t* result) {
    *result = noErr;
    record->data = state->row;
    record->colBytes = 1;
    record->rowBytes = state->width;
    record->planeBytes = 0;
    // At most 4 x 30000 exchanges.
    const int16_t planes = state->rgb16 ? 3 : planeCount;
    const int32_t total = planes * state->height;
    int32_t count = 0;
    for (int16_t plane = 0; plane < planes && *result == noErr; ++plane) {
        record->loPlane = plane;
        record->hiPlane = plane;
        for (int32_t y = 0; y < state->height && *result == noErr; ++y) {
            FillRow(state, plane, y);
            record->theRect.top = (int16_t)y;
            record->theRect.left = 0;
            record->theRect.bottom = (int16_t)(y + 1);
            record->theRect.right = (int16_t)state->width;
            *result = record->advanceState();
            if (record->progressProc != nullptr) record->progressProc(++count, total);
        }
    }
    record->data = nullptr;
    Log("ReadContinue done -> %d", *result);
}
