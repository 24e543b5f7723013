// sti_encode_page and sti_write_pages: files of several new pages, each with
// its own preserved fields, laid out as sti_write lays out a page in first
// place; sti_write_pages_head and sti_pages_fit for a writer that streams
// the pages into its output.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "sti/sti.h"
#include "sti_builder.h"

namespace {

using sti_test::Bytes;
using sti_test::get_u16;
using sti_test::get_u32;

// Owns a stream from sti_encode_page.
struct Encoded {
    // The members are set before the constructor body runs, which then replaces data and length
    // with values that a call must not leave behind.
    int ok = 0;
    uint8_t* data = nullptr;
    uint32_t length = 0;
    char error[256] = {};

    Encoded(const uint8_t* indices, uint16_t width, uint16_t height) {
        data = (uint8_t*)(uintptr_t)1;  // must be reset by the call, whatever the outcome
        // Like the pointer, the length must be overwritten even on refusal, where 0 is expected.
        length = 77;
        ok = sti_encode_page(indices, width, height, &data, &length, error, sizeof error);
    }
    // This relies on the call having replaced the preset pointer; after a refusal it is null,
    // which free accepts.
    ~Encoded() { free(data); }
    // A copy would free the same block a second time.
    Encoded(const Encoded&) = delete;
    Encoded& operator=(const Encoded&) = delete;

    // The result is a copy, so it may outlive this object; the parser test below stores it after
    // the Encoded is gone.
    Bytes bytes() const { return Bytes(data, data + length); }
};

// Owns a file from sti_write_pages.
struct Assembled {
    int ok = 0;
    uint8_t* data = nullptr;
    uint64_t size = 0;
    char error[256] = {};

    // Takes a pointer rather than a reference so that a null input can be tested too. Both outputs
    // are preset to values the call has to replace.
    explicit Assembled(const StiPagesInput* in) {
        data = (uint8_t*)(uintptr_t)1;
        size = 12345;
        ok = sti_write_pages(in, &data, &size, error, sizeof error);
    }
    ~Assembled() { free(data); }
    Assembled(const Assembled&) = delete;
    Assembled& operator=(const Assembled&) = delete;

    Bytes bytes() const { return data ? Bytes(data, data + size) : Bytes(); }
};

// Owns a head from sti_write_pages_head.
struct Head {
    int ok = 0;
    uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t fileSize = 0;
    char error[256] = {};

    explicit Head(const StiPagesInput* in) {
        data = (uint8_t*)(uintptr_t)1;
        size = fileSize = 12345;
        ok = sti_write_pages_head(in, &data, &size, &fileSize, error, sizeof error);
    }
    ~Head() { free(data); }
    Head(const Head&) = delete;
    Head& operator=(const Head&) = delete;

