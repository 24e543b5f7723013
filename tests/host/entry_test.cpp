// The entry point as the editor sees it: null pointers, the State's life in
// the data slot, missing procedures, the header probe, the estimate and the
// log file.
#include <string.h>

#include "module_fixture.h"
#include "sti_builder.h"

namespace {

// The text each logged call is expected to begin with. The signature is fixed in the pattern, so
// the selector number is the one part that differs between calls.
const char kSelectorLine[] = "selector %d hostSig=3842494d";

// Builds the expected log line without its line ending, so it can be compared with the entries of
// NewLogLines; a test that reads the raw log bytes adds the CR LF itself. For -1 the result is
// "selector -1 hostSig=3842494d". Even the longest int needs 37 characters, so 64 bytes are
// enough.
std::string SelectorLine(int selector) {
    char line[64];
    snprintf(line, sizeof(line), kSelectorLine, selector);
    return line;
}

// A 64-byte header with the given flags and depth, and a palette.
std::vector<uint8_t> Header(uint32_t flags, uint8_t depth, const char* signature = "STCI") {
    // 64 bytes of header and 768 of palette, 832 in all, zero except for the signature, the flags
    // at offset 16 and the depth at offset 44. Tests that need a shorter file resize the result.
    std::vector<uint8_t> bytes(64 + 768, 0);
    memcpy(bytes.data(), signature, 4);
    sti_test::put_u32(bytes, 16, flags);
    bytes[44] = depth;
    return bytes;
}

// The editor passes its 272-byte about record in place of the parameter
// record; the module must neither read nor write it as one.
TEST_F(ModuleTest, AboutTouchesNothing) {
    // About has to accept two null pointers, which the other selectors tried in the next test
    // refuse.
    EXPECT_EQ(host.CallWith(selectorAbout, nullptr, nullptr), noErr);
    AboutRecord about;
    // Neighbouring bytes differ (A5, A4, A7, ...), so a field cleared or overwritten anywhere in
    // the record shows up in the comparison with the copy.
    for (size_t i = 0; i < sizeof(about.bytes); ++i) about.bytes[i] = (unsigned char)(0xA5 ^ i);
    const AboutRecord pattern = about;
    // A value that points at nothing: the module must neither follow it nor replace it during
    // About.
    intptr_t slot = 12345;
    EXPECT_EQ(host.CallWith(selectorAbout, (FormatRecord*)&about, &slot), noErr);
    EXPECT_EQ(memcmp(&about, &pattern, sizeof(about)), 0);
    EXPECT_EQ(slot, 12345);
    // Not even the usual selector line may be logged for this call.
    EXPECT_TRUE(host.NewLogLines().empty());
}

TEST_F(ModuleTest, NullRecordOrSlotIsRefusedSilently) {
    // A sample from the read, estimate, write and filter groups, since the check has to come
    // before any work of the single selector.
    const int16_t selectors[] = {selectorReadPrepare, selectorReadStart, selectorEstimateStart, selectorWriteFinish,
                                 selectorFilterFile};
    for (int16_t selector : selectors) {
        SCOPED_TRACE(selector);
        EXPECT_EQ(host.CallWith(selector, nullptr, &host.slot), formatBadParameters);
        EXPECT_EQ(host.CallWith(selector, &host.record, nullptr), formatBadParameters);
        // The slot passed along with the null record must still be empty, so no State may be
        // created before the pointers are checked.
        EXPECT_EQ(host.slot, 0);
    }
    EXPECT_TRUE(host.NewLogLines().empty());
}

// Which selectors keep the State in the slot and which release it, and what
// the small ones set.
TEST_F(ModuleTest, SelectorsKeepOrReleaseTheState) {
    // What one selector does to a live State and to two record fields. A flag that is false
    // demands that the field keeps the value the test put there, not merely that it is ignored.
    struct Case {
        int16_t selector;
        bool keeps;
        bool clearsMaxData;
        bool clearsData;
    };
    // The last three rows pass bare numbers: a selector the module has no work for must still
    // answer noErr and leave the State alone. ReadStart, ReadContinue and WriteStart are not in
    // the table; other tests here cover how they fail.
    const Case cases[] = {
        {selectorReadPrepare, true, true, false},      {selectorReadFinish, false, false, false},
        {selectorOptionsPrepare, true, true, false},   {selectorOptionsStart, true, false, true},
        {selectorOptionsContinue, true, false, false}, {selectorOptionsFinish, false, false, false},
        {selectorEstimatePrepare, true, true, false},  {selectorEstimateStart, true, false, true},
        {selectorEstimateContinue, true, false, false}, {selectorEstimateFinish, false, false, false},
        {selectorWritePrepare, true, true, false},     {selectorWriteContinue, true, false, false},
        {selectorWriteFinish, false, false, false},    {18, true, false, false},
        {-1, true, false, false},                      {1000, true, false, false},
    };
    // Only its address matters, as a non-null value for the data field that can be recognised
    // afterwards.
    int marker = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // Each case starts from a live State made by an earlier selector.
        ASSERT_EQ(host.Call(selectorOptionsContinue), noErr);
        ASSERT_TRUE(SlotHoldsState());
        // Remembered so that a keeping selector is shown to leave the very same State, not a new
        // one in its place.
        intptr_t before = host.slot;
        host.record.maxData = 777;
        host.record.data = &marker;
        EXPECT_EQ(host.Call(c.selector), noErr);
        if (c.keeps) {
            EXPECT_EQ(host.slot, before);
            EXPECT_TRUE(SlotHoldsState());
        } else {
            EXPECT_EQ(host.slot, 0);
        }
        EXPECT_EQ(host.record.maxData, c.clearsMaxData ? 0 : 777);
        EXPECT_EQ((void*)host.record.data, c.clearsData ? nullptr : (void*)&marker);
        // Takes the marker's address out of the record before the module is called again.
        host.record.data = nullptr;
        // Releases what a keeping selector left, so the next case starts with an empty slot.
        if (host.slot != 0) host.Call(selectorWriteFinish);
        EXPECT_EQ(host.slot, 0);
        std::vector<std::string> lines = host.NewLogLines();
        // The first line belongs to the OptionsContinue call that made the State and the second to
        // the case itself. A keeping case adds a third from WriteFinish, hence at least two.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], SelectorLine(c.selector));
    }
}

