// sticonv import's pixel mapping (map_page) on a 2048 x 2048 RGBA page,
// 40 % transparent, in runs as sprites have them: /0 every opaque colour
// one the palette holds; /1 the same with one opaque pixel in a hundred of
// a colour the palette lacks, mapped with --nearest (a second pass and the
// palette library's search). Each iteration also times a memcpy of the
// page's samples; "ratio" is the mapping's pixels per second over memcpy's
// bytes per second in the same run. Times are the thread's processor time.
#include <benchmark/benchmark.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "page_pixels.h"
#include "sti_builder.h"
#include "thread_time.h"

namespace {

const uint32_t kSide = 2048;
const size_t kPixels = (size_t)kSide * kSide;

sticonv::PngImage SpritePicture(const sti_test::Bytes& palette, bool nearColours) {
    sticonv::PngImage png;
    png.width = png.height = kSide;
    png.colourType = 6;
    png.samples.resize(4 * kPixels);
    std::mt19937 rng(20241215);
    for (size_t i = 0; i < kPixels;) {
        const bool transparent = rng() % 100 < 40;
        const size_t run = 1 + rng() % 96;
        for (size_t j = 0; j < run && i < kPixels; ++j, ++i) {
            uint8_t* p = &png.samples[4 * i];
            const uint8_t* c = &palette[3 * (1 + rng() % 255)];
            memcpy(p, c, 3);
            p[3] = transparent ? 0 : 255;
            // A colour the test palette lacks: its red and green sum to 255
            // at every entry.
            if (nearColours && !transparent && rng() % 100 == 0) p[1] = (uint8_t)(255 - p[0] + 1 + rng() % 64);
        }
    }
    return png;
}

void BM_ImportMapPage(benchmark::State& state) {
    const bool nearest = state.range(0) != 0;
    const sti_test::Bytes palette = sti_test::test_palette();
    const sticonv::PngImage png = SpritePicture(palette, nearest);
    std::vector<uint8_t> copy(png.samples.size());
    sticonv::Bytes indices;
    double mapTime = 0, copyTime = 0;
    for (auto _ : state) {
        sticonv::PixelCounts counts;
        std::string error;
        double t = thread_seconds();
        const bool ok = sticonv::map_page(png, palette.data(), nearest, &indices, &counts, &error);
        mapTime += thread_seconds() - t;
        if (!ok) {
            state.SkipWithError(error.c_str());
            return;
        }
        t = thread_seconds();
        memcpy(copy.data(), png.samples.data(), copy.size());
        benchmark::ClobberMemory();
        copyTime += thread_seconds() - t;
        benchmark::DoNotOptimize(indices.data());
        state.counters["outside_px"] = (double)counts.nearestPixels;
        state.counters["outside_colours"] = (double)counts.nearestColours;
    }
    const double n = (double)state.iterations();
    state.counters["ms"] = 1e3 * mapTime / n;
    state.counters["ratio"] = (kPixels / mapTime) / (copy.size() / copyTime);
}
BENCHMARK(BM_ImportMapPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
