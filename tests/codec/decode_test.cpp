// ETRLE acceptance rules, the main picture, 5-6-5 expansion, and the
// primary sub-image and canvas size queries.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <string>

#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// These constants also serve as identities. reference_decode returns these very pointers and
// decode_both_ways tells the outcomes apart by comparing pointers, so a message written out again
// as a second literal could be counted under the wrong outcome.
const char* const kWide = "STI ETRLE row is wider than its sub-image.";
const char* const kTruncated = "STI ETRLE literal run is truncated.";
const char* const kEnded = "STI ETRLE stream ended before the last row.";

// Owns a parsed record.
struct Parsed {
    // Filled by sti_parse and released once by the destructor. The helpers take p.image by
    // reference, so ownership stays with this object for the length of a test.
    StiImage image;
    explicit Parsed(const Bytes& file) {
        char error[256] = "";
        int ok = sti_parse(file.data(), file.size(), &image, error, sizeof error);
        // A fatal assertion expands to a return with a value and cannot stand in a constructor. A
        // refused file is therefore recorded as a failure and the test body still runs on.
        EXPECT_EQ(ok, 1) << error;
    }
    ~Parsed() { sti_free(&image); }
};

// Result of one decode call, copied out so that it outlives the record. Both planes hold one byte
// per pixel in row order; after a refusal the tests look only at ok and error.
struct Decoded {
    int ok;
    std::string error;
    Bytes indices;
    Bytes mask;
};

// Decodes into buffers pre-filled with garbage, so a pixel the decoder
// forgets to write shows up.
Decoded decode_sub(const StiImage& image, uint32_t index, size_t pixels) {
    // pixels must be the sub-image's width times height, since the decoder is told no buffer size.
    // The fill 0xCD can also occur as a genuine index, but the expected mask holds only 0 and 1,
    // so a skipped pixel still differs there.
    Decoded d{0, "", Bytes(pixels, 0xCD), Bytes(pixels, 0xCD)};
    char error[256] = "";
    d.ok = sti_decode_sub(&image, index, d.indices.data(), d.mask.data(), error, sizeof error);
    d.error = error;
    return d;
}

Decoded decode_stream(uint16_t width, uint16_t height, const Bytes& stream) {
    StiBuilder b;
    // The header gets a fixed size of 1 by 1 because sti_parse refuses a zero width or height
    // there, while the sub-image under test may be 0 wide or 0 high. The two sizes need not agree.
    b.width = b.height = 1;
    b.addSub(width, height, stream);
    Parsed p(b.build());
    // The cast comes before the product because two uint16_t values are multiplied as int, and
    // 65535 * 65535 does not fit a 32-bit int.
    return decode_sub(p.image, 0, (size_t)width * height);
}

// The expected mask follows from the indices alone: 1 for a non-zero index and 0 for index 0. A
// literal 0 therefore looks the same as a transparent pixel, and {1, 0, 0, 2} gives {1, 0, 0, 1}.
Bytes mask_of(const Bytes& indices) {
    Bytes m(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) m[i] = indices[i] != 0;
    return m;
}

// One row of the acceptance table. message decides how the row is read: when it is set, indices
// stays empty and is not compared.
struct StreamCase {
    const char* name;
    uint16_t width, height;
    Bytes stream;
    const char* message;  // null: success with `indices`
    Bytes indices;
};

