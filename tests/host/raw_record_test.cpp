// A host that does not trust our declaration of the editor's record. The
// parameter record is a raw block of 1472 bytes (the largest the editor
// allocates) and the handle suite one of 72; every value and procedure
// pointer is stored at the byte offset of the editor's x64 interface, and
// every result is read back from those offsets. Bytes the module has no
// business with hold a pattern, and must still hold it afterwards. It drives
// the built module through a probe, an estimate, a whole open and whole
// saves with and without a revert snapshot, and the refusals the user sees.
#include <string.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "parsed_sti.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// Byte offsets in the editor's parameter record.
enum : size_t {
    // The offsets are plain literals, not offsetof on FormatRecord, so a member declared in the
    // wrong place shows up as a wrong value in a test. Neighbours can be checked by size: the
    // three tables of 256 bytes start at 84, 340 and 596, and 596 + 256 = 852 is where data
    // begins.
    kProgressProc = 12,
    kMaxData = 20,
    kMinDataBytes = 24,
    kMaxDataBytes = 28,
    kDataFork = 40,
    kImageMode = 64,
    kImageRows = 66,
    kImageColumns = 68,
    kDepth = 70,
    kPlanes = 72,
    kImageHRes = 76,
    kImageVRes = 80,
    kRedLUT = 84,
    kGreenLUT = 340,
    kBlueLUT = 596,
    kData = 852,
    kRectTop = 860,
    kRectLeft = 862,
    kRectBottom = 864,
    kRectRight = 866,
    kLoPlane = 868,
    kHiPlane = 870,
    kColBytes = 872,
    kRowBytes = 876,
    kPlaneBytes = 880,
    kHostSig = 920,
    kHostModes = 932,
    kRevertInfo = 936,
    kHostNewHdl = 944,
    kHostDisposeHdl = 952,
    kHandleProcs = 1052,
    kAdvanceState = 1072,
    kErrorString = 1112,
    kTransparentIndex = 1140,
    kTransparencyPlane = 1184,
    kTransparencyMatting = 1188,
    kRecordSize = 1472,
};

// Byte offsets in the editor's handle suite.
enum : size_t {
    // Two 16-bit fields come first, then pointers 8 bytes apart from offset 8. Eight pointers end
    // at 8 + 8 * 8 = 72, and eight is also the count SetUp stores at kSuiteCount.
    kSuiteVersion = 0,
    kSuiteCount = 2,
    kNewProc = 8,
    kDisposeProc = 16,
    kGetSizeProc = 24,
    kSetSizeProc = 32,
    kLockProc = 40,
    kUnlockProc = 48,
    kRecoverSpaceProc = 56,
    kDisposeRegularProc = 64,
    kSuiteSize = 72,
};

// The members the module fills, as byte spans: maxData to maxDataBytes,
// imageMode to planes, both resolutions, data, theRect, loPlane to
// colBytes, rowBytes and planeBytes, revertInfo, transparencyPlane and
// transparencyMatting.
struct Span {
    size_t offset, size;
};
// The end of a span is exclusive, and gaps between members are left out on purpose: loPlane to
// colBytes covers bytes 868 to 873, so 874 and 875 must keep the pattern although rowBytes at 876
// is writable again.
const Span kWritable[] = {{kMaxData, 12}, {kImageMode, 10}, {kImageHRes, 8}, {kData, 8},       {kRectTop, 8},
                          {kLoPlane, 6},  {kRowBytes, 8},   {kRevertInfo, 8}, {kTransparencyPlane, 8}};

const uint8_t kPattern = 0xEE;

template <typename T>
void Put(uint8_t* block, size_t offset, T value) {
    // Copying bytes is required here: 852 and 1052 are not multiples of 8, so a pointer stored
    // there through a cast would be a misaligned access. The width written is that of T, which is
    // why callers name the type when a literal would otherwise be stored as an int.
    memcpy(block + offset, &value, sizeof value);
}

template <typename T>
T Get(const uint8_t* block, size_t offset) {
    T value;
    memcpy(&value, block + offset, sizeof value);
    return value;
}

// A host memory block.
struct RawHandle {
    std::vector<uint8_t> bytes;
    int locks = 0;
};

