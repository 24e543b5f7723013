// Memory shortage at every allocation the module makes. Each scenario runs
// once with nothing failing (the reference), then again for k = 1, 2, ...
// with the k-th allocation of the module and the codec failing, until a run
// makes fewer than k allocations. Every run must either fail with a defined
// result (memFullErr, or a message the user sees) or succeed with exactly
// the reference's output; and whatever happens, the State and every block
// the module allocated are released, the host's handles balance, the revert
// handle the host holds is untouched and no file is written unless whole.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "plugin/state.h"
#include "sti_builder.h"
#include "tests/plugin/fake_host.h"

using namespace fake_host;
using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// What one run gave the host.
struct Outcome {
    int16_t result = 0;
    std::string message;  // errorString, when the result is errReportString
    intptr_t slot = 0;    // the data slot after the last selector
    Bytes output;         // the document and snapshot, or the file written
};

// The messages a memory shortage may reach the user with: the file block
// (the read reports it as unreadable) and the codec's own.
const std::set<std::string> kShortageMessages = {"cannot read the STI file", "Out of memory."};

// Runs `selectors` until one fails; the slot is the run's own.
int16_t RunSelectors(TestRecord& t, std::initializer_list<int16_t> selectors, intptr_t* slot) {
    int16_t result = 0;
    for (int16_t selector : selectors) {
        PluginMain(selector, &t.record, slot, &result);
        if (result != 0) break;
    }
    return result;
}

Bytes HandleBytes(Handle h) { return h == nullptr ? Bytes() : Block(h)->bytes; }

class AllocSweep : public ::testing::Test {
protected:
    void SetUp() override {
        dir = PrivateDirectory();
        SetEnv("STI_NO_UI", "1");
        SetEnv("STI_PAGE", "2");
    }
    void TearDown() override {
        SetEnv("STI_NO_UI", nullptr);
        SetEnv("STI_PAGE", nullptr);
    }

    // Opens `file` to the end (ReadPrepare .. ReadFinish): the document's
    // planes, then the snapshot the record holds.
    Outcome Open(TestRecord& t, const Bytes& file) {
        std::string path = dir + "/open.sti";
        EXPECT_TRUE(WriteBytes(path, file));
        Outcome o;
        Document document;
        host.document = &document;
        host.reading = true;
        intptr_t handle = OpenHostFile(path);
        t.record.dataFork = handle;
        o.result = RunSelectors(t, {selectorReadPrepare, selectorReadStart}, &o.slot);
        if (o.result == 0) {
            document.width = t.record.imageSize.h;
            document.height = t.record.imageSize.v;
            o.result = RunSelectors(t, {selectorReadContinue, selectorReadFinish}, &o.slot);
        }
        CloseHostFile(handle);
        host.reading = false;
        host.document = nullptr;
        for (const Bytes& plane : document.planes) o.output.insert(o.output.end(), plane.begin(), plane.end());
        Bytes snapshot = HandleBytes(t.record.revertInfo);
        o.output.insert(o.output.end(), snapshot.begin(), snapshot.end());
        return o;
    }

    // Saves the described document (WritePrepare .. WriteFinish): the file.
    Outcome Save(TestRecord& t) {
        std::string path = dir + "/save.sti";
        Outcome o;
        intptr_t handle = OpenHostFile(path, true);
        t.record.dataFork = handle;
        o.result =
            RunSelectors(t, {selectorWritePrepare, selectorWriteStart, selectorWriteContinue, selectorWriteFinish},
                         &o.slot);
        CloseHostFile(handle);
        o.output = ReadBytes(path);
        return o;
    }

