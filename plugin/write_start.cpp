// WriteStart: the whole save in one selector. Checks the document, pulls its
// planes row by row, turns the pixels into indices over a 256-entry palette
// (entry 0 = transparent), encodes the file with what the revert snapshot
// kept of the file the document came from, and writes it to the host's file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../sti/sti.h"
#include "../palette/document_palette.h"
#include "file_limit.h"
#include "handlers.h"
#include "log.h"
#include "../palette/map_colours.h"
#include "../palette/median_cut.h"
#include "../palette/nearest_search.h"
#include "page_placement.h"
#include "platform.h"
#include "report.h"
#include "revert_snapshot.h"
#include "write_start.h"

namespace {

const int32_t kLargestSide = 30000;
const uint32_t kWritePiece = 0x400000;  // 4 MiB per write call
const int kMaxPlanes = 4;
const uint8_t kOpaqueFrom = 128;

// The plane numbers to request, ascending, and which of them (if any)
// carries the transparency.
struct PlaneList {
    int32_t planes[kMaxPlanes];
    int count;
    int32_t maskPlane;  // -1 for none
};

// The first check the document fails, or null.
const char* CheckDocument(const FormatRecord* record) {
    int32_t columns = record->imageSize.h, rows = record->imageSize.v;
    if (columns < 1 || columns > kLargestSide || rows < 1 || rows > kLargestSide)
        return "image size is out of range for STI";
    if (record->depth != 8) return "STI needs 8 Bits/Channel (Image > Mode)";
    int16_t mode = record->imageMode;
    if (mode != plugInModeGrayScale && mode != plugInModeIndexedColor && mode != plugInModeRGBColor)
        return "STI supports RGB, Indexed Color and Grayscale only";
    return nullptr;
}

// Requests every buffer before acting on a failure; what was obtained stays
// in the State for PluginMain to release. No buffer is zeroed: the host
// writes every row of each. Colour documents get their colour planes (three,
// or one grey plane) and their indices later in the same block (MapColour);
// a mask exists only for a document with a transparency plane.
bool AllocateBuffers(State* state, int16_t mode, bool hasMask) {
    // At most 30000 x 30000: n and 3n fit 64 bits; a 32-bit size_t is checked.
    uint64_t n = (uint64_t)state->width * (uint64_t)state->height;
    bool fits = 3 * n <= (uint64_t)SIZE_MAX;
    if (fits) {
        if (hasMask) state->mask = (uint8_t*)malloc((size_t)n);
        if (mode == plugInModeRGBColor) state->rgb = (uint8_t*)malloc((size_t)(3 * n));
        else if (mode == plugInModeGrayScale) state->rgb = (uint8_t*)malloc((size_t)n);
        else state->indices = (uint8_t*)malloc((size_t)n);
    }
    return fits && (!hasMask || state->mask != nullptr) &&
           (mode == plugInModeIndexedColor ? state->indices != nullptr : state->rgb != nullptr);
}

PlaneList BuildPlaneList(int16_t mode, int32_t transparencyPlane, int16_t planes) {
    PlaneList list;
    list.count = 0;
    list.maskPlane = -1;
    list.planes[list.count++] = 0;
    if (mode == plugInModeRGBColor) {
        list.planes[list.count++] = 1;
        list.planes[list.count++] = 2;
        if (transparencyPlane > 2 && transparencyPlane < planes) list.maskPlane = transparencyPlane;
    } else if (transparencyPlane > 0 && transparencyPlane < planes) {
        list.maskPlane = transparencyPlane;
    }
    if (list.maskPlane >= 0) list.planes[list.count++] = list.maskPlane;
    qsort(list.planes, (size_t)list.count, sizeof(int32_t), CompareInt);
    return list;
}

// Where the host puts row y of plane `plane`: straight into the buffer
// that keeps it.
uint8_t* RowDestination(State* state, const PlaneList& list, int32_t plane, int32_t y) {
    const size_t width = (size_t)state->width;
    const size_t start = (size_t)y * width;
    if (plane == list.maskPlane) return state->mask + start;
    if (state->indices != nullptr) return state->indices + start;
    // Colour planes 0, 1, 2 (only 0 for grey) one after the other.
    return state->rgb + (size_t)plane * width * (size_t)state->height + start;
}

// A transparency value below 128 is transparent, 128 and above opaque: a
// soft brush edge or eraser leaves no halo of barely visible pixels. The
// row becomes 0 or 255, which is all the later passes look at.
void DecideTransparency(uint8_t* row, size_t width) {
    for (size_t x = 0; x < width; ++x) row[x] = row[x] < kOpaqueFrom ? 0 : 255;
}

// Pulls every listed plane row by row; the host's code on a failure.
int16_t ExchangeRows(FormatRecord* record, State* state, const PlaneList& list) {
    record->rowBytes = state->width;
    record->planeBytes = 0;
    record->colBytes = 1;
    // At most 4 x 30000 exchanges.
    const int32_t total = state->height * list.count;
    int32_t done = 0;
    int16_t result = noErr;
    for (int i = 0; i < list.count && result == noErr; ++i) {
        int32_t plane = list.planes[i];
        record->loPlane = record->hiPlane = (int16_t)plane;
        for (int32_t y = 0; y < state->height; ++y) {
            uint8_t* destination = RowDestination(state, list, plane, y);
            record->data = destination;
            record->theRect.top = (int16_t)y;
            record->theRect.left = 0;
            record->theRect.bottom = (int16_t)(y + 1);
            record->theRect.right = (int16_t)state->width;
            result = record->advanceState();
            if (result != noErr) break;
            if (plane == list.maskPlane) DecideTransparency(destination, (size_t)state->width);
            if (record->progressProc != nullptr) record->progressProc(++done, total);
        }
    }
    record->data = nullptr;
    return result;
}

void SwapEntries(uint8_t* palette, int a, int b) {
    for (int c = 0; c < 3; ++c) {
        uint8_t keep = palette[3 * a + c];
        palette[3 * a + c] = palette[3 * b + c];
        palette[3 * b + c] = keep;
    }
}

// The lowest entry 1..255 no opaque pixel uses, or 0 when every one is.
int FreeEntry(const uint8_t* indices, const uint8_t* mask, size_t n) {
    bool used[256] = {false};
    for (size_t i = 0; i < n; ++i)
        if (mask == nullptr || mask[i] != 0) used[indices[i]] = true;
    for (int k = 1; k < 256; ++k)
        if (!used[k]) return k;
    return 0;
}

// The entry 1..255 the opaque pixels of index 0 take when no entry is
// free: the lowest one of entry 0's colour (the nearest search gives the
// lowest of equally near entries), else the nearest.
uint8_t StandInForEntryZero(const uint8_t* palette) {
    return (uint8_t)NearestColour(palette, palette[0], palette[1], palette[2]);
}

// Tells how many opaque pixels of a picture that says nothing about
// transparency show entry 0's colour, those that were transparent in the
// opened page first; silent when there are none.
void LogMadeOpaque(size_t madeOpaque, size_t entryZeroOpaque) {
    if (madeOpaque == 0 && entryZeroOpaque == 0) return;
    Log("WriteStart %zu pixels that were transparent are opaque now; %zu other pixels of entry 0's colour are "
        "opaque",
        madeOpaque, entryZeroOpaque);
}

// An Indexed Color document without a transparent index is opaque: its
// index-0 pixels move to a free entry that takes entry 0's colour (the two
// entries trade places), or, with none free, to another entry of that
// colour, else the nearest. Pixels the transparency plane (if any) holds
// at 0 are transparent all the same.
void MakeEntryZeroOpaque(State* state, size_t n) {
    uint8_t* indices = state->indices;
    const uint8_t* mask = state->mask;
    const uint8_t* old = state->revertIndices;
    const bool oldFits = old != nullptr && state->revertWidth == state->width && state->revertHeight == state->height;
    size_t madeOpaque = 0, entryZeroOpaque = 0;
    for (size_t i = 0; i < n; ++i) {
        if (indices[i] != 0 || (mask != nullptr && mask[i] == 0)) continue;
        if (oldFits && old[i] == 0) madeOpaque += 1;
        else entryZeroOpaque += 1;
    }
    if (madeOpaque + entryZeroOpaque == 0) return;
    const int freeEntry = FreeEntry(indices, mask, n);
    const uint8_t to = freeEntry != 0 ? (uint8_t)freeEntry : StandInForEntryZero(state->palette);
    if (freeEntry != 0) SwapEntries(state->palette, 0, freeEntry);
    for (size_t i = 0; i < n; ++i)
        if (indices[i] == 0) indices[i] = to;
    Log("WriteStart no transparent index: index 0 is written as %u%s", (unsigned)to,
        freeEntry != 0 ? ", a free entry that takes entry 0's colour" : "");
    LogMadeOpaque(madeOpaque, entryZeroOpaque);
}

// The host's colour table is the palette. A transparent index k makes its
// pixels transparent: k trades places with entry 0, colours kept; with k =
// 0 the indices stay. Without a transparent index the document is opaque.
// Pixels the transparency plane (if any) holds at 0 take index 0 as well.
void MapIndexed(const FormatRecord* record, State* state, size_t n) {
    for (int i = 0; i < 256; ++i) {
        state->palette[3 * i] = record->redLUT[i];
        state->palette[3 * i + 1] = record->greenLUT[i];
        state->palette[3 * i + 2] = record->blueLUT[i];
    }
    uint32_t k = (uint32_t)record->transparentIndex;  // -1 and 256.. mean none
    uint8_t* indices = state->indices;
    if (k > 255) {
        MakeEntryZeroOpaque(state, n);
    } else if (k != 0) {
        // Index k becomes 0 and 0 becomes k.
        SwapEntries(state->palette, 0, (int)k);
        for (size_t i = 0; i < n; ++i) {
            if (indices[i] == k) indices[i] = 0;
            else if (indices[i] == 0) indices[i] = (uint8_t)k;
        }
    }
    const uint8_t* mask = state->mask;
    if (mask != nullptr) {
        for (size_t i = 0; i < n; ++i)
            if (mask[i] == 0) indices[i] = 0;
    }
}

// What a resize did to the page's place in the file: its table offsets
// move so that every untouched pixel stays where it was in the game.
struct PageMove {
    bool moved = false;
    uint16_t x = 0, y = 0;  // the page's new offsets (signed 16-bit in the file)
};

// The old page's offsets moved by (-dx, -dy), when both stay in range.
bool MovedOffsets(const StiSubImage& entry, const Placement& placement, PageMove* move) {
    const int32_t x = (int32_t)(int16_t)entry.preserved1 - placement.dx;
    const int32_t y = (int32_t)(int16_t)entry.preserved2 - placement.dy;
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return false;
    move->moved = true;
    move->x = (uint16_t)(int16_t)x;
    move->y = (uint16_t)(int16_t)y;
    return true;
}

// Logs where the page was found and moves its offsets when one placement
// alone fits best.
void MoveFoundPage(const State* state, const Placement& placement, PageMove* move) {
    const int32_t dx = placement.dx, dy = placement.dy;
    if (dx == 0 && dy == 0) {
        Log("WriteStart page found at (0, 0) in the resized document");
    } else if (!placement.alone) {
        Log("WriteStart page found at (%d, %d) in the resized document; its offsets stay: other placements fit as "
            "well",
            dx, dy);
    } else if (state->subImages == nullptr || (uint32_t)state->page >= state->subImageCount) {
        Log("WriteStart page found at (%d, %d) in the resized document; the file it came from keeps no offsets",
            dx, dy);
    } else if (MovedOffsets(state->subImages[state->page], placement, move)) {
        Log("WriteStart page found at (%d, %d) in the resized document; offsets moved by (%d, %d)", dx, dy, -dx,
            -dy);
    } else {
        Log("WriteStart page found at (%d, %d) in the resized document; its offsets stay: moved by (%d, %d) they "
            "would leave -32768..32767",
            dx, dy, -dx, -dy);
    }
}

// The old indices laid out at the document's size, where the opened page
// is found in a resized document; both null when it is not found (every
// pixel is then mapped by colour). False when memory is short.
bool PlaceResizedPage(State* state, const DocumentPixels& pixels, uint8_t** placed, uint8_t** present,
                      PageMove* move) {
    *placed = *present = nullptr;
    const OldPage page = {state->revertIndices, state->revertWidth, state->revertHeight};
    const Placement placement = FindPagePlacement(page, pixels);
    if (!placement.found) {
        Log("WriteStart page not found in the resized document");
        return true;
    }
    const size_t n = (size_t)state->width * (size_t)state->height;
    *placed = (uint8_t*)malloc(n);
    *present = (uint8_t*)malloc(n);
    if (*placed == nullptr || *present == nullptr) {
        free(*placed);
        free(*present);
        *placed = *present = nullptr;
        return false;
    }
    PlaceOldIndices(page, placement, state->width, state->height, *placed, *present);
    MoveFoundPage(state, placement, move);
    return true;
}

// Palette from the snapshot or made from the pixels (document_palette.h),
// then the mapping pass, which writes each index over the colours it came
// from; the block, cut down to the indices, becomes state->indices. An
// opened page keeps its old indices where they still fit, also after a
// canvas resize at the place the page is found. False when memory runs out.
bool MapColour(State* state, bool snapshotUsed, int16_t mode, size_t n, PageMove* move) {
    const RgbLayout layout = mode == plugInModeGrayScale ? kGreyPlane : RgbPlanes(n);
    ColourIndices known;
    memset(&known, 0, sizeof(known));
    if (!snapshotUsed) {
        const PaletteMaker maker = MakeDocumentPalette(state->rgb, state->mask, n, layout, state->palette, &known);
        if (maker == PaletteMaker::noMemory) return false;
        Log("WriteStart palette made by %s", PaletteMakerName(maker));
    }
    ColourMapping mapping;
    mapping.rgb = state->rgb;
    mapping.mask = state->mask;
    mapping.revertIndices = snapshotUsed ? state->revertIndices : nullptr;
    mapping.count = n;
    mapping.palette = state->palette;
    // A picture without a transparency plane says nothing about it.
    mapping.keepsIndexZero = snapshotUsed && state->mask == nullptr;
    mapping.layout = layout;
    mapping.known = known.byRank != nullptr ? &known : nullptr;
    mapping.countsEntryZero = snapshotUsed;
    uint8_t *placed = nullptr, *present = nullptr;
    if (mapping.revertIndices != nullptr &&
        (state->revertWidth != state->width || state->revertHeight != state->height)) {
        const DocumentPixels pixels = {state->rgb, layout, state->mask, state->width, state->height, state->palette};
        if (!PlaceResizedPage(state, pixels, &placed, &present, move)) return false;
        mapping.revertIndices = placed;
        mapping.revertPresent = present;
    }
    MappingCounts counts = MapColours(mapping, state->rgb);
    free(placed);
    free(present);
    FreeColourIndices(&known);
    Log("WriteStart palette source=%s unchanged=%zu/%zu", snapshotUsed ? "revertInfo" : "median-cut",
        counts.unchanged, n);
    if (snapshotUsed) LogMadeOpaque(counts.madeOpaque, counts.entryZeroOpaque);
    // A failed shrink leaves the whole block, which serves as well.
    uint8_t* shrunk = (uint8_t*)realloc(state->rgb, n);
    state->indices = shrunk != nullptr ? shrunk : state->rgb;
    state->rgb = nullptr;
    return true;
}

// The pages other than the edited one, carried over as they were: null with
// a count of 0 when there are none. False when their records cannot be had
// (writing the page alone would lose them).
bool BuildKeptPages(const State* state, bool snapshotUsed, const StiKeptSubImage** keptPages, uint32_t* keptCount) {
    static const uint8_t kNoBytes[1] = {0};
    *keptPages = nullptr;
    *keptCount = 0;
    // A table whose streams are all empty has no stream block (size 0).
    bool haveStreams = state->subImageData != nullptr || state->subImageDataSize == 0;
    if (!snapshotUsed || state->subImageCount <= 1 || state->subImages == nullptr || !haveStreams) return true;
    StiKeptSubImage* kept = (StiKeptSubImage*)calloc(state->subImageCount - 1, sizeof(StiKeptSubImage));
    if (kept == nullptr) return false;
    uint32_t count = 0;
    for (uint32_t i = 0; i < state->subImageCount; ++i) {
        if (i == (uint32_t)state->page) continue;
        const StiSubImage& entry = state->subImages[i];
        StiKeptSubImage& page = kept[count++];
        page.preserved1 = entry.preserved1;
        page.preserved2 = entry.preserved2;
        page.height = entry.height;
        page.width = entry.width;
        page.data = state->subImageData != nullptr ? state->subImageData + entry.dataOffset : kNoBytes;
        page.length = entry.dataLength;
    }
    *keptPages = kept;
    *keptCount = count;
    return true;
}

// Writes the file from its start in pieces of at most 4 MiB. On a failure
// `reason` holds the system's words for it (or is empty).
bool WriteWhole(intptr_t file, const uint8_t* bytes, uint64_t size, char* reason, uint32_t reasonSize) {
    reason[0] = '\0';
    if (!PlatformSeekStart(file)) {
        PlatformLastErrorText(reason, reasonSize);
        return false;
    }
    uint64_t done = 0;
    while (done < size) {
        uint64_t rest = size - done;
        uint32_t piece = rest < kWritePiece ? (uint32_t)rest : kWritePiece;
        uint32_t written = 0;
        if (!PlatformWrite(file, bytes + done, piece, &written) || written == 0 || written > piece) {
            PlatformLastErrorText(reason, reasonSize);
            return false;
        }
        done += written;
    }
    return true;
}

// Writes the encoded file and logs it; reports a write failure with the
// system's reason, and writes nothing the open would refuse. Releases the
// encoded block.
void WriteEncoded(FormatRecord* record, uint8_t* encoded, uint64_t encodedSize, uint32_t pages, int16_t* result) {
    if (encodedSize > kLargestOpenedFile) {
        free(encoded);
        char message[128];
        FileTooLargeMessage(encodedSize, true, message, sizeof message);
        ReportError(record, result, formatBadParameters, message);
        return;
    }
    char reason[200];
    bool written = WriteWhole(record->dataFork, encoded, encodedSize, reason, sizeof reason);
    Log("WriteStart encoded %zu bytes, write ok=%d, pages=%u", (size_t)encodedSize, written ? 1 : 0, pages);
    free(encoded);
    if (written) return;
    char message[256];
    if (reason[0] != '\0') snprintf(message, sizeof message, "cannot write the STI file: %s", reason);
    else snprintf(message, sizeof message, "cannot write the STI file");
    ReportError(record, result, dskFulErr, message);
}

// The opened page's own stream, when it still holds the document exactly:
// the same size and every index (transparent pixels included). Its bytes
// then go back as they were, not as our encoder would cut them. The stream
// itself is read against the indices, so a damaged snapshot cannot put a
// page into the file that is not the document.
bool KeepPageStream(const State* state, bool snapshotUsed, StiWriteInput* input) {
    if (!snapshotUsed || state->subImages == nullptr || (uint32_t)state->page >= state->subImageCount) return false;
    const StiSubImage& entry = state->subImages[state->page];
    if (entry.width != state->width || entry.height != state->height) return false;
    // The snapshot's entries lie inside its stream block (checked at load).
    const uint8_t* stream = state->subImageData != nullptr ? state->subImageData + entry.dataOffset : nullptr;
    if (!sti_stream_matches(stream, entry.dataLength, entry.width, entry.height, state->indices)) return false;
    static const uint8_t kNoBytes[1] = {0};
    input->pageStream = stream != nullptr ? stream : kNoBytes;
    input->pageStreamLength = entry.dataLength;
    return true;
}

// The opened file's header bytes that no reader interprets (unpackedSize,
// the unused fields, the flag bits outside the form's) go back into the
// written header. A header of another form, or a record without one, leaves
// the writer's own bytes.
void KeepFileHeader(const State* state, bool snapshotUsed, uint8_t* encoded, uint64_t encodedSize) {
    if (!snapshotUsed || !state->fileHeaderKept) return;
    StiPreservedHeader kept;
    char error[256];
    if (!sti_read_preserved_header(state->fileHeader, sizeof state->fileHeader, &kept, error, sizeof error) ||
        kept.form != STI_FORM_INDEXED)
        return;
    sti_apply_preserved_header(&kept, encoded, encodedSize, error, sizeof error);
}

// Encodes the indexed file and writes it; reports its own failures.
void EncodeAndWrite(FormatRecord* record, State* state, bool snapshotUsed, const PageMove& move, int16_t* result) {
    StiWriteInput input;
    memset(&input, 0, sizeof(input));
    input.width = (uint16_t)state->width;
    input.height = (uint16_t)state->height;
    input.palette = state->palette;
    input.indices = state->indices;
    input.appData = state->appData;
    input.appDataSize = state->appData != nullptr ? state->appDataSize : 0;
    if (!BuildKeptPages(state, snapshotUsed, &input.kept, &input.keptCount)) {
        *result = memFullErr;
        return;
    }
    input.pagePosition = (uint32_t)state->page;
    input.headerWidth = state->headerWidth;
    input.headerHeight = state->headerHeight;
    // The page keeps its own table fields (a sprite frame's offsets).
    if (snapshotUsed && state->subImages != nullptr && (uint32_t)state->page < state->subImageCount) {
        input.pagePreserved1 = state->subImages[state->page].preserved1;
        input.pagePreserved2 = state->subImages[state->page].preserved2;
    }
    if (move.moved) {
        input.pagePreserved1 = move.x;
        input.pagePreserved2 = move.y;
    }
    if (KeepPageStream(state, snapshotUsed, &input)) Log("WriteStart page unchanged: its stream is kept");

    uint8_t* encoded = nullptr;
    uint64_t encodedSize = 0;
    char error[256];
    int encodedOk = sti_write(&input, &encoded, &encodedSize, error, sizeof(error));
    free((void*)input.kept);
    if (!encodedOk) {
        ReportError(record, result, formatBadParameters, error);
        return;
    }
    KeepFileHeader(state, snapshotUsed, encoded, encodedSize);
    WriteEncoded(record, encoded, encodedSize, input.keptCount + 1, result);
}

// The colours of an indexed document, through the host's colour table,
// interleaved in state->rgb. False when memory is short.
bool ExpandIndexed(const FormatRecord* record, State* state, size_t n) {
    state->rgb = (uint8_t*)malloc(3 * n);  // n is at most 30000 x 30000
    if (state->rgb == nullptr) return false;
    for (size_t i = 0; i < n; ++i) {
        uint8_t index = state->indices[i];
        state->rgb[3 * i] = record->redLUT[index];
        state->rgb[3 * i + 1] = record->greenLUT[index];
        state->rgb[3 * i + 2] = record->blueLUT[index];
    }
    return true;
}

// A document opened from a 16-bit file goes back as one: every pixel's
// colour rounded to 5-6-5, the file's header (its own bytes, the document's
// size) and application data kept. The form has no transparency, so a
// transparency plane plays no part.
void EncodeAndWriteRgb16(FormatRecord* record, State* state, int16_t mode, size_t n, int16_t* result) {
    StiRgb16Input input;
    memset(&input, 0, sizeof input);
    input.width = (uint16_t)state->width;
    input.height = (uint16_t)state->height;
    if (mode == plugInModeIndexedColor) {
        if (!ExpandIndexed(record, state, n)) {
            *result = memFullErr;
            return;
        }
        input.red = state->rgb;
        input.green = state->rgb + 1;
        input.blue = state->rgb + 2;
        input.pixelStep = 3;
    } else {
        // Planes red, green, blue, or one grey plane for all three.
        const size_t plane = mode == plugInModeRGBColor ? n : 0;
        input.red = state->rgb;
        input.green = state->rgb + plane;
        input.blue = state->rgb + 2 * plane;
        input.pixelStep = 1;
    }
    input.appData = state->appData;
    input.appDataSize = state->appData != nullptr ? state->appDataSize : 0;
    char error[256];
    // The snapshot's header was checked as a 16-bit one when it was loaded.
    StiPreservedHeader kept;
    if (!sti_read_preserved_header(state->fileHeader, sizeof state->fileHeader, &kept, error, sizeof error)) {
        ReportError(record, result, formatBadParameters, error);
        return;
    }
    input.kept = &kept;
    Log("WriteStart form=16-bit RGB %dx%d app=%u", state->width, state->height, input.appDataSize);
    uint8_t* encoded = nullptr;
    uint64_t encodedSize = 0;
    if (!sti_write_rgb16(&input, &encoded, &encodedSize, error, sizeof error)) {
        ReportError(record, result, formatBadParameters, error);
        return;
    }
    WriteEncoded(record, encoded, encodedSize, 1, result);
}

}  // namespace