// In a stream, 0x00 ends a row, 0x01 to 0x7F announces that many literal indices, and 0x80 + n
// skips n transparent pixels. At width 4 the bytes 82 02 07 08 00 give the row 0 0 7 8. The last
// row may lack its end byte, so an empty stream is a valid single row but too short for two. Where
// a literal is both cut short and too wide, truncation is reported.
const StreamCase kStreams[] = {
    {"empty stream, one row", 4, 1, {}, nullptr, {0, 0, 0, 0}},
    {"empty stream, two rows", 4, 2, {}, kEnded, {}},
    {"ends after first row", 4, 2, {0x82, 0x02, 0x07, 0x08, 0x00}, kEnded, {}},
    {"last row transparent, no end byte", 4, 2, {0x82, 0x02, 0x07, 0x08, 0x00, 0x84}, nullptr,
     {0, 0, 7, 8, 0, 0, 0, 0}},
    {"bytes after the last row ignored", 4, 2, {0x00, 0x00, 0x00, 0x00, 0x00}, nullptr, Bytes(8, 0)},
    {"garbage after the last row ignored", 1, 1, {0x01, 0x05, 0x00, 0x7F}, nullptr, {5}},
    {"last row without end byte", 4, 2, {0x01, 0x05, 0x00, 0x01, 0x06}, nullptr, {5, 0, 0, 0, 6, 0, 0, 0}},
    {"same stream, three rows", 4, 3, {0x01, 0x05, 0x00, 0x01, 0x06}, kEnded, {}},
    {"transparent past width at end of row", 4, 1, {0x85, 0x00}, kWide, {}},
    {"literal past width", 4, 1, {0x85, 0x01, 0x09}, kWide, {}},
    {"transparent past width at stream end", 2, 1, {0x81, 0x81, 0x81}, kWide, {}},
    {"truncation tested before width", 2, 1, {0x05, 0x01, 0x02, 0x03}, kTruncated, {}},
    {"truncated after overlong transparent run", 2, 1, {0x85, 0x03, 0x01}, kTruncated, {}},
    {"literal holding index 0", 4, 1, {0x02, 0x01, 0x00}, nullptr, {1, 0, 0, 0}},
    {"0x80 runs anywhere", 3, 2, {0x80, 0x01, 0x04, 0x80, 0x80, 0x02, 0x05, 0x06, 0x80, 0x00, 0x80, 0x80}, nullptr,
     {4, 5, 6, 0, 0, 0}},
    {"row filled exactly, no end byte", 2, 1, {0x02, 0x03, 0x04}, nullptr, {3, 4}},
    {"transparent then literal", 5, 1, {0x83, 0x02, 0x09, 0x0A, 0x00}, nullptr, {0, 0, 0, 9, 10}},
    {"literal then transparent then literal", 5, 1, {0x01, 0x01, 0x82, 0x02, 0x02, 0x03}, nullptr, {1, 0, 0, 2, 3}},
    {"transparent filling the row", 4, 1, {0x84, 0x00}, nullptr, {0, 0, 0, 0}},
    {"overlong run behind an in-range literal", 3, 1, {0x01, 0x01, 0x83}, kWide, {}},
    {"second row too wide", 2, 2, {0x00, 0x03, 1, 2, 3}, kWide, {}},
    {"height 0 ignores any stream", 3, 0, {0x7F, 0x85}, nullptr, {}},
    {"width 0, rows of end bytes", 0, 2, {0x00, 0x00}, nullptr, {}},
    {"width 0, empty runs", 0, 1, {0x80, 0x00}, nullptr, {}},
    {"width 0, one transparent pixel", 0, 1, {0x81, 0x00}, kWide, {}},
    {"width 0, one literal pixel", 0, 1, {0x01, 0x01}, kWide, {}},
};

TEST(DecodeSub, EtrleAcceptanceRules) {
    for (const StreamCase& c : kStreams) {
        SCOPED_TRACE(c.name);
        Decoded d = decode_stream(c.width, c.height, c.stream);
        if (c.message != nullptr) {
            EXPECT_EQ(d.ok, 0);
            EXPECT_EQ(d.error, c.message);
            continue;
        }
        // ASSERT leaves the whole test, so an unexpected refusal also skips the table rows after
        // it. The planes would hold only filler or partial data and are not worth comparing.
        ASSERT_EQ(d.ok, 1) << d.error;
        EXPECT_EQ(d.indices, c.indices);
        EXPECT_EQ(d.mask, mask_of(c.indices));
    }
}