TEST_F(ModuleTest, FailingSelectorReleasesTheState) {
    ASSERT_EQ(host.Call(selectorReadPrepare), noErr);
    ASSERT_TRUE(SlotHoldsState());
    // No file behind dataFork: ReadStart cannot read it.
    EXPECT_NE(host.Call(selectorReadStart), noErr);
    EXPECT_EQ(host.slot, 0);

    // The failure above emptied the slot, so this Prepare also shows that a new State can be made
    // afterwards.
    ASSERT_EQ(host.Call(selectorWritePrepare), noErr);
    host.record.imageMode = 99;  // no such mode
    EXPECT_NE(host.Call(selectorWriteStart), noErr);
    EXPECT_EQ(host.slot, 0);
}

TEST_F(ModuleTest, ForeignPointerInTheSlotIsReplaced) {
    char foreign[16] = "STPX not ours";
    // The slot holds a valid address whose memory is no State. The module has to tell the
    // difference, put a State of its own there and leave the old memory alone: it is an array on
    // the stack, so it must not be freed either.
    host.slot = (intptr_t)foreign;
    EXPECT_EQ(host.Call(selectorEstimateContinue), noErr);
    EXPECT_NE(host.slot, (intptr_t)foreign);
    EXPECT_TRUE(SlotHoldsState());
    EXPECT_STREQ(foreign, "STPX not ours");
}

TEST_F(ModuleTest, MissingAdvanceStateRefusesOnlyTheExchanges) {
    std::string good = WriteFile("good.sti", Header(0x28, 8));
    ASSERT_EQ(host.Call(selectorReadPrepare), noErr);
    intptr_t state = host.slot;
    host.record.advanceState = nullptr;
    // Drops the line ReadPrepare logged, so that the loop can compare the whole list with one
    // expected line.
    host.NewLogLines();
    for (int16_t selector : {selectorReadContinue, selectorWriteStart}) {
        SCOPED_TRACE(selector);
        EXPECT_EQ(host.Call(selector), errPlugInHostInsufficient);
        // Unlike the failures in FailingSelectorReleasesTheState, this refusal keeps the State,
        // and the second pass of the loop relies on that.
        EXPECT_EQ(host.slot, state);
        EXPECT_EQ(host.NewLogLines(), std::vector<std::string>{SelectorLine(selector)});
    }
    // Estimating, probing and finishing exchange no rows, so they have to work while advanceState
    // is still null.
    EXPECT_EQ(host.Call(selectorEstimateStart), noErr);
    std::string error;
    ASSERT_TRUE(host.OpenInput(good, &error)) << error;
    EXPECT_EQ(host.Call(selectorFilterFile), noErr);
    EXPECT_EQ(host.Call(selectorReadFinish), noErr);
    EXPECT_EQ(host.slot, 0);
}