    // Sweeps one scenario: `setup` prepares a fresh record (nothing fails
    // there), `run` is the part whose allocations fail in turn. Returns the
    // number of allocation points swept.
    long Sweep(const std::function<void(TestRecord&)>& setup, const std::function<Outcome(TestRecord&)>& run,
               bool writesFile) {
        Outcome reference;
        {
            TestRecord t;
            setup(t);
            failing_allocator::Arm(0);
            reference = run(t);
            failing_allocator::Disarm();
            EXPECT_EQ(reference.result, 0) << reference.message;
        }
        long points = 0;
        for (long k = 1;; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
            TestRecord t;
            setup(t);
            const Handle revertBefore = t.record.revertInfo;
            const Bytes snapshotBefore = HandleBytes(revertBefore);
            const int handlesBefore = handleCounters.created - handleCounters.disposed;
            failing_allocator::Arm(k);
            Outcome o = run(t);
            failing_allocator::Counts counts = failing_allocator::Disarm();
            o.message = t.Message();

            EXPECT_EQ(o.slot, 0) << "the State is released";
            EXPECT_EQ(counts.live, 0) << "every block the module allocated is freed";
            if (!counts.failed) {
                // Fewer than k allocations: this run failed nothing.
                EXPECT_EQ(o.result, 0);
                EXPECT_EQ(o.output, reference.output);
                break;
            }
            points = k;
            if (o.result == 0) {
                EXPECT_EQ(o.output, reference.output) << "a shortage absorbed gives the same result";
            } else if (o.result == errReportString) {
                EXPECT_EQ(kShortageMessages.count(o.message), 1u) << o.message;
            } else {
                EXPECT_EQ(o.result, memFullErr);
            }
            if (o.result != 0 && writesFile) {
                EXPECT_TRUE(o.output.empty()) << "no file is written";
            }
            // The host's handles: a save leaves the revert handle as it was;
            // an open that failed leaves none behind.
            if (revertBefore != nullptr) {
                EXPECT_EQ(t.record.revertInfo, revertBefore);
                EXPECT_EQ(HandleBytes(t.record.revertInfo), snapshotBefore);
                EXPECT_EQ(Block(t.record.revertInfo)->locked, 0);
                EXPECT_EQ(handleCounters.created - handleCounters.disposed, handlesBefore);
            } else if (o.result != 0) {
                EXPECT_EQ(t.record.revertInfo, nullptr);
                EXPECT_EQ(handleCounters.created - handleCounters.disposed, handlesBefore);
            }
            if (::testing::Test::HasFailure()) break;
        }
        return points;
    }

    std::string dir;
};

TEST_F(AllocSweep, OpenOfAMultiPageFile) {
    const Bytes file = sti_test::five_page_sprite();
    long points = Sweep([](TestRecord&) {}, [&](TestRecord& t) { return Open(t, file); }, false);
    RecordProperty("points", (int)points);
    EXPECT_GT(points, 5);
}

TEST_F(AllocSweep, OpenOfASinglePageFile) {
    StiBuilder b;
    b.addPage(5, 2, Bytes{1, 0, 3, 4, 5, 0, 0, 8, 9, 10});
    const Bytes file = b.build();
    long points = Sweep([](TestRecord&) {}, [&](TestRecord& t) { return Open(t, file); }, false);
    RecordProperty("points", (int)points);
    EXPECT_GT(points, 3);
}

// A 6 x 5 RGB document with a transparency plane: few colours, so the
// palette holds them exactly.
TEST_F(AllocSweep, SaveOfANewRgbDocument) {
    Document document(plugInModeRGBColor, 6, 5, 4, 255);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            document.SetColour(x, y, (uint8_t)(40 * x), (uint8_t)(50 * y), (uint8_t)(x * y));
            if ((x + y) % 4 == 0) document.At(3, x, y) = 0;
        }
    long points = Sweep([&](TestRecord& t) { t.Describe(document, 4, 3); },
                        [&](TestRecord& t) { return Save(t); }, true);
    RecordProperty("points", (int)points);
    EXPECT_GT(points, 3);
}

// A 20 x 16 RGB document of 300 colours with a transparency plane: the
// median cut, the colour census, the merging, the rounds of the refinement
// and the mapping by each colour's index found beforehand.
TEST_F(AllocSweep, SaveOfANewRgbDocumentOfManyColours) {
    Document document(plugInModeRGBColor, 20, 16, 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            document.SetColour(x, y, (uint8_t)(13 * x), (uint8_t)(16 * y), (uint8_t)(x * y));
            if (y == 15) document.At(3, x, y) = 0;
        }
    long points = Sweep([&](TestRecord& t) { t.Describe(document, 4, 3); },
                        [&](TestRecord& t) { return Save(t); }, true);
    RecordProperty("points", (int)points);
    EXPECT_GT(points, 10);
}

