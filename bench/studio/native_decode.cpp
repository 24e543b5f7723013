// The native half of page_decode.mjs: decodes every page of one STI file
// through the C interface, ROUNDS times, and prints the least time of one
// whole pass in seconds, with the pages and pixels of a pass.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "capi/sti_capi.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE.sti ROUNDS\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    StiCapiFile* file = nullptr;
    StiCapiError* error = nullptr;
    StiCapiFileInfo info;
    if (!sti_capi_file_open(bytes.data(), bytes.size(), &file, &error) || !sti_capi_file_info(file, &info, &error)) {
        fprintf(stderr, "%s: %s\n", argv[1], sti_capi_error_message(error));
        return 1;
    }
    std::vector<StiCapiPageInfo> pages(info.pageCount);
    uint64_t pixels = 0;
    for (uint32_t i = 0; i < info.pageCount; ++i) {
        sti_capi_file_page(file, i, &pages[i], nullptr);
        pixels += (uint64_t)pages[i].width * pages[i].height;
    }
    std::vector<uint8_t> out(65536);
    double best = 1e9;
    const int rounds = atoi(argv[2]);
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t i = 0; i < info.pageCount; ++i) {
            const uint64_t size = (uint64_t)pages[i].width * pages[i].height;
            if (out.size() < size) out.resize(size);
            if (size && !sti_capi_file_decode_page(file, i, out.data(), out.size(), nullptr)) return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    printf("{\"seconds\": %.9f, \"pages\": %u, \"pixels\": %llu}\n", best, info.pageCount, (unsigned long long)pixels);
    sti_capi_file_free(file);
    return 0;
}
