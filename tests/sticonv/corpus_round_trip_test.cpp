// Real-world files, when the corpus folder is present: every indexed ETRLE
// file exported and imported again keeps its header size, palette, pages,
// preserved fields, indices and application data; a 16-bit file exports
// its decoded picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands.h"
#include "corpus_files.h"
#include "png_io.h"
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

TEST(CorpusRoundTrip, EveryIndexedFileComesBack) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    size_t roundTrips = 0, pages = 0;
    for (const std::string& path : files) {
        const std::string name = sti_test::file_name(path);
        SCOPED_TRACE(name);
        const std::string dir = folder + "/" + name;
        const Bytes file = sticonv_test::read_bytes(path);
        sticonv::Failure failure;
        ASSERT_TRUE(sticonv::export_folder(path, dir, false, &failure)) << failure.message;
        const uint32_t flags = sti_test::get_u32(file, sti_test::STI_OFF_FLAGS);
        if (flags & STI_RGB) {
            check_rgb_export(file, dir);
            continue;
        }
        ASSERT_TRUE(sticonv::import_folder(dir, dir + ".sti", &failure)) << failure.message;
        sticonv_test::expect_same_content(file, sticonv_test::read_bytes(dir + ".sti"));
        ++roundTrips;
        pages += sti_test::get_u16(file, sti_test::STI_OFF_SUBIMAGE_COUNT);
    }
    std::cout << roundTrips << " files, " << pages << " pages came back\n";
}

}  // namespace
