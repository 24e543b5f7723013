// Opening a 2048 x 2048 sprite-like page through the entry point, in
// process: ReadPrepare, ReadStart (whole-file read, parse, decode, copies,
// revert snapshot), ReadContinue (four planes row by row into a document)
// and ReadFinish. Next to it, the preview's palette-to-BGR fill. Each
// iteration also times a memcpy of the bytes the step produces (the four
// planes, or the preview's bits), and the "ratio" counter is the step's
// throughput over memcpy's in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "handle_procs.h"
#include "plugin/host_api.h"
#include "plugin/page_dialog.h"
#include "sti_builder.h"

namespace {

// One side serves as width, height and row stride. It is widened to size_t before multiplying, so
// kPixels is 4,194,304 and the four planes together take 16 MiB.
const uint16_t kSide = 2048;
const size_t kPixels = (size_t)kSide * kSide;

// The fixed seed gives the same page on each run. Runs are laid along the whole page, not per row,
// so one may continue into the next row, and two neighbouring runs may be of the same kind. Index
// 0 stands for transparent; opaque pixels draw from 1 to 255.
std::vector<uint8_t> SpritePage() {
    std::vector<uint8_t> p(kPixels);
    std::mt19937 rng(20241215);
    for (size_t i = 0; i < p.size();) {
        bool transparent = rng() % 100 < 40;
        size_t run = 1 + rng() % 96;
        for (size_t j = 0; j < run && i < p.size(); ++j, ++i) p[i] = transparent ? 0 : (uint8_t)(1 + rng() % 255);
    }
    return p;
}

template <class F>
double Seconds(F f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The document the benchmark's host keeps: four planes of the page.
struct BenchDocument {
    // Points at a local of BM_OpenPage, so StoreRow may run only while that function does.
    FormatRecord* record = nullptr;
    std::vector<uint8_t> planes;
};
BenchDocument g_document;

// The module calls this through advanceState for each row it has ready. Only loPlane and
// theRect.top choose the place, so a call stores a single row of a single plane: plane 2, row 10
// lands at (2 * 2048 + 10) * 2048 = 8,409,088.
int16_t StoreRow() {
    const FormatRecord* r = g_document.record;
    size_t at = ((size_t)r->loPlane * kSide + (size_t)r->theRect.top) * kSide;
    memcpy(g_document.planes.data() + at, r->data, (size_t)r->rowBytes);
    return 0;
}

struct Block {
    int32_t size;
    std::vector<uint8_t> bytes;
};
// A Handle here is a disguised Block pointer, not a pointer to a data pointer, so the bytes can be
// reached only through LockHandle. The vector is never resized, which keeps the address steady and
// leaves UnlockHandle nothing to do.
Handle NewHandle(int32_t size) { return (Handle) new Block{size, std::vector<uint8_t>((size_t)size)}; }
void DisposeHandle(Handle h) { delete (Block*)h; }
int32_t HandleSize(Handle h) { return ((Block*)h)->size; }
char* LockHandle(Handle h, Boolean) { return (char*)((Block*)h)->bytes.data(); }
void UnlockHandle(Handle) {}

// Removes the benchmark's directory when the program ends.
struct BenchDirectory {
    std::string path;
    ~BenchDirectory() {
        if (path.empty()) return;
        unlink((path + "/page.sti").c_str());
        unlink((path + "/sti_plugin.log").c_str());
        // rmdir removes only an empty directory, so both files have to go first.
        rmdir(path.c_str());
    }
};
BenchDirectory g_directory;

// A private temporary directory for the module's log, and the page's file.
std::string BenchFile() {
    char dir[] = "/tmp/sti_bench_open_XXXXXX";
    if (mkdtemp(dir) == nullptr) return std::string();
    // Recorded before the page is built, so the directory is removed even if writing the file
    // fails.
    g_directory.path = dir;
    setenv("TMPDIR", dir, 1);
    sti_test::StiBuilder b;
    b.addPage(kSide, kSide, SpritePage());
    std::vector<uint8_t> file = b.build();
    std::string path = std::string(dir) + "/page.sti";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return std::string();
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    return path;
}

void BM_OpenPage(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the page is encoded and written once.
    static const std::string path = BenchFile();
    HandleProcs procs = sti_test::MakeHandleProcs(HandleSize, LockHandle, UnlockHandle);
    FormatRecord record;
    memset(&record, 0, sizeof record);
    record.advanceState = StoreRow;
    record.hostNewHdl = NewHandle;
    record.hostDisposeHdl = DisposeHandle;
    record.handleProcs = &procs;
    g_document.record = &record;
    // Filling the planes here touches their memory before timing starts.
    g_document.planes.assign(4 * kPixels, 0);
    std::vector<uint8_t> copy(4 * kPixels);
    double openTime = 0, copyTime = 0;
    for (auto _ : state) {
        // A new descriptor starts at offset 0, and the zeroed slot starts each open without state
        // from the one before.
        int fd = open(path.c_str(), O_RDONLY);
        record.dataFork = fd;
        intptr_t slot = 0;
        int16_t result = 0;
        double t = Seconds([&] {
            const int16_t sequence[] = {selectorReadPrepare, selectorReadStart, selectorReadContinue,
                                        selectorReadFinish};
            for (int16_t selector : sequence) {
                PluginMain(selector, &record, &slot, &result);
                if (result != 0) break;
            }
        });
        close(fd);
        if (result != 0) {
            state.SkipWithError("the open failed");
            break;
        }
        // Copies the 16 MiB just delivered, outside the reported time.
        double c = Seconds([&] {
            memcpy(copy.data(), g_document.planes.data(), copy.size());
            benchmark::ClobberMemory();
        });
        state.SetIterationTime(t);
        openTime += t;
        copyTime += c;
    }
    // The snapshot handle came from NewHandle and remains in the record after ReadFinish, so the
    // host side releases it.
    if (record.revertInfo != nullptr) DisposeHandle(record.revertInfo);
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kPixels);
    // Both steps cover the same bytes, so the throughput ratio reduces to inverse times: a 40 ms
    // open beside a 2 ms copy gives 0.05. The guard covers a failure in the first iteration.
    state.counters["ratio"] = openTime > 0 ? copyTime / openTime : 0;
}
BENCHMARK(BM_OpenPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PreviewFill(benchmark::State& state) {
    static const std::vector<uint8_t> page = SpritePage();
    std::vector<uint8_t> palette = sti_test::test_palette();
    // The stride is in bytes per row, so the copy below moves the whole bitmap, including whatever
    // padding the stride holds.
    std::vector<uint8_t> bits((size_t)PreviewStride(kSide) * kSide);
    std::vector<uint8_t> copy(bits.size());
    double fillTime = 0, copyTime = 0;
    for (auto _ : state) {
        double t = Seconds([&] {
            FillPreviewBits(page.data(), kSide, kSide, palette.data(), bits.data());
            benchmark::ClobberMemory();
        });
        double c = Seconds([&] {
            memcpy(copy.data(), bits.data(), bits.size());
            benchmark::ClobberMemory();
        });
        state.SetIterationTime(t);
        fillTime += t;
        copyTime += c;
    }
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kPixels);
    state.counters["ratio"] = fillTime > 0 ? copyTime / fillTime : 0;
}
BENCHMARK(BM_PreviewFill)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