TEST_F(ModuleTest, FilterFileProbesTheHeader) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t result;
        const char* line;  // the probe's log line, or null when none
    };
    // Exactly the 64 header bytes with no palette, the shortest file the probe accepts; one byte
    // less is refused.
    std::vector<uint8_t> exact = Header(0x28, 8);
    exact.resize(64);
    std::vector<uint8_t> short63 = exact;
    short63.resize(63);
    // The "other flags" rows set every bit except the low 0x17 (indexed) or 0x1B (RGB), so
    // unrelated bits must not cause a refusal. Bit 0x10 must: 0x04 at depth 16 is accepted, while
    // 0x14 is not. The depth has to suit the kind as well, as 0x04 with depth 8 shows.
    const Case cases[] = {
        {"indexed ETRLE", Header(0x28, 8), noErr, "FilterFile flags=00000028 depth=8 -> 0"},
        {"indexed, header only", exact, noErr, "FilterFile flags=00000028 depth=8 -> 0"},
        {"indexed, other flags", Header(0xFFFFFFE8, 8), noErr, "FilterFile flags=ffffffe8 depth=8 -> 0"},
        {"63 bytes", short63, formatCannotRead, nullptr},
        {"empty", {}, formatCannotRead, nullptr},
        {"16-bit RGB", Header(0x04, 16), noErr, "FilterFile flags=00000004 depth=16 -> 0"},
        {"16-bit RGB, other flags", Header(0xFFFFFFE4, 16), noErr, "FilterFile flags=ffffffe4 depth=16 -> 0"},
        {"16-bit RGB with ZLIB", Header(0x14, 16), formatCannotRead, "FilterFile flags=00000014 depth=16 -> -30501"},
        {"8-bit RGB", Header(0x04, 8), formatCannotRead, "FilterFile flags=00000004 depth=8 -> -30501"},
        {"ZLIB", Header(0x18, 8), formatCannotRead, "FilterFile flags=00000018 depth=8 -> -30501"},
        {"depth 4", Header(0x28, 4), formatCannotRead, "FilterFile flags=00000028 depth=4 -> -30501"},
        {"signature", Header(0x28, 8, "STCX"), formatCannotRead, "FilterFile flags=00000028 depth=8 -> -30501"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(host.OpenInput(WriteFile("probe.sti", c.bytes), &error)) << error;
        EXPECT_EQ(host.Call(selectorFilterFile), c.result);
        host.CloseFile();
        EXPECT_EQ(host.slot, 0);  // no State for a probe
        std::vector<std::string> expected = {SelectorLine(selectorFilterFile)};
        // A file shorter than the header leaves nothing to report, so those cases expect the
        // selector line alone.
        if (c.line != nullptr) expected.push_back(c.line);
        EXPECT_EQ(host.NewLogLines(), expected);
    }
    // No file at all.
    EXPECT_EQ(host.Call(selectorFilterFile), formatCannotRead);
    EXPECT_EQ(host.NewLogLines(), std::vector<std::string>{SelectorLine(selectorFilterFile)});
}

// 2,147,483,392 bytes, which fits an int32_t by itself but not once the other parts of the
// estimate are added.
int32_t HugeRevertSize(Handle) { return 0x7FFFFF00; }
int32_t SmallRevertSize(Handle) { return 1000; }

