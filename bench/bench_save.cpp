// The whole save path of an RGB document without a revert snapshot, on a
// 4096 x 4096 photo-like picture held as WriteStart gathers it (red, green
// and blue planes): the palette (median cut and refinement on the picture's
// colours), the mapping of every pixel (each colour's index found while
// making the palette), and the ETRLE encoding of the file. The quality
// of the palette, next to Pillow's quantisers, is bench/quality_table.py's.
// Reported next to memcpy of the picture's 48 MiB in the same iterations
// ("ratio": save pixels per second over memcpy pixels per second), and
// next to Pillow's Image.quantize(255, method=MEDIANCUT) of the same
// picture, run by bench/pillow_quantize.py from this benchmark (set
// STI_PYTHON to a Python with Pillow when /usr/bin/python3 lacks it).
// BM_SaveRealPhoto does the same on the photograph of quality_table.py's
// speed goal, the save in-process without the host program's PNG reading.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "palette/document_palette.h"
#include "palette/map_colours.h"
#include "palette/median_cut.h"
#include "sti/sti.h"

namespace {

const int kSide = 4096;
const size_t kPixels = (size_t)kSide * kSide;

// A deterministic photo-like picture: smooth light and colour gradients,
// soft structures at a few scales and per-pixel sensor noise, so that it
// holds many distinct colours as a photograph does.
const std::vector<uint8_t>& photo() {
    static const std::vector<uint8_t> rgb = [] {
        std::vector<uint8_t> p(3 * kPixels);
        uint32_t noise = 2463534242u;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                double light = 0.55 + 0.35 * sin(x / 700.0) * cos(y / 900.0);
                double shape = 0.5 + 0.5 * sin(x / 83.0 + sin(y / 57.0) * 2.0) * cos((x + y) / 131.0);
                double base[3] = {200 * light * (0.6 + 0.4 * shape), 170 * light * (0.3 + 0.7 * (1 - shape)),
                                  120 * light + 60 * sin(y / 400.0) * shape};
                uint8_t* out = &p[3 * ((size_t)y * kSide + x)];
                for (int c = 0; c < 3; ++c) {
                    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
                    double v = base[c] + 20 + (double)(noise % 17) - 8;
                    out[c] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
                }
            }
        }
        return p;
    }();
    return rgb;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The picture as WriteStart gathers it: red, green and blue planes.
std::vector<uint8_t> Planes(const std::vector<uint8_t>& rgb) {
    const size_t count = rgb.size() / 3;
    std::vector<uint8_t> planes(rgb.size());
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c) planes[c * count + i] = rgb[3 * i + c];
    return planes;
}

// Palette, indices and file of a square picture, as WriteStart makes them
// for a new document without transparency.
void SaveOnce(const std::vector<uint8_t>& planes, int side, std::vector<uint8_t>& indices) {
    const size_t count = (size_t)side * side;
    uint8_t palette[768];
    ColourIndices known;
    if (MakeDocumentPalette(planes.data(), nullptr, count, RgbPlanes(count), palette, &known) ==
        PaletteMaker::noMemory)
        abort();
    ColourMapping mapping{planes.data(), nullptr, nullptr, count, palette, false, RgbPlanes(count)};
    mapping.known = known.byRank != nullptr ? &known : nullptr;
    MapColours(mapping, indices.data());
    FreeColourIndices(&known);
    StiWriteInput input;
    memset(&input, 0, sizeof input);
    input.width = (uint16_t)side;
    input.height = (uint16_t)side;
    input.palette = palette;
    input.indices = indices.data();
    uint8_t* file = nullptr;
    uint64_t size = 0;
    if (!sti_write(&input, &file, &size, nullptr, 0)) abort();
    benchmark::DoNotOptimize(file);
    free(file);
}

