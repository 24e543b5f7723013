// Opening a file in-process through the entry point: reading the file,
// choosing the page, the size limits, the failures with their messages and
// log lines, and the row exchange of ReadContinue.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "fake_host.h"
#include "plugin/state.h"
#include "sti_builder.h"

using namespace fake_host;
using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// One open: the file written to a private directory, the variables set,
// ReadPrepare and ReadStart run. The State stays in `slot` on success.
struct Opening {
    TestRecord t;
    intptr_t slot = 0;
    std::string dir;
    int16_t result = 1;

    Opening() {
        dir = PrivateDirectory();
        ClearLog(dir);
    }
    ~Opening() {
        int16_t finish = 0;
        if (slot != 0) PluginMain(selectorReadFinish, &t.record, &slot, &finish);
        SetEnv("STI_NO_UI", nullptr);
        SetEnv("STI_PAGE", nullptr);
    }
    int16_t Open(const Bytes& file, const char* noUi = nullptr, const char* page = nullptr) {
        std::string path = dir + "/open.sti";
        EXPECT_TRUE(WriteBytes(path, file));
        return OpenPath(path, noUi, page);
    }
    int16_t OpenPath(const std::string& path, const char* noUi = nullptr, const char* page = nullptr) {
        SetEnv("STI_NO_UI", noUi);
        SetEnv("STI_PAGE", page);
        result = StartRead(t, path, &slot);
        return result;
    }
    int16_t Continue() {
        int16_t r = 0;
        PluginMain(selectorReadContinue, &t.record, &slot, &r);
        return r;
    }
    const State& state() const { return *(const State*)slot; }
    std::string Log() const { return LogText(dir); }
};