TEST_F(ModuleTest, EstimateStartBoundsTheFile) {
    struct Case {
        const char* name;
        int16_t columns, rows;
        bool revert;
        int32_t (*getSize)(Handle);
        int16_t procedures;  // numHandleProcs; -1: no suite
        // Expected maxDataBytes: 848 + rows + 2 * columns * rows, plus the revert handle's size
        // when it can be asked for. For 100 x 50 that is 848 + 50 + 10000 = 10898, and 11898 with
        // a handle of 1000. A larger sum stops at 2147483647.
        int32_t most;
    };
    // Six handle procedures are the fewest with which the size is asked for. With five, with no
    // suite or with a null size procedure the handle is left out of the sum and the call still
    // succeeds.
    const Case cases[] = {
        {"100 x 50", 100, 50, false, nullptr, 8, 10898},
        {"with a revert handle", 100, 50, true, SmallRevertSize, 8, 11898},
        {"revert handle, six procedures", 100, 50, true, SmallRevertSize, 6, 11898},
        {"revert handle, five procedures", 100, 50, true, SmallRevertSize, 5, 10898},
        {"revert handle, no handle procedures", 100, 50, true, SmallRevertSize, -1, 10898},
        {"revert handle, no size procedure", 100, 50, true, nullptr, 8, 10898},
        {"30000 x 30000", 30000, 30000, false, nullptr, 8, 1800030848},
        // 848 + 30000 + 1,800,000,000 + 2,147,483,392 exceeds 32 bits.
        {"30000 x 30000, huge revert handle", 30000, 30000, true, HugeRevertSize, 8, 2147483647},
        {"empty", 0, 0, false, nullptr, 8, 848},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change the revert handle and may remove the procedure suite, so each one begins
        // with a fresh record.
        host.ResetRecord();
        host.record.imageSize.h = c.columns;
        host.record.imageSize.v = c.rows;
        // The 4 bytes play no part in the result, because getSize answers for the handle with its
        // own number.
        if (c.revert) host.record.revertInfo = host.NewHandle(4);
        host.handleProcs.getSizeProc = c.getSize;
        host.handleProcs.numHandleProcs = c.procedures;
        if (c.procedures < 0) host.record.handleProcs = nullptr;
        // Any non-null address will do; it lets the check below prove that EstimateStart cleared
        // the field.
        host.record.data = &host;
        EXPECT_EQ(host.Call(selectorEstimatePrepare), noErr);
        EXPECT_EQ(host.Call(selectorEstimateStart), noErr);
        EXPECT_EQ(host.record.minDataBytes, 848);
        EXPECT_EQ(host.record.maxDataBytes, c.most);
        EXPECT_EQ((void*)host.record.data, nullptr);
        EXPECT_TRUE(SlotHoldsState());
        EXPECT_EQ(host.Call(selectorEstimateFinish), noErr);
        EXPECT_EQ(host.slot, 0);
        host.DropRevert();
    }
}

TEST_F(ModuleTest, LogIsEmptiedAboveOneMebibyte) {
    std::string line = SelectorLine(selectorOptionsContinue) + "\r\n";
    // One byte over the limit and exactly at it: 1048577 bytes are discarded before the new line
    // is written, whereas 1048576 are kept and the line follows them.
    for (size_t size : {(size_t)1048577, (size_t)1048576}) {
        SCOPED_TRACE(size);
        std::string error;
        ASSERT_TRUE(WriteFileBytes(host.LogPath(), std::vector<uint8_t>(size, 'x'), &error)) << error;
        ASSERT_EQ(host.Call(selectorOptionsContinue), noErr);
        std::string bytes = host.LogBytes();
        if (size > 1048576) {
            EXPECT_EQ(bytes, line);
        } else {
            ASSERT_EQ(bytes.size(), size + line.size());
            EXPECT_EQ(bytes.substr(size), line);
        }
    }
}

#ifndef _WIN32
// The temporary path with its separator may take 228 characters; with 229
// the module does not log at all.
TEST_F(ModuleTest, LogNeedsATemporaryPathOf228CharactersOrLess) {
    for (size_t length : {(size_t)229, (size_t)228}) {
        SCOPED_TRACE(length);
        // The length is part of the folder name, so the two passes use different folders and a log
        // from one cannot be mistaken for the other's.
        std::string path = dir + "/p" + std::to_string(length) + "/";
        while (path.size() < length) {
            size_t remaining = length - path.size();
            // Adds segments until the path has exactly the wanted length, each taking one more
            // character for its slash. With 100 left it adds 40 + 1, then 58 + 1. Taking 40 only
            // when more than 60 remain leaves at least 20, so the last segment is never empty.
            size_t segment = remaining > 60 ? 40 : remaining - 1;
            path += std::string(segment, 'd') + "/";
        }
        // Fails if the test's own folder is already too long for the wanted length.
        ASSERT_EQ(path.size(), length);
        std::filesystem::create_directories(path);
        ASSERT_EQ(setenv("TMPDIR", path.c_str(), 1), 0);
        // A path that is too long costs only the log; the call itself still succeeds.
        ASSERT_EQ(host.Call(selectorOptionsContinue), noErr);
        EXPECT_EQ(std::filesystem::exists(path + "sti_plugin.log"), length == 228);
    }
}
#endif

}  // namespace