void BM_SaveRgbPhoto(benchmark::State& state) {
    const std::vector<uint8_t>& rgb = photo();
    const std::vector<uint8_t> planes = Planes(rgb);
    std::vector<uint8_t> indices(kPixels), copy(rgb.size());
    double saveTime = 0, copyTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        SaveOnce(planes, kSide, indices);
        double ts = Seconds(start);
        start = std::chrono::steady_clock::now();
        memcpy(copy.data(), rgb.data(), rgb.size());
        benchmark::ClobberMemory();
        copyTime += Seconds(start);
        saveTime += ts;
        state.SetIterationTime(ts);
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * kPixels));
    // memcpy moves 3 bytes per pixel: compare pixels per second.
    state.counters["ratio"] = copyTime / saveTime;
    state.counters["memcpy_ms"] = 1000 * copyTime / (double)state.iterations();
}
BENCHMARK(BM_SaveRgbPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

std::string Python() {
    const char* chosen = getenv("STI_PYTHON");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    FILE* probe = fopen("/usr/bin/python3", "rb");
    if (probe == nullptr) return "python3";
    fclose(probe);
    return "/usr/bin/python3";
}

std::string RawPath() {
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/sti_bench_photo.rgb";
}

// The seconds of each of `repeats` quantisations of the side x side
// picture in `raw` (written there first from `from`, when given), as
// bench/pillow_quantize.py prints them; fewer when it did not run.
std::vector<double> RunPillow(const std::string& raw, int side, int repeats, const char* from = nullptr) {
    std::string command = Python() + " \"" STI_BENCH_DIR "/pillow_quantize.py\" \"" + raw + "\" " +
                          std::to_string(side) + " " + std::to_string(side) + " " + std::to_string(repeats);
    if (from != nullptr) command += std::string(" --from \"") + from + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<double> times;
    double t = 0;
    while (pipe != nullptr && fscanf(pipe, "%lf", &t) == 1) times.push_back(t);
    if (pipe != nullptr) pclose(pipe);
    return times;
}

void BM_PillowQuantizeMedianCut(benchmark::State& state) {
    const std::vector<uint8_t>& rgb = photo();
    const std::string raw = RawPath();
    FILE* f = fopen(raw.c_str(), "wb");
    if (f == nullptr || fwrite(rgb.data(), 1, rgb.size(), f) != rgb.size()) {
        if (f != nullptr) fclose(f);
        state.SkipWithError("cannot write the picture for Pillow");
        return;
    }
    fclose(f);
    const int repeats = 3;
    const std::vector<double> times = RunPillow(raw, kSide, repeats);
    remove(raw.c_str());
    if (times.size() != (size_t)repeats) {
        state.SkipWithError("Pillow did not run (python3-pil missing? set STI_PYTHON)");
        return;
    }
    size_t i = 0;
    for (auto _ : state) state.SetIterationTime(times[i++ % times.size()]);
    state.SetItemsProcessed((int64_t)(state.iterations() * kPixels));
}
BENCHMARK(BM_PillowQuantizeMedianCut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The centre 2048 x 2048 of a photograph from Debian's mate-backgrounds, as
// Pillow decodes it: the module's whole save, and Pillow's MEDIANCUT of the
// same pixels in the same run ("pillow_ms", the least of three, and
// "times_faster", that over the save's least time).
void BM_SaveRealPhoto(benchmark::State& state) {
    const char* const picture = "/usr/share/backgrounds/mate/abstract/Elephants_3840x2160.jpg";
    const int side = 2048;
    FILE* probe = fopen(picture, "rb");
    if (probe == nullptr) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    fclose(probe);
    const std::string raw = RawPath();
    const int repeats = 3;
    const std::vector<double> times = RunPillow(raw, side, repeats, picture);
    std::vector<uint8_t> rgb((size_t)3 * side * side);
    FILE* f = fopen(raw.c_str(), "rb");
    const bool read = f != nullptr && fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    if (f != nullptr) fclose(f);
    remove(raw.c_str());
    if (times.size() != (size_t)repeats || !read) {
        state.SkipWithError("Pillow did not run (python3-pil missing? set STI_PYTHON)");
        return;
    }
    const std::vector<uint8_t> planes = Planes(rgb);
    std::vector<uint8_t> indices((size_t)side * side);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SaveOnce(planes, side, indices);
        const double seconds = Seconds(start);
        best = seconds < best ? seconds : best;
        state.SetIterationTime(seconds);
    }
    const double pillow = *std::min_element(times.begin(), times.end());
    state.counters["pillow_ms"] = 1000 * pillow;
    state.counters["times_faster"] = pillow / best;
}
BENCHMARK(BM_SaveRealPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
