// What GIMP holds after the plug-in opened a file, as the session reported
// it, against the codec's reading of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "report.h"

namespace gimp_test {
namespace {

using namespace gimp_session;

struct Canvas {
    int64_t width, height, originX, originY;
};

// The canvas holds every page (an empty one as 1 x 1) and the origin.
Canvas expected_canvas(const Parsed& file) {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (uint32_t i = 0; i < file.pages(); ++i) {
        const bool empty = file.width(i) == 0 || file.height(i) == 0;
        left = std::min<int64_t>(left, file.x(i));
        top = std::min<int64_t>(top, file.y(i));
        right = std::max<int64_t>(right, file.x(i) + (empty ? 1 : file.width(i)));
        bottom = std::max<int64_t>(bottom, file.y(i) + (empty ? 1 : file.height(i)));
    }
    return Canvas{right - left, bottom - top, -left, -top};
}

// "x,y:v v ..." samples of a layer line.
std::vector<std::pair<std::pair<int, int>, std::string>> samples(const std::string& text) {
    std::vector<std::pair<std::pair<int, int>, std::string>> out;
    for (const std::string& sample : split(text, ' ')) {
        if (sample.find(',') != std::string::npos) {
            const size_t colon = sample.find(':');
            const Fields xy = split(sample.substr(0, colon), ',');
            out.push_back({{atoi(xy[0].c_str()), atoi(xy[1].c_str())}, sample.substr(colon + 1)});
        } else if (!out.empty()) {
            out.back().second += " " + sample;  // the channels after the first
        }
    }
    return out;
}

// A layer line against page i: name, place, size and sampled pixels.
void expect_page_layer(const Fields& layer, const Parsed& file, uint32_t i, const Canvas& canvas) {
    SCOPED_TRACE("page " + std::to_string(i));
    ASSERT_EQ(layer.size(), 8u);
    const bool empty = file.width(i) == 0 || file.height(i) == 0;
    EXPECT_EQ(layer[0], std::to_string(i));
    EXPECT_EQ(layer[1], "Page " + std::to_string(i) + (empty ? " (empty)" : " (replace)"));
    EXPECT_EQ(layer[2], std::to_string(canvas.originX + file.x(i)));
    EXPECT_EQ(layer[3], std::to_string(canvas.originY + file.y(i)));
    EXPECT_EQ(layer[4], std::to_string(empty ? 1 : file.width(i)));
    EXPECT_EQ(layer[5], std::to_string(empty ? 1 : file.height(i)));
    EXPECT_EQ(layer[6], "alpha");
    const Bytes indices = file.indices(i);
    for (const auto& sample : samples(layer[7])) {
        const int x = sample.first.first, y = sample.first.second;
        const int index = empty ? 0 : indices.at((size_t)y * file.width(i) + x);
        EXPECT_EQ(sample.second, index == 0 ? "0 0" : std::to_string(index) + " 255") << "at " << x << ", " << y;
    }
}

// Everything the session reported of an opened indexed file.
void expect_sprite_image(const std::string& name, const std::string& path, const Report& report = Report::get()) {
    SCOPED_TRACE(name);
    Parsed file(path);
    ASSERT_TRUE(file.ok) << file.error;
    const Canvas canvas = expected_canvas(file);
    EXPECT_EQ(report.one(name, "image"),
              (Fields{"2", std::to_string(canvas.width), std::to_string(canvas.height), std::to_string(file.pages())}));
    EXPECT_EQ(report.one(name, "colormap"), (Fields{hex(file.image.palette, 768)}));
    const Fields guides = report.one(name, "guides");
    ASSERT_EQ(guides.size(), 1u);
    const Fields marks = split(guides[0], ' ');
    EXPECT_EQ(std::set<std::string>(marks.begin(), marks.end()),
              (std::set<std::string>{"h" + std::to_string(canvas.originY), "v" + std::to_string(canvas.originX)}));
    const std::vector<Fields> layers = report.all(name, "layer");
    ASSERT_EQ(layers.size(), file.pages());
    for (uint32_t i = 0; i < file.pages(); ++i) expect_page_layer(layers[i], file, i, canvas);
}

TEST(GimpOpen, EveryPageIsALayerAtItsOffsetsOnACanvasHoldingTheOrigin) {
    // Negative offsets, empty pages of 0 x 4 and 3 x 0, a 1 x 1 page.
    expect_sprite_image(kSprite, fixture_path(kSprite));
    expect_sprite_image(kUnique, fixture_path(kUnique));
    expect_sprite_image(kBall, fixture_path(kBall));
    expect_sprite_image(kGrow, fixture_path(kGrow));
}

TEST(GimpOpen, AnUncompressedPictureIsOneLayerAtTheOrigin) { expect_sprite_image(kFlat, fixture_path(kFlat)); }

TEST(GimpOpen, RealFilesOpenAsTheCodecReadsThem) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    for (const std::string& path : files) {
        Parsed file(path);
        ASSERT_TRUE(file.ok) << path << ": " << file.error;
        if (file.image.flags & STI_RGB) continue;  // checked below
        // Opened by GIMP's choice of loader, under the file's own name and
        // with its extension's case turned over.
        const std::string name = sti_test::file_name(path);
        expect_sprite_image("corpus/" + name, path);
        expect_sprite_image(kOtherCase + other_case_name(name), path);
    }
}

// A 16-bit picture: one opaque RGB layer of the decoder's colours.
void expect_rgb_image(const std::string& name, const std::string& path) {
    SCOPED_TRACE(name);
    Parsed file(path);
    ASSERT_TRUE(file.ok) << file.error;
    const StiImage& s = file.image;
    Bytes rgb((size_t)s.width * s.height * 3);
    ASSERT_TRUE(sti_decode_rgb565(&s, rgb.data(), nullptr, 0));
    const Report& report = Report::get();
    EXPECT_EQ(report.one(name, "image"), (Fields{"0", std::to_string(s.width), std::to_string(s.height), "1"}));
    const Fields layer = report.one(name, "layer");
    ASSERT_EQ(layer.size(), 8u);
    EXPECT_EQ(Fields(layer.begin(), layer.begin() + 7),
              (Fields{"0", "Picture", "0", "0", std::to_string(s.width), std::to_string(s.height), "opaque"}));
    for (const auto& sample : samples(layer[7])) {
        const size_t at = 3 * ((size_t)sample.first.second * s.width + sample.first.first);
        EXPECT_EQ(sample.second,
                  std::to_string(rgb[at]) + " " + std::to_string(rgb[at + 1]) + " " + std::to_string(rgb[at + 2]));
    }
}

TEST(GimpOpen, A16BitFileIsOneRgbLayer) {
    expect_rgb_image(kRgb16, fixture_path(kRgb16));
    for (const std::string& path : sti_test::corpus_files(STI_CORPUS_DIR)) {
        Parsed file(path);
        if (!file.ok || !(file.image.flags & STI_RGB)) continue;
        const std::string name = sti_test::file_name(path);
        expect_rgb_image("corpus/" + name, path);
        expect_rgb_image(kOtherCase + other_case_name(name), path);
    }
}

TEST(GimpOpen, ABadPageRefusesTheFileWithTheCodecsMessageAndLeavesNoImage) {
    const Fields open = Report::get().one(kBadPage, "open");
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0], "error");
    EXPECT_NE(open[1].find("Page 1: STI ETRLE row is wider than its sub-image."), std::string::npos) << open[1];
    // The session ends by counting GIMP's images: a half-loaded one would stay.
    EXPECT_NE(Report::get().text().find(std::string(kResultLine) + "0"), std::string::npos);
}

