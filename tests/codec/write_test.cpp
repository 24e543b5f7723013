// sti_write: exact bytes of written files, run splitting, table order,
// refusals, and round trips through sti_parse and sti_decode_sub.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "sti/sti.h"
#include "sti/sti_encode.h"
#include "sti_builder.h"

namespace {

using sti_test::Bytes;
using sti_test::get_u16;
using sti_test::get_u32;
using sti_test::put_u16;
using sti_test::put_u32;

// Owns the block sti_write returns.
struct Written {
    int ok = 0;
    uint8_t* data = nullptr;
    uint64_t size = 0;
    char error[256] = {};

    explicit Written(const StiWriteInput& in) {
        data = (uint8_t*)(uintptr_t)1;  // must be reset by the call, whatever the outcome
        size = 12345;
        ok = sti_write(&in, &data, &size, error, sizeof error);
    }
    ~Written() { free(data); }
    Written(const Written&) = delete;
    Written& operator=(const Written&) = delete;

    Bytes bytes() const { return data ? Bytes(data, data + size) : Bytes(); }
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes repeat(size_t n, uint8_t v) { return Bytes(n, v); }

// Indices 1, 2, ... 255, 1, 2, ...: opaque pixels that all differ from
// their neighbours.
Bytes opaque_ramp(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = (uint8_t)(1 + i % 255);
    return b;
}

Bytes slice(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

StiWriteInput page_input(uint16_t w, uint16_t h, const Bytes& indices, const Bytes& palette) {
    StiWriteInput in{};
    in.width = w;
    in.height = h;
    in.indices = indices.data();
    in.palette = palette.data();
    return in;
}

// Header, palette and a one-entry table of the worked example, built field
// by field from the documented layout.
Bytes example_prefix(uint32_t pixelDataSize, uint16_t subImages, const Bytes& palette) {
    Bytes f(64, 0);
    memcpy(f.data(), "STCI", 4);
    put_u32(f, 4, 12);
    put_u32(f, 8, pixelDataSize);
    put_u32(f, 16, 0x28);
    put_u16(f, 20, 2);
    put_u16(f, 22, 6);
    put_u32(f, 24, 256);
    put_u16(f, 28, subImages);
    f[30] = f[31] = f[32] = 8;
    f[44] = 8;
    f.resize(64 + 768);
    memcpy(f.data() + 64, palette.data(), 768);
    return f;
}

void append_entry(Bytes& f, uint32_t off, uint32_t len, uint16_t p1, uint16_t p2, uint16_t h, uint16_t w) {
    size_t at = f.size();
    put_u32(f, at, off);
    put_u32(f, at + 4, len);
    put_u16(f, at + 8, p1);
    put_u16(f, at + 10, p2);
    put_u16(f, at + 12, h);
    put_u16(f, at + 14, w);
}

const Bytes kExampleIndices = {0, 0, 5, 7, 0, 0, 9, 9, 9, 9, 9, 9};
const Bytes kExampleStream = {0x82, 0x02, 0x05, 0x07, 0x82, 0x00, 0x06, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x00};

TEST(StiWrite, SinglePageFileIsExact) {
    const Bytes palette = sti_test::test_palette();
    Written w(page_input(6, 2, kExampleIndices, palette));
    ASSERT_EQ(w.ok, 1) << w.error;

    Bytes expected = example_prefix(14, 1, palette);
    append_entry(expected, 0, 14, 0, 0, 2, 6);
    expected.insert(expected.end(), kExampleStream.begin(), kExampleStream.end());
    ASSERT_EQ(expected.size(), 862u);
    EXPECT_EQ(w.bytes(), expected);
}

TEST(StiWrite, KeptSubImagesFileIsExact) {
    const Bytes palette = sti_test::test_palette();
    const Bytes a = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const Bytes b = {20, 21, 22, 23};
    const StiKeptSubImage kept[2] = {{1, 2, 3, 4, a.data(), 10}, {5, 6, 7, 8, b.data(), 4}};
    StiWriteInput in = page_input(6, 2, kExampleIndices, palette);
    in.kept = kept;
    in.keptCount = 2;
    in.pagePosition = 1;
    in.pagePreserved1 = 0xFFF5;  // a frame offset of -11
    in.pagePreserved2 = 36;
    Written w(in);
    ASSERT_EQ(w.ok, 1) << w.error;

    // Streams in table order: a, the page's, b.
    Bytes expected = example_prefix(28, 3, palette);
    append_entry(expected, 0, 10, 1, 2, 3, 4);
    append_entry(expected, 10, 14, 0xFFF5, 36, 2, 6);
    append_entry(expected, 24, 4, 5, 6, 7, 8);
    expected = concat({expected, a, kExampleStream, b});
    ASSERT_EQ(expected.size(), 908u);
    EXPECT_EQ(w.bytes(), expected);
}

// Kept entries that shared a stream (same pointer and length) keep one copy
// and one offset; the same bytes at another address, or a shorter length at
// the same address, are streams of their own.
TEST(StiWrite, SharedKeptStreamsAreWrittenOnce) {
    const Bytes palette = sti_test::test_palette();
    const Bytes a = {10, 11, 12, 13};
    const Bytes copyOfA = a;
    const StiKeptSubImage kept[5] = {{1, 1, 1, 1, a.data(), 4}, {2, 2, 1, 1, copyOfA.data(), 4},
                                     {3, 3, 1, 1, a.data(), 4}, {4, 4, 1, 1, a.data(), 2},
                                     {5, 5, 1, 1, a.data(), 4}};
    StiWriteInput in = page_input(6, 2, kExampleIndices, palette);
    in.kept = kept;
    in.keptCount = 5;
    in.pagePosition = 2;
    Written w(in);
    ASSERT_EQ(w.ok, 1) << w.error;

    // In table order: a, its copy, the page's stream, then only the
    // shorter length is new.
    Bytes expected = example_prefix(14 + 10, 6, palette);
    append_entry(expected, 0, 4, 1, 1, 1, 1);
    append_entry(expected, 4, 4, 2, 2, 1, 1);
    append_entry(expected, 8, 14, 0, 0, 2, 6);
    append_entry(expected, 0, 4, 3, 3, 1, 1);
    append_entry(expected, 22, 2, 4, 4, 1, 1);
    append_entry(expected, 0, 4, 5, 5, 1, 1);
    expected = concat({expected, a, copyOfA, kExampleStream, Bytes{10, 11}});
    EXPECT_EQ(w.bytes(), expected);
}

// The page's stream: at offset 848 (one table entry), pixelDataSize long.
struct StreamCase {
    const char* name;
    uint16_t width, height;
    Bytes indices;
    Bytes stream;
};

TEST(StiWrite, RunsAreSplitAt127AndNeverCrossRows) {
    const Bytes r127 = opaque_ramp(127), r128 = opaque_ramp(128), r254 = opaque_ramp(254), r300 = opaque_ramp(300);
    const StreamCase cases[] = {
        {"1x1 transparent", 1, 1, {0}, {0x81, 0x00}},
        {"1x1 opaque", 1, 1, {5}, {0x01, 0x05, 0x00}},
        {"one opaque run across indices", 3, 1, {3, 200, 1}, {0x03, 0x03, 0xC8, 0x01, 0x00}},
        {"trailing transparent run", 6, 1, {0, 0, 5, 7, 0, 0}, {0x82, 0x02, 0x05, 0x07, 0x82, 0x00}},
        {"runs end at the row", 3, 2, {0, 0, 4, 4, 0, 0}, {0x82, 0x01, 0x04, 0x00, 0x01, 0x04, 0x82, 0x00}},
        {"transparent 127", 127, 1, repeat(127, 0), {0xFF, 0x00}},
        {"transparent 128", 128, 1, repeat(128, 0), {0xFF, 0x81, 0x00}},
        {"transparent 254", 254, 1, repeat(254, 0), {0xFF, 0xFF, 0x00}},
        {"transparent 300", 300, 1, repeat(300, 0), {0xFF, 0xFF, 0xAE, 0x00}},
        {"opaque 127", 127, 1, r127, concat({{0x7F}, r127, {0x00}})},
        {"opaque 128", 128, 1, r128, concat({{0x7F}, slice(r128, 0, 127), {0x01}, slice(r128, 127, 1), {0x00}})},
        {"opaque 254", 254, 1, r254,
         concat({{0x7F}, slice(r254, 0, 127), {0x7F}, slice(r254, 127, 127), {0x00}})},
        {"opaque 300", 300, 1, r300,
         concat({{0x7F}, slice(r300, 0, 127), {0x7F}, slice(r300, 127, 127), {0x2E}, slice(r300, 254, 46),
                 {0x00}})},
        // Run ends inside and across eight-byte words, rows of odd widths.
        {"short runs", 11, 2, {1, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3},
         {0x01, 0x01, 0x81, 0x02, 0x02, 0x02, 0x87, 0x00, 0x88, 0x03, 0x03, 0x03, 0x03, 0x00}},
    };
    const Bytes palette = sti_test::test_palette();
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        Written w(page_input(c.width, c.height, c.indices, palette));
        ASSERT_EQ(w.ok, 1) << w.error;
        const Bytes file = w.bytes();
        ASSERT_EQ(file.size(), 848 + c.stream.size());
        EXPECT_EQ(get_u32(file, 8), c.stream.size());
        EXPECT_EQ(get_u32(file, 836), c.stream.size());
        EXPECT_EQ(Bytes(file.begin() + 848, file.end()), c.stream);
    }
}

// Three kept sub-images A, B, C; where the page lands for each position.
TEST(StiWrite, PagePositionOrdersTheTable) {
    const Bytes palette = sti_test::test_palette();
    const Bytes indices = {7};  // stream 0x01 0x07 0x00, P = 3
    const Bytes pageStream = {0x01, 0x07, 0x00};
    const Bytes a = {0xA0, 0xA1}, c = {0xC0, 0xC1, 0xC2};
    const StiKeptSubImage kept[3] = {{11, 12, 13, 14, a.data(), 2}, {21, 22, 23, 24, nullptr, 0},
                                     {31, 32, 33, 34, c.data(), 3}};
    // Entries by their streams and preserved1: page, A, B (empty), C.
    struct Entry {
        const Bytes* stream;
        uint16_t preserved1;
    };
    const Bytes none;
    const Entry page{&pageStream, 0}, ea{&a, 11}, eb{&none, 21}, ec{&c, 31};
    struct Case {
        uint32_t position;
        Entry order[4];
    } const cases[] = {
        {0, {page, ea, eb, ec}},          {1, {ea, page, eb, ec}},          {2, {ea, eb, page, ec}},
        {3, {ea, eb, ec, page}},          {4, {page, ea, eb, ec}},          {0xFFFFFFFFu, {page, ea, eb, ec}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.position);
        StiWriteInput in = page_input(1, 1, indices, palette);
        in.kept = kept;
        in.keptCount = 3;
        in.pagePosition = tc.position;
        Written w(in);
        ASSERT_EQ(w.ok, 1) << w.error;
        const Bytes file = w.bytes();
        EXPECT_EQ(get_u16(file, 28), 4);
        EXPECT_EQ(get_u32(file, 8), 8u);
        // Streams in table order, each right after the one before (the empty
        // one at the running end).
        Bytes section;
        for (int e = 0; e < 4; ++e) {
            const size_t at = 832 + 16 * e;
            const Entry& entry = tc.order[e];
            EXPECT_EQ(get_u32(file, at), section.size()) << "entry " << e;
            EXPECT_EQ(get_u32(file, at + 4), entry.stream->size()) << "entry " << e;
            EXPECT_EQ(get_u16(file, at + 8), entry.preserved1) << "entry " << e;
            // preserved2, height, width follow preserved1 by 1, 2, 3 for
            // kept entries, and are 0, 1, 1 for the page.
            const bool isPage = entry.stream == &pageStream;
            EXPECT_EQ(get_u16(file, at + 10), isPage ? 0 : entry.preserved1 + 1);
            EXPECT_EQ(get_u16(file, at + 12), isPage ? 1 : entry.preserved1 + 2);
            EXPECT_EQ(get_u16(file, at + 14), isPage ? 1 : entry.preserved1 + 3);
            section.insert(section.end(), entry.stream->begin(), entry.stream->end());
        }
        EXPECT_EQ(Bytes(file.begin() + 896, file.end()), section);
    }
}

// A page given as its stream is written as it is, and shares with a kept
// entry of the same bytes (the opened page repeated another entry's stream).
TEST(StiWrite, AGivenPageStreamIsKeptAndShared) {
    const Bytes palette = sti_test::test_palette();
    const Bytes a = {0x02, 0x05, 0x06, 0x00}, b = {0x81, 0x00};
    const StiKeptSubImage kept[3] = {{1, 1, 1, 2, a.data(), 4}, {2, 2, 1, 1, b.data(), 2}, {3, 3, 1, 2, a.data(), 4}};
    const Bytes copyOfA = a;
    struct Case {
        uint32_t position;
        const Bytes* stream;
        Bytes offsets;  // of the four entries
        Bytes section;
    } const cases[] = {
        // The page repeats entry 0's stream: one copy for entries 0, 1 (page) and 3.
        {1, &a, {0, 0, 4, 0}, concat({a, b})},
        // The page is first and its stream is the one the later entries share.
        {0, &a, {0, 0, 4, 0}, concat({a, b})},
        // The same bytes elsewhere: a copy of their own.
        {1, &copyOfA, {0, 4, 8, 0}, concat({a, a, b})},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.position);
        StiWriteInput in = page_input(2, 1, Bytes{5, 6}, palette);
        in.indices = nullptr;  // not needed: the stream is given
        in.pageStream = tc.stream->data();
        in.pageStreamLength = (uint32_t)tc.stream->size();
        in.kept = kept;
        in.keptCount = 3;
        in.pagePosition = tc.position;
        Written w(in);
        ASSERT_EQ(w.ok, 1) << w.error;
        const Bytes file = w.bytes();
        for (int e = 0; e < 4; ++e) EXPECT_EQ(get_u32(file, 832 + 16 * e), tc.offsets[e]) << "entry " << e;
        EXPECT_EQ(get_u32(file, 8), tc.section.size());
        EXPECT_EQ(Bytes(file.begin() + 896, file.begin() + 896 + tc.section.size()), tc.section);
    }
}

TEST(StiWrite, PagePositionIsIgnoredWithoutKeptSubImages) {
    const Bytes palette = sti_test::test_palette();
    const Bytes indices = {7};
    StiWriteInput in = page_input(1, 1, indices, palette);
    in.pagePosition = 5;
    Written w(in);
    ASSERT_EQ(w.ok, 1) << w.error;
    const Bytes file = w.bytes();
    EXPECT_EQ(get_u16(file, 28), 1);
    EXPECT_EQ(get_u32(file, 832), 0u);
    EXPECT_EQ(get_u32(file, 836), 3u);
    EXPECT_EQ(file.size(), 851u);
}

TEST(StiWrite, HeaderSizeOverride) {
    const Bytes palette = sti_test::test_palette();
    const Bytes indices(200, 1);
    struct Case {
        uint16_t headerWidth, headerHeight, storedWidth, storedHeight;
    } const cases[] = {{640, 480, 640, 480}, {640, 0, 640, 10}, {0, 480, 20, 480}, {0, 0, 20, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.headerWidth) + "x" + std::to_string(c.headerHeight));
        StiWriteInput in = page_input(20, 10, indices, palette);
        in.headerWidth = c.headerWidth;
        in.headerHeight = c.headerHeight;
        Written w(in);
        ASSERT_EQ(w.ok, 1) << w.error;
        const Bytes file = w.bytes();
        EXPECT_EQ(get_u16(file, 20), c.storedHeight);
        EXPECT_EQ(get_u16(file, 22), c.storedWidth);
        EXPECT_EQ(get_u32(file, 4), 200u);
        EXPECT_EQ(get_u16(file, 832 + 12), 10);
        EXPECT_EQ(get_u16(file, 832 + 14), 20);
    }
}