// A stream holds a page exactly when it decodes to it: every readable
// stream of the table matches its decoded indices and nothing with one index
// changed; an unreadable one matches nothing. Random streams hold the same
// against the decoder.
TEST(StreamMatches, HoldsExactlyWhenTheDecoderAgrees) {
    // Takes the decoder's answer as the truth for one stream and puts the same stream to
    // sti_stream_matches. Callers pass non-zero sizes, so there is at least one pixel to alter.
    auto check = [](const Bytes& stream, uint16_t width, uint16_t height) {
        Decoded d = decode_stream(width, height, stream);
        const size_t n = (size_t)width * height;
        // An empty stream is passed as a null pointer with length 0, which the matcher has to
        // accept: for a page one row high this is still a readable stream, matching a page of
        // zeros.
        const uint8_t* bytes = stream.empty() ? nullptr : stream.data();
        const uint32_t length = (uint32_t)stream.size();
        if (!d.ok) {
            // A refused stream has no decoded page to offer, so a page of zeros stands for the
            // candidates. It is what the transparent part of a stream would give.
            EXPECT_EQ(sti_stream_matches(bytes, length, width, height, Bytes(n, 0).data()), 0);
            return;
        }
        EXPECT_EQ(sti_stream_matches(bytes, length, width, height, d.indices.data()), 1);
        for (size_t i = 0; i < n; ++i) {
            Bytes other = d.indices;
            // The value XORed in runs from 1 to 7 and is never 0, so exactly this pixel changes.
            // Pixel 0 is flipped with 1, pixel 6 with 7 and pixel 7 with 1 again.
            other[i] ^= (uint8_t)(1 + i % 7);
            EXPECT_EQ(sti_stream_matches(bytes, length, width, height, other.data()), 0) << "pixel " << i;
        }
    };
    for (const StreamCase& c : kStreams) {
        if (c.width == 0 || c.height == 0) continue;
        SCOPED_TRACE(c.name);
        check(c.stream, c.width, c.height);
    }
    std::mt19937 rng(77);
    auto below = [&rng](uint32_t n) { return (uint32_t)(rng() % n); };
    // HasFailure also sees failures from the table above, so the random part starts only after a
    // good table and stops at the first bad stream, whose iteration number is in the trace.
    for (int iteration = 0; iteration < 3000 && !HasFailure(); ++iteration) {
        const uint16_t w = (uint16_t)(1 + below(6)), h = (uint16_t)(1 + below(4));
        Bytes s;
        const uint32_t pieces = below(10);
        for (uint32_t i = 0; i < pieces; ++i) {
            const uint32_t kind = below(3);
            if (kind == 0) s.push_back(0x00);
            else if (kind == 1) s.push_back((uint8_t)(0x80 | below(4)));
            else {
                const uint32_t n = 1 + below(3);
                s.push_back((uint8_t)n);
                // About one literal in six may get fewer bytes than it announces. It is truncated
                // only if the stream runs out: with n = 3 and one byte written, a following 0x00
                // and 0x82 are taken as its other two pixels.
                const uint32_t body = below(6) == 0 ? below(n + 1) : n;
                // Only the values 0 to 2 are used, so literal zeros are frequent and have to match
                // just as transparent pixels do.
                for (uint32_t k = 0; k < body; ++k) s.push_back((uint8_t)below(3));
            }
        }
        SCOPED_TRACE(iteration);
        check(s, w, h);
    }
}

// Transparent runs add up past any 8- or 16-bit counter: 600 runs of 127
// pixels wrap a 16-bit column to 10664, inside a width of 65535.
TEST(DecodeSub, ManyTransparentRunsAreCaughtByTheWidthTest) {
    Bytes stream(600, 0xFF);
    stream.push_back(0x00);
    // The true total is 600 * 127 = 76200, which is above 65535. By the rules in reference_decode
    // the width is tested at the closing 0x00, after all the runs have been added up.
    Decoded d = decode_stream(65535, 1, stream);
    EXPECT_EQ(d.ok, 0);
    EXPECT_EQ(d.error, kWide);
}

TEST(DecodeSub, DecodesEveryPageOfAMultiPageFileAndSharedStreams) {
    std::mt19937 rng(7);
    StiBuilder b;
    std::vector<Bytes> pages;
    // 200 and 130 exceed the 127 pixels one run can cover, so those rows need several runs. The 0
    // by 4 page has rows but no pixels and must still decode.
    const uint16_t sizes[][2] = {{13, 7}, {1, 1}, {200, 3}, {0, 4}, {130, 2}};
    for (const auto& s : sizes) {
        Bytes page((size_t)s[0] * s[1]);
        // About a third of the pixels are forced to 0, so that transparent stretches alternate
        // with literals of arbitrary value.
        for (uint8_t& v : page) v = rng() % 3 == 0 ? 0 : (uint8_t)rng();
        b.addPage(s[0], s[1], page);
        pages.push_back(page);
    }
    b.addEntry(b.table[2].dataOffset, b.table[2].dataLength, 200, 3);  // shares page 2's bytes
    // The expected pages are kept in table order. The shared entry is index 5 and must decode to
    // the same pixels as index 2.
    pages.push_back(pages[2]);
    Parsed p(b.build());
    for (uint32_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        Decoded d = decode_sub(p.image, i, pages[i].size());
        ASSERT_EQ(d.ok, 1) << d.error;
        EXPECT_EQ(d.indices, pages[i]);
        EXPECT_EQ(d.mask, mask_of(pages[i]));
    }
}

