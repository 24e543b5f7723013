// The sprite layer on a 2048 x 2048 sprite-like page of eight frames: a
// file opened as a document (parse, decode, the index and alpha pairs of
// every layer) and the document saved (every layer mapped through the
// colour map, encoded and assembled). Each iteration also times a memcpy
// of the layers' pixels (what the open makes and the save reads), and the
// "ratio" counter is the step's throughput over memcpy's in the same run.
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "sprite/sprite_open.h"
#include "sprite/sprite_save.h"
#include "sti_builder.h"

namespace {

const uint16_t kSide = 2048;
const uint32_t kFrames = 8;
const size_t kPixels = (size_t)kSide * kSide;

// Runs of transparency and of opaque indices, as sprites have them.
std::vector<uint8_t> FramePixels(uint32_t seed) {
    std::vector<uint8_t> p(kPixels / kFrames);
    std::mt19937 rng(20241215 + seed);
    for (size_t i = 0; i < p.size();) {
        const bool transparent = rng() % 100 < 40;
        const size_t run = 1 + rng() % 96;
        for (size_t j = 0; j < run && i < p.size(); ++j, ++i) p[i] = transparent ? 0 : (uint8_t)(1 + rng() % 255);
    }
    return p;
}

// Eight frames of 2048 x 256: the page's pixels in all.
std::vector<uint8_t> SpriteFile() {
    sti_test::StiBuilder b;
    for (uint32_t f = 0; f < kFrames; ++f) b.addPage(kSide, kSide / kFrames, FramePixels(f));
    return b.build();
}

template <class F>
double Seconds(F f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t PixelBytes(const sti_sprite::SpriteDocument& document) {
    size_t bytes = 0;
    for (const sti_sprite::SpriteLayer& layer : document.layers) bytes += layer.pixels.size();
    return bytes;
}

void BM_OpenSpriteDocument(benchmark::State& state) {
    static const std::vector<uint8_t> file = SpriteFile();
    sti_sprite::SpriteDocument document;
    std::vector<std::string> warnings;
    std::string error;
    std::vector<uint8_t> source(2 * kPixels, 1), copy(2 * kPixels);
    double openTime = 0, copyTime = 0;
    for (auto _ : state) {
        bool opened = false;
        const double t = Seconds([&] {
            opened = sti_sprite::open_sprite(file.data(), file.size(), "BENCH.STI", &document, &warnings, &error);
            benchmark::ClobberMemory();
        });
        if (!opened || PixelBytes(document) != copy.size()) {
            state.SkipWithError("the open failed");
            break;
        }
        const double c = Seconds([&] {
            memcpy(copy.data(), source.data(), copy.size());
            benchmark::ClobberMemory();
        });
        state.SetIterationTime(t);
        openTime += t;
        copyTime += c;
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kPixels);
    state.counters["ratio"] = openTime > 0 ? copyTime / openTime : 0;
}
BENCHMARK(BM_OpenSpriteDocument)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveSpriteDocument(benchmark::State& state) {
    static const std::vector<uint8_t> file = SpriteFile();
    sti_sprite::SpriteDocument document;
    std::vector<std::string> warnings;
    std::string error;
    if (!sti_sprite::open_sprite(file.data(), file.size(), "BENCH.STI", &document, &warnings, &error)) {
        state.SkipWithError("the open failed");
        return;
    }
    std::vector<uint8_t> saved, source(2 * kPixels, 1), copy(2 * kPixels);
    double saveTime = 0, copyTime = 0;
    for (auto _ : state) {
        bool ok = false;
        const double t = Seconds([&] {
            ok = sti_sprite::save_sprite(document, &saved, &warnings, &error);
            benchmark::ClobberMemory();
        });
        if (!ok || saved != file) {
            state.SkipWithError("the save did not give the file back");
            break;
        }
        const double c = Seconds([&] {
            memcpy(copy.data(), source.data(), copy.size());
            benchmark::ClobberMemory();
        });
        state.SetIterationTime(t);
        saveTime += t;
        copyTime += c;
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kPixels);
    state.counters["ratio"] = saveTime > 0 ? copyTime / saveTime : 0;
}
BENCHMARK(BM_SaveSpriteDocument)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
