// The header bytes the format leaves uninterpreted: which ones each pixel
// form keeps, read from one file and put into another, and what is refused.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "sti/sti.h"
#include "sti_builder.h"

namespace {

using sti_test::Bytes;

// Every header byte a distinct value, then the fields that make the form.
Bytes source_header(uint32_t flags) {
    // The fill comes first, because the signature and the flags overwrite part of it.
    Bytes h(STI_HEADER_SIZE);
    // Over the 64 header bytes the values run from 0xA0 to 0xDF, so none wraps, repeats or is
    // zero. A byte copied to the wrong offset, or not copied at all, therefore shows up against
    // the mostly zero target.
    for (size_t i = 0; i < h.size(); ++i) h[i] = (uint8_t)(0xA0 + i);
    memcpy(h.data(), "STCI", 4);
    sti_test::put_u32(h, sti_test::STI_OFF_FLAGS, flags);
    return h;
}

// A header as a writer leaves it: all zero but the form's fields.
Bytes target_header(uint32_t flags) {
    Bytes h(STI_HEADER_SIZE, 0);
    memcpy(h.data(), "STCI", 4);
    sti_test::put_u32(h, sti_test::STI_OFF_FLAGS, flags);
    // A field that no form keeps gets a nonzero value here, so the test also notices if applying a
    // set clears or replaces it.
    sti_test::put_u16(h, sti_test::STI_OFF_WIDTH, 3);
    return h;
}

// Both ends of a range are included: {4, 7} yields 4, 5, 6 and 7.
std::set<size_t> offsets(std::initializer_list<std::pair<size_t, size_t>> ranges) {
    std::set<size_t> s;
    for (const auto& r : ranges)
        for (size_t i = r.first; i <= r.second; ++i) s.insert(i);
    return s;
}

// Each case reads the set from a patterned header, applies it to a nearly empty one and then
// checks every byte: those listed in kept must equal the source, the others must be as they were.
TEST(PreservedHeader, EachFormKeepsItsOwnBytesAndNoOthers) {
    struct Case {
        const char* form;
        uint32_t sourceFlags, targetFlags;
        uint32_t expectedForm;
        std::set<size_t> kept;  // byte offsets that move from source to target, flags aside
    } const cases[] = {
        {"indexed ETRLE", STI_INDEXED | STI_ETRLE | 0x41, 0x29, STI_FORM_INDEXED,
         offsets({{4, 7}, {12, 15}, {30, 43}, {45, 47}, {52, 63}})},
        {"indexed uncompressed", STI_INDEXED | 0x100, 0x28, STI_FORM_INDEXED,
         offsets({{4, 7}, {12, 15}, {30, 43}, {45, 47}, {52, 63}})},
        {"16-bit RGB", STI_RGB | 0x02, STI_RGB, STI_FORM_RGB16, offsets({{12, 15}, {24, 43}, {45, 47}, {52, 63}})},
        {"RGB wins over INDEXED", STI_RGB | STI_INDEXED, STI_RGB | STI_ETRLE, STI_FORM_RGB16,
         offsets({{12, 15}, {24, 43}, {45, 47}, {52, 63}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const Bytes source = source_header(c.sourceFlags);
        StiPreservedHeader kept;
        char error[256] = "";
        ASSERT_EQ(sti_read_preserved_header(source.data(), source.size(), &kept, error, sizeof error), 1) << error;
        EXPECT_EQ(kept.form, c.expectedForm);
        // The kept flags must hold no form bits, since applying a set that has one is refused (see
        // the next test).
        EXPECT_EQ(kept.flags, c.sourceFlags & ~STI_FORM_FLAGS);
        // Bytes 4 to 7 move with the indexed set but are not part of its count. Indexed: 4 + 14 +
        // 3 + 12 = 33, although 37 offsets are listed. RGB lists no offset 4, so nothing is taken
        // off: 4 + 20 + 3 + 12 = 39.
        EXPECT_EQ(sti_preserved_byte_count(kept.form), c.kept.size() - (c.kept.count(4) ? 4 : 0));

        Bytes target = target_header(c.targetFlags);
        // The set is applied in place, so the untouched bytes need a copy to be compared with.
        const Bytes before = target;
        ASSERT_EQ(sti_apply_preserved_header(&kept, target.data(), target.size(), error, sizeof error), 1) << error;
        for (size_t i = 0; i < STI_HEADER_SIZE; ++i) {
            // The flags word mixes bits of both headers and fits neither side of the comparison;
            // it is checked as a whole after the loop.
            if (i >= 16 && i < 20) continue;
            EXPECT_EQ(target[i], c.kept.count(i) ? source[i] : before[i]) << "offset " << i;
        }
        // Form bits stay the target's, because they describe the pixels that follow its header;
        // the remaining bits come from the source.
        EXPECT_EQ(sti_test::get_u32(target, sti_test::STI_OFF_FLAGS),
                  (c.targetFlags & STI_FORM_FLAGS) | (c.sourceFlags & ~STI_FORM_FLAGS));
    }
}

TEST(PreservedHeader, RefusesWhatWouldChangeTheFile) {
    const Bytes indexed = source_header(STI_INDEXED | STI_ETRLE);
    StiPreservedHeader kept;
    char error[256] = "";
    ASSERT_EQ(sti_read_preserved_header(indexed.data(), indexed.size(), &kept, error, sizeof error), 1);
    struct Case {
        const char* what;
        StiPreservedHeader kept;
        Bytes target;
        const char* message;
        bool readRefused;  // the target's own set cannot be read either
    };
    // Each copy is spoilt in a single respect, so that one check alone can account for the
    // refusal.
    StiPreservedHeader formFlag = kept, rgbSet = kept;
    formFlag.flags |= STI_ZLIB;
    rgbSet.form = STI_FORM_RGB16;
    Bytes notSti = target_header(0x28);
    notSti[0] = 'X';
    // In the first three cases the target is sound and only the pairing with the set is wrong, so
    // its own set can still be read. In the last three the target itself is at fault, and reading
    // fails as well.
    const Case cases[] = {
        {"a form bit among the kept flags", formFlag, target_header(0x28),
         "The kept STI flag bits would change the file's pixel form.", false},
        {"the RGB set for an indexed file", rgbSet, target_header(0x28),
         "The kept STI header bytes are for another pixel form.", false},
        {"the indexed set for an RGB file", kept, target_header(STI_RGB),
         "The kept STI header bytes are for another pixel form.", false},
        {"no signature", kept, notSti, "Not an STI file (missing STCI signature).", true},
        {"neither form", kept, target_header(STI_ETRLE), "STI has neither the RGB nor the INDEXED flag.", true},
        {"too short", kept, Bytes(63, 0), "File is too short to be an STI image.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call gets a copy, which leaves c.target as the reference: a refusal must not have
        // changed a single byte.
        Bytes target = c.target;
        EXPECT_EQ(sti_apply_preserved_header(&c.kept, target.data(), target.size(), error, sizeof error), 0);
        EXPECT_STREQ(error, c.message);
        EXPECT_EQ(target, c.target);
        StiPreservedHeader read;
        // This call writes to the same error buffer, so it has to come after the message has been
        // compared.
        EXPECT_EQ(sti_read_preserved_header(c.target.data(), c.target.size(), &read, error, sizeof error),
                  c.readRefused ? 0 : 1);
    }
}

// A file from sti_write_pages given a real file's set is that file's header
// again, byte for byte, where the parts agree.
TEST(PreservedHeader, WrittenFileTakesTheSetWhole) {
    sti_test::StiBuilder b;
    b.addPage(2, 1, Bytes{3, 0});
    b.width = 640;
    b.height = 480;
    // This is not the 2 x 1 of the page, and StiPagesInput has no field for it, so it can reach
    // the written file only through the kept set. The same goes for the extra flag bits below.
    b.unpackedSize = 6144000;
    b.flags |= 0x41;
    Bytes original = b.build();
    // All of these offsets lie in the ranges an indexed file keeps, several on their edges (12,
    // 30, 43, 45, 47, 52, 63). The largest value is 63 * 3 + 1 = 190, which fits a byte.
    const uint8_t marks[] = {12, 13, 30, 31, 32, 40, 43, 45, 47, 52, 63};
    for (uint8_t at : marks) original[at] = (uint8_t)(at * 3 + 1);

    StiPreservedHeader kept;
    char error[256] = "";
    ASSERT_EQ(sti_read_preserved_header(original.data(), original.size(), &kept, error, sizeof error), 1);
    // One opaque pixel, one transparent pixel and the end of the row: 0x01 0x03 0x81 0x00.
    const Bytes stream = sti_test::etrle_encode(Bytes{3, 0}, 2, 1);
    // The height stands before the width in this struct, so 1, 2 means a page 2 wide and 1 high.
    const StiKeptSubImage page{0, 0, 1, 2, stream.data(), (uint32_t)stream.size()};
    const Bytes palette = sti_test::test_palette();
    StiPagesInput in{palette.data(), &page, 1, nullptr, 0, 640, 480};
    uint8_t* out = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(sti_write_pages(&in, &out, &size, error, sizeof error), 1) << error;
    ASSERT_EQ(sti_apply_preserved_header(&kept, out, size, error, sizeof error), 1) << error;
    EXPECT_EQ(Bytes(out, out + size), original);
    // The caller owns the block that sti_write_pages returns.
    free(out);
}

}  // namespace
