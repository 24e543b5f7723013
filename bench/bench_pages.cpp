// The codec on the pages users open, and on the shapes that are hardest for
// it, next to the plain byte loops of byte_loop_etrle.h and memcpy, all in
// the same iterations:
// - BM_DecodeRealPages / BM_WriteRealPages: every non-empty page of every
//   STI file in the corpus folder (skipped when it is absent), each decoded
//   with sti_decode_sub, or written back alone as a file with sti_write
//   (allocation, encoding and assembly); the byte-loop encoder writes the
//   stream alone into a ready buffer.
// - BM_DecodeShape / BM_WriteShape: 2048 x 2048 pages of one shape each.
// Counters: "pages/s" and "px/s" of the codec, "vs_byte_loop" (byte-loop
// time over codec time: above 1 the codec is faster) and "vs_memcpy" (codec
// pixels per second over memcpy bytes per second, memcpy of each page's
// indices). Times are the thread's processor time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "byte_loop_etrle.h"
#include "corpus_files.h"
#include "sti/sti.h"
#include "sti_builder.h"
#include "thread_time.h"

namespace {

using sti_test::Bytes;

struct Page {
    const StiImage* image;  // the parsed file, owned by the PageSet
    uint32_t index;
    uint16_t width, height;
    const uint8_t* stream;
    uint32_t length;
    Bytes indices;  // the decoded page, what sti_write is given
};

// Parsed files and their non-empty pages.
struct PageSet {
    std::vector<StiImage*> images;
    std::vector<Page> pages;
    size_t pixels = 0;
    size_t largest = 0;  // pixels of the largest page

    PageSet() = default;
    PageSet(const PageSet&) = delete;
    PageSet& operator=(const PageSet&) = delete;
    ~PageSet() {
        for (StiImage* image : images) {
            sti_free(image);
            delete image;
        }
    }

