// sti_parse and sti_free: every refusal in check order, the record's state
// after success and failure, and the error-buffer rules.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>

#include "sti_builder.h"

// The out-of-memory test caps the address space, which only works on Linux
// and not under the address sanitizer (it reserves terabytes up front).
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define STI_TEST_ADDRESS_LIMIT 1
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// Only the result of the call. Unlike a record holder it releases nothing, so a test that parses
// successfully calls sti_free itself.
struct Parsed {
    int ok;
    std::string error;
};

// The record need not be initialised first: sti_parse overwrites it whether it accepts or refuses
// the file.
Parsed parse(const Bytes& file, StiImage* image) {
    char error[256] = "";
    int ok = sti_parse(file.data(), file.size(), image, error, sizeof error);
    return {ok, error};
}

bool is_all_zero(const StiImage& image) {
    StiImage zero;
    memset(&zero, 0, sizeof zero);
    // Compares the raw bytes of the whole record, so any padding between the fields has to be zero
    // as well.
    return memcmp(&image, &zero, sizeof image) == 0;
}

// A two-page ETRLE file with application data: the file most other cases
// break in one place.
StiBuilder two_pages() {
    StiBuilder b;
    b.width = 640;
    b.height = 480;
    // Row 0 skips two pixels and writes 7 and 8, row 1 skips all four. This stream takes 7 bytes
    // and the next one 4, so the pixel section is 11 bytes long and the second entry ends exactly
    // at its end.
    b.addSub(4, 2, {0x82, 0x02, 0x07, 0x08, 0x00, 0x84, 0x00});
    b.addSub(2, 1, {0x02, 0x01, 0x02, 0x00});
    b.appData = {1, 2, 3, 4, 5};
    return b;
}

// What the record still shows after a refusal.
enum class After {
    Zero,           // all fields zero
    Header,         // flags, width, height, bitsPerPixel
    PaletteCount,   // ... and paletteColours
    Palette,        // ... and the palette
};

struct RefusalCase {
    const char* name;
    // A function and not a finished file, so that each case is built when its turn comes and
    // starts from a fresh two_pages().
    std::function<Bytes()> make;
    const char* message;
    After after;
};