// Both GIMP runs: with GIMP's stock plug-ins, whose raw placeholder claims
// the .sti extension, and with a stub raw loader that claims it too.
const struct {
    const char* run;
    const Report& (*report)();
    const char* rawLoaderMessage;
} kRuns[] = {
    {"stock plug-ins", Report::get, kPlaceholderMessage},
    {"stub raw loader", Report::raw_loader, kRawStubMessage},
};

TEST(GimpFileLoad, AnStiFileOpensByItsExtensionInEitherCaseByItsContentAndByTheProceduresName) {
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.run);
        for (const char* name : {kSprite, kSpriteUpper, kSpriteByContent, kSpriteByName})
            expect_sprite_image(std::string(kRoute) + name, fixture_path(kSprite), run.report());
    }
}

TEST(GimpFileLoad, AFileWithTheExtensionThatIsNotStiIsRefusedWithTheCodecsMessageAndLeavesNoImage) {
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.run);
        const Fields open = run.report().one(std::string(kRoute) + kNotSti, "open");
        ASSERT_EQ(open.size(), 2u);
        EXPECT_EQ(open[0], "error");
        EXPECT_NE(open[1].find("Not an STI file (missing STCI signature)."), std::string::npos) << open[1];
        EXPECT_NE(run.report().text().find(std::string(kResultLine) + "0"), std::string::npos);
    }
}

// The raw loaders are there and take what is theirs: the sprite's bytes
// under Sinar's other extension go to them, not to the plug-in.
TEST(GimpFileLoad, TheRawLoaderOfEachRunKeepsSinarsOtherExtensions) {
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.run);
        const Fields open = run.report().one(std::string(kRoute) + kRawCs1, "open");
        ASSERT_EQ(open.size(), 2u);
        EXPECT_EQ(open[0], "error");
        EXPECT_NE(open[1].find(run.rawLoaderMessage), std::string::npos) << open[1];
    }
}

TEST(GimpOpen, TheThumbnailIsTheFirstNonEmptyPageWithTheWholeImagesSize) {
    Parsed file(fixture_path(kSprite));
    ASSERT_TRUE(file.ok) << file.error;
    const Canvas canvas = expected_canvas(file);
    EXPECT_EQ(Report::get().one(kThumbnail, "thumbnail"),
              (Fields{std::to_string(file.width(0)), std::to_string(file.height(0)), std::to_string(canvas.width),
                      std::to_string(canvas.height)}));
    const Fields layer = Report::get().one(kThumbnail, "layer");
    ASSERT_EQ(layer.size(), 8u);
    expect_page_layer(layer, file, 0, Canvas{0, 0, -file.x(0), -file.y(0)});
}

}  // namespace
}  // namespace gimp_test