// The host: the two raw blocks, the error string, the handles, the document
// (one byte per sample, plane after plane) and what the procedures saw.
struct RawHost {
    // Nothing here is initialised until SetUp fills the block with the pattern.
    alignas(8) uint8_t record[kRecordSize];
    alignas(8) uint8_t suite[kSuiteSize];
    uint8_t errorString[256];
    intptr_t slot = 0;
    // Direction of RawAdvanceState: true copies from the module's buffer into the document, false
    // copies the other way. Open sets it just for ReadContinue and ReadFinish, so a save finds it
    // false.
    bool reading = false;
    int32_t rows = 0, columns = 0, planes = 0;
    std::vector<uint8_t> document;
    int progressCalls = 0;
    int liveHandles = 0;
    std::string exchangeError;

    // Does no range check; the arguments must lie inside rows, columns and planes. With 3 rows and
    // 4 columns, plane 3, row 1, column 2 is byte (3 * 3 + 1) * 4 + 2 = 42 of 48.
    uint8_t* Sample(int plane, int row, int column) {
        return document.data() + ((size_t)plane * rows + (size_t)row) * columns + (size_t)column;
    }
    // The first byte holds the length and the text follows it, so a zeroed buffer reads as an
    // empty message.
    std::string Message() const { return std::string((const char*)errorString + 1, errorString[0]); }
    Handle RevertInfo() const { return Get<Handle>(record, kRevertInfo); }
};

// The procedures have no context argument, so they reach the current test's host through this
// pointer. It is valid from SetUp to TearDown, which means one host at a time.
RawHost* g_raw = nullptr;

// advanceState: moves the rows and planes the record names between the
// module's buffer and the document, in the direction of the operation.
int16_t RawAdvanceState() {
    RawHost& h = *g_raw;
    const uint8_t* r = h.record;
    uint8_t* data = Get<uint8_t*>(r, kData);
    int16_t top = Get<int16_t>(r, kRectTop), left = Get<int16_t>(r, kRectLeft);
    int16_t bottom = Get<int16_t>(r, kRectBottom), right = Get<int16_t>(r, kRectRight);
    int16_t lo = Get<int16_t>(r, kLoPlane), hi = Get<int16_t>(r, kHiPlane);
    int16_t colBytes = Get<int16_t>(r, kColBytes);
    int32_t rowBytes = Get<int32_t>(r, kRowBytes), planeBytes = Get<int32_t>(r, kPlaneBytes);
    // The rectangle is half open while the plane range includes hi, hence the different
    // comparisons. An empty rectangle is refused too. The text stays in exchangeError, which the
    // tests print beside a failed result.
    if (data == nullptr || top < 0 || left < 0 || top >= bottom || left >= right || bottom > h.rows ||
        right > h.columns || lo < 0 || lo > hi || hi >= h.planes || colBytes < 1 || rowBytes < 0 || planeBytes < 0) {
        h.exchangeError = "exchange outside the document";
        return -50;
    }
    for (int plane = lo; plane <= hi; ++plane)
        for (int row = top; row < bottom; ++row)
            for (int column = left; column < right; ++column) {
                // The buffer holds just the named part, so its first byte belongs to plane lo, row
                // top, column left. With colBytes 1, rowBytes 4 and top 1, the sample at row 2,
                // column 3 of a rectangle starting at column 0 is at 1 * 4 + 3 = 7.
                uint8_t* sample = data + (size_t)(plane - lo) * planeBytes + (size_t)(row - top) * rowBytes +
                                  (size_t)(column - left) * colBytes;
                if (h.reading) *h.Sample(plane, row, column) = *sample;
                else *sample = *h.Sample(plane, row, column);
            }
    return 0;
}

void RawProgress(int32_t, int32_t) { ++g_raw->progressCalls; }

void* RawNewHandle(int32_t size) {
    if (size < 0) return nullptr;
    ++g_raw->liveHandles;
    // New memory holds the pattern instead of zeros, so a module that relies on cleared handles
    // gives visibly wrong data.
    return new RawHandle{std::vector<uint8_t>((size_t)size, kPattern)};
}

void RawDisposeHandle(void* handle) {
    // Null is accepted and leaves the count alone; TearDown depends on this when a test ends
    // without a revert handle.
    if (handle == nullptr) return;
    --g_raw->liveHandles;
    delete (RawHandle*)handle;
}