TEST(DecodeSub, RefusesIndexBeyondTableAndNonEtrleImages) {
    StiBuilder etrle;
    // With two entries, index 2 is the first one out of range, which catches a test that uses <=
    // in place of <.
    etrle.addSub(1, 1, {0x01, 0x01});
    etrle.addSub(1, 1, {0x01, 0x02});
    StiBuilder raw = StiBuilder::uncompressed(1, 1, {1});
    StiBuilder rgb = StiBuilder::rgb(1, 1, {0xFFFF});
    struct Case {
        const char* name;
        Bytes file;
        uint32_t index;
    } cases[] = {
        {"index = count", etrle.build(), 2},
        {"largest index", etrle.build(), 0xFFFFFFFF},
        {"uncompressed", raw.build(), 0},
        {"rgb", rgb.build(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.file);
        // One pixel of buffer is enough, since each picture here is 1 by 1 and each call has to be
        // refused.
        Decoded d = decode_sub(p.image, c.index, 1);
        EXPECT_EQ(d.ok, 0);
        // One message covers both reasons, an index outside the table and an image that has no
        // ETRLE table.
        EXPECT_EQ(d.error, "STI sub-image is not ETRLE indexed.");
    }
}

// The decoders and queries only read the record.
TEST(DecodeSub, LeavesTheRecordUnchanged) {
    // The first stream fills its row of 3 exactly and the second skips 4 pixels in a width of 3,
    // so both the successful and the refusing path run against the same record.
    StiBuilder b;
    b.addSub(3, 1, {0x83, 0x00});
    b.addSub(3, 1, {0x84, 0x00});
    Parsed p(b.build());
    // A plain member copy that shares the buffers with p.image. It owns nothing and must not be
    // passed to sti_free.
    StiImage before = p.image;
    uint8_t indices[3], mask[3];
    uint16_t w, h;
    EXPECT_EQ(sti_decode_sub(&p.image, 0, indices, mask, nullptr, 0), 1);
    EXPECT_EQ(sti_decode_sub(&p.image, 1, indices, mask, nullptr, 0), 0);
    EXPECT_EQ(sti_decode_indexed(&p.image, indices, mask, nullptr, 0), 1);
    EXPECT_EQ(sti_primary_sub(&p.image), 0);
    sti_canvas_size(&p.image, &w, &h);
    // Compares the fields and the pointer values themselves; the bytes behind the pointers are not
    // looked at.
    EXPECT_EQ(memcmp(&before, &p.image, sizeof before), 0);
}

// The straightforward reading of the ETRLE rules: zero-fill, then one pass.
// The codec fills only what the stream leaves uncovered; both must agree
// byte for byte on every stream.
const char* reference_decode(const Bytes& s, uint32_t w, uint32_t h, uint8_t* indices, uint8_t* mask) {
    if (h == 0) return nullptr;
    for (size_t i = 0; i < (size_t)w * h; ++i) indices[i] = mask[i] = 0;
    size_t pos = 0;
    uint64_t r = 0, c = 0;
    // An empty stream counts as row 0 left open. With r = 0 the test holds only for a height of 1,
    // since height 0 has already returned.
    if (s.empty()) return r + 1 >= h ? nullptr : kEnded;
    for (;;) {
        // pos is below s.size() whenever the loop comes round: the end-of-row and transparent
        // branches leave on the last byte, and the literal branch leaves once its pixels reach the
        // end.
        uint8_t b = s[pos++];
        bool last = pos == s.size();
        if (b == 0) {
            // Transparent runs only move c, so their width is judged here, at the end of the
            // stream, or by the next literal. At width 4 the bytes 85 00 arrive with c = 5 and are
            // refused.
            if (c > w) return kWide;
            if (last) break;
            // Comes after the test for the last byte, so r advances only when more bytes follow.
            // Once the last row is closed the remaining bytes are not examined, whatever they
            // hold.
            if (++r == h) return nullptr;
            c = 0;
        } else if (b >= 0x80) {
            c += b & 0x7F;
            if (last) {
                if (c > w) return kWide;
                break;
            }
        } else {
            // Tested before the width, which fixes the message when both faults are present: at
            // width 2 the bytes 05 01 02 03 announce five pixels, hold three, and are reported as
            // truncated.
            if (s.size() - pos < b) return kTruncated;
            // c still includes any overlong transparent run before this literal, so the check must
            // precede the writes to keep them inside the row. At width 4, 0x85 followed by one
            // literal gives 5 + 1 > 4.
            if (c + b > w) return kWide;
            for (uint32_t k = 0; k < b; ++k) {
                indices[r * w + c + k] = s[pos + k];
                mask[r * w + c + k] = s[pos + k] != 0;
            }
            pos += b;
            c += b;
            if (pos == s.size()) break;
        }
    }
    // Reached when the stream stops inside a row or right at its end byte, with r the index of
    // that row. For 01 05 00 01 06, r is 1: enough for height 2, too little for height 3.
    return r + 1 >= h ? nullptr : kEnded;
}

// Decodes the stream with the codec and the straightforward decoder: both
// must refuse it with the same message or give the same planes. Returns the
// outcome: 0 decoded, 1 too wide, 2 truncated, 3 ended early.
int decode_both_ways(const Bytes& s, uint16_t w, uint16_t h) {
    Bytes refIndices((size_t)w * h), refMask((size_t)w * h);
    const char* expected = reference_decode(s, w, h, refIndices.data(), refMask.data());
    Decoded d = decode_stream(w, h, s);
    if (expected != nullptr) {
        EXPECT_EQ(d.ok, 0);
        EXPECT_EQ(d.error, expected);
        // Compares pointers, not text, which works because reference_decode hands back the
        // constants themselves. The outcome follows the reference even when the codec disagreed,
        // and callers look at HasFailure afterwards.
        return expected == kWide ? 1 : expected == kTruncated ? 2 : 3;
    }
    EXPECT_EQ(d.ok, 1) << d.error;
    EXPECT_EQ(d.indices, refIndices);
    EXPECT_EQ(d.mask, refMask);
    return 0;
}

// Streams made of plausible pieces (short runs, end bytes, a rare long run)
// so that both successes and every failure come up often.
TEST(DecodeSub, MatchesTheStraightforwardDecoderOnRandomStreams) {
    std::mt19937 rng(12345);
    int outcomes[4] = {};
    // Each draw is its own statement so the sequence does not depend on
    // the compiler's evaluation order.
    auto below = [&rng](uint32_t n) { return (uint32_t)(rng() % n); };
    for (int iteration = 0; iteration < 10000; ++iteration) {
        // Widths run from 0 to 8 and heights from 0 to 4, so empty pages and rows without pixels
        // are part of the mix.
        uint16_t w = (uint16_t)below(9);
        uint16_t h = (uint16_t)below(5);
        Bytes s;
        uint32_t pieces = below(12);
        for (uint32_t i = 0; i < pieces; ++i) {
            uint32_t kind = below(4);
            // Drawn for end bytes too, where it goes unused. Moving it into the branches would
            // shift the random sequence and with it the outcome counts checked at the end.
            bool rare = below(8) == 0;
            if (kind == 0) {
                s.push_back(0x00);
            } else if (kind == 1) {
                s.push_back((uint8_t)(0x80 | below(rare ? 128 : 5)));
            } else {
                // Kinds 2 and 3 both land here, so half the pieces are literals. The usual length
                // is 1 to 4 and the rare one goes up to 127, far beyond any width drawn above.
                uint32_t n = 1 + below(rare ? 127 : 4);
                s.push_back((uint8_t)n);
                uint32_t body = below(8) == 0 ? below(n + 1) : n;  // sometimes cut short
                for (uint32_t k = 0; k < body; ++k) {
                    bool zero = below(3) == 0;
                    s.push_back(zero ? 0 : (uint8_t)(1 + below(255)));
                }
            }
        }
        SCOPED_TRACE(iteration);
        outcomes[decode_both_ways(s, w, h)]++;
        if (HasFailure()) return;
    }
    // The seed is fixed, so the counts repeat from run to run. A change to the generator that
    // starves one of the four outcomes fails here instead of quietly testing less.
    for (int n : outcomes) EXPECT_GT(n, 100) << "an outcome was hardly exercised";
}

// Pages big enough for the decoder's whole-chunk writes, from streams built
// row by row: runs of every length up to 127 (so they start and end anywhere
// in a 16-pixel chunk), literals holding index 0, rows ended early or bare
// (a lone end-of-row byte), rows filled exactly, the odd 0x80 run or run past
// the row's end, and every kind of ending (last end-of-row byte missing,
// bytes after the last row, the stream cut anywhere). Width 1 and widths
// around the chunk sizes put row and page ends at every offset.
TEST(DecodeSub, MatchesTheStraightforwardDecoderOnLargerPages) {
    std::mt19937 rng(20250611);
    auto below = [&rng](uint32_t n) { return (uint32_t)(rng() % n); };
    const uint16_t widths[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 34, 63, 64, 65, 127, 128, 129, 255, 300};
    int outcomes[4] = {};
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const uint16_t w = widths[below(sizeof widths / sizeof widths[0])];
        // Every fourth page may have up to 60 rows, the others at most 6, which keeps 3000
        // iterations affordable.
        const uint16_t h = (uint16_t)(1 + below(iteration % 4 == 0 ? 60 : 6));
        // Each of the three limits is chosen about a third of the time: 127 directly, then 40 or 8
        // with equal chance from the remaining two thirds.
        const uint32_t longest = below(3) == 0 ? 127 : below(2) == 0 ? 40 : 8;
        Bytes s;
        // About one stream in eight carries one or two rows more than the page has, which the
        // decoders must ignore as bytes after the last row.
        const uint32_t rows = h + (below(8) == 0 ? 1 + below(2) : 0);
        for (uint32_t r = 0; r < rows; ++r) {
            const bool bare = below(10) == 0;
            for (uint32_t x = 0; !bare && x < w;) {
                const uint32_t left = w - x;
                uint32_t n = below(6) == 0 ? left : 1 + below(longest);
                // A run length has only seven bits, so a row of 300 pixels needs at least three
                // runs even when the remainder is asked for.
                if (n > 127) n = 127;
                if (n > left && below(50) != 0) n = left;  // seldom past the row's end
                if (below(40) == 0) break;                    // a row ended early
                if (below(60) == 0) {
                    s.push_back(0x80);
                    // An empty run covers nothing, so x stays put and the loop draws again for the
                    // same position.
                    continue;
                }
                if (below(2) == 0) {
                    s.push_back((uint8_t)(0x80 | n));
                } else {
                    s.push_back((uint8_t)n);
                    for (uint32_t k = 0; k < n; ++k) s.push_back(below(4) == 0 ? 0 : (uint8_t)(1 + below(255)));
                }
                // If the rare overlong run was kept, x now exceeds w, and the loop ends with the
                // row too wide.
                x += n;
            }
            s.push_back(0x00);
        }
        const uint32_t ending = below(8);
        if (ending == 0 && !s.empty()) s.pop_back();  // the last end-of-row byte missing
        // Shortens the stream to anything from nothing to its full length, so the cut can fall
        // inside a literal, between runs or after an end byte.
        if (ending == 1) s.resize(below((uint32_t)s.size() + 1));
        SCOPED_TRACE("iteration " + std::to_string(iteration) + ": " + std::to_string(w) + " x " + std::to_string(h));
        outcomes[decode_both_ways(s, w, h)]++;
        if (HasFailure()) return;
    }
    EXPECT_GT(outcomes[0], 1500) << "too few streams decoded";
    // The bar is lower than in the small-page test because these streams are mostly well formed,
    // with more than half of them required to decode.
    for (int n : outcomes) EXPECT_GT(n, 30) << "an outcome was hardly exercised";
}