const RefusalCase kRefusals[] = {
    {"empty", [] { return Bytes(); }, "File is too short to be an STI image.", After::Zero},
    {"63 bytes",
     [] {
         Bytes f = two_pages().build();
         f.resize(63);
         return f;
     },
     "File is too short to be an STI image.", After::Zero},
    {"signature",
     [] {
         StiBuilder b = two_pages();
         b.signature[3] = 'J';
         return b.build();
     },
     "Not an STI file (missing STCI signature).", After::Zero},
    {"zero width",
     [] {
         StiBuilder b = two_pages();
         b.width = 0;
         b.height = 3;
         return b.build();
     },
     "STI image has zero width or height.", After::Header},
    {"zero height before zlib",
     [] {
         StiBuilder b = two_pages();
         b.height = 0;
         b.width = 3;
         b.flags |= STI_ZLIB;
         return b.build();
     },
     "STI image has zero width or height.", After::Header},
    {"zlib",
     [] {
         StiBuilder b = two_pages();
         b.flags |= STI_ZLIB;
         return b.build();
     },
     "Zlib-compressed STI is not supported by the game engine.", After::Header},
    {"zlib before rgb depth",
     [] {
         StiBuilder b = StiBuilder::rgb(2, 2, {1, 2, 3, 4});
         b.flags |= STI_ZLIB;
         b.bitsPerPixel = 8;
         return b.build();
     },
     "Zlib-compressed STI is not supported by the game engine.", After::Header},
    {"zlib without a pixel form",
     [] {
         StiBuilder b = two_pages();
         b.flags = STI_ZLIB;
         return b.build();
     },
     "Zlib-compressed STI is not supported by the game engine.", After::Header},
    {"rgb at 8 bits, indexed flag too",
     [] {
         StiBuilder b = two_pages();
         b.flags |= STI_RGB;
         return b.build();
     },
     "Only 16-bit RGB STI is supported.", After::Header},
    {"palette colour count",
     [] {
         StiBuilder b = two_pages();
         b.paletteColours = 255;
         b.bitsPerPixel = 16;
         return b.build();
     },
     "STI palette must contain exactly 256 colours.", After::PaletteCount},
    {"indexed depth",
     [] {
         StiBuilder b = two_pages();
         b.bitsPerPixel = 16;
         return b.build();
     },
     "Indexed STI must be 8 bits per pixel.", After::PaletteCount},
    {"indexed depth before palette truncation",
     [] {
         StiBuilder b = two_pages();
         b.bitsPerPixel = 16;
         Bytes f = b.build();
         f.resize(100);
         return f;
     },
     "Indexed STI must be 8 bits per pixel.", After::PaletteCount},
    {"palette truncated",
     [] {
         Bytes f = two_pages().build();
         f.resize(831);
         return f;
     },
     "STI palette is truncated.", After::PaletteCount},
    {"no sub-images",
     [] {
         StiBuilder b = two_pages();
         b.subImageCount = 0;
         return b.build();
     },
     "ETRLE STI declares no sub-images.", After::Palette},
    {"table truncated",
     [] {
         Bytes f = two_pages().build();
         f.resize(832 + 31);
         return f;
     },
     "STI sub-image table is truncated.", After::Palette},
    {"table longer than the file",
     [] {
         StiBuilder b = two_pages();
         b.subImageCount = 65535;
         return b.build();
     },
     "STI sub-image table is truncated.", After::Palette},
    {"entry one byte past",
     [] {
         StiBuilder b = two_pages();
         b.table[1].dataLength += 1;
         return b.build();
     },
     "STI sub-image data runs past the pixel section.", After::Zero},
    {"entry offset that would wrap",
     [] {
         StiBuilder b = two_pages();
         b.table[0].dataOffset = 0xFFFFFFFF;
         b.table[0].dataLength = 2;
         return b.build();
     },
     "STI sub-image data runs past the pixel section.", After::Zero},
    {"entry length that would wrap",
     [] {
         StiBuilder b = two_pages();
         b.table[1].dataOffset = 1;
         b.table[1].dataLength = 0xFFFFFFFF;
         return b.build();
     },
     "STI sub-image data runs past the pixel section.", After::Zero},
    {"neither flag",
     [] {
         StiBuilder b = two_pages();
         b.flags = STI_ETRLE | 0x01;
         return b.build();
     },
     "STI has neither the RGB nor the INDEXED flag.", After::Header},
    {"pixel section truncated",
     [] {
         StiBuilder b = two_pages();
         b.appData.clear();
         b.pixelDataSize = (uint32_t)b.pixels.size() + 1;
         return b.build();
     },
     "STI pixel data is truncated.", After::Zero},
    {"app data truncated",
     [] {
         StiBuilder b = two_pages();
         b.appDataSize = 6;
         return b.build();
     },
     "STI application data is truncated.", After::Zero},
    {"uncompressed pixels truncated",
     [] {
         StiBuilder b = StiBuilder::uncompressed(2, 2, {1, 2, 3, 4});
         b.pixelDataSize = 5;
         return b.build();
     },
     "STI pixel data is truncated.", After::Zero},
    // 64 + 0xFFFFFFF0 + 0x10 is 64 in 32 bits: exactly the file's size.
    {"sizes that wrap 32 bits",
     [] {
         StiBuilder b = StiBuilder::rgb(1, 1, {});
         b.pixelDataSize = 0xFFFFFFF0;
         b.appDataSize = 0x10;
         return b.build();
     },
     "STI pixel data is truncated.", After::Zero},
    {"largest sizes",
     [] {
         StiBuilder b = StiBuilder::rgb(1, 1, {7});
         b.pixelDataSize = 0xFFFFFFFF;
         b.appDataSize = 0xFFFFFFFF;
         return b.build();
     },
     "STI pixel data is truncated.", After::Zero},
};

