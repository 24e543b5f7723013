// The revert snapshot: the record an open leaves in revertInfo, and the
// checks a save runs before it trusts one.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fake_host.h"
#include "plugin/revert_snapshot.h"
#include "plugin/state.h"
#include "plugin/state_lifetime.h"
#include "sti_builder.h"

using namespace fake_host;
using sti_test::Bytes;
using sti_test::get_u16;
using sti_test::get_u32;
using sti_test::put_u32;

namespace {

// A 32 x 16 page whose stream is exactly 300 bytes: rows of a literal run
// of 17 (twelve rows) or 16 (four rows) pixels, each closed by 0x00.
Bytes Stream300(Bytes* indices) {
    Bytes stream;
    indices->assign(32 * 16, 0);
    for (int y = 0; y < 16; ++y) {
        int run = y < 12 ? 17 : 16;
        stream.push_back((uint8_t)run);
        for (int x = 0; x < run; ++x) {
            uint8_t v = (uint8_t)(1 + (y * 7 + x) % 250);
            stream.push_back(v);
            (*indices)[y * 32 + x] = v;
        }
        stream.push_back(0);
    }
    return stream;
}

Bytes HandleBytes(Handle h) { return Block(h)->bytes; }

struct OpenedFile {
    TestRecord t;
    intptr_t slot = 0;
    std::string dir;
    int16_t result = 1;

    explicit OpenedFile(const Bytes& file) {
        dir = PrivateDirectory();
        std::string path = dir + "/snapshot.sti";
        WriteBytes(path, file);
        SetEnv("STI_NO_UI", "1");
        SetEnv("STI_PAGE", nullptr);
        result = StartRead(t, path, &slot);
    }
    ~OpenedFile() {
        int16_t finish = 0;
        if (slot != 0) PluginMain(selectorReadFinish, &t.record, &slot, &finish);
        SetEnv("STI_NO_UI", nullptr);
    }
    State& state() { return *(State*)slot; }
};

// A State owning copies of what a record was built from.
struct OwnedState {
    State s;
    OwnedState() { memset(&s, 0, sizeof s); }
    ~OwnedState() { ReleaseStateBuffers(&s); }
};

}  // namespace

TEST(RevertSnapshot, StoresEveryFieldOfAnOpenedPage) {
    Bytes indices;
    sti_test::StiBuilder b;
    b.width = 40;  // the header's own size differs from the page's
    b.height = 20;
    b.addSub(32, 16, Stream300(&indices), 0x1234, 0xBEEF);
    OpenedFile open(b.build());
    ASSERT_EQ(open.result, 0);
    ASSERT_NE(open.t.record.revertInfo, nullptr);
    EXPECT_EQ(handleCounters.locks, 1);
    EXPECT_EQ(handleCounters.unlocks, 1);

    Bytes r = HandleBytes(open.t.record.revertInfo);
    ASSERT_EQ(r.size(), 1704u);  // 812 + 512 + 16 + 300 + 64
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "STRV");
    EXPECT_EQ(get_u32(r, 4), 5u);
    EXPECT_EQ(get_u32(r, 8), 32u);
    EXPECT_EQ(get_u32(r, 12), 16u);
    EXPECT_EQ(Bytes(r.begin() + 16, r.begin() + 784), sti_test::test_palette());
    EXPECT_EQ(get_u32(r, 784), 0u);    // appDataSize
    EXPECT_EQ(get_u32(r, 788), 512u);  // pixelCount
    EXPECT_EQ(get_u32(r, 792), 1u);    // subImageCount
    EXPECT_EQ(get_u32(r, 796), 0u);    // page
    EXPECT_EQ(get_u32(r, 800), 40u);   // headerWidth
    EXPECT_EQ(get_u32(r, 804), 20u);   // headerHeight
    EXPECT_EQ(get_u32(r, 808), 300u);  // subImageDataSize
    EXPECT_EQ(Bytes(r.begin() + 812, r.begin() + 1324), indices);
    EXPECT_EQ(get_u32(r, 1324), 0u);  // dataOffset, re-based
    EXPECT_EQ(get_u32(r, 1328), 300u);
    EXPECT_EQ(get_u16(r, 1332), 0x1234);
    EXPECT_EQ(get_u16(r, 1334), 0xBEEF);
    EXPECT_EQ(get_u16(r, 1336), 16);  // height
    EXPECT_EQ(get_u16(r, 1338), 32);  // width
    EXPECT_EQ(Bytes(r.begin() + 1340, r.begin() + 1640), b.pixels);
    const Bytes file = b.build();
    EXPECT_EQ(Bytes(r.begin() + 1640, r.end()), Bytes(file.begin(), file.begin() + 64));  // the header as opened
}