    // Adds every non-empty ETRLE page of the file; false when it does not parse.
    bool add_file(const Bytes& file) {
        StiImage* image = new StiImage;
        if (!sti_parse(file.data(), file.size(), image, nullptr, 0)) {
            delete image;
            return false;
        }
        images.push_back(image);
        if ((image->flags & (STI_INDEXED | STI_ETRLE)) != (STI_INDEXED | STI_ETRLE)) return true;
        for (uint32_t i = 0; i < image->subImageCount; ++i) {
            const StiSubImage& e = image->subImages[i];
            if (e.width == 0 || e.height == 0) continue;
            const size_t n = (size_t)e.width * e.height;
            Page page{image, i, e.width, e.height, image->pixelData + e.dataOffset, e.dataLength, Bytes(n)};
            Bytes mask(n);
            if (!sti_decode_sub(image, i, page.indices.data(), mask.data(), nullptr, 0)) continue;
            pixels += n;
            largest = n > largest ? n : largest;
            pages.push_back(std::move(page));
        }
        return true;
    }
};

const PageSet& corpus() {
    static PageSet* set = [] {
        PageSet* s = new PageSet;
        for (const std::string& path : sti_test::corpus_files(STI_CORPUS_DIR)) {
            Bytes file;
            if (sti_test::read_file(path, &file)) s->add_file(file);
        }
        return s;
    }();
    return *set;
}

enum Shape { kAlternating, kAllOpaque, kAllTransparent, kShortRuns, kLongLiterals, kShapeCount };

const uint16_t kShapeSide = 2048;

// Rows of runs whose lengths `draw` gives, alternating transparent and
// opaque; opaque pixels take random indices 1..255.
template <class Draw>
Bytes runs_page(std::mt19937& rng, bool startTransparent, Draw draw) {
    Bytes p((size_t)kShapeSide * kShapeSide);
    for (size_t y = 0; y < kShapeSide; ++y) {
        uint8_t* row = p.data() + y * kShapeSide;
        bool transparent = startTransparent;
        for (size_t x = 0; x < kShapeSide;) {
            size_t n = draw(transparent);
            for (size_t end = x + n < kShapeSide ? x + n : kShapeSide; x < end; ++x)
                row[x] = transparent ? 0 : (uint8_t)(1 + rng() % 255);
            transparent = !transparent;
        }
    }
    return p;
}

Bytes shape_page(Shape shape) {
    std::mt19937 rng(20250101 + shape);
    switch (shape) {
        case kAlternating:
            return runs_page(rng, true, [](bool) { return (size_t)1; });
        case kAllOpaque:
            return runs_page(rng, false, [](bool) { return (size_t)kShapeSide; });
        case kAllTransparent:
            return Bytes((size_t)kShapeSide * kShapeSide, 0);
        case kShortRuns:
            return runs_page(rng, true, [&rng](bool) { return (size_t)(1 + rng() % 8); });
        default:  // opaque runs of 64 to 1024 pixels between gaps of 1 to 8
            return runs_page(rng, true, [&rng](bool t) { return (size_t)(t ? 1 + rng() % 8 : 64 + rng() % 961); });
    }
}

const PageSet& shape_set(Shape shape) {
    static PageSet* sets[kShapeCount] = {};
    if (sets[shape] == nullptr) {
        sti_test::StiBuilder b;
        b.addPage(kShapeSide, kShapeSide, shape_page(shape));
        sets[shape] = new PageSet;
        sets[shape]->add_file(b.build());
    }
    return *sets[shape];
}

template <class F>
double timed(F f) {
    const double start = thread_seconds();
    f();
    benchmark::ClobberMemory();
    return thread_seconds() - start;
}

// Times `codec` and `loop` over every page of the set, and a memcpy of each
// page's indices, in every iteration; reports the codec's time.
template <class Codec, class Loop>
void run_pages(benchmark::State& state, const PageSet& set, Codec codec, Loop loop) {
    Bytes copy(set.largest);
    double codecTime = 0, loopTime = 0, copyTime = 0;
    for (auto _ : state) {
        const double tc = timed([&] {
            for (const Page& p : set.pages) codec(p);
        });
        loopTime += timed([&] {
            for (const Page& p : set.pages) loop(p);
        });
        copyTime += timed([&] {
            for (const Page& p : set.pages) {
                memcpy(copy.data(), p.indices.data(), p.indices.size());
                benchmark::DoNotOptimize(copy.data());
            }
        });
        codecTime += tc;
        state.SetIterationTime(tc);
    }
    const double runs = (double)state.iterations();
    state.SetItemsProcessed((int64_t)(runs * set.pixels));
    state.counters["pages"] = (double)set.pages.size();
    state.counters["pages/s"] = runs * set.pages.size() / codecTime;
    state.counters["px/s"] = runs * set.pixels / codecTime;
    state.counters["vs_byte_loop"] = loopTime / codecTime;
    state.counters["vs_memcpy"] = copyTime / codecTime;
}

void decode_pages(benchmark::State& state, const PageSet& set) {
    if (set.pages.empty()) {
        state.SkipWithError("no ETRLE pages (is the corpus folder " STI_CORPUS_DIR " there?)");
        return;
    }
    // The pages were decoded by sti_decode_sub when loaded; the byte loop
    // must give the same planes.
    Bytes indices(set.largest), mask(set.largest);
    for (const Page& p : set.pages) {
        const size_t n = p.indices.size();
        bool same = byte_loop::decode(p.stream, p.length, p.width, p.height, indices.data(), mask.data()) &&
                    memcmp(indices.data(), p.indices.data(), n) == 0;
        for (size_t i = 0; same && i < n; ++i) same = mask[i] == (indices[i] != 0);
        if (!same) {
            state.SkipWithError("the byte loop and sti_decode_sub disagree");
            return;
        }
    }
    run_pages(
        state, set,
        [&](const Page& p) {
            sti_decode_sub(p.image, p.index, indices.data(), mask.data(), nullptr, 0);
            benchmark::DoNotOptimize(indices.data());
        },
        [&](const Page& p) {
            byte_loop::decode(p.stream, p.length, p.width, p.height, indices.data(), mask.data());
            benchmark::DoNotOptimize(indices.data());
        });
}

bool write_page(const Page& p, uint8_t** file, uint64_t* size) {
    StiWriteInput in;
    memset(&in, 0, sizeof in);
    in.width = p.width;
    in.height = p.height;
    in.palette = p.image->palette;
    in.indices = p.indices.data();
    return sti_write(&in, file, size, nullptr, 0) != 0;
}

void write_pages(benchmark::State& state, const PageSet& set) {
    if (set.pages.empty()) {
        state.SkipWithError("no ETRLE pages (is the corpus folder " STI_CORPUS_DIR " there?)");
        return;
    }
    Bytes stream(2 * set.largest + 65535);
    for (const Page& p : set.pages) {
        uint8_t* file = nullptr;
        uint64_t size = 0;
        const size_t length = byte_loop::encode(p.indices.data(), p.width, p.height, stream.data());
        const size_t streamAt = STI_HEADER_SIZE + STI_PALETTE_SIZE + STI_SUBIMAGE_ENTRY_SIZE;
        const bool same = write_page(p, &file, &size) && size == streamAt + length &&
                          memcmp(file + streamAt, stream.data(), length) == 0;
        free(file);
        if (!same) {
            state.SkipWithError("the byte loop and sti_write disagree");
            return;
        }
    }
    run_pages(
        state, set,
        [](const Page& p) {
            uint8_t* file = nullptr;
            uint64_t size = 0;
            write_page(p, &file, &size);
            benchmark::DoNotOptimize(file);
            free(file);
        },
        [&](const Page& p) {
            benchmark::DoNotOptimize(byte_loop::encode(p.indices.data(), p.width, p.height, stream.data()));
        });
}

void BM_DecodeRealPages(benchmark::State& state) { decode_pages(state, corpus()); }
void BM_WriteRealPages(benchmark::State& state) { write_pages(state, corpus()); }
void BM_DecodeShape(benchmark::State& state, Shape shape) { decode_pages(state, shape_set(shape)); }
void BM_WriteShape(benchmark::State& state, Shape shape) { write_pages(state, shape_set(shape)); }

}  // namespace

BENCHMARK(BM_DecodeRealPages)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteRealPages)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeShape, alternating_1px, kAlternating)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeShape, all_opaque, kAllOpaque)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeShape, all_transparent, kAllTransparent)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeShape, short_runs_1_8, kShortRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeShape, long_literals, kLongLiterals)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteShape, alternating_1px, kAlternating)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteShape, all_opaque, kAllOpaque)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteShape, all_transparent, kAllTransparent)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteShape, short_runs_1_8, kShortRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteShape, long_literals, kLongLiterals)->UseManualTime()->Unit(benchmark::kMillisecond);