TEST(StiWrite, ApplicationDataEndsTheFile) {
    const Bytes palette = sti_test::test_palette();
    const Bytes indices = {0, 3};  // stream 0x81 0x01 0x03 0x00
    const Bytes app = {'a', 'p', 'p', 0, 'x'};
    const Bytes k = {0x42};
    const StiKeptSubImage kept[1] = {{0, 0, 1, 1, k.data(), 1}};
    StiWriteInput in = page_input(2, 1, indices, palette);
    in.appData = app.data();
    in.appDataSize = 5;
    in.kept = kept;
    in.keptCount = 1;
    Written w(in);
    ASSERT_EQ(w.ok, 1) << w.error;
    const Bytes file = w.bytes();
    ASSERT_EQ(file.size(), 864u + 4 + 1 + 5);
    EXPECT_EQ(get_u32(file, 16), 0x29u);
    EXPECT_EQ(get_u32(file, 48), 5u);
    EXPECT_EQ(get_u32(file, 8), 5u);
    EXPECT_EQ(Bytes(file.begin() + 864, file.end()), concat({{0x81, 0x01, 0x03, 0x00, 0x42}, app}));

    in.appData = nullptr;
    in.appDataSize = 0;
    Written without(in);
    ASSERT_EQ(without.ok, 1) << without.error;
    EXPECT_EQ(get_u32(without.bytes(), 16), 0x28u);
    EXPECT_EQ(get_u32(without.bytes(), 48), 0u);
    EXPECT_EQ(without.size, 869u);
}