int32_t RawGetSize(void* handle) { return (int32_t)((RawHandle*)handle)->bytes.size(); }

int16_t RawSetSize(void* handle, int32_t size) {
    // Growing the vector may move its storage, so a pointer obtained from RawLock before a resize
    // must not be used after it. Added bytes are zero, unlike those of a new handle.
    if (size < 0) return -108;
    ((RawHandle*)handle)->bytes.resize((size_t)size);
    return 0;
}

char* RawLock(void* handle, unsigned char) {
    // Locking pins nothing and is merely counted; a test can then tell from a count of 0 that lock
    // and unlock calls were balanced.
    ++((RawHandle*)handle)->locks;
    return (char*)((RawHandle*)handle)->bytes.data();
}

void RawUnlock(void* handle) { --((RawHandle*)handle)->locks; }

void RawRecoverSpace(int32_t) {}

class RawRecordTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        g_raw = &raw;
        // The pattern has to go in before any member is stored, and the copies into initial and
        // initialSuite have to come last. Members that no line below sets keep 0xEE bytes, so a
        // module that reads one gets a conspicuous value.
        memset(raw.record, kPattern, sizeof raw.record);
        memset(raw.suite, kPattern, sizeof raw.suite);
        memset(raw.errorString, 0, sizeof raw.errorString);
        uint8_t* s = raw.suite;
        Put<int16_t>(s, kSuiteVersion, 1);
        Put<int16_t>(s, kSuiteCount, 8);
        Put(s, kNewProc, &RawNewHandle);
        Put(s, kDisposeProc, &RawDisposeHandle);
        Put(s, kGetSizeProc, &RawGetSize);
        Put(s, kSetSizeProc, &RawSetSize);
        Put(s, kLockProc, &RawLock);
        Put(s, kUnlockProc, &RawUnlock);
        Put(s, kRecoverSpaceProc, &RawRecoverSpace);
        Put(s, kDisposeRegularProc, &RawDisposeHandle);
        uint8_t* r = raw.record;
        Put(r, kProgressProc, &RawProgress);
        Put<intptr_t>(r, kDataFork, NoFile());
        Put<void*>(r, kData, nullptr);
        Put<uint32_t>(r, kHostSig, 0x3842494D);  // '8BIM'
        Put<int16_t>(r, kHostModes, supportsGrayScale | supportsIndexedColor | supportsRGBColor);
        Put<void*>(r, kRevertInfo, nullptr);
        Put(r, kHostNewHdl, &RawNewHandle);
        Put(r, kHostDisposeHdl, &RawDisposeHandle);
        Put<void*>(r, kHandleProcs, raw.suite);
        Put(r, kAdvanceState, &RawAdvanceState);
        Put<void*>(r, kErrorString, raw.errorString);
        // Neither a colour index from 0 to 255 nor a plane number can equal -1, so a test that
        // leaves these two alone has no transparent entry and no transparency plane.
        Put<int32_t>(r, kTransparentIndex, -1);
        Put<int32_t>(r, kTransparencyPlane, -1);
        memcpy(initial, raw.record, sizeof initial);
        memcpy(initialSuite, raw.suite, sizeof initialSuite);
    }

    void TearDown() override {
        // The revert handle belongs to the host, so it is released before the count is checked. A
        // count above 0 after that means another handle was never disposed of. g_raw is cleared
        // last because RawDisposeHandle uses it.
        RawDisposeHandle(raw.RevertInfo());
        Put<void*>(raw.record, kRevertInfo, nullptr);
        EXPECT_EQ(raw.liveHandles, 0);
        EXPECT_EQ(raw.slot, 0);
        g_raw = nullptr;
        ModuleTest::TearDown();
    }

    // Hands over the raw block in place of the fixture's own FormatRecord. The cast is the one
    // point where the two layouts meet. The same slot goes into every call, so state kept there
    // lasts from one selector to the next.
    int16_t Call(int16_t selector) { return host.CallWith(selector, (FormatRecord*)raw.record, &raw.slot); }

    // Runs `selectors` in order; the first non-zero result, or 0.
    int16_t Run(std::initializer_list<int16_t> selectors) {
        for (int16_t selector : selectors) {
            // Selectors after a failing one are not sent, so a refusal is seen exactly as it was
            // returned and no later call can hide it.
            int16_t result = Call(selector);
            if (result != 0) return result;
        }
        return 0;
    }

    // The file behind dataFork, as the editor hands it over.
    void UseFile(const std::string& path, bool forWriting) {
        std::string error;
        ASSERT_TRUE(forWriting ? host.OpenOutput(path, &error) : host.OpenInput(path, &error)) << error;
        // The fixture opens the file and stores it in its own record; the raw record needs a copy
        // because that is the one the module is given.
        Put<intptr_t>(raw.record, kDataFork, host.record.dataFork);
    }
    void CloseFile() {
        host.CloseFile();
        // Putting NoFile() back also restores what SetUp recorded, so ExpectOnlyOwnMembersWritten
        // belongs after this call and not while a file is open.
        Put<intptr_t>(raw.record, kDataFork, NoFile());
    }

    // Every byte the module does not own still holds what the host put there.
    void ExpectOnlyOwnMembersWritten() {
        // Spans are turned into one flag per byte, so the loop below can name the exact offset
        // that changed. The comparison is against initial, and a test that alters a member outside
        // the spans must copy the record into initial again first.
        std::vector<bool> writable(kRecordSize, false);
        for (const Span& span : kWritable)
            for (size_t i = 0; i < span.size; ++i) writable[span.offset + i] = true;
        for (size_t i = 0; i < kRecordSize; ++i) {
            if (!writable[i] && i != kDataFork && i != kDataFork + 4) {
                ASSERT_EQ(raw.record[i], initial[i]) << "record byte " << i;
            }
        }
        EXPECT_EQ(memcmp(raw.suite, initialSuite, kSuiteSize), 0);
    }

    // Opens page `page` of `file` with the whole sequence, the document
    // taking the shape the record describes after ReadStart.
    int16_t Open(const Bytes& file, const char* page) {
        SetModuleEnvironment("STI_NO_UI", "1");
        SetModuleEnvironment("STI_PAGE", page);
        UseFile(WriteFile("open.sti", file), false);
        int16_t result = Run({selectorFilterFile, selectorReadPrepare, selectorReadStart});
        if (result == 0) {
            // The document can be sized only now, since ReadStart is what fills in rows, columns
            // and planes. Were it done later, RawAdvanceState would refuse the first exchange
            // against a document of the old shape.
            raw.reading = true;
            raw.rows = Get<int16_t>(raw.record, kImageRows);
            raw.columns = Get<int16_t>(raw.record, kImageColumns);
            raw.planes = Get<int16_t>(raw.record, kPlanes);
            raw.document.assign((size_t)raw.rows * raw.columns * raw.planes, 0);
            result = Run({selectorReadContinue, selectorReadFinish});
            raw.reading = false;
        }
        // Reached on failure as well, so a refused open leaves no file behind in the record and
        // the next UseFile starts from the same state.
        CloseFile();
        return result;
    }

    // Saves the document (shape and mode already in the record) to `path`.
    int16_t Save(const std::string& path) {
        // Shape and depth are stored here for every save, but the image mode, transparency members
        // and colour tables are left to the caller or to an earlier Open.
        Put<int16_t>(raw.record, kImageRows, (int16_t)raw.rows);
        Put<int16_t>(raw.record, kImageColumns, (int16_t)raw.columns);
        Put<int16_t>(raw.record, kPlanes, (int16_t)raw.planes);
        Put<int16_t>(raw.record, kDepth, 8);
        UseFile(path, true);
        int16_t result = Run({selectorOptionsPrepare, selectorOptionsStart, selectorOptionsFinish,
                              selectorEstimatePrepare, selectorEstimateStart, selectorEstimateFinish,
                              selectorWritePrepare, selectorWriteStart, selectorWriteContinue, selectorWriteFinish});
        CloseFile();
        return result;
    }

    RawHost raw;
    // What the record should still hold outside the writable spans.
    uint8_t initial[kRecordSize];
    uint8_t initialSuite[kSuiteSize];
};