TEST(RevertSnapshot, SharedStreamsAreKeptOnce) {
    // Entries 0 and 2 share one stream, entry 1 skips bytes, entry 3 is
    // empty; application data follows the pixels.
    sti_test::StiBuilder b;
    Bytes a = sti_test::etrle_encode(Bytes{1, 2, 3, 4}, 2, 2);
    Bytes c = sti_test::etrle_encode(Bytes{9, 0, 0, 8, 7, 6}, 3, 2);
    b.pixels = {0xEE, 0xEE};
    b.pixels.insert(b.pixels.end(), a.begin(), a.end());
    b.pixels.insert(b.pixels.end(), c.begin(), c.end());
    b.addEntry(2, (uint32_t)a.size(), 2, 2);
    b.addEntry(2 + (uint32_t)a.size(), (uint32_t)c.size(), 3, 2);
    b.addEntry(2, (uint32_t)a.size(), 2, 2);
    b.addEntry(0, 0, 0, 0);
    b.appData = {'a', 'p', 'p'};
    OpenedFile open(b.build());
    ASSERT_EQ(open.result, 0);

    const State& s = open.state();
    uint32_t total = (uint32_t)(a.size() + c.size());
    ASSERT_EQ(s.subImageCount, 4u);
    ASSERT_EQ(s.subImageDataSize, total);
    const uint32_t offsets[4] = {0, (uint32_t)a.size(), 0, total};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.subImages[i].dataOffset, offsets[i]) << i;
        EXPECT_EQ(s.subImages[i].dataLength, b.table[i].dataLength) << i;
        EXPECT_EQ(s.subImages[i].width, b.table[i].width) << i;
    }
    Bytes joined = a;
    joined.insert(joined.end(), c.begin(), c.end());
    EXPECT_EQ(Bytes(s.subImageData, s.subImageData + total), joined);

    Bytes r = HandleBytes(open.t.record.revertInfo);
    ASSERT_EQ(r.size(), 812 + 3 + 4 + 64 + total + 64);
    EXPECT_EQ(get_u32(r, 784), 3u);
    EXPECT_EQ(std::string(r.begin() + 812, r.begin() + 815), "app");
    EXPECT_EQ(get_u32(r, 819 + 16 * 2), offsets[2]);
    EXPECT_EQ(Bytes(r.end() - 64 - total, r.end() - 64), joined);
}

// A 16-bit file keeps its header and application data in a version-4
// record; a record whose header is no longer a 16-bit one, or that is cut
// short, is not used.
TEST(RevertSnapshot, SixteenBitFilesKeepTheirHeader) {
    sti_test::StiBuilder b = sti_test::StiBuilder::rgb(2, 1, {0x1234, 0x5678});
    b.appData = {'a', 'b'};
    Bytes file = b.build();
    file[60] = 0x3C;
    OpenedFile open(file);
    ASSERT_EQ(open.result, 0);
    Bytes r = HandleBytes(open.t.record.revertInfo);
    ASSERT_EQ(r.size(), 84u + 2);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "STRV");
    EXPECT_EQ(get_u32(r, 4), 4u);
    EXPECT_TRUE(get_u32(r, 8) == 2 && get_u32(r, 12) == 1);
    EXPECT_EQ(Bytes(r.begin() + 16, r.begin() + 80), Bytes(file.begin(), file.begin() + 64));
    EXPECT_EQ(get_u32(r, 80), 2u);
    EXPECT_EQ(std::string(r.begin() + 84, r.end()), "ab");

    struct Case {
        const char* name;
        size_t offset;  // byte to change, or the size to cut to
        uint8_t value;
        SnapshotLoad expected;
    };
    const Case cases[] = {
        {"as stored", 0, 'S', SnapshotLoad::used},
        {"indexed header", 16 + 16, STI_INDEXED, SnapshotLoad::absent},
        {"compressed header", 16 + 16, STI_RGB | STI_ZLIB, SnapshotLoad::absent},
        {"8 bits per pixel", 16 + 44, 8, SnapshotLoad::absent},
        {"version 5", 4, 5, SnapshotLoad::absent},
    };
    for (const Case& c : cases) {
        Bytes changed = r;
        changed[c.offset] = c.value;
        TestRecord t;
        t.record.revertInfo = HandleWith(changed);
        OwnedState o;
        o.s.width = 7;  // any size
        o.s.height = 9;
        EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), c.expected) << c.name;
        EXPECT_EQ(o.s.rgb16, c.expected == SnapshotLoad::used) << c.name;
    }
    Bytes cut(r.begin(), r.end() - 1);
    TestRecord t;
    t.record.revertInfo = HandleWith(cut);
    OwnedState o;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::absent);
    EXPECT_EQ(o.s.appData, nullptr);
}

