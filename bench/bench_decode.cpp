// ETRLE decoding throughput on a sprite-like 4096 x 4096 page, next to a
// memcpy of the same number of bytes in the same run. The counter
// "vs_memcpy" is decoded pixels per second divided by memcpy bytes per
// second (goal: at least 0.5).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <ctime>
#include <random>

#include "sti_builder.h"

namespace {

const uint16_t kSide = 4096;
const size_t kPixels = (size_t)kSide * kSide;

// Rows of alternating opaque (1 to 48 pixels) and transparent (1 to 32
// pixels) runs, so about 40 % of the pixels are transparent, from a fixed
// seed. Runs of one kind never touch, so the stream has one run per drawn
// length (about 20 pixels on average).
sti_test::Bytes sprite_page() {
    std::mt19937 rng(20240601);
    sti_test::Bytes page(kPixels);
    for (size_t y = 0; y < kSide; ++y) {
        uint8_t* row = page.data() + y * kSide;
        bool transparent = rng() % 2 == 0;
        size_t x = 0;
        while (x < kSide) {
            size_t n = 1 + rng() % (transparent ? 32 : 48);
            if (n > kSide - x) n = kSide - x;
            for (size_t k = 0; k < n; ++k) row[x + k] = transparent ? 0 : (uint8_t)(1 + rng() % 255);
            x += n;
            transparent = !transparent;
        }
    }
    return page;
}

struct Fixture {
    StiImage image;
    sti_test::Bytes expected;
    Fixture() {
        expected = sprite_page();
        sti_test::StiBuilder b;
        b.addPage(kSide, kSide, expected);
        sti_test::Bytes file = b.build();
        char error[256] = "";
        if (!sti_parse(file.data(), file.size(), &image, error, sizeof error)) {
            fprintf(stderr, "parse failed: %s\n", error);
            abort();
        }
    }
    ~Fixture() { sti_free(&image); }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// Processor time, not wall time: on a busy machine wall time mostly counts
// other processes, and more so for the longer of the two measurements.
double cpu_seconds_since(std::clock_t start) { return (double)(std::clock() - start) / CLOCKS_PER_SEC; }

// memcpy of kPixels bytes, `runs` times; returns bytes per second.
double memcpy_rate(uint8_t* dst, const uint8_t* src, int64_t runs) {
    std::clock_t start = std::clock();
    for (int64_t i = 0; i < runs; ++i) {
        memcpy(dst, src, kPixels);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    return (double)kPixels * runs / cpu_seconds_since(start);
}

void BM_DecodeSub(benchmark::State& state) {
    const Fixture& f = fixture();
    sti_test::Bytes indices(kPixels), mask(kPixels);
    char error[256] = "";
    if (!sti_decode_sub(&f.image, 0, indices.data(), mask.data(), error, sizeof error) || indices != f.expected) {
        state.SkipWithError("decoded page differs from the encoded one");
        return;
    }
    std::clock_t start = std::clock();
    for (auto _ : state) {
        sti_decode_sub(&f.image, 0, indices.data(), mask.data(), error, sizeof error);
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(mask.data());
        benchmark::ClobberMemory();
    }
    double decodeRate = (double)kPixels * state.iterations() / cpu_seconds_since(start);
    state.SetItemsProcessed(state.iterations() * (int64_t)kPixels);
    state.SetBytesProcessed(state.iterations() * (int64_t)kPixels);
    double copyRate = memcpy_rate(indices.data(), f.expected.data(), state.iterations() < 5 ? 5 : state.iterations());
    state.counters["stream_MiB"] = (double)f.image.pixelDataSize / (1 << 20);
    state.counters["vs_memcpy"] = decodeRate / copyRate;
}
BENCHMARK(BM_DecodeSub)->Unit(benchmark::kMillisecond);

void BM_MemcpySamePixels(benchmark::State& state) {
    const Fixture& f = fixture();
    sti_test::Bytes dst(kPixels);
    for (auto _ : state) {
        memcpy(dst.data(), f.expected.data(), kPixels);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kPixels);
}
BENCHMARK(BM_MemcpySamePixels)->Unit(benchmark::kMillisecond);

}  // namespace