TEST_F(AllocSweep, SaveOfANewIndexedDocument) {
    Document document(plugInModeIndexedColor, 7, 3, 1, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) document.At(0, x, y) = (uint8_t)(x * 30 + y);
    long points = Sweep(
        [&](TestRecord& t) {
            for (int i = 0; i < 256; ++i) t.record.redLUT[i] = t.record.greenLUT[i] = t.record.blueLUT[i] = (uint8_t)i;
            t.record.transparentIndex = 30;
            t.Describe(document, 1, -1);
        },
        [&](TestRecord& t) { return Save(t); }, true);
    RecordProperty("points", (int)points);
    EXPECT_GT(points, 2);
}

// Page 2 of the five opened (nothing failing), one pixel painted, then
// saved with the snapshot: the other four pages are carried over.
TEST_F(AllocSweep, EditWithTheSnapshotAndKeptPages) {
    const Bytes file = sti_test::five_page_sprite();
    Document opened;
    long points = Sweep(
        [&](TestRecord& t) {
            ASSERT_EQ(Open(t, file).result, 0);
            opened = Document(plugInModeRGBColor, 4, 3, 4, 255);
            Bytes palette = sti_test::test_palette();
            const Bytes page{9, 4, 12, 0, 1, 2, 3, 5, 0, 0, 200, 201};
            for (int i = 0; i < 12; ++i)
                opened.SetColour(i % 4, i / 4, palette[3 * page[i]], palette[3 * page[i] + 1], palette[3 * page[i] + 2]);
            opened.SetColour(1, 1, 1, 2, 3);  // a colour the palette lacks
            t.Describe(opened, 4, 3);
        },
        [&](TestRecord& t) { return Save(t); }, true);
    RecordProperty("points", (int)points);
    EXPECT_GT(points, 5);
}

// A 16-bit file with application data: opened, and saved back with its
// version-4 snapshot as a grey document of another size.
TEST_F(AllocSweep, OpenAndSaveOfASixteenBitFile) {
    StiBuilder b = StiBuilder::rgb(3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000});
    b.appData = {'s', 'c', 'r'};
    const Bytes file = b.build();
    long openPoints = Sweep([](TestRecord&) {}, [&](TestRecord& t) { return Open(t, file); }, false);
    Document grey(plugInModeGrayScale, 4, 2, 1, 77);
    long savePoints = Sweep(
        [&](TestRecord& t) {
            ASSERT_EQ(Open(t, file).result, 0);
            t.Describe(grey, 1, -1);
        },
        [&](TestRecord& t) { return Save(t); }, true);
    RecordProperty("open points", (int)openPoints);
    RecordProperty("save points", (int)savePoints);
    EXPECT_GT(openPoints, 2);
    EXPECT_GT(savePoints, 1);
}

// Page 2 of the five, extended by a column: the snapshot of another size
// still keeps the other pages.
TEST_F(AllocSweep, EditOfAnotherSizeKeepsThePages) {
    const Bytes file = sti_test::five_page_sprite();
    Document wider(plugInModeRGBColor, 5, 3, 4, 255);
    long points = Sweep(
        [&](TestRecord& t) {
            ASSERT_EQ(Open(t, file).result, 0);
            t.Describe(wider, 4, 3);
        },
        [&](TestRecord& t) { return Save(t); }, true);
    RecordProperty("points", (int)points);
    EXPECT_GT(points, 5);
}

TEST_F(AllocSweep, Estimate) {
    long points = Sweep(
        [](TestRecord& t) {
            t.record.imageSize.h = 100;
            t.record.imageSize.v = 50;
        },
        [](TestRecord& t) {
            Outcome o;
            o.result = RunSelectors(t, {selectorEstimatePrepare, selectorEstimateStart, selectorEstimateFinish},
                                    &o.slot);
            o.output = {(uint8_t)(t.record.maxDataBytes & 0xFF), (uint8_t)(t.record.maxDataBytes >> 8)};
            return o;
        },
        false);
    RecordProperty("points", (int)points);
    EXPECT_GE(points, 1);
}

}  // namespace