TEST(RevertSnapshot, UncompressedFileHasNoTable) {
    OpenedFile open(sti_test::StiBuilder::uncompressed(4, 2, Bytes{0, 1, 2, 3, 4, 5, 6, 7}).build());
    ASSERT_EQ(open.result, 0);
    Bytes r = HandleBytes(open.t.record.revertInfo);
    ASSERT_EQ(r.size(), 812u + 8 + 64);
    EXPECT_EQ(get_u32(r, 792), 0u);
    EXPECT_EQ(get_u32(r, 808), 0u);
    EXPECT_EQ(Bytes(r.begin() + 812, r.end() - 64), (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
}

namespace {

// A small State as ReadStart leaves it: a 3 x 2 page 1 of a two-entry table.
void FillState(OwnedState& o) {
    State& s = o.s;
    s.width = 3;
    s.height = 2;
    s.indices = (uint8_t*)malloc(6);
    for (int i = 0; i < 6; ++i) s.indices[i] = (uint8_t)(10 + i);
    for (int i = 0; i < 768; ++i) s.palette[i] = (uint8_t)(i * 3);
    s.appDataSize = 2;
    s.appData = (uint8_t*)malloc(2);
    s.appData[0] = 'x';
    s.appData[1] = 'y';
    s.subImageCount = 2;
    s.subImages = (StiSubImage*)calloc(2, sizeof(StiSubImage));
    s.subImages[0] = {0, 4, 1, 2, 5, 5};
    s.subImages[1] = {4, 3, 3, 4, 2, 3};
    s.subImageDataSize = 7;
    s.subImageData = (uint8_t*)malloc(7);
    for (int i = 0; i < 7; ++i) s.subImageData[i] = (uint8_t)(0xA0 + i);
    s.page = 1;
    s.headerWidth = 5;
    s.headerHeight = 5;
    for (int i = 0; i < 64; ++i) s.fileHeader[i] = (uint8_t)(0xC0 + i);
    s.fileHeaderKept = true;
}

Bytes StoredRecord() {
    TestRecord t;
    OwnedState o;
    FillState(o);
    StoreRevertSnapshot(t.record, o.s);
    Bytes r = HandleBytes(t.record.revertInfo);
    return r;
}

// A handle holding `bytes`, with the counters started afresh.
Handle FreshHandle(const Bytes& bytes) {
    Handle h = HandleWith(bytes);
    handleCounters = HandleCounters();
    return h;
}

}  // namespace

TEST(RevertSnapshot, LoadUnpacksWhatStoreWrote) {
    TestRecord t;
    t.record.revertInfo = FreshHandle(StoredRecord());
    OwnedState o;
    o.s.width = 3;
    o.s.height = 2;
    ASSERT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::used);
    EXPECT_EQ(handleCounters.locks, 1);
    EXPECT_EQ(handleCounters.unlocks, 1);
    EXPECT_EQ(o.s.palette[767], (uint8_t)(767 * 3));
    ASSERT_EQ(o.s.appDataSize, 2u);
    EXPECT_EQ(std::string((char*)o.s.appData, 2), "xy");
    ASSERT_NE(o.s.revertIndices, nullptr);
    EXPECT_EQ(Bytes(o.s.revertIndices, o.s.revertIndices + 6), (Bytes{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(o.s.page, 1);
    EXPECT_EQ(o.s.headerWidth, 5);
    EXPECT_EQ(o.s.headerHeight, 5);
    ASSERT_EQ(o.s.subImageCount, 2u);
    EXPECT_EQ(o.s.subImages[1].dataOffset, 4u);
    EXPECT_EQ(o.s.subImages[1].dataLength, 3u);
    EXPECT_EQ(o.s.subImages[1].preserved1, 3);
    EXPECT_EQ(o.s.subImages[1].preserved2, 4);
    EXPECT_EQ(o.s.subImages[1].height, 2);
    EXPECT_EQ(o.s.subImages[1].width, 3);
    ASSERT_EQ(o.s.subImageDataSize, 7u);
    EXPECT_EQ(o.s.subImageData[6], 0xA6);
    ASSERT_TRUE(o.s.fileHeaderKept);
    EXPECT_EQ(o.s.fileHeader[63], 0xC0 + 63);
    // The host's record is only read.
    EXPECT_EQ(HandleBytes(t.record.revertInfo), StoredRecord());
}

// A record of version 3, as earlier builds stored it, has no header at its
// end: it is read as it always was, with no header to keep.
TEST(RevertSnapshot, VersionThreeRecordsWithoutHeaderStillLoad) {
    Bytes r = StoredRecord();
    put_u32(r, 4, 3);
    r.resize(r.size() - 64);
    TestRecord t;
    t.record.revertInfo = FreshHandle(r);
    OwnedState o;
    o.s.width = 3;
    o.s.height = 2;
    ASSERT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::used);
    EXPECT_FALSE(o.s.fileHeaderKept);
    EXPECT_EQ(o.s.subImageDataSize, 7u);
    EXPECT_EQ(o.s.subImageData[6], 0xA6);
    // Version 5 needs its header: the same bytes are too short for it.
    put_u32(r, 4, 5);
    DisposeHandle(t.record.revertInfo);
    t.record.revertInfo = FreshHandle(r);
    OwnedState short5;
    short5.s.width = 3;
    short5.s.height = 2;
    EXPECT_EQ(LoadRevertSnapshot(t.record, short5.s), SnapshotLoad::absent);
}

// A document of another size (the canvas changed) still takes everything,
// the old indices with their own size (the save looks for where the page
// lies). In a file of two pages the header keeps its size, also when it had
// the opened page's.
TEST(RevertSnapshot, ADocumentOfAnotherSizeTakesTheOldIndicesWithTheirSize) {
    struct Case {
        uint32_t headerWidth, headerHeight;  // in the record
        uint16_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {{5, 5, 5, 5}, {3, 2, 3, 2}, {3, 5, 3, 5}};
    for (const Case& c : cases) {
        Bytes r = StoredRecord();
        put_u32(r, 800, c.headerWidth);
        put_u32(r, 804, c.headerHeight);
        TestRecord t;
        t.record.revertInfo = FreshHandle(r);
        OwnedState o;
        o.s.width = 7;
        o.s.height = 1;
        ASSERT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::used) << c.headerWidth;
        ASSERT_NE(o.s.revertIndices, nullptr);
        EXPECT_EQ(Bytes(o.s.revertIndices, o.s.revertIndices + 6), (Bytes{10, 11, 12, 13, 14, 15}));
        EXPECT_TRUE(o.s.revertWidth == 3 && o.s.revertHeight == 2);
        EXPECT_EQ(o.s.palette[767], (uint8_t)(767 * 3));
        EXPECT_EQ(o.s.appDataSize, 2u);
        EXPECT_EQ(o.s.page, 1);
        EXPECT_EQ(o.s.subImageCount, 2u);
        EXPECT_EQ(o.s.subImageDataSize, 7u);
        EXPECT_TRUE(o.s.headerWidth == c.expectedWidth && o.s.headerHeight == c.expectedHeight) << c.headerWidth;
    }
}

TEST(RevertSnapshot, LoadRefusesRecordsThatDoNotMatch) {
    struct Case {
        const char* name;
        size_t offset;  // u32 to overwrite, or SIZE_MAX for none
        uint32_t value;
        int32_t resize;  // bytes added to the handle (negative: cut)
        int32_t width, height;
        bool locked;  // whether the handle is locked at all
    };
    const size_t none = SIZE_MAX;
    const Case cases[] = {
        {"wrong tag", 0, 0x56525453u ^ 0x20, 0, 3, 2, true},
        {"version 2", 4, 2, 0, 3, 2, true},
        {"pixel count", 788, 7, 0, 3, 2, true},
        {"page equals count", 796, 2, 0, 3, 2, true},
        {"truncated by one", none, 0, -1, 3, 2, true},
        {"data size beyond handle", 808, 8, 0, 3, 2, true},
        {"entry past data", 812 + 2 + 6 + 16 + 4, 4, 0, 3, 2, true},
        {"entry offset past data", 812 + 2 + 6 + 16, 5, 0, 3, 2, true},
        {"huge app data", 784, 0xFFFFFFF0u, 0, 3, 2, true},
        {"smaller than the fixed part", none, 0, -(int32_t)(2 + 6 + 32 + 7 + 64 + 1), 3, 2, true},
        {"smaller than any record", none, 0, -(int32_t)(2 + 6 + 32 + 7 + 64 + 812 - 83), 3, 2, false},
    };
    for (const Case& c : cases) {
        Bytes r = StoredRecord();
        if (c.offset != none) put_u32(r, c.offset, c.value);
        r.resize((size_t)((int32_t)r.size() + c.resize));
        TestRecord t;
        t.record.revertInfo = FreshHandle(r);
        OwnedState o;
        o.s.width = c.width;
        o.s.height = c.height;
        EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::absent) << c.name;
        EXPECT_EQ(handleCounters.locks, c.locked ? 1 : 0) << c.name;
        EXPECT_EQ(handleCounters.unlocks, handleCounters.locks) << c.name;
        // A damaged table never leaves a table behind.
        EXPECT_EQ(o.s.subImages, nullptr) << c.name;
        EXPECT_EQ(o.s.subImageCount, 0u) << c.name;
        EXPECT_EQ(o.s.subImageData, nullptr) << c.name;
    }
}

TEST(RevertSnapshot, DamagedEntryKeepsTheOtherFields) {
    Bytes r = StoredRecord();
    put_u32(r, 812 + 2 + 6 + 16 + 4, 4);  // entry 1: offset 4 + length 4 > 7
    TestRecord t;
    t.record.revertInfo = HandleWith(r);
    OwnedState o;
    o.s.width = 3;
    o.s.height = 2;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::absent);
    EXPECT_EQ(o.s.appDataSize, 2u);
    EXPECT_NE(o.s.revertIndices, nullptr);
    EXPECT_EQ(o.s.page, 1);
    EXPECT_EQ(o.s.headerWidth, 5);
    EXPECT_EQ(o.s.subImageDataSize, 0u);
}

TEST(RevertSnapshot, LoadAcceptsLargerHandlesAndAnyPageWithoutTable) {
    OwnedState source;
    FillState(source);
    free(source.s.subImages);
    free(source.s.subImageData);
    source.s.subImages = nullptr;
    source.s.subImageData = nullptr;
    source.s.subImageCount = 0;
    source.s.subImageDataSize = 0;
    source.s.page = 9;
    TestRecord t;
    StoreRevertSnapshot(t.record, source.s);
    Bytes r = HandleBytes(t.record.revertInfo);
    EXPECT_EQ(r.size(), 812u + 2 + 6 + 64);
    r.resize(r.size() + 100, 0x55);
    DisposeHandle(t.record.revertInfo);
    t.record.revertInfo = HandleWith(r);
    OwnedState o;
    o.s.width = 3;
    o.s.height = 2;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::used);
    EXPECT_EQ(o.s.page, 9);
    EXPECT_EQ(o.s.subImages, nullptr);
}