TEST(Parse, RefusesEachFaultWithItsMessageAndState) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        Bytes file = c.make();
        StiImage image;
        memset(&image, 0xAB, sizeof image);  // parse must not trust the record's old contents
        Parsed r = parse(file, &image);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.error, c.message);
        // A refused record never owns a buffer.
        EXPECT_EQ(image.subImages, nullptr);
        EXPECT_EQ(image.pixelData, nullptr);
        EXPECT_EQ(image.appData, nullptr);
        EXPECT_EQ(image.subImageCount, 0u);
        EXPECT_EQ(image.pixelDataSize, 0u);
        EXPECT_EQ(image.appDataSize, 0u);
        if (c.after == After::Zero) {
            EXPECT_TRUE(is_all_zero(image));
            continue;
        }
        // The expected fields are read back from the file's own bytes, so the check fits each
        // broken file without listing values in the table.
        EXPECT_EQ(image.flags, sti_test::get_u32(file, sti_test::STI_OFF_FLAGS));
        EXPECT_EQ(image.width, sti_test::get_u16(file, sti_test::STI_OFF_WIDTH));
        EXPECT_EQ(image.height, sti_test::get_u16(file, sti_test::STI_OFF_HEIGHT));
        EXPECT_EQ(image.bitsPerPixel, file[sti_test::STI_OFF_BITS_PER_PIXEL]);
        // In the Header state the count stays 0 although the file holds one, because the refusal
        // came before it was stored.
        uint32_t colours = c.after == After::Header ? 0 : sti_test::get_u32(file, sti_test::STI_OFF_PALETTE_COLOURS);
        EXPECT_EQ(image.paletteColours, colours);
        // A palette that was refused or not reached must still be all zeros, with nothing of the
        // 0xAB fill left in it.
        Bytes palette(768, 0);
        if (c.after == After::Palette) palette = sti_test::test_palette();
        EXPECT_EQ(Bytes(image.palette, image.palette + 768), palette);
    }
}

TEST(Parse, CopiesEveryPartOfAMultiPageFile) {
    StiBuilder b = two_pages();
    b.flags |= 0x01 | 0x40;  // bits the reader ignores are kept as stored
    b.table[0].preserved1 = 0xFFF0;  // negative offsets in the wild
    b.table[0].preserved2 = 0x8001;
    // Shares three bytes with page 0 and has no pixels. Entries are only required to lie inside
    // the section; overlaps and empty sizes are accepted.
    b.addEntry(0, 3, 0, 0);          // overlaps page 0, empty
    b.pixels.push_back(0x55);        // bytes no entry covers
    b.trailing = {9, 9, 9};
    Bytes file = b.build();

    StiImage image;
    ASSERT_EQ(parse(file, &image).ok, 1);
    memset(file.data(), 0, file.size());  // the record must hold no pointer into the file

    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    EXPECT_EQ(image.bitsPerPixel, 8);
    EXPECT_EQ(image.flags, STI_INDEXED | STI_ETRLE | 0x41u);
    EXPECT_EQ(image.paletteColours, 256u);
    EXPECT_EQ(Bytes(image.palette, image.palette + 768), sti_test::test_palette());
    ASSERT_EQ(image.subImageCount, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Compares the entry as a whole, which covers the two preserved fields along with offset,
        // length and size.
        EXPECT_EQ(memcmp(&image.subImages[i], &b.table[i], sizeof(StiSubImage)), 0);
    }
    // Fatal on purpose: the next line builds a range from this size, and a wrong one could read
    // outside the buffer.
    ASSERT_EQ(image.pixelDataSize, b.pixels.size());
    EXPECT_EQ(Bytes(image.pixelData, image.pixelData + image.pixelDataSize), b.pixels);
    ASSERT_EQ(image.appDataSize, 5u);
    EXPECT_EQ(Bytes(image.appData, image.appData + 5), b.appData);

    sti_free(&image);
    EXPECT_TRUE(is_all_zero(image));
    sti_free(&image);  // harmless on a released record
    EXPECT_TRUE(is_all_zero(image));
}

TEST(Parse, AcceptsEntryEndingExactlyAtThePixelSectionEnd) {
    StiBuilder b;
    b.addSub(1, 1, {0x01, 0x05});
    // Offset 2 plus length 0 equals the section size of 2. An offset equal to the size is thus
    // accepted, as long as nothing is read there.
    b.addEntry(2, 0, 1, 1);  // empty stream at the very end
    StiImage image;
    ASSERT_EQ(parse(b.build(), &image).ok, 1);
    EXPECT_EQ(image.subImages[1].dataOffset, 2u);
    sti_free(&image);
}