// Three pages: 3 x 2, 4 x 3 (with transparent pixels) and 2 x 1.
struct ThreePages {
    // Row by row this is 5 0 7 7, 9 9 0 0 and 1 2 3 4. Index 0 marks the transparent pixels, here
    // three of them.
    Bytes page1{5, 0, 7, 7, 9, 9, 0, 0, 1, 2, 3, 4};
    Bytes file;
    ThreePages() {
        StiBuilder b;
        b.addSub(3, 2, sti_test::etrle_encode(Bytes{1, 2, 3, 4, 5, 6}, 3, 2), 11, 12);
        b.addSub(4, 3, sti_test::etrle_encode(page1, 4, 3), 21, 22);
        b.addSub(2, 1, sti_test::etrle_encode(Bytes{200, 201}, 2, 1), 31, 32);
        b.appData = {'A', 'P', 'P'};
        file = b.build();
    }
};

TEST_F(RawRecordTest, ProbeReadsTheFileAndLogsTheHostSignature) {
    UseFile(WriteFile("good.sti", ThreePages().file), false);
    EXPECT_EQ(Call(selectorFilterFile), noErr);
    CloseFile();
    StiBuilder compressed = StiBuilder::rgb(1, 1, {0});
    compressed.flags |= STI_ZLIB;
    UseFile(WriteFile("rgb.sti", compressed.build()), false);
    EXPECT_EQ(Call(selectorFilterFile), formatCannotRead);
    CloseFile();
    std::vector<std::string> lines = host.NewLogLines();
    // Each probe logs two lines, the selector and its outcome, so the second probe's outcome is
    // lines[3]. The signature in lines[0] comes out right only if the module reads 32 bits at
    // offset 920.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "selector 17 hostSig=3842494d");
    EXPECT_EQ(lines[1], "FilterFile flags=00000028 depth=8 -> 0");
    EXPECT_EQ(lines[3], "FilterFile flags=00000014 depth=16 -> -30501");
    ExpectOnlyOwnMembersWritten();
}

