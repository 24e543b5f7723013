// A whole save of a large new RGB document through the entry point, in
// process: WritePrepare, WriteStart (rows pulled plane by plane, median
// cut, mapping, encoding, the file written) and WriteFinish, into a file in
// a private temporary directory. The document is zero-filled (black,
// opaque), as in the largest saves users reported.
//
// Counters: "ratio" (memcpy of one plane, n bytes, over the save of n
// pixels, timed in the same iterations), "peak_MiB" (the most resident
// memory the save added on top of the document, from the kernel's
// high-water mark, reset before each save) and "file_fnv" (a hash of the
// file written, to show that a change left its bytes alone). Times are the
// thread's processor time, page faults and the writes' system time included.
// BM_SaveLargestRgb/30000 needs over 5 GiB (the document is 2.5 GiB) and
// a few seconds to a minute: it runs only when STI_BENCH_LARGEST is set.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "plugin/host_api.h"
#include "thread_time.h"

namespace {

// The document the benchmark's host lends the module, one plane after the
// other, and the record the module was handed.
struct LargeDocument {
    int32_t side = 0;
    uint8_t* planes = nullptr;  // 3 x side x side bytes
    FormatRecord* record = nullptr;
};
LargeDocument g_document;

int16_t LendRow() {
    const FormatRecord* r = g_document.record;
    const size_t side = (size_t)g_document.side;
    memcpy(r->data, g_document.planes + ((size_t)r->loPlane * side + (size_t)r->theRect.top) * side, side);
    return 0;
}

// One kernel figure from /proc/self/status, in KiB; -1 when unreadable.
long StatusKiB(const char* field) {
    FILE* f = fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long value = -1;
    const size_t length = strlen(field);
    while (fgets(line, sizeof line, f) != nullptr) {
        if (strncmp(line, field, length) == 0 && line[length] == ':') value = atol(line + length + 1);
    }
    fclose(f);
    return value;
}

// Sets the high-water mark of resident memory to the present figure.
bool ResetPeak() {
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    bool ok = fputs("5", f) >= 0;
    return fclose(f) == 0 && ok;
}

// FNV-1a of the file's bytes; 32 bits, so the counter shows it exactly.
double FileHash(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return -1;
    uint32_t hash = 2166136261u;
    static unsigned char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ chunk[i]) * 16777619u;
    }
    fclose(f);
    return (double)hash;
}

void BM_SaveLargestRgb(benchmark::State& state) {
    const int32_t side = (int32_t)state.range(0);
    if (side > 8192 && getenv("STI_BENCH_LARGEST") == nullptr) {
        state.SkipWithError("set STI_BENCH_LARGEST to run the largest save (over 5 GiB)");
        return;
    }
    const size_t n = (size_t)side * (size_t)side;
    char dir[] = "/tmp/sti_bench_save_XXXXXX";
    uint8_t* planes = (uint8_t*)malloc(3 * n);
    if (planes == nullptr || mkdtemp(dir) == nullptr) {
        free(planes);
        state.SkipWithError("no memory for the document, or no temporary directory");
        return;
    }
    memset(planes, 0, 3 * n);  // resident before the save, as a host's document is
    // The module's log goes to TMPDIR; keep it out of the way.
    const char* tmp = getenv("TMPDIR");
    const std::string previousTmp = tmp != nullptr ? tmp : "";
    setenv("TMPDIR", dir, 1);
    const std::string path = std::string(dir) + "/largest.sti";

    FormatRecord record;
    memset(&record, 0, sizeof record);
    record.hostSig = 0x3842494D;  // '8BIM'
    record.imageMode = plugInModeRGBColor;
    record.imageSize.h = (int16_t)side;
    record.imageSize.v = (int16_t)side;
    record.depth = 8;
    record.planes = 3;
    record.transparencyPlane = -1;
    record.transparentIndex = -1;
    record.advanceState = LendRow;
    g_document = LargeDocument{side, planes, &record};

    double saveTime = 0, copyTime = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        record.dataFork = fd;
        const bool peakKnown = ResetPeak();
        const long before = StatusKiB("VmRSS");
        intptr_t slot = 0;
        int16_t result = 0;
        double start = thread_seconds();
        for (int16_t selector : {selectorWritePrepare, selectorWriteStart, selectorWriteFinish}) {
            PluginMain(selector, &record, &slot, &result);
            if (result != 0) break;
        }
        const double t = thread_seconds() - start;
        const long peak = peakKnown && before >= 0 ? StatusKiB("VmHWM") - before : -1;
        close(fd);
        if (result != 0) {
            state.SkipWithError("the save failed");
            break;
        }
        // The document is all zeros: copying plane 0 over plane 1 leaves it so.
        start = thread_seconds();
        memcpy(planes + n, planes, n);
        benchmark::ClobberMemory();
        copyTime += thread_seconds() - start;
        saveTime += t;
        peakKiB = peak > peakKiB ? peak : peakKiB;
        state.SetIterationTime(t);
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * n));
    state.counters["ratio"] = saveTime > 0 ? copyTime / saveTime : 0;
    state.counters["peak_MiB"] = peakKiB > 0 ? peakKiB / 1024.0 : -1;
    state.counters["file_fnv"] = FileHash(path);
    unlink(path.c_str());
    unlink((std::string(dir) + "/sti_plugin.log").c_str());
    rmdir(dir);
    if (previousTmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", previousTmp.c_str(), 1);
    free(planes);
}

}  // namespace

BENCHMARK(BM_SaveLargestRgb)->Arg(8192)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveLargestRgb)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
