// The picture layer's PNG reader and writer on a sprite-like 4096 x 4096
// indexed page, in processor time, next to a memcpy of the page's indices
// in the same run ("vs_memcpy": pixels per second over memcpy bytes per
// second). Reading is measured in both forms: indices (the converter's
// import) and RGBA through the palette (the host program's documents).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>

#include "picture/png_io.h"

namespace {

const uint32_t kSide = 4096;
const size_t kPixels = (size_t)kSide * kSide;

// Runs of transparent and opaque pixels from a fixed seed, as sprites have.
struct Page {
    picture::Bytes indices, palette, png;
    Page() : indices(kPixels), palette(768) {
        std::mt19937 rng(20240601);
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = (uint8_t)rng();
        for (size_t at = 0; at < kPixels;) {
            const size_t n = std::min<size_t>(kPixels - at, 1 + rng() % 40);
            const uint8_t index = rng() % 3 == 0 ? 0 : (uint8_t)(1 + rng() % 255);
            memset(indices.data() + at, index, n);
            at += n;
        }
        std::string error;
        if (!picture::encode_indexed_png(indices.data(), kSide, kSide, palette.data(), &png, &error)) abort();
    }
};

const Page& page() {
    static const Page p;
    return p;
}

double cpu_seconds_since(std::clock_t start) { return (double)(std::clock() - start) / CLOCKS_PER_SEC; }

// memcpy of the page's indices `runs` times; bytes per second.
double memcpy_rate(int64_t runs) {
    picture::Bytes copy(kPixels);
    const std::clock_t start = std::clock();
    for (int64_t i = 0; i < runs; ++i) {
        memcpy(copy.data(), page().indices.data(), kPixels);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    return (double)kPixels * runs / cpu_seconds_since(start);
}

void report(benchmark::State& state, std::clock_t start) {
    const double rate = (double)kPixels * state.iterations() / cpu_seconds_since(start);
    state.SetItemsProcessed(state.iterations() * (int64_t)kPixels);
    state.counters["png_MiB"] = (double)page().png.size() / (1 << 20);
    state.counters["vs_memcpy"] = rate / memcpy_rate(std::max<int64_t>(5, state.iterations()));
}

void BM_ReadPng(benchmark::State& state) {
    picture::PngReading reading;
    reading.samples = state.range(0) == 0 ? picture::PngSamples::indices_or_rgba : picture::PngSamples::file_channels;
    picture::PngInput input;
    input.data = page().png.data();
    input.size = page().png.size();
    picture::PngImage image;
    std::string error;
    if (picture::read_png(input, reading, &image, &error) != picture::PngRead::done) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        picture::read_png(input, reading, &image, &error);
        benchmark::DoNotOptimize(image.samples.data());
    }
    report(state, start);
}
BENCHMARK(BM_ReadPng)->Arg(0)->Arg(1)->ArgName("rgba")->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State& state) {
    picture::Bytes png;
    std::string error;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        picture::encode_indexed_png(page().indices.data(), kSide, kSide, page().palette.data(), &png, &error);
        benchmark::DoNotOptimize(png.data());
    }
    report(state, start);
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

}  // namespace
