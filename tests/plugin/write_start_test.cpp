// WriteStart through the entry point: the document checks, the plane
// exchange, the indexed and colour paths, the failures, and saves of files
// opened in the same process (the snapshot's palette, pages and data).
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "palette/median_cut.h"
#include "plugin/revert_snapshot.h"
#include "plugin/state.h"
#include "plugin/write_start.h"
#include "sti/sti.h"
#include "fake_host.h"
#include "sti_builder.h"

namespace {

using namespace fake_host;
using sti_test::StiBuilder;

// Made the temporary directory again at each use: other tests move it.
std::string Dir() { return PrivateDirectory(); }

std::string PathFor(const char* name) { return Dir() + "/" + name; }

// A written file, parsed, with its page (the table entry at `page`) decoded.
struct Written {
    Bytes bytes;
    StiImage image;
    Bytes indices;
    bool ok = false;

    Written(const Bytes& file, uint32_t page) : bytes(file) {
        memset(&image, 0, sizeof image);
        char error[256] = "";
        if (!sti_parse(bytes.data(), bytes.size(), &image, error, sizeof error)) {
            ADD_FAILURE() << "written file does not parse: " << error;
            return;
        }
        if (page >= image.subImageCount) return;
        const StiSubImage& e = image.subImages[page];
        indices.assign((size_t)e.width * e.height, 0xEE);
        Bytes mask(indices.size());
        ok = sti_decode_sub(&image, page, indices.data(), mask.data(), error, sizeof error) == 1;
        EXPECT_TRUE(ok) << error;
    }
    ~Written() { sti_free(&image); }
    Bytes Colour(int index) const { return Bytes(image.palette + 3 * index, image.palette + 3 * index + 3); }
};

Bytes Rgb(uint8_t r, uint8_t g, uint8_t b) { return Bytes{r, g, b}; }

TEST(WriteStart, CompareIntOrdersInt32Values) {
    int32_t a = -5, b = 7, c = 7;
    EXPECT_EQ(CompareInt(&a, &b), -1);
    EXPECT_EQ(CompareInt(&b, &a), 1);
    EXPECT_EQ(CompareInt(&b, &c), 0);
    int32_t big = 0x7FFFFFFF, small = -0x7FFFFFFF - 1;  // no subtraction overflow
    EXPECT_EQ(CompareInt(&big, &small), 1);
}

TEST(WriteStart, RefusesDocumentsInCheckOrder) {
    struct Case {
        int16_t columns, rows, depth, mode;
        const char* message;
    };
    const char* size = "image size is out of range for STI";
    const char* depth = "STI needs 8 Bits/Channel (Image > Mode)";
    const char* mode = "STI supports RGB, Indexed Color and Grayscale only";
    const Case cases[] = {
        {30001, 10, 16, 0, size}, {10, 0, 8, 3, size},   {0, 0, 8, 3, size},     {-3, 10, 8, 3, size},
        {10, 30001, 8, 3, size},  {30000, 30000, 16, 3, depth}, {5, 5, 1, 1, depth},
        {30000, 30000, 8, 0, mode}, {5, 5, 8, 4, mode},  {5, 5, 8, 9, mode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " depth " + std::to_string(c.depth) +
                     " mode " + std::to_string(c.mode));
        ClearLog(Dir());
        TestRecord t;
        t.record.imageSize.h = c.columns;
        t.record.imageSize.v = c.rows;
        t.record.depth = c.depth;
        t.record.imageMode = c.mode;
        t.record.planes = 3;
        EXPECT_EQ(Save(t, PathFor("refused.sti")), errReportString);
        EXPECT_EQ(t.Message(), c.message);
        EXPECT_TRUE(host.exchanges.empty());
        std::string log = LogText(Dir());
        EXPECT_NE(log.find(std::string("ERROR -30500: ") + c.message + "\r\n"), std::string::npos) << log;
        EXPECT_TRUE(ReadBytes(PathFor("refused.sti")).empty());
    }
}

TEST(WriteStart, RequestsThePlaneListInOrderWithProgress) {
    struct Case {
        int16_t mode, planes;
        int32_t transparencyPlane;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {plugInModeRGBColor, 4, 3, {0, 1, 2, 3}}, {plugInModeRGBColor, 4, -1, {0, 1, 2}},
        {plugInModeRGBColor, 4, 0, {0, 1, 2}},    {plugInModeRGBColor, 4, 2, {0, 1, 2}},
        {plugInModeRGBColor, 4, 4, {0, 1, 2}},    {plugInModeRGBColor, 6, 5, {0, 1, 2, 5}},
        {plugInModeGrayScale, 2, 1, {0, 1}},      {plugInModeGrayScale, 1, -1, {0}},
        {plugInModeGrayScale, 2, 0, {0}},         {plugInModeGrayScale, 2, 2, {0}},
        {plugInModeIndexedColor, 2, 1, {0, 1}},   {plugInModeIndexedColor, 1, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " planes " + std::to_string(c.planes) + " tp " +
                     std::to_string(c.transparencyPlane));
        const int width = 3, height = 2;
        Document document(c.mode, width, height, c.planes, 200);
        TestRecord t;
        t.Describe(document, c.planes, c.transparencyPlane);
        ASSERT_EQ(Save(t, PathFor("planes.sti")), 0);
        const int total = height * (int)c.expected.size();
        ASSERT_EQ(host.exchanges.size(), (size_t)total);
        ASSERT_EQ(host.progress.size(), (size_t)total);
        for (int i = 0; i < total; ++i) {
            const Exchange& e = host.exchanges[(size_t)i];
            int y = i % height;
            EXPECT_EQ(e.loPlane, c.expected[(size_t)(i / height)]);
            EXPECT_EQ(e.hiPlane, e.loPlane);
            EXPECT_TRUE(e.rect.top == y && e.rect.left == 0 && e.rect.bottom == y + 1 && e.rect.right == width);
            EXPECT_TRUE(e.rowBytes == width && e.colBytes == 1 && e.planeBytes == 0);
            EXPECT_EQ(host.progress[(size_t)i], std::make_pair(i + 1, total));
        }
        EXPECT_EQ((void*)t.record.data, nullptr);
    }
}

// Below 128 is transparent, from 128 on opaque, in every mode; an opaque
// pixel of a new document never takes index 0, black included.
TEST(WriteStart, TransparencyPlaneValuesBelowHalfAreTransparent) {
    const uint8_t alpha[] = {0, 1, 127, 128, 254, 255};
    const Bytes expectedOpaque = {0, 0, 0, 1, 1, 1};
    for (int16_t mode : {plugInModeRGBColor, plugInModeGrayScale, plugInModeIndexedColor}) {
        SCOPED_TRACE(mode);
        const int planes = mode == plugInModeRGBColor ? 4 : 2;
        Document document(mode, 6, 1, planes, 0);
        for (int x = 0; x < 6; ++x) {
            if (mode == plugInModeRGBColor) document.SetColour(x, 0, 0, 0, 0);
            else document.At(0, x, 0) = mode == plugInModeIndexedColor ? 9 : 0;
            document.At(planes - 1, x, 0) = alpha[x];
        }
        TestRecord t;
        t.Describe(document, (int16_t)planes, planes - 1);
        ASSERT_EQ(Save(t, PathFor("alpha.sti")), 0);
        Written w(ReadBytes(PathFor("alpha.sti")), 0);
        ASSERT_TRUE(w.ok);
        for (int x = 0; x < 6; ++x) EXPECT_EQ(w.indices[x] != 0, expectedOpaque[x] != 0) << "alpha " << (int)alpha[x];
        if (mode != plugInModeIndexedColor) {
            EXPECT_EQ(w.Colour(w.indices[5]), Rgb(0, 0, 0));
        }
    }
}

TEST(WriteStart, GrayscaleValuesBecomeGreyColours) {
    Document document(plugInModeGrayScale, 4, 1, 2, 255);
    const uint8_t grey[] = {0, 64, 200, 0};
    for (int x = 0; x < 4; ++x) document.At(0, x, 0) = grey[x];
    document.At(1, 2, 0) = 0;  // the 200 pixel is transparent
    TestRecord t;
    t.Describe(document, 2, 1);
    ASSERT_EQ(Save(t, PathFor("gray.sti")), 0);
    Written w(ReadBytes(PathFor("gray.sti")), 0);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.indices[2], 0);
    EXPECT_EQ(w.indices[0], w.indices[3]);
    EXPECT_EQ(w.Colour(w.indices[0]), Rgb(0, 0, 0));
    EXPECT_EQ(w.Colour(w.indices[1]), Rgb(64, 64, 64));
    EXPECT_NE(w.indices[0], 0);  // black is opaque: an entry of its own, not entry 0
}