TEST(DecodeIndexed, DecodesThePrimarySubImage) {
    StiBuilder b;
    b.width = 640;
    b.height = 480;
    // The first two sub-images have no pixels, one for lack of width and one for lack of height.
    // The primary is the first with both, index 2, and the canvas takes its 3 by 3 size rather
    // than the header's 640 by 480.
    b.addSub(0, 5, {0x00, 0x00, 0x00, 0x00, 0x00});
    b.addSub(7, 0, {});
    // Row 0 is a literal 1 and an end byte, row 1 skips one pixel and writes 2, row 2 skips two
    // and writes 3 without an end byte. The result is a diagonal.
    b.addSub(3, 3, {0x01, 0x01, 0x00, 0x81, 0x01, 0x02, 0x00, 0x82, 0x01, 0x03});
    Parsed p(b.build());
    EXPECT_EQ(sti_primary_sub(&p.image), 2);
    uint16_t w = 0, h = 0;
    sti_canvas_size(&p.image, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    Bytes indices(9, 0xCD), mask(9, 0xCD);
    char error[256] = "";
    ASSERT_EQ(sti_decode_indexed(&p.image, indices.data(), mask.data(), error, sizeof error), 1) << error;
    EXPECT_EQ(indices, (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3}));
    EXPECT_EQ(mask, mask_of(indices));
}

