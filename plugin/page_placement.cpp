#include "page_placement.h"

#include <string.h>

namespace {

const int kMostCandidates = 4 * 4 + 1;

struct Offset {
    int32_t dx, dy;
};

// Floor and ceiling of d / 2 for negative d too.
int32_t HalfDown(int32_t d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); }
int32_t HalfUp(int32_t d) { return d >= 0 ? (d + 1) / 2 : -(-d / 2); }

// 0, d, floor(d / 2), ceil(d / 2), each once, in that order.
int AxisPositions(int32_t d, int32_t* positions) {
    const int32_t all[4] = {0, d, HalfDown(d), HalfUp(d)};
    int count = 0;
    for (int32_t position : all) {
        bool seen = false;
        for (int k = 0; k < count; ++k) seen = seen || positions[k] == position;
        if (!seen) positions[count++] = position;
    }
    return count;
}

// The smallest box holding every pixel with an index other than 0; false
// for a page without one.
bool OpaqueBox(const OldPage& page, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = page.width, *top = page.height, *right = -1, *bottom = -1;
    for (int32_t y = 0; y < page.height; ++y) {
        const uint8_t* row = page.indices + (size_t)y * (size_t)page.width;
        for (int32_t x = 0; x < page.width; ++x) {
            if (row[x] == 0) continue;
            if (x < *left) *left = x;
            if (x > *right) *right = x;
            if (y < *top) *top = y;
            *bottom = y;
        }
    }
    return *right >= 0;
}

int Candidates(const OldPage& page, const DocumentPixels& document, Offset* candidates) {
    int32_t xs[4], ys[4];
    const int xCount = AxisPositions(document.width - page.width, xs);
    const int yCount = AxisPositions(document.height - page.height, ys);
    int count = 0;
    for (int i = 0; i < xCount; ++i)
        for (int j = 0; j < yCount; ++j) candidates[count++] = Offset{xs[i], ys[j]};
    int32_t left, top, right, bottom;
    if (OpaqueBox(page, &left, &top, &right, &bottom) && right - left + 1 == document.width &&
        bottom - top + 1 == document.height) {
        const Offset box = {-left, -top};
        bool seen = false;
        for (int k = 0; k < count; ++k) seen = seen || (candidates[k].dx == box.dx && candidates[k].dy == box.dy);
        if (!seen) candidates[count++] = box;
    }
    return count;
}

bool SameColour(const uint8_t* entry, const uint8_t* rgb, size_t step) {
    return entry[0] == rgb[0] && entry[1] == rgb[step] && entry[2] == rgb[2 * step];
}

// Whether old index r still fits document pixel i: a transparent pixel for
// 0, else the entry's colour (entry 0's only where the picture says nothing
// about transparency).
bool Fits(const DocumentPixels& document, size_t i, uint8_t r) {
    const bool transparent = document.mask != nullptr && document.mask[i] == 0;
    if (transparent) return r == 0;
    if (r == 0 && document.mask != nullptr) return false;
    return SameColour(document.palette + 3 * r, document.rgb + i * document.layout.pixelStep,
                      document.layout.channelStep);
}

// The rows and columns of the old page that land inside the document.
struct Overlap {
    int32_t x0, x1, y0, y1;  // old page coordinates, end exclusive
};

Overlap OverlapOf(const OldPage& page, const DocumentPixels& document, Offset at) {
    Overlap o;
    o.x0 = at.dx < 0 ? -at.dx : 0;
    o.y0 = at.dy < 0 ? -at.dy : 0;
    o.x1 = document.width - at.dx < page.width ? document.width - at.dx : page.width;
    o.y1 = document.height - at.dy < page.height ? document.height - at.dy : page.height;
    if (o.x1 < o.x0) o.x1 = o.x0;
    if (o.y1 < o.y0) o.y1 = o.y0;
    return o;
}

void Score(const OldPage& page, const DocumentPixels& document, Offset at, uint64_t* score, uint64_t* inside) {
    const Overlap o = OverlapOf(page, document, at);
    *inside = (uint64_t)(o.x1 - o.x0) * (uint64_t)(o.y1 - o.y0);
    *score = 0;
    for (int32_t y = o.y0; y < o.y1; ++y) {
        const uint8_t* old = page.indices + (size_t)y * (size_t)page.width;
        const size_t row = (size_t)(y + at.dy) * (size_t)document.width;
        for (int32_t x = o.x0; x < o.x1; ++x) *score += Fits(document, row + (size_t)(x + at.dx), old[x]) ? 1 : 0;
    }
}

}  // namespace

Placement FindPagePlacement(const OldPage& page, const DocumentPixels& document) {
    Offset candidates[kMostCandidates];
    const int count = Candidates(page, document, candidates);
    uint64_t scores[kMostCandidates] = {0}, insides[kMostCandidates] = {0};
    int best = 0;
    for (int k = 0; k < count; ++k) {
        Score(page, document, candidates[k], &scores[k], &insides[k]);
        if (scores[k] > scores[best]) best = k;
    }
    // Candidate 0 is (0, 0), and a strictly better score replaced it.
    int reaching = 0;
    for (int k = 0; k < count; ++k) reaching += scores[k] == scores[best] ? 1 : 0;
    Placement placement;
    placement.dx = candidates[best].dx;
    placement.dy = candidates[best].dy;
    placement.score = scores[best];
    placement.inside = insides[best];
    placement.alone = reaching == 1;
    placement.found = placement.inside > 0 && 2 * placement.score >= placement.inside;
    return placement;
}

void PlaceOldIndices(const OldPage& page, const Placement& placement, int32_t width, int32_t height,
                     uint8_t* indices, uint8_t* present) {
    const size_t n = (size_t)width * (size_t)height;
    memset(indices, 0, n);
    memset(present, 0, n);
    DocumentPixels shape = {nullptr, kInterleavedRgb, nullptr, width, height, nullptr};
    const Overlap o = OverlapOf(page, shape, Offset{placement.dx, placement.dy});
    const size_t length = (size_t)(o.x1 - o.x0);
    for (int32_t y = o.y0; y < o.y1; ++y) {
        const size_t at = (size_t)(y + placement.dy) * (size_t)width + (size_t)(placement.dx + o.x0);
        memcpy(indices + at, page.indices + (size_t)y * (size_t)page.width + (size_t)o.x0, length);
        memset(present + at, 1, length);
    }
}