TEST(WriteStart, IndexedTransparentIndexTradesPlacesWithEntryZero) {
    struct Case {
        int32_t transparentIndex;
        Bytes indices;  // written, for the host's 0, 5, 7, 5, 7 with pixel 4 masked
        int swappedWith;  // the entry that trades places with entry 0, or 0
    };
    // Without a transparent index the document is opaque: index 0 moves to
    // the lowest free entry, 1, which takes entry 0's colour.
    const Case cases[] = {
        {5, {5, 0, 7, 0, 0}, 5},
        {0, {0, 5, 7, 5, 0}, 0},
        {-1, {1, 5, 7, 5, 0}, 1},
        {300, {1, 5, 7, 5, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparentIndex);
        Document document(plugInModeIndexedColor, 5, 1, 2, 255);
        const uint8_t given[] = {0, 5, 7, 5, 7};
        for (int x = 0; x < 5; ++x) document.At(0, x, 0) = given[x];
        document.At(1, 4, 0) = 0;
        TestRecord t;
        t.Describe(document, 2, 1);
        t.record.transparentIndex = c.transparentIndex;
        Bytes lut = sti_test::test_palette();
        for (int i = 0; i < 256; ++i) {
            t.record.redLUT[i] = lut[3 * i];
            t.record.greenLUT[i] = lut[3 * i + 1];
            t.record.blueLUT[i] = lut[3 * i + 2];
        }
        ClearLog(Dir());
        ASSERT_EQ(Save(t, PathFor("indexed.sti")), 0);
        Written w(ReadBytes(PathFor("indexed.sti")), 0);
        EXPECT_EQ(w.indices, c.indices);
        Bytes expected = lut;
        if (c.swappedWith != 0) {
            memcpy(&expected[0], &lut[3 * c.swappedWith], 3);
            memcpy(&expected[3 * c.swappedWith], &lut[0], 3);
        }
        EXPECT_EQ(0, memcmp(w.image.palette, expected.data(), 768));
        EXPECT_EQ(LogText(Dir()).find("palette source"), std::string::npos);
    }
}

TEST(WriteStart, NewColourDocumentOfFewColoursKeepsThemExactly) {
    Document document(plugInModeRGBColor, 3, 2, 3, 0);
    document.SetColour(0, 0, 255, 0, 0);
    document.SetColour(2, 1, 255, 0, 0);
    document.SetColour(1, 1, 0, 0, 255);
    TestRecord t;
    t.Describe(document, 3, -1);
    ClearLog(Dir());
    ASSERT_EQ(Save(t, PathFor("new.sti")), 0);
    Written w(ReadBytes(PathFor("new.sti")), 0);
    ASSERT_TRUE(w.ok);
    // Entries in the order the colours first appear; the rest black.
    EXPECT_EQ(w.Colour(1), Rgb(255, 0, 0));
    EXPECT_EQ(w.Colour(2), Rgb(0, 0, 0));
    EXPECT_EQ(w.Colour(3), Rgb(0, 0, 255));
    for (int i = 4; i < 256; ++i) EXPECT_EQ(w.Colour(i), Rgb(0, 0, 0)) << i;
    EXPECT_EQ(w.indices, (Bytes{1, 2, 2, 2, 3, 1}));
    EXPECT_EQ(w.image.subImageCount, 1u);
    EXPECT_EQ(w.image.width, 3);
    EXPECT_EQ(w.image.height, 2);
    std::string log = LogText(Dir());
    EXPECT_NE(log.find("WriteStart 3x2 mode=3 planes=3 depth=8 tp=-1 ti=-1 revert="), std::string::npos) << log;
    EXPECT_NE(log.find("WriteStart palette made by exact\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WriteStart palette source=median-cut unchanged=0/6\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WriteStart encoded " + std::to_string(w.bytes.size()) + " bytes, write ok=1, pages=1\r\n"),
              std::string::npos)
        << log;
}

// 16 x 16 documents through the module, one for each way the palette is
// made; every opaque pixel takes the entry NearestColour gives over the
// written palette, a transparent one index 0.
TEST(WriteStart, NewDocumentsLogWhichStepMadeThePalette) {
    struct Case {
        const char* name;
        int16_t mode;
        bool oneTransparent;  // pixel 0 transparent (through a transparency plane)
        const char* maker;
        int largestError;     // greatest squared distance of a pixel to its entry
    };
    const Case cases[] = {
        {"grey, 255 levels and a transparent pixel", plugInModeGrayScale, true, "exact", 0},
        {"grey, 256 levels", plugInModeGrayScale, false, "refined", 3},
        {"RGB, the 256 greys", plugInModeRGBColor, false, "refined", 3},
        {"RGB, 255 far colours and one next to black", plugInModeRGBColor, false, "median-cut", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool grey = c.mode == plugInModeGrayScale;
        const int colourPlanes = grey ? 1 : 3;
        Document document(c.mode, 16, 16, colourPlanes + 1, 255);
        for (int i = 0; i < 256; ++i) {
            uint32_t colour = (uint32_t)i * 0x010101;  // grey levels, and a ramp of 256 greys
            if (c.maker == std::string("median-cut"))
                colour = i == 255 ? 1 : (uint32_t)((i % 8) * 32 << 16 | (i / 8 % 8) * 32 << 8 | (i / 64) * 64);
            for (int p = 0; p < colourPlanes; ++p) document.At(p, i % 16, i / 16) = (uint8_t)(colour >> (16 - 8 * p));
        }
        if (c.oneTransparent) document.At(colourPlanes, 0, 0) = 0;
        TestRecord t;
        t.Describe(document, (int16_t)(colourPlanes + 1), colourPlanes);
        ClearLog(Dir());
        ASSERT_EQ(Save(t, PathFor("made.sti")), 0);
        Written w(ReadBytes(PathFor("made.sti")), 0);
        ASSERT_TRUE(w.ok);
        const std::string log = LogText(Dir());
        EXPECT_NE(log.find(std::string("WriteStart palette made by ") + c.maker + "\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("WriteStart palette source=median-cut unchanged=0/256\r\n"), std::string::npos) << log;
        EXPECT_EQ(w.Colour(0), Rgb(0, 0, 0));
        int largest = 0;
        for (int i = 0; i < 256; ++i) {
            const int x = i % 16, y = i / 16;
            if (c.oneTransparent && i == 0) {
                EXPECT_EQ(w.indices[0], 0);
                continue;
            }
            uint8_t colour[3];
            for (int k = 0; k < 3; ++k) colour[k] = document.At(grey ? 0 : k, x, y);
            ASSERT_EQ(w.indices[(size_t)i], NearestColour(w.image.palette, colour[0], colour[1], colour[2])) << i;
            const Bytes entry = w.Colour(w.indices[(size_t)i]);
            int error = 0;
            for (int k = 0; k < 3; ++k) error += (entry[k] - colour[k]) * (entry[k] - colour[k]);
            largest = std::max(largest, error);
        }
        EXPECT_EQ(largest, c.largestError);
    }
}

TEST(WriteStart, AdvanceStateFailingMidwayEndsTheSave) {
    Document document(plugInModeRGBColor, 2, 5, 4, 9);
    TestRecord t;
    t.Describe(document, 4, 3);
    host.failAt = 2;  // the third row of plane 0
    host.failCode = -4321;
    ClearLog(Dir());
    EXPECT_EQ(Save(t, PathFor("failed.sti")), -4321);
    EXPECT_EQ(host.exchanges.size(), 3u);
    EXPECT_EQ(host.progress.size(), 2u);
    EXPECT_EQ((void*)t.record.data, nullptr);
    EXPECT_EQ(t.message[0], 0);
    EXPECT_NE(LogText(Dir()).find("WriteStart advanceState failed -> -4321\r\n"), std::string::npos);
    EXPECT_TRUE(ReadBytes(PathFor("failed.sti")).empty());
}

// Runs the save selectors on a file handle the test opened itself.
int16_t SaveToHandle(TestRecord& t, intptr_t file) {
    t.record.dataFork = file;
    intptr_t slot = 0;
    int16_t result = 0;
    PluginMain(selectorWritePrepare, &t.record, &slot, &result);
    if (result == 0) PluginMain(selectorWriteStart, &t.record, &slot, &result);
    if (result == 0) PluginMain(selectorWriteFinish, &t.record, &slot, &result);
    EXPECT_EQ(slot, 0);
    return result;
}

// An opaque Indexed Color document that uses every entry: its index-0
// pixels take the lowest other entry of entry 0's colour, else the nearest,
// and the log counts them.
TEST(WriteStart, IndexedWithoutTransparentIndexOrFreeEntryStaysOpaque) {
    struct Case {
        const char* name;
        int repeatAt;  // an entry that gets entry 0's colour, or 0
    };
    const Case cases[] = {{"colour repeated", 200}, {"nearest", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document document(plugInModeIndexedColor, 256, 1, 1, 0);
        for (int x = 0; x < 256; ++x) document.At(0, x, 0) = (uint8_t)x;
        TestRecord t;
        t.Describe(document, 1, -1);
        t.record.transparentIndex = -1;
        Bytes lut = sti_test::test_palette();
        memcpy(&lut[0], "\x10\x20\x30", 3);
        if (c.repeatAt != 0) memcpy(&lut[3 * c.repeatAt], &lut[0], 3);
        for (int i = 0; i < 256; ++i) {
            t.record.redLUT[i] = lut[3 * i];
            t.record.greenLUT[i] = lut[3 * i + 1];
            t.record.blueLUT[i] = lut[3 * i + 2];
        }
        const uint8_t expected = c.repeatAt != 0 ? (uint8_t)c.repeatAt : (uint8_t)NearestColour(lut.data(), 0x10, 0x20, 0x30);
        ClearLog(Dir());
        ASSERT_EQ(Save(t, PathFor("full.sti")), 0);
        Written w(ReadBytes(PathFor("full.sti")), 0);
        EXPECT_EQ(w.indices[0], expected);
        for (int x = 1; x < 256; ++x) EXPECT_EQ(w.indices[(size_t)x], x);
        EXPECT_EQ(0, memcmp(w.image.palette, lut.data(), 768));
        EXPECT_NE(LogText(Dir()).find("WriteStart 0 pixels that were transparent are opaque now; 1 other pixels of "
                                      "entry 0's colour are opaque\r\n"),
                  std::string::npos)
            << LogText(Dir());
    }
}

TEST(WriteStart, AFileThatCannotBeWrittenIsReportedAsDiskFull) {
    ASSERT_TRUE(WriteBytes(PathFor("readonly.sti"), Bytes{1, 2, 3}));
    intptr_t file = OpenHostFile(PathFor("readonly.sti"), false);
    ASSERT_NE(file, -1);
    Document document(plugInModeRGBColor, 2, 2, 3, 30);
    TestRecord t;
    t.Describe(document, 3, -1);
    ClearLog(Dir());
    EXPECT_EQ(SaveToHandle(t, file), errReportString);
    CloseHostFile(file);
    // The system's reason follows the module's words.
    const std::string prefix = "cannot write the STI file: ";
    EXPECT_EQ(t.Message().compare(0, prefix.size(), prefix), 0) << t.Message();
    EXPECT_GT(t.Message().size(), prefix.size());
    std::string log = LogText(Dir());
    size_t encoded = log.find("WriteStart encoded 856 bytes, write ok=0, pages=1\r\n");
    size_t error = log.find("ERROR -34: " + t.Message() + "\r\n");
    EXPECT_NE(encoded, std::string::npos) << log;
    EXPECT_NE(error, std::string::npos) << log;
    EXPECT_LT(encoded, error);
    EXPECT_EQ(ReadBytes(PathFor("readonly.sti")), (Bytes{1, 2, 3}));
}

TEST(WriteStart, WritesAFileLargerThanOnePieceWhole) {
    // 3903 opaque rows of 1270 pixels give 1281 bytes each; six rows end in
    // transparent pixels (k of them saves k - 1 bytes) to land on 5,000,000.
    const int width = 1270, height = 3903;
    Document document(plugInModeIndexedColor, width, height, 1, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) document.At(0, x, y) = (uint8_t)(1 + (x + y) % 250);
    const int cut[] = {119, 119, 119, 119, 119, 2};
    for (int r = 0; r < 6; ++r)
        for (int x = width - cut[r]; x < width; ++x) document.At(0, x, r) = 0;
    TestRecord t;
    t.Describe(document, 1, -1);
    t.record.transparentIndex = 0;
    ASSERT_EQ(Save(t, PathFor("large.sti")), 0);
    Bytes written = ReadBytes(PathFor("large.sti"));
    ASSERT_EQ(written.size(), 5000000u);
    Bytes lut(768, 0);
    StiWriteInput input{};
    input.width = width;
    input.height = height;
    input.palette = lut.data();
    input.indices = document.planes[0].data();
    uint8_t* expected = nullptr;
    uint64_t expectedSize = 0;
    ASSERT_EQ(sti_write(&input, &expected, &expectedSize, nullptr, 0), 1);
    ASSERT_EQ(expectedSize, 5000000u);
    EXPECT_EQ(0, memcmp(written.data(), expected, 5000000));
    free(expected);
}

// A five-page file with application data; page 3 is 0 x 0. Pages carry
// distinct 16-bit values and a palette with a repeated colour and entry 0's
// colour again at entry 12.
struct FivePages {
    Bytes file;
    Bytes page2;  // the indices of page 2 (4 x 2)
    Bytes palette;

    FivePages() {
        StiBuilder b;
        palette = sti_test::test_palette();
        memcpy(&palette[3 * 0], "\x0a\x14\x1e", 3);   // (10, 20, 30)
        memcpy(&palette[3 * 12], "\x0a\x14\x1e", 3);  // the same colour again
        memcpy(&palette[3 * 4], "\x32\x3c\x46", 3);   // (50, 60, 70)
        memcpy(&palette[3 * 9], "\x32\x3c\x46", 3);
        b.palette = palette;
        const Bytes p0{1, 2, 3, 4, 5, 6}, p1{7, 0, 0, 7}, p4{200, 201, 202};
        page2 = {9, 4, 12, 0, 1, 2, 3, 5};
        b.addSub(3, 2, sti_test::etrle_encode(p0, 3, 2), 11, 12);
        b.addSub(2, 2, sti_test::etrle_encode(p1, 2, 2), 21, 22);
        b.addSub(4, 2, sti_test::etrle_encode(page2, 4, 2), 31, 32);
        b.addSub(0, 0, {}, 41, 42);
        b.addSub(3, 1, sti_test::etrle_encode(p4, 3, 1), 51, 52);
        b.width = 640;
        b.height = 480;
        b.appData = {'A', 'P', 'P', 0, 7};
        file = b.build();
    }
};

// The stream of entry i of a parsed file.
Bytes Stream(const StiImage& image, uint32_t i) {
    const StiSubImage& e = image.subImages[i];
    return Bytes(image.pixelData + e.dataOffset, image.pixelData + e.dataOffset + e.dataLength);
}

class SavedAfterOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteBytes(PathFor("five.sti"), source.file));
        SetEnv("STI_NO_UI", "1");
        SetEnv("STI_PAGE", "2");
        ASSERT_EQ(Open(t, PathFor("five.sti"), document), 0);
        ASSERT_EQ(document.width, 4);
        ASSERT_EQ(document.height, 2);
        ASSERT_EQ(document.planes.size(), 4u);
        ASSERT_NE(t.record.revertInfo, nullptr);
        t.Describe(document, 4, 3);
        ClearLog(Dir());
    }
    void TearDown() override {
        SetEnv("STI_NO_UI", nullptr);
        SetEnv("STI_PAGE", nullptr);
    }

    // Every page but page 2 of the saved file equals the source's; page 2
    // has the given size, the palette is `palette` (else the source's).
    void ExpectOtherPagesKept(const Written& w, uint16_t width = 4, uint16_t height = 2,
                              const Bytes* palette = nullptr) {
        StiImage in;
        memset(&in, 0, sizeof in);
        ASSERT_EQ(sti_parse(source.file.data(), source.file.size(), &in, nullptr, 0), 1);
        ASSERT_EQ(w.image.subImageCount, 5u);
        for (uint32_t i = 0; i < 5; ++i) {
            if (i == 2) continue;
            const StiSubImage &a = in.subImages[i], &b = w.image.subImages[i];
            EXPECT_TRUE(a.width == b.width && a.height == b.height && a.preserved1 == b.preserved1 &&
                        a.preserved2 == b.preserved2 && a.dataLength == b.dataLength)
                << "page " << i;
            EXPECT_EQ(Stream(in, i), Stream(w.image, i)) << "page " << i;
        }
        // The edited page keeps its own offsets, at whatever size it has now.
        const StiSubImage& edited = w.image.subImages[2];
        EXPECT_TRUE(edited.width == width && edited.height == height && edited.preserved1 == 31 &&
                    edited.preserved2 == 32);
        EXPECT_EQ(w.image.width, 640);
        EXPECT_EQ(w.image.height, 480);
        ASSERT_EQ(w.image.appDataSize, 5u);
        EXPECT_EQ(Bytes(w.image.appData, w.image.appData + 5), (Bytes{'A', 'P', 'P', 0, 7}));
        EXPECT_EQ(0, memcmp(w.image.palette, (palette != nullptr ? *palette : source.palette).data(), 768));
        sti_free(&in);
    }

    FivePages source;
    TestRecord t;
    Document document;
};

TEST_F(SavedAfterOpen, UnchangedKeepsEveryIndexAndEveryOtherPage) {
    ASSERT_EQ(Save(t, PathFor("five_saved.sti")), 0);
    Written w(ReadBytes(PathFor("five_saved.sti")), 2);
    EXPECT_EQ(w.indices, source.page2);
    ExpectOtherPagesKept(w);
    std::string log = LogText(Dir());
    EXPECT_NE(log.find("WriteStart palette source=revertInfo unchanged=8/8\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("bytes, write ok=1, pages=5\r\n"), std::string::npos) << log;
    // A second save starts from the same snapshot.
    ASSERT_EQ(Save(t, PathFor("five_again.sti")), 0);
    EXPECT_EQ(ReadBytes(PathFor("five_again.sti")), w.bytes);
}

TEST_F(SavedAfterOpen, PaintedPixelsMapExactlyOrToTheNearestEntry) {
    document.SetColour(1, 0, 10, 20, 30);    // was 4: entry 0's colour, opaque -> 12, the same colour
    document.SetColour(0, 1, 50, 60, 70);    // was 1: the lowest entry of that colour, 4
    document.SetColour(1, 1, 101, 155, 188); // was 2: nearest is entry 100 (100, 155, 188)
    document.At(3, 3, 1) = 0;                // was 5: masked -> 0
    ASSERT_EQ(Save(t, PathFor("five_painted.sti")), 0);
    Written w(ReadBytes(PathFor("five_painted.sti")), 2);
    // Unchanged pixels keep their index, also 9 and 12 whose colours repeat
    // lower entries, and the index-0 pixel, which opened transparent.
    EXPECT_EQ(w.indices, (Bytes{9, 12, 12, 0, 4, 100, 3, 0}));
    ExpectOtherPagesKept(w);
    std::string log = LogText(Dir());
    EXPECT_NE(log.find("WriteStart palette source=revertInfo unchanged=4/8\r\n"), std::string::npos) << log;
}

// An edit of any size keeps the other pages, the application data, the
// header's size and the page's offsets. After a resize that leaves the page
// at the top left its old pixels keep their indices (9 and 12 repeat entries
// 4 and 0); new pixels are mapped by colour, and a picture where the page
// is not found maps every pixel by colour.
TEST_F(SavedAfterOpen, EditsOfAnySizeKeepTheRestOfTheFile) {
    const uint8_t kGrey = 128;
    struct Case {
        const char* name;
        int16_t mode;
        int32_t width, height;
        bool snapshot;
        Bytes indices;  // of the saved page
        const char* source;
    };
    const uint8_t g = NearestColour(source.palette.data(), kGrey, kGrey, kGrey);
    const Case cases[] = {
        // Old pixels keep their colours; 9 and 12 repeat entries 4 and 0.
        {"unchanged", plugInModeRGBColor, 4, 2, true, source.page2, "revertInfo unchanged=8/8"},
        {"larger", plugInModeRGBColor, 5, 3, true, {9, 4, 12, 0, 100, 1, 2, 3, 5, 100, 100, 100, 100, 100, 100},
         "revertInfo unchanged=8/15"},
        {"smaller", plugInModeRGBColor, 3, 1, true, {9, 4, 12}, "revertInfo unchanged=3/3"},
        {"grayscale", plugInModeGrayScale, 2, 3, true, Bytes(6, g), "revertInfo unchanged=0/6"},
        {"indexed", plugInModeIndexedColor, 5, 3, true, {7, 7, 7, 0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, nullptr},
        {"no snapshot", plugInModeRGBColor, 5, 3, false, {}, "median-cut unchanged=0/15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int planes = c.mode == plugInModeRGBColor ? 4 : 2;
        Document edited(c.mode, c.width, c.height, planes, 255);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                bool old = x < 4 && y < 2;
                const uint8_t index = old ? source.page2[(size_t)y * 4 + x] : 100;
                const uint8_t* colour = &source.palette[3 * index];
                if (c.mode == plugInModeRGBColor) edited.SetColour(x, y, colour[0], colour[1], colour[2]);
                else edited.At(0, x, y) = c.mode == plugInModeGrayScale ? kGrey : 7;
                edited.At(planes - 1, x, y) = index != 0 ? 255 : 0;  // as the page opened
            }
        }
        t.Describe(edited, (int16_t)planes, planes - 1);
        const Bytes lut = sti_test::test_palette();
        for (int i = 0; i < 256; ++i) {
            t.record.redLUT[i] = lut[3 * i];
            t.record.greenLUT[i] = lut[3 * i + 1];
            t.record.blueLUT[i] = lut[3 * i + 2];
        }
        Handle snapshot = t.record.revertInfo;
        if (!c.snapshot) t.record.revertInfo = nullptr;
        ClearLog(Dir());
        ASSERT_EQ(Save(t, PathFor("five_edited.sti")), 0);
        t.record.revertInfo = snapshot;
        std::string log = LogText(Dir());
        if (c.source != nullptr) {
            EXPECT_NE(log.find(std::string("WriteStart palette source=") + c.source + "\r\n"), std::string::npos)
                << log;
        }
        if (!c.snapshot) {
            Written w(ReadBytes(PathFor("five_edited.sti")), 0);
            EXPECT_EQ(w.image.subImageCount, 1u);
            EXPECT_EQ(w.image.appDataSize, 0u);
            EXPECT_TRUE(w.image.width == 5 && w.image.height == 3);
            EXPECT_TRUE(w.image.subImages[0].preserved1 == 0 && w.image.subImages[0].preserved2 == 0);
            continue;
        }
        Written w(ReadBytes(PathFor("five_edited.sti")), 2);
        EXPECT_EQ(w.indices, c.indices);
        // An indexed document brings its own colour table.
        ExpectOtherPagesKept(w, (uint16_t)c.width, (uint16_t)c.height,
                             c.mode == plugInModeIndexedColor ? &lut : nullptr);
        EXPECT_NE(log.find("write ok=1, pages=5\r\n"), std::string::npos) << log;
    }
}

// A header of the opened page's size (a single-page file) follows the page
// to its new size; the page keeps its offsets.
TEST(WriteStart, ASinglePageHeaderFollowsThePagesNewSize) {
    StiBuilder b;
    b.addSub(4, 2, sti_test::etrle_encode(Bytes(8, 6), 4, 2), 0xFFF5, 0xFFDC);  // offsets -11, -36
    b.width = 4;
    b.height = 2;
    ASSERT_TRUE(WriteBytes(PathFor("single.sti"), b.build()));
    TestRecord t;
    Document document;
    ASSERT_EQ(Open(t, PathFor("single.sti"), document), 0);
    Document wider(plugInModeRGBColor, 6, 3, 4, 255);
    t.Describe(wider, 4, 3);
    ASSERT_EQ(Save(t, PathFor("single_wider.sti")), 0);
    Written w(ReadBytes(PathFor("single_wider.sti")), 0);
    ASSERT_EQ(w.image.subImageCount, 1u);
    EXPECT_TRUE(w.image.width == 6 && w.image.height == 3);
    EXPECT_TRUE(w.image.subImages[0].preserved1 == 0xFFF5 && w.image.subImages[0].preserved2 == 0xFFDC);
    EXPECT_EQ(0, memcmp(w.image.palette, b.palette.data(), 768));
}

// A host that drops an open after ReadStart (no ReadContinue, no
// ReadFinish) leaves its State in the slot. A save of a larger, unrelated
// document on that slot writes what a save from an empty slot writes: rows
// of its own size, none of the dropped file's pages or data.
TEST(WriteStart, AStateLeftByAnUnfinishedOpenIsNotCarriedIntoTheSave) {
    FivePages source;
    ASSERT_TRUE(WriteBytes(PathFor("dropped.sti"), source.file));
    SetEnv("STI_NO_UI", "1");
    SetEnv("STI_PAGE", "2");
    TestRecord t;
    intptr_t slot = 0;
    int16_t opened = StartRead(t, PathFor("dropped.sti"), &slot);
    SetEnv("STI_NO_UI", nullptr);
    SetEnv("STI_PAGE", nullptr);
    ASSERT_EQ(opened, 0);
    ASSERT_NE(slot, 0);
    // The unrelated document brings no snapshot of its own.
    DisposeHandle(t.record.revertInfo);
    t.record.revertInfo = nullptr;
    Document document(plugInModeRGBColor, 40, 30, 3);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) document.SetColour(x, y, (uint8_t)(6 * x), (uint8_t)(8 * y), (uint8_t)(x ^ y));
    t.Describe(document, 3, -1);
    ASSERT_EQ(Save(t, PathFor("after_dropped.sti"), &slot), 0);
    EXPECT_EQ(slot, 0);
    ASSERT_EQ(Save(t, PathFor("from_empty_slot.sti")), 0);
    Written w(ReadBytes(PathFor("from_empty_slot.sti")), 0);
    EXPECT_EQ(ReadBytes(PathFor("after_dropped.sti")), w.bytes);
    EXPECT_EQ(w.image.subImageCount, 1u);
    EXPECT_EQ(w.image.appDataSize, 0u);
    EXPECT_EQ(w.image.width, 40);
}

TEST(WriteStart, PagesWithoutAnyStreamBytesAreKept) {
    // A 1 x 1 page drawn by an empty stream, and two empty pages: the
    // snapshot holds no stream bytes at all, yet every page survives.
    StiBuilder b;
    b.addSub(1, 1, {}, 1, 2);
    b.addSub(0, 0, {}, 3, 4);
    b.addSub(0, 5, {}, 5, 6);
    ASSERT_TRUE(WriteBytes(PathFor("nostreams.sti"), b.build()));
    SetEnv("STI_NO_UI", "1");
    TestRecord t;
    Document document;
    ASSERT_EQ(Open(t, PathFor("nostreams.sti"), document), 0);
    SetEnv("STI_NO_UI", nullptr);
    t.Describe(document, 4, 3);
    ASSERT_EQ(Save(t, PathFor("nostreams_saved.sti")), 0);
    Written w(ReadBytes(PathFor("nostreams_saved.sti")), 0);
    ASSERT_EQ(w.image.subImageCount, 3u);
    EXPECT_EQ(w.indices, (Bytes{0}));
    for (uint32_t i = 1; i < 3; ++i) {
        const StiSubImage& e = w.image.subImages[i];
        EXPECT_TRUE(e.preserved1 == 2 * i + 1 && e.preserved2 == 2 * i + 2 && e.dataLength == 0) << i;
    }
    EXPECT_EQ(w.image.subImages[2].height, 5);
}

// Entries 0, 1 and 3 share one stream in the file. Saving page 2 keeps the
// sharing and the file's size; painting page 1 gives that entry a stream of
// its own while 0 and 3 go on sharing theirs.
TEST(WriteStart, SharedStreamsStayShared) {
    const Bytes a{1, 2, 3, 4}, b{5, 6};
    StiBuilder builder;
    builder.addSub(2, 2, sti_test::etrle_encode(a, 2, 2), 7, 8);
    builder.addEntry(0, builder.table[0].dataLength, 2, 2);
    builder.addSub(2, 1, sti_test::etrle_encode(b, 2, 1));
    builder.addEntry(0, builder.table[0].dataLength, 2, 2);
    const Bytes file = builder.build();
    ASSERT_TRUE(WriteBytes(PathFor("shared.sti"), file));
    struct Case {
        const char* page;
        bool paint;
        Bytes edited;  // page 1's indices after the save
    };
    const Case cases[] = {{"2", false, a}, {"1", true, {1, 9, 3, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        SetEnv("STI_NO_UI", "1");
        SetEnv("STI_PAGE", c.page);
        TestRecord t;
        Document document;
        ASSERT_EQ(Open(t, PathFor("shared.sti"), document), 0);
        SetEnv("STI_NO_UI", nullptr);
        SetEnv("STI_PAGE", nullptr);
        const Bytes palette = sti_test::test_palette();
        if (c.paint) document.SetColour(1, 0, palette[27], palette[28], palette[29]);
        t.Describe(document, 4, 3);
        ASSERT_EQ(Save(t, PathFor("shared_saved.sti")), 0);
        Written w(ReadBytes(PathFor("shared_saved.sti")), 1);
        ASSERT_EQ(w.image.subImageCount, 4u);
        const StiSubImage* e = w.image.subImages;
        EXPECT_TRUE(e[0].dataOffset == e[3].dataOffset && e[0].dataLength == e[3].dataLength);
        EXPECT_EQ(e[1].dataOffset == e[0].dataOffset, !c.paint);
        EXPECT_TRUE(e[0].preserved1 == 7 && e[0].preserved2 == 8);
        EXPECT_EQ(w.indices, c.edited);
        if (!c.paint) {
            EXPECT_EQ(w.bytes.size(), file.size());
        }
        Written page3(w.bytes, 3), page2(w.bytes, 2);
        EXPECT_EQ(page3.indices, a);
        EXPECT_EQ(page2.indices, b);
    }
}

// Whatever the document's mode and size, one opened from a 16-bit file is
// written as a 16-bit file with that file's header bytes and data; a
// transparency plane plays no part.
TEST(WriteStart, DocumentsFromASixteenBitFileStaySixteenBit) {
    sti_test::StiBuilder b = sti_test::StiBuilder::rgb(2, 1, {0x1234, 0x5678});
    b.appData = {'a', 'b'};
    Bytes file = b.build();
    file[52] = 0x77;
    ASSERT_TRUE(WriteBytes(PathFor("sixteen.sti"), file));
    struct Case {
        const char* name;
        int16_t mode;
        uint8_t value;     // plane 0 (grey level, or index 3 into the colour table)
        uint16_t packed;   // what every pixel becomes
    };
    const Bytes lut = sti_test::test_palette();
    const Case cases[] = {
        {"grayscale", plugInModeGrayScale, 128, sti_pack_rgb565(128, 128, 128)},
        {"indexed", plugInModeIndexedColor, 3, sti_pack_rgb565(lut[9], lut[10], lut[11])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecord t;
        Document opened;
        ASSERT_EQ(Open(t, PathFor("sixteen.sti"), opened), 0);
        Document document(c.mode, 3, 2, 2, c.value);
        for (int x = 0; x < 3; ++x) document.At(1, x, 0) = 0;  // transparent, and ignored
        t.Describe(document, 2, 1);
        for (int i = 0; i < 256; ++i) {
            t.record.redLUT[i] = lut[3 * i];
            t.record.greenLUT[i] = lut[3 * i + 1];
            t.record.blueLUT[i] = lut[3 * i + 2];
        }
        ASSERT_EQ(Save(t, PathFor("sixteen_saved.sti")), 0);
        Bytes saved = ReadBytes(PathFor("sixteen_saved.sti"));
        ASSERT_EQ(saved.size(), 64u + 12 + 2);
        EXPECT_EQ(saved[52], 0x77);
        EXPECT_TRUE(sti_test::get_u16(saved, 20) == 2 && sti_test::get_u16(saved, 22) == 3);
        EXPECT_EQ(sti_test::get_u32(saved, 8), 12u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(sti_test::get_u16(saved, 64 + 2 * (size_t)i), c.packed) << i;
        EXPECT_EQ(saved[76], 'a');
    }
}

TEST(WriteStart, AnEncoderRefusalIsReportedWithItsMessage) {
    // A snapshot of a 1 x 1 page among 65536 empty ones: the other 65535
    // pages are more than a file's table can hold.
    State opened;
    memset(&opened, 0, sizeof opened);
    opened.width = opened.height = 1;
    uint8_t index = 0;
    opened.indices = &index;
    opened.subImageCount = 65536;
    std::vector<StiSubImage> table(65536);
    table[0].width = table[0].height = 1;
    opened.subImages = table.data();
    Document document(plugInModeRGBColor, 1, 1, 4, 255);
    TestRecord t;
    StoreRevertSnapshot(t.record, opened);
    ASSERT_NE(t.record.revertInfo, nullptr);
    t.Describe(document, 4, 3);
    ClearLog(Dir());
    EXPECT_EQ(Save(t, PathFor("too_many.sti")), errReportString);
    EXPECT_EQ(t.Message(), "Too many sub-images for the STI format.");
    EXPECT_NE(LogText(Dir()).find("ERROR -30500: Too many sub-images for the STI format.\r\n"), std::string::npos);
    EXPECT_EQ(LogText(Dir()).find("WriteStart encoded"), std::string::npos);
}

}  // namespace