// Every refusal leaves null and 0 behind and names the fault.
TEST(StiWrite, RefusesWhatCannotBeWritten) {
    const Bytes palette = sti_test::test_palette();
    const Bytes indices = {1, 2, 3, 4};
    const Bytes small(16, 0x80);
    // Lengths far beyond the 16-byte buffer: refused before anything is
    // allocated or copied. Two addresses, so that the streams are not one
    // shared stream.
    const StiKeptSubImage huge[2] = {{0, 0, 1, 1, small.data(), 0x80000000u},
                                     {0, 0, 1, 1, small.data() + 1, 0x80000000u}};
    const StiKeptSubImage nearly[1] = {{0, 0, 1, 1, small.data(), 0xFFFFFFFFu - 848 - 16 + 1}};
    const StiKeptSubImage missing[2] = {{0, 0, 1, 1, small.data(), 4}, {0, 0, 1, 1, nullptr, 3}};
    struct Case {
        const char* name;
        void (*patch)(StiWriteInput&, const void*);
        const void* arg;
        const char* message;
    } const cases[] = {
        {"zero width", [](StiWriteInput& in, const void*) { in.width = 0; }, nullptr,
         "Cannot write an STI with zero width or height."},
        {"zero height", [](StiWriteInput& in, const void*) { in.height = 0; }, nullptr,
         "Cannot write an STI with zero width or height."},
        {"zero size before null data", [](StiWriteInput& in, const void*) { in.width = 0; in.palette = nullptr; },
         nullptr, "Cannot write an STI with zero width or height."},
        {"no palette", [](StiWriteInput& in, const void*) { in.palette = nullptr; }, nullptr,
         "Missing palette or pixel data."},
        {"no indices", [](StiWriteInput& in, const void*) { in.indices = nullptr; }, nullptr,
         "Missing palette or pixel data."},
        {"application data size without a block", [](StiWriteInput& in, const void*) { in.appDataSize = 3; },
         nullptr, "Missing palette or pixel data."},
        {"kept count without an array", [](StiWriteInput& in, const void*) { in.keptCount = 2; }, nullptr,
         "Missing palette or pixel data."},
        {"kept length without a stream",
         [](StiWriteInput& in, const void* k) {
             in.kept = (const StiKeptSubImage*)k;
             in.keptCount = 2;
         },
         missing, "Missing palette or pixel data."},
        {"65535 kept sub-images",
         [](StiWriteInput& in, const void* k) {
             in.kept = (const StiKeptSubImage*)k;  // never read: the count is refused first
             in.keptCount = 65535;
         },
         huge, "Too many sub-images for the STI format."},
        {"kept streams past 4 GiB",
         [](StiWriteInput& in, const void* k) {
             in.kept = (const StiKeptSubImage*)k;
             in.keptCount = 2;
         },
         huge, "STI pixel data is too large for the format."},
        {"kept stream and table past 4 GiB",
         [](StiWriteInput& in, const void* k) {
             in.kept = (const StiKeptSubImage*)k;
             in.keptCount = 1;
         },
         nearly, "STI pixel data is too large for the format."},
        {"application data past 4 GiB",
         [](StiWriteInput& in, const void* a) {
             in.appData = (const uint8_t*)a;
             in.appDataSize = 0xFFFFFFFFu;
         },
         small.data(), "STI pixel data is too large for the format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StiWriteInput in = page_input(2, 2, indices, palette);
        c.patch(in, c.arg);
        Written w(in);
        EXPECT_EQ(w.ok, 0);
        EXPECT_EQ(w.data, nullptr);
        EXPECT_EQ(w.size, 0u);
        EXPECT_STREQ(w.error, c.message);
    }
}

// The page itself pushes the file one byte past 4 GiB: only known after
// encoding, so the block is reserved (untouched beyond its first kilobyte)
// and then released.
TEST(StiWrite, RefusesAFileThePageMakesTooLarge) {
    if (sizeof(size_t) < 8) GTEST_SKIP() << "needs a 64-bit address space";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer would map 512 MiB of shadow for the block";
#endif
    const Bytes palette = sti_test::test_palette();
    const Bytes indices = {9};  // stream 0x01 0x09 0x00, P = 3
    const Bytes small(16, 0x80);
    // T = 864; T + S = 2^32 - 3, so T + P + S = 2^32.
    const StiKeptSubImage kept[1] = {{0, 0, 1, 1, small.data(), 0xFFFFFFFFu - 864 - 2}};
    StiWriteInput in = page_input(1, 1, indices, palette);
    in.kept = kept;
    in.keptCount = 1;
    Written w(in);
    if (strcmp(w.error, "Out of memory.") == 0) GTEST_SKIP() << "4 GiB could not be reserved";
    EXPECT_EQ(w.ok, 0);
    EXPECT_EQ(w.data, nullptr);
    EXPECT_EQ(w.size, 0u);
    EXPECT_STREQ(w.error, "STI pixel data is too large for the format.");
}

TEST(StiWrite, NullInputIsRefused) {
    uint8_t* out = (uint8_t*)(uintptr_t)1;
    uint64_t size = 9;
    char error[256] = {};
    EXPECT_EQ(sti_write(nullptr, &out, &size, error, sizeof error), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(error, "Missing palette or pixel data.");
}

// Owns a parsed record.
struct Parsed {
    StiImage image{};
    int ok = 0;
    char error[256] = {};
    Parsed(const uint8_t* data, uint64_t size) { ok = sti_parse(data, size, &image, error, sizeof error); }
    ~Parsed() { sti_free(&image); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
};

// A page whose content follows one of several shapes: scattered pixels,
// long runs of both classes, all transparent, all opaque, or noise.
Bytes random_page(std::mt19937& rng, size_t pixels, int shape) {
    Bytes page(pixels, 0);
    std::uniform_int_distribution<int> byte(0, 255), nonzero(1, 255);
    switch (shape) {
        case 0:
            for (uint8_t& v : page) v = rng() % 10 < 6 ? 0 : (uint8_t)nonzero(rng);
            break;
        case 1: {
            bool opaque = rng() % 2 != 0;
            for (size_t i = 0; i < pixels;) {
                const size_t run = std::min(pixels - i, (size_t)(1 + rng() % 400));
                for (size_t j = 0; j < run; ++j) page[i + j] = opaque ? (uint8_t)nonzero(rng) : 0;
                i += run;
                opaque = !opaque;
            }
            break;
        }
        case 2:
            break;
        case 3:
            for (uint8_t& v : page) v = (uint8_t)nonzero(rng);
            break;
        default:
            for (uint8_t& v : page) v = (uint8_t)byte(rng);
            break;
    }
    return page;
}

// Random pages with random kept sub-images, positions and application data:
// the stream matches a plain reference encoder byte for byte, the file
// parses, the page decodes to its indices, and everything carried over comes
// back unchanged.
TEST(StiWriteRoundTrip, RandomPagesComeBackExactly) {
    const uint16_t widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 126, 127, 128, 129, 254, 255, 256, 257, 300, 1000};
    const Bytes palette = sti_test::test_palette();
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const uint16_t width = seed % 5 == 0 ? (uint16_t)(1 + rng() % 700) : widths[rng() % (sizeof widths / 2)];
        const uint16_t height = (uint16_t)(1 + rng() % (seed % 7 == 0 ? 40 : 5));
        const Bytes indices = random_page(rng, (size_t)width * height, (int)(rng() % 5));

        const uint32_t keptCount = rng() % 5;
        std::vector<Bytes> streams(keptCount);
        std::vector<StiKeptSubImage> kept(keptCount);
        for (uint32_t i = 0; i < keptCount; ++i) {
            streams[i] = random_page(rng, rng() % 40, 4);
            kept[i] = {(uint16_t)rng(), (uint16_t)rng(), (uint16_t)rng(), (uint16_t)rng(),
                       streams[i].empty() ? nullptr : streams[i].data(), (uint32_t)streams[i].size()};
        }
        const Bytes app = random_page(rng, rng() % 9, 4);

        StiWriteInput in = page_input(width, height, indices, palette);
        in.kept = kept.data();
        in.keptCount = keptCount;
        in.pagePosition = rng() % 8 == 0 ? 0xFFFFFFFFu : rng() % (keptCount + 3);
        in.appData = app.empty() ? nullptr : app.data();
        in.appDataSize = (uint32_t)app.size();
        Written w(in);
        ASSERT_EQ(w.ok, 1) << w.error;

        Parsed p(w.data, w.size);
        ASSERT_EQ(p.ok, 1) << p.error;
        const StiImage& img = p.image;
        ASSERT_EQ(img.subImageCount, keptCount + 1);
        const uint32_t pagePos = in.pagePosition <= keptCount ? in.pagePosition : 0;
        const StiSubImage& e = img.subImages[pagePos];
        // The page's stream right after the streams of the entries before it.
        uint32_t before = 0;
        for (uint32_t t = 0; t < pagePos; ++t) before += img.subImages[t].dataLength;
        EXPECT_EQ(e.dataOffset, before);
        EXPECT_EQ(e.width, width);
        EXPECT_EQ(e.height, height);
        EXPECT_EQ(Bytes(img.pixelData + e.dataOffset, img.pixelData + e.dataOffset + e.dataLength),
                  sti_test::etrle_encode(indices, width, height));

        Bytes decoded(indices.size()), mask(indices.size());
        ASSERT_EQ(sti_decode_sub(&img, pagePos, decoded.data(), mask.data(), p.error, sizeof p.error), 1) << p.error;
        ASSERT_EQ(decoded, indices);
        for (size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(mask[i], indices[i] != 0 ? 1 : 0) << i;

        for (uint32_t t = 0, i = 0; t <= keptCount; ++t) {
            if (t == pagePos) continue;
            const StiSubImage& s = img.subImages[t];
            EXPECT_EQ(s.preserved1, kept[i].preserved1);
            EXPECT_EQ(s.preserved2, kept[i].preserved2);
            EXPECT_EQ(s.height, kept[i].height);
            EXPECT_EQ(s.width, kept[i].width);
            EXPECT_EQ(Bytes(img.pixelData + s.dataOffset, img.pixelData + s.dataOffset + s.dataLength), streams[i]);
            ++i;
        }
        EXPECT_EQ(Bytes(img.appData, img.appData + img.appDataSize), app);
        EXPECT_EQ(img.width, width);
        EXPECT_EQ(img.height, height);
        EXPECT_EQ(memcmp(img.palette, palette.data(), 768), 0);
    }
}

// The encoder writes whole blocks past its output while there is room; into
// a buffer of exactly the worst-case size (so the address sanitizer sees any
// overrun), for pages near that worst case and pages too small for the
// block paths, it must stay inside and match the plain reference encoder.
TEST(StiWriteRoundTrip, EncoderStaysWithinItsBound) {
    struct Shape {
        uint16_t width, height;
        int kind;  // 0 alternating opaque and transparent, 1 all opaque, 2..6 random_page shapes
    };
    std::vector<Shape> shapes;
    for (uint16_t w : {1, 2, 3, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1000})
        for (uint16_t h : {1, 2, 3})
            for (int kind = 0; kind < 7; ++kind) shapes.push_back({w, h, kind});
    std::mt19937 rng(99);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " kind " + std::to_string(s.kind));
        const size_t pixels = (size_t)s.width * s.height;
        Bytes indices = s.kind >= 2 ? random_page(rng, pixels, s.kind - 2) : Bytes(pixels, 0);
        for (size_t i = 0; i < pixels && s.kind < 2; ++i) indices[i] = s.kind == 1 || i % 2 == 0 ? (uint8_t)(1 + i % 255) : 0;
        std::vector<uint8_t> out((size_t)sti_etrle_bound(s.width, s.height));
        const size_t n = sti_encode_etrle(indices.data(), s.width, s.height, out.data());
        ASSERT_LE(n, out.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), sti_test::etrle_encode(indices, s.width, s.height));
    }
}

}  // namespace