TEST(DecodeIndexed, ReportsTheBrokenPrimaryStream) {
    StiBuilder b;
    b.addSub(2, 1, {0x83, 0x00});
    // This second sub-image would decode. The call must still report the fault in the first
    // non-empty one and not move on to the next.
    b.addSub(2, 1, {0x00});
    Parsed p(b.build());
    uint8_t indices[2], mask[2];
    char error[256] = "";
    EXPECT_EQ(sti_decode_indexed(&p.image, indices, mask, error, sizeof error), 0);
    EXPECT_STREQ(error, kWide);
}

TEST(DecodeIndexed, Refusals) {
    StiBuilder allEmpty;
    allEmpty.width = 4;
    allEmpty.height = 2;
    allEmpty.addSub(0, 3, {});
    allEmpty.addSub(5, 0, {});
    // Seven bytes for eight pixels. Parsing accepts this because the declared section is all
    // there; the comparison with width times height is made on decoding.
    StiBuilder shortRaw = StiBuilder::uncompressed(4, 2, {1, 2, 3, 4, 5, 6, 7});
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"rgb", StiBuilder::rgb(1, 1, {0}).build(), "STI is not indexed."},
        {"all sub-images empty", allEmpty.build(), "ETRLE STI has no non-empty sub-image."},
        {"uncompressed too short", shortRaw.build(), "Uncompressed STI pixel data is too short."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.file);
        uint8_t indices[8], mask[8];
        char error[256] = "";
        EXPECT_EQ(sti_decode_indexed(&p.image, indices, mask, error, sizeof error), 0);
        EXPECT_STREQ(error, c.message);
    }
}