    Bytes bytes() const { return data ? Bytes(data, data + size) : Bytes(); }
};

// About a third of the pixels are 0, which is transparent. The others are 1 + (0 to 254), so they
// are never 0 by accident, and runs of both kinds stay short and frequent.
Bytes random_indices(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (uint8_t& v : b) v = rng() % 3 == 0 ? 0 : (uint8_t)(1 + rng() % 255);
    return b;
}

TEST(StiEncodePage, StreamsAreTheWritersOwn) {
    // The worked example, row by row: 0x82 is a transparent run of 2, 0x02 announces the 2 literal
    // indices 5 and 7, 0x82 is transparent again and 0x00 ends the row. The second row is 0x06
    // with its six indices written out, although they are all equal, and then 0x00.
    struct Case {
        const char* name;
        uint16_t width, height;
        Bytes indices;
        Bytes stream;
    } const cases[] = {
        {"worked example",
         6,
         2,
         {0, 0, 5, 7, 0, 0, 9, 9, 9, 9, 9, 9},
         {0x82, 0x02, 0x05, 0x07, 0x82, 0x00, 0x06, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x00}},
        {"width 0: one end-of-row per row", 0, 3, {}, {0x00, 0x00, 0x00}},
        {"height 0: nothing", 4, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A page with a zero dimension has no indices to read, so null is accepted for it; the
        // next test shows null refused for a 2 x 2 page.
        Encoded e(c.indices.empty() ? nullptr : c.indices.data(), c.width, c.height);
        ASSERT_EQ(e.ok, 1) << e.error;
        // Success gives a block even when the stream is empty, as it is for height 0, so null
        // always means refusal here.
        EXPECT_NE(e.data, nullptr);
        EXPECT_EQ(e.bytes(), c.stream);
    }

    // Random pages: the same stream as the reference encoder.
    std::mt19937 rng(7);
    // The widths lie on either side of 64 and of 127, the longest run a single length byte can
    // hold. Three rows put end-of-row bytes in the middle of the stream.
    for (uint16_t width : {1, 63, 64, 65, 127, 128, 300}) {
        const Bytes indices = random_indices(rng, (size_t)width * 3);
        Encoded e(indices.data(), width, 3);
        ASSERT_EQ(e.ok, 1) << e.error;
        EXPECT_EQ(e.bytes(), sti_test::etrle_encode(indices, width, 3)) << "width " << width;
    }
}

TEST(StiEncodePage, MissingIndicesAreRefused) {
    Encoded e(nullptr, 2, 2);
    EXPECT_EQ(e.ok, 0);
    EXPECT_EQ(e.data, nullptr);
    EXPECT_EQ(e.length, 0u);
    EXPECT_STREQ(e.error, "Missing palette or pixel data.");
}

// A file that sti_write makes with its page first comes out of
// sti_write_pages byte for byte when given the same streams.
TEST(StiWritePages, MatchesTheWriterWithItsPageFirst) {
    const Bytes palette = sti_test::test_palette();
    const Bytes page = {0, 0, 5, 7, 0, 0, 9, 9, 9, 9, 9, 9};
    // Stream a is a 1 x 1 opaque page. Stream b is two bare row ends, which matches its entry
    // below: height 2, width 0.
    const Bytes a = {0x01, 0x04, 0x00}, b = {0x00, 0x00};
    const Bytes app = {'a', 'p', 'p'};
    const StiKeptSubImage kept[2] = {{0xFFFD, 2, 1, 1, a.data(), 3}, {5, 6, 2, 0, b.data(), 2}};

    // Zeroing leaves pagePosition at 0, which puts the page first, and both of its preserved
    // fields at 0; the first entry of pages below has to repeat those zeros.
    StiWriteInput w{};
    w.width = 6;
    w.height = 2;
    w.palette = palette.data();
    w.indices = page.data();
    w.appData = app.data();
    w.appDataSize = 3;
    w.kept = kept;
    w.keptCount = 2;
    w.headerWidth = 640;
    w.headerHeight = 480;
    uint8_t* written = nullptr;
    uint64_t writtenSize = 0;
    char error[256] = {};
    ASSERT_EQ(sti_write(&w, &written, &writtenSize, error, sizeof error), 1) << error;
    const Bytes expected(written, written + writtenSize);
    free(written);

    Encoded first(page.data(), 6, 2);
    ASSERT_EQ(first.ok, 1) << first.error;
    // The entry only points into first, which must therefore live until the file has been
    // assembled.
    const StiKeptSubImage pages[3] = {{0, 0, 2, 6, first.data, first.length}, kept[0], kept[1]};
    StiPagesInput in{palette.data(), pages, 3, app.data(), 3, 640, 480};
    Assembled f(&in);
    ASSERT_EQ(f.ok, 1) << f.error;
    EXPECT_EQ(f.bytes(), expected);
}

// Pages of every kind, empty ones included, come back through the parser
// with their streams, sizes and preserved fields in table order.
TEST(StiWritePages, PagesComeBackThroughTheParser) {
    std::mt19937 rng(11);
    struct Page {
        uint16_t width, height, preserved1, preserved2;
    } const shapes[] = {{5, 3, 0xFFF6, 3}, {0, 4, 1, 2}, {7, 0, 0, 0}, {130, 2, 0x8000, 0x7FFF}, {1, 1, 9, 9}};
    std::vector<Bytes> indices, streams;
    std::vector<StiKeptSubImage> pages;
    for (const Page& s : shapes) {
        indices.push_back(random_indices(rng, (size_t)s.width * s.height));
        Encoded e(indices.back().data(), s.width, s.height);
        ASSERT_EQ(e.ok, 1) << e.error;
        streams.push_back(e.bytes());
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        const Page& s = shapes[i];
        pages.push_back(
            {s.preserved1, s.preserved2, s.height, s.width, streams[i].data(), (uint32_t)streams[i].size()});
    }
    const Bytes palette = sti_test::test_palette();
    StiPagesInput in{palette.data(), pages.data(), (uint32_t)pages.size(), nullptr, 0, 31, 17};
    Assembled f(&in);
    ASSERT_EQ(f.ok, 1) << f.error;
    const Bytes file = f.bytes();
    EXPECT_EQ(get_u32(file, 4), 15u);  // the first page's 5 x 3
    EXPECT_EQ(get_u32(file, 16), 0x28u);
    EXPECT_EQ(get_u16(file, 20), 17);
    EXPECT_EQ(get_u16(file, 22), 31);

    StiImage image;
    char error[256] = {};
    ASSERT_EQ(sti_parse(file.data(), file.size(), &image, error, sizeof error), 1) << error;
    ASSERT_EQ(image.subImageCount, pages.size());
    uint32_t offset = 0;
    for (uint32_t i = 0; i < image.subImageCount; ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const StiSubImage& e = image.subImages[i];
        EXPECT_EQ(e.dataOffset, offset);
        EXPECT_EQ(e.dataLength, streams[i].size());
        EXPECT_EQ(e.preserved1, shapes[i].preserved1);
        EXPECT_EQ(e.preserved2, shapes[i].preserved2);
        EXPECT_EQ(e.width, shapes[i].width);
        EXPECT_EQ(e.height, shapes[i].height);
        offset += e.dataLength;
        Bytes decoded(indices[i].size() + 1), mask(indices[i].size() + 1);
        ASSERT_EQ(sti_decode_sub(&image, i, decoded.data(), mask.data(), error, sizeof error), 1) << error;
        decoded.pop_back();
        EXPECT_EQ(decoded, indices[i]);
    }
    sti_free(&image);

    // The head from the streams' lengths alone is the file up to its
    // streams, and knows the whole file's length.
    std::vector<StiKeptSubImage> lengths = pages;
    for (StiKeptSubImage& page : lengths) page.data = nullptr;
    const Bytes app = {7, 8, 9};
    in.pages = lengths.data();
    in.appData = app.data();
    in.appDataSize = 3;
    Head head(&in);
    ASSERT_EQ(head.ok, 1) << head.error;
    in.pages = pages.data();
    Assembled withApp(&in);
    ASSERT_EQ(withApp.ok, 1) << withApp.error;
    const Bytes whole = withApp.bytes();
    EXPECT_EQ(head.size, 832u + 16 * pages.size());
    EXPECT_EQ(head.fileSize, whole.size());
    EXPECT_EQ(head.bytes(), Bytes(whole.begin(), whole.begin() + (ptrdiff_t)head.size));
}

// The limit a writer checks its running total against is the one the
// whole file is held to: 4 GiB - 1 bytes of head, streams and application
// data, reached exactly, and no total wraps past it.
TEST(StiPagesFit, HoldsTheFileToItsLimit) {
    const uint64_t limit = 0xFFFFFFFFu;
    struct Case {
        uint32_t pages;
        uint64_t streams;
        uint32_t appData;
        int fits;
    } const cases[] = {
        {1, limit - 848, 0, 1},
        {1, limit - 847, 0, 0},
        {1, limit - 848 - 5, 5, 1},
        {1, limit - 848 - 5, 6, 0},
        {65535, limit - 832 - 16 * 65535ull, 0, 1},
        {65535, limit - 832 - 16 * 65535ull + 1, 0, 0},
        {1, UINT64_MAX, 0, 0},
        {1, 0, UINT32_MAX, 0},
        {UINT32_MAX, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.streams) + " + " +
                     std::to_string(c.appData) + " bytes");
        char error[256] = {};
        EXPECT_EQ(sti_pages_fit(c.pages, c.streams, c.appData, error, sizeof error), c.fits);
        EXPECT_STREQ(error, c.fits ? "" : "STI pixel data is too large for the format.");
    }
}

TEST(StiWritePages, ApplicationDataEndsTheFile) {
    const Bytes palette = sti_test::test_palette();
    const Bytes stream = {0x81, 0x00}, app = {1, 2, 3, 4, 5};
    const StiKeptSubImage page = {0, 0, 1, 1, stream.data(), 2};
    StiPagesInput in{palette.data(), &page, 1, app.data(), 5, 1, 1};
    Assembled f(&in);
    ASSERT_EQ(f.ok, 1) << f.error;
    const Bytes file = f.bytes();
    // 848 is the 64-byte header, the 768-byte palette and one 16-byte table entry; the stream and
    // the application data follow.
    ASSERT_EQ(file.size(), 848u + 2 + 5);
    EXPECT_EQ(get_u32(file, 16), 0x29u);
    EXPECT_EQ(get_u32(file, 48), 5u);
    EXPECT_EQ(Bytes(file.end() - 5, file.end()), app);
}

// Every refusal leaves null and 0 behind and names the fault.
TEST(StiWritePages, RefusesWhatCannotBeWritten) {
    const Bytes palette = sti_test::test_palette();
    const Bytes small(16, 0x80);
    const StiKeptSubImage one = {0, 0, 1, 1, small.data(), 1};
    const StiKeptSubImage missing[2] = {{0, 0, 1, 1, small.data(), 1}, {0, 0, 1, 1, nullptr, 3}};
    // Lengths far beyond the 16-byte buffer: refused before anything is
    // allocated or copied.
    const StiKeptSubImage huge[2] = {{0, 0, 1, 1, small.data(), 0x80000000u}, {0, 0, 1, 1, small.data(), 0x7FFFFFFFu}};
    const std::vector<StiKeptSubImage> tooMany(65536, StiKeptSubImage{0, 0, 0, 0, nullptr, 0});
    const std::vector<StiKeptSubImage> most(65535, StiKeptSubImage{0, 0, 0, 0, nullptr, 0});
    struct Case {
        const char* name;
        StiPagesInput input;
        const char* message;  // null: succeeds
        bool headReadsLengths = false;  // the head, made from the lengths alone, succeeds
    } const cases[] = {
        {"header width 0",
         {palette.data(), &one, 1, nullptr, 0, 0, 5},
         "Cannot write an STI with zero width or height."},
        {"header height 0",
         {palette.data(), &one, 1, nullptr, 0, 5, 0},
         "Cannot write an STI with zero width or height."},
        {"no palette", {nullptr, &one, 1, nullptr, 0, 1, 1}, "Missing palette or pixel data."},
        {"no pages array", {palette.data(), nullptr, 1, nullptr, 0, 1, 1}, "Missing palette or pixel data."},
        {"application data without bytes",
         {palette.data(), &one, 1, nullptr, 4, 1, 1},
         "Missing palette or pixel data."},
        {"stream without bytes",
         {palette.data(), missing, 2, nullptr, 0, 1, 1},
         "Missing palette or pixel data.",
         true},
        {"no pages", {palette.data(), &one, 0, nullptr, 0, 1, 1}, "An STI needs at least one sub-image."},
        {"65536 pages",
         {palette.data(), tooMany.data(), 65536, nullptr, 0, 1, 1},
         "Too many sub-images for the STI format."},
        {"65535 pages", {palette.data(), most.data(), 65535, nullptr, 0, 1, 1}, nullptr},
        {"past 4 GiB", {palette.data(), huge, 2, nullptr, 0, 1, 1}, "STI pixel data is too large for the format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assembled f(&c.input);
        Head head(&c.input);
        EXPECT_EQ(head.ok, c.message == nullptr || c.headReadsLengths) << head.error;
        if (!head.ok) {
            EXPECT_EQ(head.data, nullptr);
            EXPECT_EQ(head.size, 0u);
            EXPECT_EQ(head.fileSize, 0u);
            EXPECT_STREQ(head.error, c.message);
        }
        if (c.message == nullptr) {
            EXPECT_EQ(f.ok, 1) << f.error;
            continue;
        }
        EXPECT_EQ(f.ok, 0);
        EXPECT_EQ(f.data, nullptr);
        EXPECT_EQ(f.size, 0u);
        EXPECT_STREQ(f.error, c.message);
    }
    Assembled none(nullptr);
    EXPECT_EQ(none.ok, 0);
    EXPECT_STREQ(none.error, "Missing palette or pixel data.");
    Head noHead(nullptr);
    EXPECT_EQ(noHead.ok, 0);
    EXPECT_STREQ(noHead.error, "Missing palette or pixel data.");
}

}  // namespace
