// ETRLE encoding of a 4096 x 4096 sprite-like page (runs of random length,
// about 40 % of the pixels transparent), next to memcpy of the same 16 MiB.
// Each iteration times the encoder and a memcpy back to back, so the
// "ratio" counter (encoder pixels per second over memcpy bytes per second)
// compares the two under the same machine load.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <random>
#include <vector>

#include "sti/sti.h"
#include "sti/sti_encode.h"

namespace {

const uint16_t kSide = 4096;
const size_t kPixels = (size_t)kSide * kSide;

const std::vector<uint8_t>& sprite_page() {
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(kPixels);
        std::mt19937 rng(20240611);
        for (size_t i = 0; i < p.size();) {
            const bool transparent = rng() % 100 < 40;
            const size_t run = 1 + rng() % 96;
            for (size_t j = 0; j < run && i < p.size(); ++j, ++i) p[i] = transparent ? 0 : (uint8_t)(1 + rng() % 255);
        }
        return p;
    }();
    return page;
}

template <class F>
double seconds(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `encode` (reported) and a memcpy of the page (for the ratio).
template <class F>
void run_against_memcpy(benchmark::State& state, F encode) {
    const std::vector<uint8_t>& page = sprite_page();
    std::vector<uint8_t> copy(page.size());
    double encodeTime = 0, copyTime = 0;
    for (auto _ : state) {
        const double te = seconds(encode);
        const double tc = seconds([&] {
            memcpy(copy.data(), page.data(), page.size());
            benchmark::ClobberMemory();
        });
        state.SetIterationTime(te);
        encodeTime += te;
        copyTime += tc;
    }
    const double pixels = (double)state.iterations() * kPixels;
    state.SetItemsProcessed((int64_t)pixels);
    state.counters["px/s"] = pixels / encodeTime;
    state.counters["memcpy_B/s"] = pixels / copyTime;
    state.counters["ratio"] = copyTime / encodeTime;
}

void BM_Memcpy16MiB(benchmark::State& state) {
    const std::vector<uint8_t>& page = sprite_page();
    std::vector<uint8_t> copy(page.size());
    for (auto _ : state) {
        memcpy(copy.data(), page.data(), page.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * page.size()));
}

// The encoder alone, into a block allocated once.
void BM_EncodeSpritePage(benchmark::State& state) {
    const std::vector<uint8_t>& page = sprite_page();
    std::vector<uint8_t> out((size_t)sti_etrle_bound(kSide, kSide));
    run_against_memcpy(state, [&] { benchmark::DoNotOptimize(sti_encode_etrle(page.data(), kSide, kSide, out.data())); });
}

// The whole call: allocation of the worst-case block, encoding, assembly.
// Every call touches fresh pages, so where page faults are slow (sandboxes)
// they, not the encoder, set this figure.
void BM_StiWriteSpritePage(benchmark::State& state) {
    const std::vector<uint8_t>& page = sprite_page();
    std::vector<uint8_t> palette(768, 0x55);
    StiWriteInput in{};
    in.width = kSide;
    in.height = kSide;
    in.palette = palette.data();
    in.indices = page.data();
    run_against_memcpy(state, [&] {
        uint8_t* file = nullptr;
        uint64_t size = 0;
        char error[256];
        if (!sti_write(&in, &file, &size, error, sizeof error)) abort();
        benchmark::DoNotOptimize(file);
        free(file);
    });
}

}  // namespace

BENCHMARK(BM_Memcpy16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSpritePage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StiWriteSpritePage)->UseManualTime()->Unit(benchmark::kMillisecond);
