// What an edit through the editor's path changes: nothing for an unchanged
// page (the header's own bytes, every stream where it was, the page's
// stream as the file had it), and for an edited page only its stream, its
// table entry, the offsets after it and the header's size fields.
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "corpus_files.h"
#include "module_fixture.h"
#include "open_sequence.h"
#include "parsed_sti.h"
#include "sti_builder.h"
#include "table_order.h"

using sti_test::Bytes;
using sti_test::get_u16;
using sti_test::get_u32;
using sti_test::put_u16;
using sti_test::put_u32;
using sti_test::StiBuilder;

namespace {

const size_t kTable = 64 + 768;

// Table entry e of a file: (offset, length, width, height).
struct Entry {
    uint32_t offset, length;
    uint16_t width, height;
};

Entry EntryOf(const Bytes& file, uint32_t e) {
    const size_t at = kTable + 16 * (size_t)e;
    return Entry{get_u32(file, at), get_u32(file, at + 4), get_u16(file, at + 14), get_u16(file, at + 12)};
}

// Whether a file's streams lie in table order without gaps (table_order.h)
// and nothing follows the application data.
bool LiesInTableOrder(const Bytes& file) {
    sti_test::Parsed parsed(file);
    if (!parsed.ok) return false;
    const StiImage& image = parsed.image;
    const uint64_t end = kTable + 16 * (uint64_t)image.subImageCount + image.pixelDataSize + image.appDataSize;
    return sti_test::streams_in_table_order(image.subImages, image.subImageCount, image.pixelDataSize) &&
           file.size() == end;
}

// `file` with page `page`'s stream replaced by `stream` at `width` x
// `height`, as an edit must write it: the entries after the page that did
// not share an earlier stream move by the change in length, the header
// takes the new pixel section size, and the page's size where the header
// had it. The file lies in table order.
Bytes Spliced(const Bytes& file, uint32_t page, const Bytes& stream, uint16_t width, uint16_t height) {
    const uint32_t count = get_u16(file, 28);
    const size_t pixels = kTable + 16 * (size_t)count;
    const Entry old = EntryOf(file, page);
    const int64_t delta = (int64_t)stream.size() - old.length;
    Bytes out(file.begin(), file.begin() + (std::ptrdiff_t)(pixels + old.offset));
    out.insert(out.end(), stream.begin(), stream.end());
    out.insert(out.end(), file.begin() + (std::ptrdiff_t)(pixels + old.offset + old.length), file.end());
    put_u32(out, 8, (uint32_t)(get_u32(file, 8) + delta));
    if (get_u16(file, 22) == old.width && get_u16(file, 20) == old.height) {
        put_u16(out, 22, width);
        put_u16(out, 20, height);
    }
    for (uint32_t e = page + 1; e < count; ++e) {
        const size_t at = kTable + 16 * (size_t)e;
        if (get_u32(file, at) >= old.offset + old.length) put_u32(out, at, (uint32_t)(get_u32(file, at) + delta));
    }
    const size_t at = kTable + 16 * (size_t)page;
    put_u32(out, at + 4, (uint32_t)stream.size());
    put_u16(out, at + 12, height);
    put_u16(out, at + 14, width);
    return out;
}

Bytes Encoded(const Bytes& indices, uint16_t width, uint16_t height) {
    uint8_t* stream = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(sti_encode_page(indices.data(), width, height, &stream, &length, nullptr, 0), 1);
    Bytes bytes(stream, stream + length);
    free(stream);
    return bytes;
}

// Six entries in table order: page 0's stream cut as our encoder would not
// (a literal run in two pieces), an empty entry, page 2, page 3 whose
// stream entry 4 repeats, page 5; a header whose uninterpreted bytes are
// all set, and application data of 16 bytes a page.
Bytes SixEntries() {
    StiBuilder b;
    b.addSub(3, 2, {0x01, 5, 0x02, 6, 7, 0x00, 0x81, 0x02, 8, 9, 0x00}, 1, 2);
    b.addSub(0, 0, {}, 3, 4);
    b.addSub(4, 2, sti_test::etrle_encode(Bytes{9, 4, 12, 0, 1, 2, 3, 5}, 4, 2), 5, 6);
    const uint32_t shared = b.addSub(2, 2, sti_test::etrle_encode(Bytes{7, 0, 0, 7}, 2, 2), 7, 8);
    b.addEntry(b.table[shared].dataOffset, b.table[shared].dataLength, 2, 2);
    b.addSub(3, 1, {0x83}, 9, 10);  // a page of transparency whose row end is missing
    b.width = 640;
    b.height = 480;
    b.unpackedSize = 0x12345678;
    b.flags |= 0x100;
    for (int i = 0; i < 6 * 16; ++i) b.appData.push_back((uint8_t)(i * 7));
    Bytes file = b.build();
    for (int at : {12, 13, 14, 15, 30, 31, 32, 33, 40, 43, 45, 46, 47, 52, 60, 63}) file[(size_t)at] = (uint8_t)(at + 100);
    return file;
}

class UnchangedSaveTest : public ModuleTest {
protected:
    // Opens page `page` of `path`, lets `edit` change the document, saves.
    template <class Edit>
    Bytes EditAndSave(const std::string& path, uint32_t page, Edit edit) {
        std::string error;
        EXPECT_EQ(OpenStiFile(host, path, std::to_string(page).c_str(), &error), 0) << error;
        edit(host.document);
        EXPECT_EQ(host.RunSave(dir + "/out.sti", &error), 0) << error;
        return ReadBack(dir + "/out.sti");
    }
};

TEST_F(UnchangedSaveTest, AnUnchangedPageGivesTheFileBackByteForByte) {
    const Bytes file = SixEntries();
    ASSERT_TRUE(LiesInTableOrder(file));
    const std::string path = WriteFile("SIX.STI", file);
    for (uint32_t page : {0u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(EditAndSave(path, page, [](Document&) {}), file);
    }
    EXPECT_NE(host.LogBytes().find("WriteStart page unchanged: its stream is kept"), std::string::npos);
}

// First, middle and last page, painted (one pixel to another entry's
// colour) and grown by a column: only what the edit touches changes.
TEST_F(UnchangedSaveTest, AnEditChangesOnlyThePageItsEntryAndTheOffsetsAfterIt) {
    const Bytes file = SixEntries();
    const std::string path = WriteFile("SIX.STI", file);
    const Bytes palette = sti_test::test_palette();
    sti_test::Parsed in(file);
    ASSERT_TRUE(in.ok);
    for (uint32_t page : {0u, 2u, 5u}) {
        const Entry e = EntryOf(file, page);
        Bytes indices = in.Page(page);
        SCOPED_TRACE(page);
        {
            SCOPED_TRACE("painted");
            Bytes painted = indices;
            painted[0] = 40;
            const Bytes out = EditAndSave(path, page, [&](Document& d) {
                for (int p = 0; p < 3; ++p) *d.Sample(p, 0, 0) = palette[3 * 40 + p];
                *d.Sample(3, 0, 0) = 255;
            });
            EXPECT_EQ(out, Spliced(file, page, Encoded(painted, e.width, e.height), e.width, e.height));
        }
        {
            SCOPED_TRACE("grown");
            const uint16_t wider = (uint16_t)(e.width + 1);
            Bytes grown;
            for (uint16_t y = 0; y < e.height; ++y) {
                grown.insert(grown.end(), indices.begin() + y * e.width, indices.begin() + (y + 1) * e.width);
                grown.push_back(0);
            }
            const Bytes out = EditAndSave(path, page, [&](Document& d) {
                Document opened = d;
                ASSERT_TRUE(d.Reset(opened.mode, 8, 4, wider, e.height));
                d.transparencyPlane = 3;
                for (int p = 0; p < 4; ++p)
                    for (int y = 0; y < e.height; ++y) memcpy(d.Sample(p, y, 0), opened.Sample(p, y, 0), e.width);
            });
            EXPECT_EQ(out, Spliced(file, page, Encoded(grown, wider, e.height), wider, e.height));
        }
    }
}

// Whether another entry of the file repeats page `page`'s stream.
bool StreamShared(const Bytes& file, uint32_t page) {
    const Entry mine = EntryOf(file, page);
    for (uint32_t e = 0; e < get_u16(file, 28); ++e) {
        const Entry other = EntryOf(file, e);
        if (e != page && mine.length != 0 && other.offset == mine.offset && other.length == mine.length) return true;
    }
    return false;
}

// The first, middle and last page with a size of every real file whose
// streams lie in table order, its top left pixel painted opaque in another
// colour: the file changes only as Spliced says.
TEST_F(UnchangedSaveTest, RealFilesChangeOnlyThePaintedPage) {
    std::vector<std::string> paths = sti_test::corpus_files(STI_CORPUS_DIR);
    if (paths.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    for (const std::string& path : paths) {
        const Bytes file = ReadBack(path);
        sti_test::Parsed in(file);
        if (!in.ok || in.image.subImageCount == 0 || !LiesInTableOrder(file)) continue;
        const uint32_t count = in.image.subImageCount;
        for (uint32_t wanted : {0u, count / 2, count - 1}) {
            uint32_t page = wanted;
            while (page < count && (in.image.subImages[page].width == 0 || StreamShared(file, page))) ++page;
            if (page == count) continue;
            SCOPED_TRACE(sti_test::file_name(path) + " page " + std::to_string(page));
            const StiSubImage& e = in.image.subImages[page];
            Bytes indices = in.Page(page);
            // Another colour than the pixel's; the lowest entry 1..255 holds it.
            const uint8_t* palette = in.image.palette;
            int target = 1;
            while (target < 255 && memcmp(palette + 3 * target, palette + 3 * indices[0], 3) == 0) ++target;
            int lowest = 1;
            while (memcmp(palette + 3 * lowest, palette + 3 * target, 3) != 0) ++lowest;
            indices[0] = (uint8_t)lowest;
            const Bytes out = EditAndSave(path, page, [&](Document& d) {
                for (int p = 0; p < 3; ++p) *d.Sample(p, 0, 0) = palette[3 * target + p];
                *d.Sample(3, 0, 0) = 255;
            });
            ASSERT_EQ(out, Spliced(file, page, Encoded(indices, e.width, e.height), e.width, e.height));
        }
    }
}

// Every page of every real file, opened and saved unchanged: byte for byte
// where the file's streams lie in table order (16-bit files: always).
TEST_F(UnchangedSaveTest, RealFilesComeBackByteForByteAtEveryPage) {
    std::vector<std::string> paths = sti_test::corpus_files(STI_CORPUS_DIR);
    if (paths.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    int files = 0, pages = 0;
    for (const std::string& path : paths) {
        const Bytes file = ReadBack(path);
        sti_test::Parsed in(file);
        if (!in.ok) continue;
        const bool rgb16 = (in.image.flags & STI_RGB) != 0;
        if (!rgb16 && !LiesInTableOrder(file)) continue;
        ++files;
        const uint32_t count = in.image.subImageCount;
        for (uint32_t page = 0; page < (count == 0 ? 1 : count); ++page) {
            if (count != 0 && (in.image.subImages[page].width == 0 || in.image.subImages[page].height == 0))
                continue;
            SCOPED_TRACE(sti_test::file_name(path) + " page " + std::to_string(page));
            ASSERT_EQ(EditAndSave(path, page, [](Document&) {}), file);
            ++pages;
        }
    }
    EXPECT_GT(files, 0);
    printf("%d real files, %d pages saved unchanged, each byte for byte\n", files, pages);
}

}  // namespace