TEST(DecodeIndexed, CopiesUncompressedPixelsAndIgnoresTheRest) {
    // The pixel section holds ten bytes for a 4 by 2 picture, so the two 9s at the end must not
    // reach the eight-byte planes.
    StiBuilder b = StiBuilder::uncompressed(4, 2, {1, 0, 3, 4, 0, 0, 255, 8, 9, 9});
    Parsed p(b.build());
    Bytes indices(8, 0xCD), mask(8, 0xCD);
    ASSERT_EQ(sti_decode_indexed(&p.image, indices.data(), mask.data(), nullptr, 0), 1);
    EXPECT_EQ(indices, (Bytes{1, 0, 3, 4, 0, 0, 255, 8}));
    EXPECT_EQ(mask, (Bytes{1, 0, 1, 1, 0, 0, 1, 1}));
}

// RGB wins when parsing; decode_indexed looks only at INDEXED and ETRLE, so
// the 16-bit data are taken as indices.
TEST(DecodeIndexed, RgbAndIndexedFlagsTogether) {
    // The values are stored low byte first, so the section reads 00 01 02 03. A 2 by 1 indexed
    // picture takes the first two bytes, indices 0 and 1.
    StiBuilder b = StiBuilder::rgb(2, 1, {0x0100, 0x0302});
    b.flags |= STI_INDEXED;
    Parsed p(b.build());
    uint8_t indices[2], mask[2];
    ASSERT_EQ(sti_decode_indexed(&p.image, indices, mask, nullptr, 0), 1);
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[1], 1);
}