TEST(Parse, EmptyPixelSectionAndAppDataLeaveNullBuffers) {
    StiBuilder b;
    // An ETRLE file must declare at least one sub-image, so a 0 by 0 entry with an empty stream is
    // used to get a pixel section of no bytes.
    b.addSub(0, 0, {});
    StiImage image;
    ASSERT_EQ(parse(b.build(), &image).ok, 1);
    EXPECT_EQ(image.subImageCount, 1u);
    EXPECT_EQ(image.pixelData, nullptr);
    EXPECT_EQ(image.appData, nullptr);
    sti_free(&image);
}

TEST(Parse, ReadsRgbWithoutPaletteOrTable) {
    struct Case {
        const char* name;
        uint32_t flags;
    } cases[] = {
        {"rgb", STI_RGB},
        {"rgb with etrle", STI_RGB | STI_ETRLE},
        {"rgb with indexed and etrle", STI_RGB | STI_INDEXED | STI_ETRLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StiBuilder b = StiBuilder::rgb(2, 1, {0x1234, 0xABCD});
        b.flags = c.flags;
        b.paletteColours = 256;  // RGB files keep colour masks here; not read
        b.subImageCount = 7;     // not read either
        b.appData = {42};
        Bytes file = b.build();
        // Guards the test's own input: the pixels must follow the 64-byte header directly,
        // although the header names 256 colours and 7 sub-images.
        ASSERT_EQ(b.pixelOffset(), 64u);

        StiImage image;
        Parsed r = parse(file, &image);
        ASSERT_EQ(r.ok, 1) << r.error;
        EXPECT_EQ(image.flags, c.flags);
        EXPECT_EQ(image.bitsPerPixel, 16);
        EXPECT_EQ(image.paletteColours, 0u);
        EXPECT_EQ(Bytes(image.palette, image.palette + 768), Bytes(768, 0));
        EXPECT_EQ(image.subImageCount, 0u);
        EXPECT_EQ(image.subImages, nullptr);
        ASSERT_EQ(image.pixelDataSize, 4u);
        // The pixels are kept as stored, low byte first, so 0x1234 appears as 34 12. Turning them
        // into channels is left to sti_decode_rgb565.
        EXPECT_EQ(Bytes(image.pixelData, image.pixelData + 4), (Bytes{0x34, 0x12, 0xCD, 0xAB}));
        ASSERT_EQ(image.appDataSize, 1u);
        EXPECT_EQ(image.appData[0], 42);
        sti_free(&image);
    }
}

TEST(Parse, AcceptsBareRgbHeader) {
    // A 3 by 2 picture would need 12 bytes, yet parsing accepts none. It checks only that the
    // declared sections are present; too little data for the size is refused on decoding.
    StiBuilder b = StiBuilder::rgb(3, 2, {});
    Bytes file = b.build();
    ASSERT_EQ(file.size(), 64u);
    StiImage image;
    ASSERT_EQ(parse(file, &image).ok, 1);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixelData, nullptr);
    sti_free(&image);
}

TEST(Parse, ReadsUncompressedIndexed) {
    StiBuilder b = StiBuilder::uncompressed(2, 2, {1, 0, 3, 4});
    b.subImageCount = 9;  // not read without ETRLE
    // Bytes after the declared sections are allowed and must not be added to the pixel data.
    b.trailing = {1, 2};
    StiImage image;
    ASSERT_EQ(parse(b.build(), &image).ok, 1);
    EXPECT_EQ(image.flags, (uint32_t)STI_INDEXED);
    EXPECT_EQ(image.subImageCount, 0u);
    EXPECT_EQ(image.subImages, nullptr);
    ASSERT_EQ(image.pixelDataSize, 4u);
    EXPECT_EQ(Bytes(image.pixelData, image.pixelData + 4), (Bytes{1, 0, 3, 4}));
    sti_free(&image);
}

TEST(Parse, ReparsingARefusedRecordNeedsNoRelease) {
    StiImage image;
    Bytes broken = two_pages().build();
    // Drops the last byte of the application data, so the first parse fails late, after the table
    // has been read. A refused record owns no buffers, so parsing into it again loses nothing.
    broken.pop_back();
    ASSERT_EQ(parse(broken, &image).ok, 0);
    ASSERT_EQ(parse(two_pages().build(), &image).ok, 1);
    EXPECT_EQ(image.subImageCount, 2u);
    sti_free(&image);
}