TEST_F(RawRecordTest, EstimateReadsTheSizeAndTheRevertHandle) {
    Put<int16_t>(raw.record, kImageRows, 50);
    Put<int16_t>(raw.record, kImageColumns, 100);
    memcpy(initial, raw.record, sizeof initial);
    ASSERT_EQ(Run({selectorEstimatePrepare, selectorEstimateStart}), noErr);
    EXPECT_EQ(Get<int32_t>(raw.record, kMaxData), 0);
    EXPECT_EQ(Get<int32_t>(raw.record, kMinDataBytes), 848);
    EXPECT_EQ(Get<int32_t>(raw.record, kMaxDataBytes), 10898);
    EXPECT_EQ(Get<void*>(raw.record, kData), nullptr);
    ASSERT_EQ(Call(selectorEstimateFinish), noErr);

    Put(raw.record, kRevertInfo, RawNewHandle(1000));
    memcpy(initial, raw.record, sizeof initial);
    ASSERT_EQ(Run({selectorEstimatePrepare, selectorEstimateStart, selectorEstimateFinish}), noErr);
    // The 1000 bytes of the revert handle are added to the upper bound: 10898 + 1000 = 11898. The
    // module can learn that size only through the suite, so this also exercises the suite's
    // offsets.
    EXPECT_EQ(Get<int32_t>(raw.record, kMaxDataBytes), 11898);
    ExpectOnlyOwnMembersWritten();

    // A suite that counts five procedures is not used.
    Put<int16_t>(raw.suite, kSuiteCount, 5);
    // The revert handle is still set, yet its size no longer counts and the bound falls back to
    // 10898. The suite was changed on purpose, so the untouched-bytes check is not repeated after
    // this point.
    ASSERT_EQ(Run({selectorEstimatePrepare, selectorEstimateStart, selectorEstimateFinish}), noErr);
    EXPECT_EQ(Get<int32_t>(raw.record, kMaxDataBytes), 10898);
}

