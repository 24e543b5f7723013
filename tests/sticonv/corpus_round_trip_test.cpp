// Real-world files, when the corpus folder is present: every indexed ETRLE
// file exported and imported again keeps its header size, palette, pages,
// preserved fields, indices and application data, and one whose pages are
// stored as our encoder writes them comes back byte for byte; a 16-bit
// file exports its decoded picture and comes back byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "commands.h"
#include "corpus_files.h"
#include "page_png.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::Bytes;

// The exported RGB picture holds the file's decoded pixels.
void check_rgb_export(const Bytes& file, const std::string& dir) {
    StiImage image;
    char error[256] = "";
    ASSERT_EQ(sti_parse(file.data(), file.size(), &image, error, sizeof error), 1) << error;
    Bytes rgb((size_t)3 * image.width * image.height);
    ASSERT_EQ(sti_decode_rgb565(&image, rgb.data(), error, sizeof error), 1) << error;
    sti_free(&image);
    const Bytes png = sticonv_test::read_bytes(dir + "/page-00000.png");
    sticonv::PngImage picture;
    std::string message;
    ASSERT_TRUE(sticonv::read_png(png.data(), png.size(), &picture, &message)) << message;
    ASSERT_EQ(picture.samples.size(), rgb.size() / 3 * 4);
    for (size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4)
        ASSERT_EQ(Bytes(picture.samples.begin() + o, picture.samples.begin() + o + 3), Bytes(&rgb[i], &rgb[i] + 3));
}

// Whether every stream is the encoder's output for its page, the streams
// lie one after another in table order, and nothing follows the
// application data: a file import rebuilds exactly.
bool stored_as_we_write(const Bytes& file) {
    StiImage image;
    char error[256] = "";
    if (!sti_parse(file.data(), file.size(), &image, error, sizeof error)) return false;
    bool canonical = true;
    uint64_t offset = 0;
    for (uint32_t i = 0; canonical && i < image.subImageCount; ++i) {
        const StiSubImage& e = image.subImages[i];
        Bytes indices((size_t)e.width * e.height), mask(indices.size());
        uint8_t* stream = nullptr;
        uint32_t length = 0;
        canonical = e.dataOffset == offset &&
                    (indices.empty() || sti_decode_sub(&image, i, indices.data(), mask.data(), error, sizeof error)) &&
                    sti_encode_page(indices.data(), e.width, e.height, &stream, &length, error, sizeof error) &&
                    length == e.dataLength && memcmp(stream, image.pixelData + e.dataOffset, length) == 0;
        free(stream);
        offset += e.dataLength;
    }
    const uint64_t end = STI_HEADER_SIZE + STI_PALETTE_SIZE + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * image.subImageCount +
                         image.pixelDataSize + image.appDataSize;
    canonical = canonical && offset == image.pixelDataSize && end == file.size();
    sti_free(&image);
    return canonical;
}

// The file up to the end of its application data, which is all a file
// holds (the parser ignores anything after it).
Bytes to_end_of_app_data(const Bytes& file) {
    const uint32_t pixels = sti_test::get_u32(file, sti_test::STI_OFF_PIXEL_DATA_SIZE);
    const uint32_t appData = sti_test::get_u32(file, sti_test::STI_OFF_APP_DATA_SIZE);
    return Bytes(file.begin(), file.begin() + STI_HEADER_SIZE + pixels + appData);
}

TEST(CorpusRoundTrip, EveryFileComesBack) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    size_t roundTrips = 0, pages = 0, exact = 0, rgb16 = 0;
    for (const std::string& path : files) {
        const std::string name = sti_test::file_name(path);
        SCOPED_TRACE(name);
        const std::string dir = folder + "/" + name;
        const Bytes file = sticonv_test::read_bytes(path);
        sticonv::Failure failure;
        ASSERT_TRUE(sticonv::export_folder(path, dir, false, &failure)) << failure.message;
        const uint32_t flags = sti_test::get_u32(file, sti_test::STI_OFF_FLAGS);
        ASSERT_TRUE(sticonv::import_folder(dir, dir + ".sti", &failure)) << failure.message;
        const Bytes back = sticonv_test::read_bytes(dir + ".sti");
        if (flags & STI_RGB) {
            check_rgb_export(file, dir);
            // Every real 16-bit file stores 2 x width x height pixel bytes, as
            // the writer does.
            EXPECT_TRUE(back == to_end_of_app_data(file)) << "16-bit file not rebuilt byte for byte";
            ++rgb16;
            continue;
        }
        sticonv_test::expect_same_content(file, back);
        const bool canonical = (flags & STI_ETRLE) && stored_as_we_write(file);
        if (canonical) {
            EXPECT_TRUE(back == file) << "stored as our encoder writes, yet not rebuilt byte for byte";
            ++exact;
        }
        ++roundTrips;
        pages += sti_test::get_u16(file, sti_test::STI_OFF_SUBIMAGE_COUNT);
    }
    std::cout << roundTrips << " indexed files, " << pages << " pages came back; " << exact
              << " stored as our encoder writes, all byte for byte; " << rgb16 << " 16-bit, byte for byte\n";
}

// The game's folder as the quick start converts it: the folder by name,
// every file (most named in upper case) back under its own name.
TEST(CorpusRoundTrip, TheFolderByName) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    sticonv_test::ProgramResult r = sticonv_test::run_sticonv({"export", STI_CORPUS_DIR, folder + "/work"}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    r = sticonv_test::run_sticonv({"import", folder + "/work", folder + "/rebuilt"}, folder);
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.errors, "sticonv: " + std::to_string(files.size()) + " files imported, 0 failed\n");
    for (const std::string& path : files) {
        const std::string name = sti_test::file_name(path);
        SCOPED_TRACE(name);
        const Bytes file = sticonv_test::read_bytes(path);
        const Bytes back = sticonv_test::read_bytes(folder + "/rebuilt/" + name);
        ASSERT_FALSE(back.empty());
        if (sti_test::get_u32(file, sti_test::STI_OFF_FLAGS) & STI_RGB) {
            EXPECT_TRUE(back == to_end_of_app_data(file));
        } else {
            sticonv_test::expect_same_content(file, back);
        }
    }
}

}  // namespace