TEST(Query, PrimarySubImageAndCanvasSize) {
    // With no usable sub-image the canvas falls back to the header's size, here 640 by 480.
    StiBuilder allEmpty;
    allEmpty.width = 640;
    allEmpty.height = 480;
    allEmpty.addSub(0, 5, {});
    allEmpty.addSub(7, 0, {});
    StiBuilder first;
    first.width = 10;
    first.height = 10;
    first.addSub(5, 6, {});
    first.addSub(3, 3, {});
    StiBuilder raw = StiBuilder::uncompressed(4, 2, Bytes(8, 1));
    StiBuilder rgb = StiBuilder::rgb(3, 1, {1, 2, 3});
    rgb.flags |= STI_INDEXED | STI_ETRLE;  // no table is read for RGB files
    struct Case {
        const char* name;
        Bytes file;
        int32_t primary;
        uint16_t width, height;
    } cases[] = {
        {"all empty", allEmpty.build(), -1, 640, 480},
        {"first non-empty wins", first.build(), 0, 5, 6},
        {"uncompressed", raw.build(), -1, 4, 2},
        {"rgb", rgb.build(), -1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.file);
        EXPECT_EQ(sti_primary_sub(&p.image), c.primary);
        uint16_t w = 0, h = 0;
        sti_canvas_size(&p.image, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    StiImage zero;
    memset(&zero, 0, sizeof zero);
    // A zeroed record, which is also what sti_free leaves behind, can be queried and reports no
    // primary sub-image.
    EXPECT_EQ(sti_primary_sub(&zero), -1);
}

TEST(DecodeRgb565, ExpandsChannelsByRepeatingTopBits) {
    // A 5-bit channel x becomes x << 3 | x >> 2 and the 6-bit green x << 2 | x >> 4. For 0x8410
    // the fields are 16, 32 and 16, giving 132, 130 and 132; full fields reach exactly 255.
    struct Case {
        uint16_t v;
        uint8_t r, g, b;
    } cases[] = {
        {0x0000, 0, 0, 0},     {0xFFFF, 255, 255, 255}, {0xF800, 255, 0, 0},
        {0x07E0, 0, 255, 0},   {0x001F, 0, 0, 255},     {0x8410, 132, 130, 132},
        {0x0821, 8, 4, 8},
    };
    std::vector<uint16_t> pixels;
    Bytes expected;
    for (const Case& c : cases) {
        pixels.push_back(c.v);
        expected.insert(expected.end(), {c.r, c.g, c.b});
    }
    // Each case becomes one pixel of a single row, so a mismatch at byte i of the output belongs
    // to case i / 3.
    StiBuilder b = StiBuilder::rgb((uint16_t)pixels.size(), 1, pixels);
    b.pixels.push_back(0xEE);  // bytes beyond the picture are ignored
    Parsed p(b.build());
    Bytes rgb(expected.size(), 0xCD);
    char error[256] = "";
    ASSERT_EQ(sti_decode_rgb565(&p.image, rgb.data(), error, sizeof error), 1) << error;
    EXPECT_EQ(rgb, expected);
}

TEST(DecodeRgb565, RefusesShortPixelData) {
    StiBuilder b = StiBuilder::rgb(2, 2, {1, 2, 3, 4});
    b.pixels.pop_back();  // 7 of 8 bytes
    Parsed p(b.build());
    uint8_t rgb[12];
    char error[256] = "";
    EXPECT_EQ(sti_decode_rgb565(&p.image, rgb, error, sizeof error), 0);
    EXPECT_STREQ(error, "16-bit STI pixel data is too short.");

    // A header with no pixel bytes at all leaves a null pixel buffer, and this has to be refused
    // like any other short section.
    Parsed bare(StiBuilder::rgb(3, 2, {}).build());
    EXPECT_EQ(sti_decode_rgb565(&bare.image, rgb, error, sizeof error), 0);
    EXPECT_STREQ(error, "16-bit STI pixel data is too short.");
}

}  // namespace
