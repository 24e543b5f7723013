// What only GIMP 3 is asked (gimp3_cases.txt): images GIMP 3's export
// converts to indexed, where GIMP 2.10's save refuses them; a layer mask
// the export options apply; the sprite found by its content under another
// name; the thumbnail's layer count; the plug-in's two ways of filling a
// colour map.
#include <gtest/gtest.h>

#include "expect_saved.h"

namespace gimp_test {
namespace {

using namespace gimp_session;

// A layer's pixel as the case set it: red, green, blue and alpha.
struct Rgba {
    int r, g, b, a;
};

// The layer the case adds, with the pixels its set-pixel steps give it
// (an unset pixel is what GIMP fills a new layer with: black, transparent
// where the layer has alpha).
struct ExpectedLayer {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<Rgba> pixels;
};

ExpectedLayer expected_layer(const std::string& name) {
    const gimp_cases::Step add = case_step(name, "add-layer");
    ExpectedLayer layer;
    layer.width = (int)add.number(1);
    layer.height = (int)add.number(2);
    layer.x = (int)add.number(3);
    layer.y = (int)add.number(4);
    const bool gray = add.text(5) == "graya", alpha = gray || add.text(5) == "rgba";
    layer.pixels.assign((size_t)layer.width * layer.height, Rgba{0, 0, 0, alpha ? 0 : 255});
    const gimp_cases::Case* c = gimp_cases::find_case(session_cases(), name);
    for (const gimp_cases::Step& step : c != nullptr ? c->steps : std::vector<gimp_cases::Step>()) {
        if (step.kind != "set-pixel") continue;
        Rgba& p = layer.pixels.at((size_t)step.number(2) * layer.width + step.number(1));
        if (gray) {
            const int v = (int)step.number(3);
            p = Rgba{v, v, v, (int)step.number(4)};
        } else {
            p = Rgba{(int)step.number(3), (int)step.number(4), (int)step.number(5), alpha ? (int)step.number(6) : 255};
        }
    }
    return layer;
}

// The saved file is one page of the layer at its offsets: each
// transparent pixel index 0, each other one an entry of exactly its colour.
void expect_converted(const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Report::get().one(name, "save"), (Fields{"ok"}));
    const ExpectedLayer layer = expected_layer(name);
    ASSERT_FALSE(layer.pixels.empty());
    Parsed saved(saved_path(name));
    ASSERT_TRUE(saved.ok) << saved.error;
    ASSERT_EQ(saved.pages(), 1u);
    EXPECT_EQ(saved.x(0), layer.x);
    EXPECT_EQ(saved.y(0), layer.y);
    ASSERT_EQ(saved.width(0), layer.width);
    ASSERT_EQ(saved.height(0), layer.height);
    const Bytes indices = saved.indices(0), palette = saved.palette();
    for (size_t i = 0; i < layer.pixels.size(); ++i) {
        const Rgba& p = layer.pixels[i];
        SCOPED_TRACE("pixel " + std::to_string(i));
        if (p.a < 128) {
            EXPECT_EQ(indices[i], 0);
            continue;
        }
        ASSERT_NE(indices[i], 0);
        const uint8_t* colour = &palette[3 * (size_t)indices[i]];
        EXPECT_EQ((std::vector<int>{colour[0], colour[1], colour[2]}), (std::vector<int>{p.r, p.g, p.b}));
    }
}

TEST(Gimp3Export, AnRgbImageIsConvertedByGimpsExportItsColoursExactly) { expect_converted("rgb-save"); }

TEST(Gimp3Export, AGrayscaleImageIsConvertedByGimpsExportTransparencyKept) { expect_converted("gray-export"); }

TEST(Gimp3Export, ALayerMaskIsAppliedToTheExportAndEverythingElseStays) {
    const gimp_cases::Step mask = case_step("masked", "add-mask");
    ASSERT_EQ(mask.text(0), "Page 2 (replace)");
    ASSERT_EQ(mask.text(1), "black");
    const uint32_t page = 2;
    EXPECT_EQ(Report::get().one("masked", "save"), (Fields{"ok"}));
    Parsed before(fixture_path(kSprite)), after(saved_path("masked"));
    ASSERT_TRUE(after.ok) << after.error;
    ASSERT_EQ(after.pages(), before.pages());
    // The layer under a black mask: every pixel transparent, in its place.
    EXPECT_EQ(after.width(page), before.width(page));
    EXPECT_EQ(after.height(page), before.height(page));
    EXPECT_EQ(after.x(page), before.x(page));
    EXPECT_EQ(after.y(page), before.y(page));
    EXPECT_EQ(after.indices(page), Bytes(before.indices(page).size(), 0));
    for (uint32_t i = 0; i < before.pages(); ++i)
        if (i != page) expect_same_page(before, after, i);
    expect_same_facts(before, after);
}

TEST(Gimp3FileLoad, AnotherNameOpensByContentThroughGimpFileLoadAsTheSpriteDoes) {
    for (const Report* report : {&Report::get(), &Report::raw_loader()}) {
        for (const char* what : {"image", "colormap", "guides", "layer", "parasite"}) {
            SCOPED_TRACE(what);
            const std::vector<Fields> byContent = report->all(std::string(kRoute) + kSpriteByContent, what);
            EXPECT_FALSE(byContent.empty());
            EXPECT_EQ(report->all(std::string(kRoute) + "sprite.bin-by-content", what), byContent);
        }
    }
}

TEST(Gimp3Open, TheThumbnailSaysHowManyLayersTheWholeFileOpensAs) {
    Parsed sprite(fixture_path(kSprite));
    ASSERT_TRUE(sprite.ok) << sprite.error;
    EXPECT_EQ(Report::get().one(kThumbnail, "thumbnail-layers"), (Fields{std::to_string(sprite.pages())}));
}

TEST(Gimp3Open, TheColourMapSetInOneCallIsTheOneAddedEntryByEntry) {
    const Fields expected = Report::get().one("colormap-fill", "colormap-expected");
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].size(), 2u * 768);
    EXPECT_EQ(Report::get().one("colormap-fill", "colormap-one-call"), (Fields{"taken", expected[0]}));
    EXPECT_EQ(Report::get().one("colormap-fill", "colormap-by-entries"), expected);
}

}  // namespace
}  // namespace gimp_test