TEST(RevertSnapshot, LoadNeedsHandleAndProcedures) {
    TestRecord t;
    OwnedState o;
    o.s.width = 3;
    o.s.height = 2;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::absent);  // no revertInfo
    t.record.revertInfo = FreshHandle(StoredRecord());
    t.record.handleProcs = nullptr;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::absent);
    // A suite of fewer than six procedures counts as none.
    t.record.handleProcs = &handleProcs;
    handleProcs.numHandleProcs = 5;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::absent);
    EXPECT_EQ(handleCounters.locks, 0);
    handleProcs.numHandleProcs = 6;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::used);
    EXPECT_EQ(handleCounters.unlocks, 1);
    handleCounters = HandleCounters();
    handleCounters.failLock = true;
    EXPECT_EQ(LoadRevertSnapshot(t.record, o.s), SnapshotLoad::absent);
    EXPECT_EQ(handleCounters.unlocks, 0);
}

TEST(RevertSnapshot, StoreHandlesTheHostsProcedures) {
    OwnedState o;
    FillState(o);
    {
        // An old handle is disposed of first.
        TestRecord t;
        t.record.revertInfo = NewHandle(5);
        StoreRevertSnapshot(t.record, o.s);
        EXPECT_EQ(handleCounters.disposed, 1);
        EXPECT_EQ(handleCounters.created, 2);
        EXPECT_EQ(Block(t.record.revertInfo)->bytes.size(), 812u + 2 + 6 + 32 + 7 + 64);
        EXPECT_EQ(Block(t.record.revertInfo)->locked, 0);
    }
    {
        // Without hostDisposeHdl the old handle is left to the host and the
        // field takes the new one.
        TestRecord t;
        Handle old = NewHandle(5);
        t.record.revertInfo = old;
        t.record.hostDisposeHdl = nullptr;
        StoreRevertSnapshot(t.record, o.s);
        EXPECT_NE(t.record.revertInfo, old);
        EXPECT_EQ(handleCounters.disposed, 0);
        DisposeHandle(old);
    }
    {
        // No new handle: the old one is gone, nothing takes its place, and
        // the open must fail.
        TestRecord t;
        t.record.revertInfo = NewHandle(5);
        handleCounters.failNew = true;
        EXPECT_FALSE(StoreRevertSnapshot(t.record, o.s));
        EXPECT_EQ(t.record.revertInfo, nullptr);
    }
    {
        // A failed lock: the unwritten handle is disposed of, through the
        // suite when the host has no hostDisposeHdl.
        for (bool hostDispose : {true, false}) {
            TestRecord t;
            if (!hostDispose) t.record.hostDisposeHdl = nullptr;
            handleCounters.failLock = true;
            EXPECT_FALSE(StoreRevertSnapshot(t.record, o.s));
            EXPECT_EQ(t.record.revertInfo, nullptr);
            EXPECT_EQ(handleCounters.created, 1);
            EXPECT_EQ(handleCounters.disposed, 1);
        }
    }
    {
        // Without hostNewHdl or a handle suite of at least six procedures
        // nothing changes.
        TestRecord t;
        Handle old = NewHandle(5);
        t.record.revertInfo = old;
        t.record.hostNewHdl = nullptr;
        EXPECT_TRUE(StoreRevertSnapshot(t.record, o.s));
        EXPECT_EQ(t.record.revertInfo, old);
        t.record.hostNewHdl = NewHandle;
        handleProcs.numHandleProcs = 5;
        StoreRevertSnapshot(t.record, o.s);
        EXPECT_EQ(t.record.revertInfo, old);
        t.record.handleProcs = nullptr;
        StoreRevertSnapshot(t.record, o.s);
        EXPECT_EQ(t.record.revertInfo, old);
    }
}

TEST(RevertSnapshot, RecordThatCannotFitAHandleIsNotStored) {
    // 812 + 6 + 2 + 32 + D + 64 passes INT32_MAX: no handle is asked for.
    // The data pointer is never read, since no record is written.
    OwnedState o;
    FillState(o);
    uint32_t realSize = o.s.subImageDataSize;
    o.s.subImageDataSize = (uint32_t)INT32_MAX - 812 - 8 - 32 - 64 + 1;
    TestRecord t;
    EXPECT_FALSE(StoreRevertSnapshot(t.record, o.s));
    EXPECT_EQ(t.record.revertInfo, nullptr);
    EXPECT_EQ(handleCounters.created, 0);
    EXPECT_EQ(handleCounters.lastRequest, -1);
    o.s.subImageDataSize -= 1;  // fits exactly; the host refuses it here
    handleCounters.failNew = true;
    StoreRevertSnapshot(t.record, o.s);
    EXPECT_EQ(handleCounters.lastRequest, INT32_MAX);
    o.s.subImageDataSize = realSize;
}