#if STI_TEST_ADDRESS_LIMIT
// Parses `file` with the address space capped a little above what the
// process uses now, so that a copy of a large part cannot be allocated.
Parsed parse_with_little_memory(const Bytes& file, StiImage* image) {
    Parsed r{0, ""};
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    // The first number in statm is the total size of the process's address space in pages, the
    // quantity that RLIMIT_AS limits.
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) {
        if (statm) fclose(statm);
        r.error = "cannot read /proc/self/statm";
        return r;
    }
    fclose(statm);
    rlimit old;
    getrlimit(RLIMIT_AS, &old);
    rlimit capped = old;
    // Only the soft limit is lowered. The hard limit stays as it was, which is what allows the old
    // value to be restored afterwards.
    capped.rlim_cur = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (16u << 20);
    char error[256] = "";
    if (setrlimit(RLIMIT_AS, &capped) == 0) {
        r.ok = sti_parse(file.data(), file.size(), image, error, sizeof error);
        // Restored before anything else is done: the message waits in a stack buffer, and the
        // string copy below may allocate memory.
        setrlimit(RLIMIT_AS, &old);
        r.error = error;
    } else {
        r.error = "cannot cap the address space";
    }
    return r;
}

TEST(Parse, OutOfMemoryReleasesEverything) {
    const uint32_t big = 64u << 20;  // far above the 16 MiB left
    struct Case {
        const char* name;
        // One large part per case, so that each of the two copies is the one that fails while the
        // other part is small.
        uint32_t pixels, app;
    } cases[] = {
        {"pixel section", big, 5},
        {"application data", 5, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StiBuilder b = StiBuilder::uncompressed(1, 1, Bytes(c.pixels, 1));
        b.appData.assign(c.app, 2);
        // Built before the limit is lowered, so the only large allocation attempted under it is
        // the parser's own copy.
        Bytes file = b.build();
        StiImage image;
        Parsed r = parse_with_little_memory(file, &image);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.error, "Out of memory.");
        // No field may still point at a part copied before the failure, and the caller has nothing
        // to release.
        EXPECT_TRUE(is_all_zero(image));
    }
}
#endif

// The error buffer: whole message in 256 bytes, cut at the capacity,
// untouched for capacity 0, a null buffer, or on success.
TEST(Parse, ErrorBufferRules) {
    // Ten bytes are enough to trigger the shortest route to a refusal, so each call below differs
    // only in its error buffer.
    const Bytes shortFile(10, 0);
    const char* message = "File is too short to be an STI image.";
    StiImage image;

    char big[256];
    memset(big, 'x', sizeof big);
    EXPECT_EQ(sti_parse(shortFile.data(), shortFile.size(), &image, big, sizeof big), 0);
    EXPECT_STREQ(big, message);

    char small[8];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(sti_parse(shortFile.data(), shortFile.size(), &image, small, 5), 0);
    // Four characters and the terminator fill the capacity of 5, and the last three bytes must
    // keep their x. memcmp is needed because a string comparison would stop at the terminator.
    EXPECT_EQ(memcmp(small, "File\0xxx", 8), 0);

    char none[4] = {'x', 'x', 'x', 'x'};
    // With capacity 0 there is no room even for a terminator, so nothing may be written.
    EXPECT_EQ(sti_parse(shortFile.data(), shortFile.size(), &image, none, 0), 0);
    EXPECT_EQ(memcmp(none, "xxxx", 4), 0);

    EXPECT_EQ(sti_parse(shortFile.data(), shortFile.size(), &image, nullptr, 256), 0);

    char one[2] = {'x', 'x'};
    EXPECT_EQ(sti_parse(shortFile.data(), shortFile.size(), &image, one, 1), 0);
    // A capacity of 1 holds only the terminator, and the byte after it must stay as it was.
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(one[1], 'x');

    Bytes good = two_pages().build();
    memset(big, 'x', sizeof big);
    ASSERT_EQ(sti_parse(good.data(), good.size(), &image, big, sizeof big), 1);
    EXPECT_EQ(big[0], 'x');
    // Only this last call succeeded, so it is the only one that leaves buffers to release.
    sti_free(&image);
}

}  // namespace