int CompareInt(const void* a, const void* b) {
    int32_t x = *(const int32_t*)a, y = *(const int32_t*)b;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void DoWriteStart(FormatRecord* record, State* state, int16_t* result) {
    *result = noErr;
    Log("WriteStart %dx%d mode=%d planes=%d depth=%d tp=%d ti=%d revert=%p", record->imageSize.h,
        record->imageSize.v, record->imageMode, record->planes, record->depth, record->transparencyPlane,
        record->transparentIndex, (void*)record->revertInfo);
    const char* refusal = CheckDocument(record);
    if (refusal != nullptr) {
        ReportError(record, result, formatBadParameters, refusal);
        return;
    }
    const int16_t mode = record->imageMode;
    state->width = record->imageSize.h;
    state->height = record->imageSize.v;
    // At most 30000 x 30000 pixels.
    const size_t n = (size_t)((uint64_t)state->width * (uint64_t)state->height);
    const PlaneList list = BuildPlaneList(mode, record->transparencyPlane, record->planes);
    if (!AllocateBuffers(state, mode, list.maskPlane >= 0)) {
        *result = memFullErr;
        return;
    }
    const SnapshotLoad snapshot = LoadRevertSnapshot(*record, *state);
    if (snapshot == SnapshotLoad::noMemory) {
        *result = memFullErr;
        return;
    }
    const bool snapshotUsed = snapshot == SnapshotLoad::used;

    *result = ExchangeRows(record, state, list);
    if (*result != noErr) {
        Log("WriteStart advanceState failed -> %d", *result);
        return;
    }
    if (snapshotUsed && state->rgb16) {
        EncodeAndWriteRgb16(record, state, mode, n, result);
        return;
    }
    PageMove move;
    if (mode == plugInModeIndexedColor) {
        MapIndexed(record, state, n);
    } else if (!MapColour(state, snapshotUsed, mode, n, &move)) {
        *result = memFullErr;
        return;
    }
    EncodeAndWrite(record, state, snapshotUsed, move, result);
}