// Five pages: 0 is 0 x 5, 1 is 2 x 2, 2 is 0 x 0, 3 is 3 x 1, 4 is 1 x 4.
Bytes FivePages() {
    StiBuilder b;
    b.addSub(0, 5, Bytes(5, 0));
    b.addPage(2, 2, Bytes{1, 2, 3, 4});
    b.addSub(0, 0, {});
    b.addPage(3, 1, Bytes{5, 6, 7});
    b.addPage(1, 4, Bytes{8, 9, 10, 11});
    return b.build();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(ReadStart, DescribesTheDocumentAndLogsTheOpen) {
    StiBuilder b;
    b.addPage(4, 2, Bytes{1, 2, 0, 4, 5, 0, 7, 8});
    b.appData = {1, 2, 3};
    Opening o;
    ASSERT_EQ(o.Open(b.build()), 0);
    const FormatRecord& r = o.t.record;
    EXPECT_EQ(r.imageMode, plugInModeRGBColor);
    EXPECT_EQ(r.imageSize.v, 2);
    EXPECT_EQ(r.imageSize.h, 4);
    EXPECT_EQ(r.depth, 8);
    EXPECT_EQ(r.planes, 4);
    EXPECT_EQ(r.imageHRes, 0x00480000);
    EXPECT_EQ(r.imageVRes, 0x00480000);
    EXPECT_EQ(r.transparencyPlane, 3);
    EXPECT_EQ(r.transparencyMatting, 0);
    EXPECT_NE(r.revertInfo, nullptr);
    const State& s = o.state();
    EXPECT_EQ(Bytes(s.indices, s.indices + 8), (Bytes{1, 2, 0, 4, 5, 0, 7, 8}));
    EXPECT_EQ(Bytes(s.mask, s.mask + 8), (Bytes{1, 1, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(s.appDataSize, 3u);
    EXPECT_EQ(s.headerWidth, 4);
    EXPECT_TRUE(Contains(o.Log(), "ReadStart 4x2 flags=00000028 sub=1 page=0 app=3\r\n")) << o.Log();
}

TEST(ReadStart, LeavesATransparencyPlaneTheHostChose) {
    StiBuilder b;
    b.addPage(1, 1, Bytes{1});
    Opening o;
    o.t.record.transparencyPlane = 7;
    ASSERT_EQ(o.Open(b.build()), 0);
    EXPECT_EQ(o.t.record.transparencyPlane, 7);
}

TEST(ReadStart, PageFromTheEnvironment) {
    struct Case {
        const char* noUi;
        const char* page;
        int16_t result;
        int32_t expectPage;
    };
    const Case cases[] = {
        {"1", "3", 0, 3},
        {"1", " +3", 0, 3},                // leading blank and sign
        {"1", "4x", 0, 4},                 // reading stops at the first non-digit
        {"1", "2", 0, 1},                  // page 2 is empty: the primary page
        {"1", "0", 0, 1},                  // page 0 is empty too
        {"1", "-1", 0, 1},
        {"1", "7", 0, 1},
        {"1", "x", 0, 1},
        {"1", "99999999999999", 0, 1},     // far beyond any table, no overflow
        {"1", nullptr, 0, 1},
        {"1", "000000000000003", 0, 3},    // 15 characters fit
        {"1", "0000000000000003", 0, 1},   // 16 do not: counts as empty
        {"1234567", "3", 0, 3},            // 7 characters fit
        {"12345678", "3", userCanceledErr, 0},      // 8 do not: the dialog
        {"1234567890123", "3", userCanceledErr, 0}, // 13 characters
        {nullptr, "3", userCanceledErr, 0},         // no dialog natively
        {"", "3", userCanceledErr, 0},
    };
    for (const Case& c : cases) {
        Opening o;
        std::string name = std::string(c.noUi ? c.noUi : "(unset)") + " / " + (c.page ? c.page : "(unset)");
        ASSERT_EQ(o.Open(FivePages(), c.noUi, c.page), c.result) << name;
        if (c.result != 0) {
            // Cancelling is silent: no message, no error line, no State.
            EXPECT_EQ(o.t.message[0], 0) << name;
            EXPECT_FALSE(Contains(o.Log(), "ERROR")) << name;
            EXPECT_FALSE(Contains(o.Log(), "ReadStart")) << name;
            EXPECT_EQ(o.slot, 0) << name;
            EXPECT_EQ(o.t.record.revertInfo, nullptr) << name;
            continue;
        }
        EXPECT_EQ(o.state().page, c.expectPage) << name;
        EXPECT_TRUE(Contains(o.Log(), "sub=5 page=" + std::to_string(c.expectPage) + " ")) << name;
    }
}

// The editor's file browsers open for a preview: no dialog, the page
// "STI_PAGE" names when it has a size, else the first page with one.
TEST(ReadStart, AnOpenForAPreviewAsksNothing) {
    struct Case {
        const char* page;
        int32_t expectPage;
    };
    const Case cases[] = {{nullptr, 1}, {"3", 3}, {"2", 1}};
    for (const Case& c : cases) {
        Opening o;
        o.t.record.openForPreview = 1;
        ASSERT_EQ(o.Open(FivePages(), nullptr, c.page), 0) << (c.page ? c.page : "(unset)");
        EXPECT_EQ(o.state().page, c.expectPage);
    }
}

TEST(ReadStart, SinglePageFileIgnoresTheEnvironment) {
    StiBuilder b;
    b.addPage(2, 1, Bytes{1, 2});
    Opening o;
    ASSERT_EQ(o.Open(b.build(), nullptr, "5"), 0);
    EXPECT_EQ(o.state().page, 0);
}

TEST(ReadStart, UncompressedFileIsOnePage) {
    Opening o;
    ASSERT_EQ(o.Open(StiBuilder::uncompressed(3, 2, Bytes{0, 1, 2, 3, 4, 5}).build(), nullptr, "2"), 0);
    const State& s = o.state();
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.subImageCount, 0u);
    EXPECT_EQ(s.subImages, nullptr);
    EXPECT_EQ(Bytes(s.indices, s.indices + 6), (Bytes{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(Contains(o.Log(), "ReadStart 3x2 flags=00000008 sub=0 page=0 app=0\r\n"));
}

TEST(ReadStart, PageSizeLimits) {
    // Transparent runs keep wide pages small on disk.
    auto transparentRows = [](uint32_t width, uint32_t height) {
        Bytes stream;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t left = width; left > 0;) {
                uint32_t n = left < 127 ? left : 127;
                stream.push_back((uint8_t)(0x80 | n));
                left -= n;
            }
            stream.push_back(0);
        }
        return stream;
    };
    struct Case {
        uint16_t w, h;
        int16_t result;
    };
    const Case cases[] = {
        {30000, 1, 0},
        {1, 30000, 0},
        {30001, 1, errReportString},
        {1, 30001, errReportString},
    };
    for (const Case& c : cases) {
        StiBuilder b;
        b.addSub(c.w, c.h, transparentRows(c.w, c.h));
        Opening o;
        ASSERT_EQ(o.Open(b.build()), c.result) << c.w << "x" << c.h;
        if (c.result == 0) {
            EXPECT_EQ(o.t.record.imageSize.h, (int16_t)c.w);
            EXPECT_EQ(o.t.record.imageSize.v, (int16_t)c.h);
        } else {
            EXPECT_EQ(o.t.Message(), "STI image size is out of range");
            EXPECT_TRUE(Contains(o.Log(), "ERROR -30500: STI image size is out of range\r\n"));
        }
    }
}

TEST(ReadStart, AllPagesEmptyIsOutOfRange) {
    StiBuilder b;
    b.width = 4;
    b.height = 4;
    b.addSub(0, 3, Bytes(3, 0));
    b.addSub(2, 0, {});
    Opening o;
    EXPECT_EQ(o.Open(b.build(), "1", "1"), errReportString);
    EXPECT_EQ(o.t.Message(), "STI image size is out of range");
    EXPECT_EQ(o.slot, 0);
}

TEST(ReadStart, FailuresReportTheirMessage) {
    StiBuilder badSignature;
    badSignature.addPage(1, 1, Bytes{1});
    badSignature.signature[0] = 'X';
    StiBuilder truncatedLiteral;
    truncatedLiteral.addSub(4, 1, {0x05, 1, 2});
    StiBuilder truncatedRgb = StiBuilder::rgb(2, 1, {0xFFFF, 0});
    truncatedRgb.pixels.pop_back();
    StiBuilder compressedRgb = StiBuilder::rgb(2, 1, {0xFFFF, 0});
    compressedRgb.flags |= STI_ZLIB;
    StiBuilder rgb8 = StiBuilder::rgb(2, 1, {0xFFFF, 0});
    rgb8.bitsPerPixel = 8;
    StiBuilder tooShort = StiBuilder::uncompressed(4, 2, Bytes(7, 1));
    // Each is shown to the user (errReportString); the log keeps the code.
    struct Case {
        const char* name;
        Bytes file;
        int16_t code;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", Bytes(), formatCannotRead, "cannot read the STI file"},
        {"signature", badSignature.build(), formatCannotRead, "Not an STI file (missing STCI signature)."},
        {"63 bytes", Bytes(63, 'S'), formatCannotRead, "File is too short to be an STI image."},
        {"literal", truncatedLiteral.build(), formatCannotRead, "STI ETRLE literal run is truncated."},
        {"16-bit, truncated", truncatedRgb.build(), formatCannotRead, "16-bit STI pixel data is too short."},
        {"16-bit with ZLIB", compressedRgb.build(), formatCannotRead,
         "Zlib-compressed STI is not supported by the game engine."},
        {"8-bit RGB", rgb8.build(), formatCannotRead, "Only 16-bit RGB STI is supported."},
        {"short pixels", tooShort.build(), formatCannotRead, "Uncompressed STI pixel data is too short."},
    };
    for (const Case& c : cases) {
        Opening o;
        EXPECT_EQ(o.Open(c.file), errReportString) << c.name;
        EXPECT_EQ(o.t.Message(), c.message) << c.name;
        std::string line = "ERROR " + std::to_string(c.code) + ": " + c.message + "\r\n";
        EXPECT_TRUE(Contains(o.Log(), line)) << c.name << "\n" << o.Log();
        EXPECT_FALSE(Contains(o.Log(), "ReadStart ")) << c.name;
        EXPECT_EQ(o.slot, 0) << c.name;
        EXPECT_EQ(o.t.record.revertInfo, nullptr) << c.name;
    }
}

TEST(ReadStart, NoErrorStringStillReportsTheResult) {
    Opening o;
    o.t.record.errorString = nullptr;
    EXPECT_EQ(o.Open(Bytes()), formatCannotRead);
    EXPECT_TRUE(Contains(o.Log(), "ERROR -30501: cannot read the STI file"));
}

TEST(ReadStart, OverSizeFileIsRefusedUnread) {
    // A sparse file of 512 MiB + 1: refused on its size, naming the limit,
    // before any block is allocated or read (reading it would take seconds
    // and 512 MiB).
    Opening o;
    std::string path = o.dir + "/huge.sti";
    FILE* f = fopen(NativePath(path).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseek(f, 536870912L, SEEK_SET), 0);
    ASSERT_EQ(fputc('x', f), 'x');
    fclose(f);
    EXPECT_EQ(o.OpenPath(path), errReportString);
    EXPECT_EQ(o.t.Message(), "the STI file is 536,870,913 bytes; files up to 512 MiB open");
    remove(NativePath(path).c_str());
}

TEST(ReadStart, ReadsAFileOfFourMebibytesAndOneByteWhole) {
    // 832 + 2048 x 2047 pixels + 1217 bytes of application data is 4 MiB + 1:
    // the last piece is one byte, and without it the parse fails.
    Bytes pixels((size_t)2048 * 2047);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint8_t)(i * 31 + 7);
    StiBuilder b = StiBuilder::uncompressed(2048, 2047, pixels);
    b.appData.assign(1217, 0x11);
    b.appData.back() = 0x99;
    Bytes file = b.build();
    ASSERT_EQ(file.size(), 4194305u);
    Opening o;
    ASSERT_EQ(o.Open(file), 0);
    const State& s = o.state();
    ASSERT_EQ(s.appDataSize, 1217u);
    EXPECT_EQ(s.appData[1216], 0x99);
    EXPECT_EQ(memcmp(s.indices, pixels.data(), pixels.size()), 0);
}

// 16384 entries on one stream of 262145 bytes keep it once. Entries that
// overlap with other lengths each keep their own: past a host handle's
// size, the open is refused before the page or the streams are allocated,
// unless the host keeps no snapshot at all.
TEST(ReadStart, SharedStreamsAreKeptOnceAndTooLargeTablesRefused) {
    Bytes stream(262145, 0x80);  // empty transparent runs, then end of row
    stream.back() = 0x00;
    StiBuilder shared, overlapping;
    shared.addSub(1, 1, stream);
    overlapping.addSub(1, 1, stream);
    for (uint32_t i = 1; i < 16384; ++i) {
        shared.addEntry(0, (uint32_t)stream.size(), 1, 1);
        overlapping.addEntry(0, (uint32_t)stream.size() - i, 1, 1);
    }
    {
        Opening o;
        ASSERT_EQ(o.Open(shared.build(), "1", "0"), 0);
        EXPECT_EQ(o.state().subImageCount, 16384u);
        EXPECT_EQ(o.state().subImageDataSize, 262145u);
        EXPECT_EQ(o.state().subImages[16383].dataOffset, 0u);
        ASSERT_NE(o.t.record.revertInfo, nullptr);
        EXPECT_EQ(Block(o.t.record.revertInfo)->bytes.size(), 812u + 1 + 16 * 16384 + 262145 + 64);
    }
    {
        Opening o;
        EXPECT_EQ(o.Open(overlapping.build(), "1", "0"), errReportString);
        EXPECT_EQ(o.t.Message(), "STI file is too large to keep its other pages");
        EXPECT_TRUE(Contains(o.Log(), "ERROR -30500: STI file is too large to keep its other pages\r\n"));
        EXPECT_EQ(o.slot, 0);
        EXPECT_EQ(o.t.record.revertInfo, nullptr);
        EXPECT_EQ(handleCounters.created, 0);
    }
    {
        Opening o;
        o.t.record.handleProcs = nullptr;
        ASSERT_EQ(o.Open(overlapping.build(), "1", "0"), 0);
        EXPECT_EQ(o.state().subImageCount, 0u);
        EXPECT_EQ(o.state().subImageData, nullptr);
    }
}

// A host that cannot give or lock the snapshot's handle: the open fails
// with memFullErr and leaves nothing behind, rather than let a later save
// write the page alone.
TEST(ReadStart, ASnapshotThatCannotBeKeptFailsTheOpen) {
    StiBuilder b;
    b.addPage(2, 1, Bytes{1, 2});
    b.addPage(1, 1, Bytes{3});
    for (int way = 0; way < 2; ++way) {
        Opening o;
        handleCounters.failNew = way == 0;
        handleCounters.failLock = way == 1;
        EXPECT_EQ(o.Open(b.build(), "1", "1"), memFullErr) << way;
        EXPECT_EQ(o.t.Message(), "") << way;
        EXPECT_EQ(o.slot, 0) << way;
        EXPECT_EQ(o.t.record.revertInfo, nullptr) << way;
        EXPECT_EQ(handleCounters.created, handleCounters.disposed) << way;
    }
}

// A host that drops an open after ReadStart and starts another in the same
// slot: nothing of the first file (its table, page, application data or
// buffers) stays in the State or reaches the snapshot.
TEST(ReadStart, AStateLeftByAnUnfinishedOpenIsReplacedWhole) {
    StiBuilder first;
    first.addPage(2, 2, Bytes{1, 2, 3, 4});
    first.addPage(1, 4, Bytes{8, 9, 10, 11});
    first.appData = {'A', 'P', 'P'};
    Opening o;
    ASSERT_EQ(o.Open(first.build(), "1", "1"), 0);
    ASSERT_EQ(o.state().appDataSize, 3u);
    StiBuilder second;
    second.addPage(3, 1, Bytes{5, 6, 7});
    ASSERT_EQ(o.Open(second.build()), 0);
    const State& s = o.state();
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 1);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.subImageCount, 1u);
    EXPECT_EQ(s.appData, nullptr);
    EXPECT_EQ(s.appDataSize, 0u);
    EXPECT_EQ(Bytes(s.indices, s.indices + 3), (Bytes{5, 6, 7}));
    // The snapshot: no application data, one table entry.
    const Bytes& snapshot = Block(o.t.record.revertInfo)->bytes;
    EXPECT_EQ(sti_test::get_u32(snapshot, 784), 0u);
    EXPECT_EQ(sti_test::get_u32(snapshot, 792), 1u);
    ASSERT_EQ(o.Continue(), 0);
}

TEST(ReadContinue, SendsFourPlanesRowByRow) {
    StiBuilder b;
    b.addPage(2, 3, Bytes{1, 2, 0, 4, 250, 6});
    Opening o;
    ASSERT_EQ(o.Open(b.build()), 0);
    ASSERT_EQ(o.Continue(), 0);
    const FormatRecord& r = o.t.record;
    EXPECT_EQ((void*)r.data, nullptr);  // a copy: the packed member is not 8-aligned
    EXPECT_EQ(r.colBytes, 1);
    EXPECT_EQ(r.rowBytes, 2);
    EXPECT_EQ(r.planeBytes, 0);
    const std::vector<Exchange>& seen = host.exchanges;
    ASSERT_EQ(seen.size(), 12u);
    Bytes palette = sti_test::test_palette();
    const uint8_t indices[6] = {1, 2, 0, 4, 250, 6};
    for (int i = 0; i < 12; ++i) {
        int plane = i / 3, y = i % 3;
        EXPECT_EQ(seen[i].loPlane, plane) << i;
        EXPECT_EQ(seen[i].hiPlane, plane) << i;
        EXPECT_EQ(seen[i].rect.top, y) << i;
        EXPECT_EQ(seen[i].rect.bottom, y + 1) << i;
        EXPECT_EQ(seen[i].rect.left, 0) << i;
        EXPECT_EQ(seen[i].rect.right, 2) << i;
        for (int x = 0; x < 2; ++x) {
            const uint8_t index = indices[y * 2 + x];
            uint8_t expect = plane == 3 ? (index != 0 ? 255 : 0) : palette[3 * index + plane];
            EXPECT_EQ(seen[i].row[x], expect) << i << " " << x;
        }
        EXPECT_EQ(host.progress[i], std::make_pair(i + 1, 12)) << i;
    }
    EXPECT_EQ(host.progress.size(), 12u);
    EXPECT_TRUE(Contains(o.Log(), "ReadContinue done -> 0\r\n"));
}

TEST(ReadContinue, StopsWhereTheHostFails) {
    StiBuilder b;
    b.addPage(2, 3, Bytes{1, 2, 3, 4, 5, 6});
    Opening o;
    ASSERT_EQ(o.Open(b.build()), 0);
    host.failAt = 3;  // plane 1, row 0
    host.failCode = -5;
    o.t.record.progressProc = Progress;
    EXPECT_EQ(o.Continue(), -5);
    EXPECT_EQ(host.exchanges.size(), 4u);
    ASSERT_EQ(host.progress.size(), 4u);
    EXPECT_EQ(host.progress.back(), std::make_pair(4, 12));
    EXPECT_TRUE(Contains(o.Log(), "ReadContinue done -> -5\r\n"));
    EXPECT_EQ(o.slot, 0);  // the State went with the failure
    EXPECT_EQ((void*)o.t.record.data, nullptr);
}

TEST(ReadContinue, WorksWithoutProgress) {
    StiBuilder b;
    b.addPage(1, 2, Bytes{1, 2});
    Opening o;
    ASSERT_EQ(o.Open(b.build()), 0);
    o.t.record.progressProc = nullptr;
    EXPECT_EQ(o.Continue(), 0);
    EXPECT_EQ(host.exchanges.size(), 8u);
    EXPECT_TRUE(host.progress.empty());
}
