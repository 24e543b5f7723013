// The document described to the module and the rows it moves through
// advanceState, checked against the document's shape.
#include "host.h"

#include <string.h>

// Moves pixel rows between the in-memory document and the buffer at record.data, in the direction
// the running selector implies. DescribeDocument fills the record from the document before a save;
// TakeDocumentShape goes the other way for an open. AdvanceState counts the call, applies an
// injected fault, picks the direction from currentSelector and hands over to Exchange, which
// checks rectangle, planes and strides before it copies a byte. A refused exchange leaves its
// reason in exchangeError.
void Host::DescribeDocument() {
    record.imageMode = document.mode;
    record.depth = document.depth;
    record.planes = document.planes;
    record.imageSize.v = (int16_t)document.height;
    record.imageSize.h = (int16_t)document.width;
    memcpy(record.redLUT, document.redLUT, 256);
    memcpy(record.greenLUT, document.greenLUT, 256);
    memcpy(record.blueLUT, document.blueLUT, 256);
    record.transparentIndex = document.transparentIndex;
    record.transparencyPlane = document.transparencyPlane;
}

// When Reset refuses the shape, the resolution and transparency fields below keep their old
// values.
bool Host::TakeDocumentShape() {
    if (!document.Reset(record.imageMode, record.depth, record.planes, record.imageSize.h, record.imageSize.v))
        return false;
    document.hRes = record.imageHRes;
    document.vRes = record.imageVRes;
    document.transparencyPlane = record.transparencyPlane;
    document.transparencyMatting = record.transparencyMatting;
    return true;
}

static bool IsReadSelector(int16_t selector) {
    return selector >= selectorReadPrepare && selector <= selectorReadFinish;
}

static bool IsWriteSelector(int16_t selector) {
    return selector >= selectorWritePrepare && selector <= selectorWriteFinish;
}

int16_t Host::AdvanceState() {
    ++advanceCalls;
    // The count already includes this call, so advanceFailCall = 2 fails the second call since
    // ResetRecord and lets the first and third through.
    if (faults.advanceFailCall != 0 && advanceCalls == faults.advanceFailCall) return faults.advanceFailCode;
    if (record.data == nullptr) return noErr;  // nothing to move
    bool into = IsReadSelector(currentSelector);
    // A selector in neither group gives no direction to copy in, so a call with a buffer set is
    // refused.
    if (!into && !IsWriteSelector(currentSelector)) {
        exchangeError = "advanceState called during " + SelectorName(currentSelector);
        return hostBadExchange;
    }
    return Exchange(into) ? (int16_t)noErr : (int16_t)hostBadExchange;
}

bool Host::Exchange(bool intoDocument) {
    if (intoDocument) {
        // During ReadStart the shape has not been taken yet, since RunOpen does that after the
        // selector returns. Taking it only on a difference matters because it zero-fills the
        // document: doing so on each call would wipe rows already received.
        bool sameShape = document.mode == record.imageMode && document.depth == record.depth &&
                         document.planes == record.planes && document.width == record.imageSize.h &&
                         document.height == record.imageSize.v &&
                         document.pixels.size() == document.PlaneSize() * (size_t)document.planes;
        if (!sameShape && !TakeDocumentShape()) {
            exchangeError = "the module described a document the host cannot hold";
            return false;
        }
    }
    const Rect& rect = record.theRect;
    // Right and bottom are exclusive: in a document 100 wide, 0..100 is a full row and 101 is
    // refused. An empty rectangle passes and moves nothing.
    if (rect.top < 0 || rect.left < 0 || rect.top > rect.bottom || rect.left > rect.right ||
        rect.bottom > document.height || rect.right > document.width) {
        exchangeError = "theRect lies outside the document";
        return false;
    }
    // Unlike the rectangle's edges, hiPlane is inclusive: with 3 planes the widest range is 0..2.
    if (record.loPlane < 0 || record.loPlane > record.hiPlane || record.hiPlane >= document.planes) {
        exchangeError = "loPlane..hiPlane lies outside the document";
        return false;
    }
    int sampleBytes = document.BytesPerSample();
    if (record.colBytes < sampleBytes || record.rowBytes < 0 || record.planeBytes < 0) {
        exchangeError = "colBytes, rowBytes or planeBytes is too small";
        return false;
    }
    uint8_t* buffer = (uint8_t*)record.data;
    // Samples side by side in the buffer move a row at a time.
    const bool packed = record.colBytes == sampleBytes;
    const size_t packedBytes = (size_t)(rect.right - rect.left) * (size_t)sampleBytes;
    for (int plane = record.loPlane; plane <= record.hiPlane; ++plane) {
        // Buffer offsets count from loPlane and the rectangle's top, not from the document's
        // origin. With loPlane 1, top 8, planeBytes 100 and rowBytes 300, row 10 of plane 2 starts
        // at 100 + 600 = 700.
        for (int row = rect.top; row < rect.bottom; ++row) {
            // 64-bit offsets: each factor is below 2^31.
            uint8_t* line = buffer + (int64_t)(plane - record.loPlane) * record.planeBytes +
                            (int64_t)(row - rect.top) * record.rowBytes;
            if (packed) {
                uint8_t* stored = document.Sample(plane, row, rect.left);
                if (intoDocument) memcpy(stored, line, packedBytes);
                else memcpy(line, stored, packedBytes);
                continue;
            }
            for (int column = rect.left; column < rect.right; ++column) {
                // With colBytes 3 and one-byte samples, the third column lies at offset 6; the
                // bytes between samples are left alone, as they may belong to other planes.
                uint8_t* sample = line + (int64_t)(column - rect.left) * record.colBytes;
                uint8_t* stored = document.Sample(plane, row, column);
                if (intoDocument) memcpy(stored, sample, (size_t)sampleBytes);
                else memcpy(sample, stored, (size_t)sampleBytes);
            }
        }
    }
    return true;
}

void Host::Progress(int32_t done, int32_t total) { progress.push_back(ProgressCall{done, total}); }