TEST_F(RawRecordTest, OpenDescribesAndDeliversThePage) {
    ThreePages three;
    ASSERT_EQ(Open(three.file, "1"), noErr) << raw.exchangeError;
    EXPECT_EQ(Get<int16_t>(raw.record, kImageMode), plugInModeRGBColor);
    EXPECT_EQ(raw.rows, 3);
    EXPECT_EQ(raw.columns, 4);
    EXPECT_EQ(Get<int16_t>(raw.record, kDepth), 8);
    EXPECT_EQ(raw.planes, 4);
    // Resolution is a 16.16 fixed-point number, so 72 is stored as 72 * 65536 = 4718592.
    EXPECT_EQ(Get<int32_t>(raw.record, kImageHRes), 72 << 16);
    EXPECT_EQ(Get<int32_t>(raw.record, kImageVRes), 72 << 16);
    EXPECT_EQ(Get<int32_t>(raw.record, kTransparencyPlane), 3);
    EXPECT_EQ(Get<int32_t>(raw.record, kTransparencyMatting), 0);
    EXPECT_EQ(Get<void*>(raw.record, kData), nullptr);
    // One progress call per row of each plane: 4 planes of 3 rows make 12.
    EXPECT_EQ(raw.progressCalls, 4 * 3);
    const Bytes palette = sti_test::test_palette();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Transparent pixels are checked for colour as well: they carry palette entry 0 with 0
            // in the fourth plane. The pixel at x 2, y 0 has index 7, so its colour is palette
            // bytes 21 to 23.
            uint8_t index = three.page1[(size_t)(y * 4 + x)];
            for (int plane = 0; plane < 3; ++plane)
                EXPECT_EQ(*raw.Sample(plane, y, x), palette[3 * index + plane]) << x << "," << y;
            EXPECT_EQ(*raw.Sample(3, y, x), index != 0 ? 255 : 0);
        }
    // The snapshot is a handle of the host's, unlocked.
    ASSERT_NE(raw.RevertInfo(), nullptr);
    EXPECT_EQ(raw.liveHandles, 1);
    EXPECT_EQ(((RawHandle*)raw.RevertInfo())->locks, 0);
    ExpectOnlyOwnMembersWritten();
}

TEST_F(RawRecordTest, SaveAfterOpenKeepsEveryOtherPage) {
    ThreePages three;
    ASSERT_EQ(Open(three.file, "1"), noErr) << raw.exchangeError;
    // Paint pixel (1, 0) in the colour of entry 40, opaque.
    const Bytes palette = sti_test::test_palette();
    // The pixel was index 0 and therefore transparent, so the colour alone would not be enough;
    // the fourth plane must be raised to 255 too. Entry 40 occupies palette bytes 120 to 122.
    for (int plane = 0; plane < 3; ++plane) *raw.Sample(plane, 0, 1) = palette[3 * 40 + plane];
    *raw.Sample(3, 0, 1) = 255;
    memcpy(initial, raw.record, sizeof initial);
    std::string out = dir + "/edited.sti";
    ASSERT_EQ(Save(out), noErr) << raw.Message() << raw.exchangeError;
    Bytes expected = three.page1;
    expected[1] = 40;
    sti_test::ExpectPageReplaced(three.file, ReadBack(out), 1, expected);
    EXPECT_EQ(raw.liveHandles, 1);  // the snapshot stays the host's
    ExpectOnlyOwnMembersWritten();
}

