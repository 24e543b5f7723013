// The host program's own side of the exchange: rows moved into and out of
// the document exactly where the record says, refused when they fall
// outside, and the injected faults.
#include <gtest/gtest.h>

#include <string.h>

#include "host.h"

namespace {

// A host in the middle of a read (or write) of a 3 x 2 document of 2 planes.
struct ExchangeSetup {
    Host host;
    uint8_t buffer[64];

    // The record's data pointer refers to this object's own buffer, so a setup must stay where it
    // was built; a copy's record would still point into the first one.
    explicit ExchangeSetup(int16_t selector) {
        // AdvanceState depends on the selector being served: it moves rows into the document for
        // ReadContinue, out of it for WriteStart, and refuses EstimateStart.
        host.currentSelector = selector;
        FormatRecord& r = host.record;
        r.imageMode = plugInModeRGBColor;
        r.depth = 8;
        r.planes = 2;
        r.imageSize.h = 3;
        r.imageSize.v = 2;
        // Must come after the mode, depth, planes and size are set, because the document gets its
        // shape from them: 3 * 2 * 2 = 12 bytes here.
        EXPECT_TRUE(host.TakeDocumentShape());
        // Each value gives away its position, so 103 in a result can only have come from byte 3.
        for (int i = 0; i < 64; ++i) buffer[i] = (uint8_t)(100 + i);
        r.data = buffer;
        // Top, left, bottom, right, with bottom and right exclusive.
        r.theRect = Rect{1, 0, 2, 3};  // the second row
        r.loPlane = 0;
        r.hiPlane = 1;
        // The byte for column x of plane p lies at 2 * x + p, so one row of both planes fills 6
        // bytes.
        r.colBytes = 2;  // planes interleaved in the buffer
        r.rowBytes = 6;
        r.planeBytes = 1;
    }
};

TEST(HostExchange, ReadMovesRowsIntoTheDocument) {
    ExchangeSetup s(selectorReadContinue);
    ASSERT_EQ(s.host.AdvanceState(), noErr) << s.host.exchangeError;
    // The document keeps whole planes one after the other. Plane 0 gets the even buffer bytes in
    // its second row and plane 1 the odd ones; the first rows stay zero, being outside the
    // rectangle.
    const std::vector<uint8_t> want = {0, 0, 0, 100, 102, 104, 0, 0, 0, 101, 103, 105};
    EXPECT_EQ(s.host.document.pixels, want);
}

TEST(HostExchange, WriteMovesRowsOutOfTheDocument) {
    ExchangeSetup s(selectorWriteStart);
    for (size_t i = 0; i < s.host.document.pixels.size(); ++i) s.host.document.pixels[i] = (uint8_t)i;
    memset(s.buffer, 0xEE, sizeof(s.buffer));
    ASSERT_EQ(s.host.AdvanceState(), noErr) << s.host.exchangeError;
    // The second row is 3, 4, 5 in plane 0 and 9, 10, 11 in plane 1, interleaved by the column
    // step of 2. The seventh byte still holds the filler, so nothing was written past the row.
    const uint8_t want[] = {3, 9, 4, 10, 5, 11, 0xEE};
    EXPECT_EQ(memcmp(s.buffer, want, sizeof(want)), 0);
}

TEST(HostExchange, RefusesWhatLiesOutsideTheDocument) {
    struct Case {
        const char* name;
        // Breaks one thing in an otherwise valid record, so that a refusal can have no other
        // cause.
        void (*spoil)(FormatRecord&);
    };
    const Case cases[] = {
        {"rect below", [](FormatRecord& r) { r.theRect.bottom = 3; }},
        {"rect right", [](FormatRecord& r) { r.theRect.right = 4; }},
        {"negative top", [](FormatRecord& r) { r.theRect.top = -1; }},
        {"inverted rect", [](FormatRecord& r) { r.theRect.left = 2, r.theRect.right = 1; }},
        {"plane beyond", [](FormatRecord& r) { r.hiPlane = 2; }},
        {"planes inverted", [](FormatRecord& r) { r.loPlane = 1, r.hiPlane = 0; }},
        {"no column step", [](FormatRecord& r) { r.colBytes = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int16_t selector : {selectorReadContinue, selectorWriteStart}) {
            // Built anew for each direction, because spoil changes the record.
            ExchangeSetup s(selector);
            c.spoil(s.host.record);
            EXPECT_EQ(s.host.AdvanceState(), hostBadExchange);
            EXPECT_FALSE(s.host.exchangeError.empty());
        }
    }
    // The record is valid here; the exchange is refused for its selector alone.
    ExchangeSetup outside(selectorEstimateStart);
    EXPECT_EQ(outside.host.AdvanceState(), hostBadExchange);
}

TEST(HostExchange, InjectedFaults) {
    ExchangeSetup s(selectorReadContinue);
    // Calls are counted from 1 and a failed one counts too: the second fails, the third works
    // again, and the total is 3.
    s.host.faults.advanceFailCall = 2;
    s.host.faults.advanceFailCode = userCanceledErr;
    EXPECT_EQ(s.host.AdvanceState(), noErr);
    EXPECT_EQ(s.host.AdvanceState(), userCanceledErr);
    EXPECT_EQ(s.host.AdvanceState(), noErr);
    EXPECT_EQ(s.host.advanceCalls, 3);

    Handle handle = s.host.NewHandle(10);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(s.host.HandleSize(handle), 10);
    s.host.faults.lockFails = true;
    EXPECT_EQ(s.host.LockHandle(handle), nullptr);
    s.host.faults.newHandleFails = true;
    EXPECT_EQ(s.host.NewHandle(10), nullptr);
    // The refused request adds nothing and the failed lock releases nothing, so the first handle
    // is the one still alive.
    EXPECT_EQ(s.host.LiveHandles(), 1);
    s.host.DisposeHandle(handle);
    s.host.DisposeHandle(handle);  // twice: ignored
    EXPECT_EQ(s.host.LiveHandles(), 0);
}

// The editor shows the module's text only with errReportString; for other
// codes it has a text of its own and drops whatever errorString holds.
TEST(HostReport, FailureTextIsWhatTheEditorShows) {
    Host host;
    const char message[] = "STI is not indexed.";
    // A length byte followed by the text without a terminator, here 19 and then the 19 characters.
    host.errorString[0] = (unsigned char)strlen(message);
    memcpy(host.errorString + 1, message, strlen(message));
    struct Case {
        int16_t result;
        const char* text;
    };
    // The message stays in errorString for all four rows, yet only errReportString may show it.
    // The code -5 has no text of its own and gets the general one.
    const Case cases[] = {
        {errReportString, "STI is not indexed."},
        {memFullErr, "there is not enough memory"},
        {formatCannotRead, "the file cannot be read"},
        {-5, "the module failed without saying why (--log shows its diagnostic log)"},
    };
    for (const Case& c : cases) EXPECT_EQ(host.FailureText(c.result), c.text) << c.result;
    // Length zero means no text, even though the old characters still follow it.
    host.errorString[0] = 0;
    EXPECT_EQ(host.FailureText(errReportString), "the module reported an error without saying what it was");
}

}  // namespace