TEST_F(RawRecordTest, SaveOfNewDocumentsReadsModeLutsAndTransparency) {
    // RGB with a transparency plane: three colours, one transparent pixel.
    raw.rows = 2;
    raw.columns = 3;
    raw.planes = 4;
    // Pixel 4 has a colour of its own but 0 in the fourth plane, which shows that transparency
    // decides before colour does.
    const uint8_t rgb[6][4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {200, 0, 0, 255},
                               {0, 0, 200, 255}, {9, 9, 9, 0},     {0, 200, 0, 255}};
    raw.document.assign(24, 0);
    for (int i = 0; i < 6; ++i)
        for (int plane = 0; plane < 4; ++plane) *raw.Sample(plane, i / 3, i % 3) = rgb[i][plane];
    Put<int16_t>(raw.record, kImageMode, plugInModeRGBColor);
    Put<int32_t>(raw.record, kTransparencyPlane, 3);
    memcpy(initial, raw.record, sizeof initial);
    ASSERT_EQ(Save(dir + "/rgb.sti"), noErr) << raw.Message() << raw.exchangeError;
    {
        sti_test::Parsed out(ReadBack(dir + "/rgb.sti"));
        ASSERT_TRUE(out.ok);
        ASSERT_EQ(out.image.subImageCount, 1u);
        Bytes page = out.Page(0);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            if (rgb[i][3] == 0) {
                EXPECT_EQ(page[(size_t)i], 0);
                continue;
            }
            // Index 0 is kept for transparency, so an opaque pixel must have another one. Which
            // one is the module's choice; hence the test compares the palette colour behind the
            // index and not the index.
            ASSERT_NE(page[(size_t)i], 0);
            EXPECT_EQ(memcmp(out.image.palette + 3 * page[(size_t)i], rgb[i], 3), 0);
        }
    }
    ExpectOnlyOwnMembersWritten();

    // Indexed with the editor's colour table; entry 5 is transparent.
    raw.planes = 1;
    raw.document = {5, 1, 2, 0, 5, 3};
    // Each entry gets a distinct colour, so a swapped or shifted table is noticed. Entry 3 is 3,
    // 252, 21; blue wraps modulo 256.
    for (int i = 0; i < 256; ++i) {
        raw.record[kRedLUT + i] = (uint8_t)i;
        raw.record[kGreenLUT + i] = (uint8_t)(255 - i);
        raw.record[kBlueLUT + i] = (uint8_t)(i * 7);
    }
    Put<int16_t>(raw.record, kImageMode, plugInModeIndexedColor);
    Put<int32_t>(raw.record, kTransparentIndex, 5);
    Put<int32_t>(raw.record, kTransparencyPlane, -1);
    // This copy is needed: the colour tables and transparentIndex lie outside the writable spans,
    // so against the old copy the host's own changes would look like writes by the module.
    memcpy(initial, raw.record, sizeof initial);
    ASSERT_EQ(Save(dir + "/indexed.sti"), noErr) << raw.Message() << raw.exchangeError;
    sti_test::Parsed out(ReadBack(dir + "/indexed.sti"));
    ASSERT_TRUE(out.ok);
    Bytes page = out.Page(0);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Document value 0 is opaque here, since just entry 5 is transparent. It must therefore
        // move to a non-zero index whose colour is still 0, 255, 0.
        uint8_t was = raw.document[i];
        if (was == 5) {
            EXPECT_EQ(page[i], 0);
            continue;
        }
        ASSERT_NE(page[i], 0);
        const uint8_t* colour = out.image.palette + 3 * page[i];
        EXPECT_EQ(colour[0], was);
        EXPECT_EQ(colour[1], 255 - was);
        EXPECT_EQ(colour[2], (uint8_t)(was * 7));
    }
    ExpectOnlyOwnMembersWritten();
}

TEST_F(RawRecordTest, RefusalsReachTheUserThroughErrorString) {
    StiBuilder broken;
    broken.addSub(4, 2, {0x82, 0x02, 0x07, 0x08, 0x00});  // ends before the last row
    EXPECT_EQ(Open(broken.build(), "0"), errReportString);
    EXPECT_EQ(raw.Message(), "STI ETRLE stream ended before the last row.");
    EXPECT_EQ(raw.RevertInfo(), nullptr);

    raw.rows = raw.columns = raw.planes = 3;
    raw.document.assign(27, 1);
    Put<int16_t>(raw.record, kImageMode, 9);  // no such mode
    // Clears the text of the failed open, so the message checked next can only come from the save.
    memset(raw.errorString, 0, sizeof raw.errorString);
    EXPECT_EQ(Save(dir + "/refused.sti"), errReportString);
    EXPECT_EQ(raw.Message(), "STI supports RGB, Indexed Color and Grayscale only");

    // Without an errorString the code itself is the result.
    Put<void*>(raw.record, kErrorString, nullptr);
    EXPECT_EQ(Save(dir + "/refused.sti"), formatBadParameters);
    std::vector<std::string> lines = host.NewLogLines();
    int refusals = 0;
    for (const std::string& line : lines)
        if (line == "ERROR -30500: STI supports RGB, Indexed Color and Grayscale only") ++refusals;
    // Both saves log the refusal, although just the first could deliver it through errorString.
    EXPECT_EQ(refusals, 2);
}

}  // namespace
