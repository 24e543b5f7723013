// Opening sprite documents through the C interface: a sprite's canvas,
// guides, layers and facts; the single-picture forms and the thumbnail;
// the files the open refuses; and the document calls the interface
// refuses.
#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "document_view.h"

namespace {

using namespace capi_test;

// Index and alpha pairs of an opened page: index 0 transparent.
Bytes Pairs(const Bytes& indices) {
    Bytes pairs;
    for (uint8_t index : indices) {
        pairs.push_back(index);
        pairs.push_back(index != 0 ? 255 : 0);
    }
    return pairs;
}

DocumentView Open(const Bytes& bytes) {
    std::string message;
    Document document = OpenDocument(bytes, "SPRITE.STI", &message);
    EXPECT_EQ(message, "");
    DocumentView view;
    if (document) {
        EXPECT_EQ(ReadDocument(document.get(), &view), "");
    }
    return view;
}

TEST(CapiDocumentOpen, ASpriteIsItsPagesAsLayersWithTheFileFacts) {
    const Bytes bytes = Build(ThreePageSprite());
    const DocumentView view = Open(bytes);
    // The pages and the origin within: x from -3 to 16, y from -20 to 9.
    EXPECT_EQ(view.info.mode, STI_CAPI_MODE_INDEXED);
    EXPECT_EQ(view.info.width, 19u);
    EXPECT_EQ(view.info.height, 29u);
    ASSERT_EQ(view.guides.size(), 2u);
    EXPECT_EQ(view.guides[0].orientation, STI_CAPI_GUIDE_HORIZONTAL);
    EXPECT_EQ(view.guides[0].position, 20);
    EXPECT_EQ(view.guides[1].orientation, STI_CAPI_GUIDE_VERTICAL);
    EXPECT_EQ(view.guides[1].position, 3);
    EXPECT_EQ(view.colormap, sti_test::test_palette());
    EXPECT_TRUE(view.picture.empty());
    EXPECT_TRUE(view.warnings.empty());
    EXPECT_EQ(FactMap(view.facts), (Facts{{"sti-form", Text("indexed")},
                                          {"sti-origin", Text("3 20")},
                                          {"sti-header-size", Text("640 480")},
                                          {"sti-header", Bytes(bytes.begin(), bytes.begin() + 64)},
                                          {"sti-app-records", Text("16")}}));

    const struct {
        const char* name;
        int32_t x;
        int32_t y;
        uint32_t width;
        uint32_t height;
        Bytes pixels;
        Facts facts;
    } layers[] = {
        {"Page 0 (replace)", 0, 27, 3, 2, Pairs({1, 2, 3, 0, 0, 6}), {{"sti-app-record", Record(0)}}},
        {"Page 1 (empty)", 8, 18, 1, 1, {0, 0}, {{"sti-app-record", Record(1)}, {"sti-empty-page", Text("0 0")}}},
        {"Page 2 (replace)", 15, 0, 4, 3, Pairs({9, 4, 12, 0, 1, 2, 3, 5, 0, 0, 200, 201}),
         {{"sti-app-record", Record(2)}}},
    };
    ASSERT_EQ(view.layers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(layers[i].name);
        const LayerView& layer = view.layers[i];
        EXPECT_EQ(layer.name, layers[i].name);
        EXPECT_EQ(layer.info.x, layers[i].x);
        EXPECT_EQ(layer.info.y, layers[i].y);
        EXPECT_EQ(layer.info.width, layers[i].width);
        EXPECT_EQ(layer.info.height, layers[i].height);
        EXPECT_EQ(layer.info.form, STI_CAPI_PIXELS_INDEXED_ALPHA);
        EXPECT_EQ(layer.info.isGroup, 0u);
        EXPECT_EQ(layer.pixels, layers[i].pixels);
        EXPECT_EQ(FactMap(layer.facts), layers[i].facts);
    }
}

TEST(CapiDocumentOpen, OnePictureFilesAndTheThumbnail) {
    // A 16-bit file: one RGB layer, and the same pixels as the picture.
    const Bytes rgbFile = Rgb16File(PictureRgb(), {7, 7});
    const DocumentView rgb = Open(rgbFile);
    EXPECT_EQ(rgb.info.mode, STI_CAPI_MODE_RGB);
    ASSERT_EQ(rgb.layers.size(), 1u);
    EXPECT_EQ(rgb.layers[0].name, "Picture");
    EXPECT_EQ(rgb.layers[0].info.form, STI_CAPI_PIXELS_RGB);
    EXPECT_EQ(rgb.layers[0].pixels, PictureRgb());
    EXPECT_EQ(rgb.picture, PictureRgb());
    EXPECT_TRUE(rgb.guides.empty());
    EXPECT_EQ(FactMap(rgb.facts), (Facts{{"sti-form", Text("rgb565")},
                                         {"sti-header-size", Text("2 2")},
                                         {"sti-header", Bytes(rgbFile.begin(), rgbFile.begin() + 64)},
                                         {"sti-app-data", {7, 7}},
                                         {"sti-app-pages", Text("1")}}));

    // One page of the header's size: a save gives the header its new size.
    SpriteFile single;
    single.pages = {{2, 1, 0, 0, {4, 0}}};
    single.headerWidth = 2;
    single.headerHeight = 1;
    const DocumentView one = Open(Build(single));
    ASSERT_EQ(one.layers.size(), 1u);
    EXPECT_EQ(one.layers[0].name, "Page 0 (replace)");
    EXPECT_EQ(FactMap(one.facts).at("sti-header-follows"), Text("page"));

    const Bytes sprite = Build(ThreePageSprite());
    StiCapiDocument* made = nullptr;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(SAID(Capi().document_open_thumbnail(sprite.data(), sprite.size(), &made, &width, &height, e)), "");
    Document thumbnail(made);
    DocumentView preview;
    ASSERT_EQ(ReadDocument(thumbnail.get(), &preview), "");
    EXPECT_EQ(width, 19u);
    EXPECT_EQ(height, 29u);
    EXPECT_EQ(preview.info.width, 3u);
    EXPECT_EQ(preview.info.height, 2u);
    ASSERT_EQ(preview.layers.size(), 1u);
    EXPECT_EQ(preview.layers[0].info.x, 0);
    EXPECT_EQ(preview.layers[0].pixels, Pairs({1, 2, 3, 0, 0, 6}));
}

TEST(CapiDocumentOpen, RefusedFiles) {
    sti_test::StiBuilder broken;
    broken.addPage(2, 1, {1, 1});
    broken.addSub(2, 2, {0x02, 0x05});  // a literal cut short
    sti_test::StiBuilder large;
    large.addSub(20000, 20000, {});
    sti_test::StiBuilder many;
    for (int i = 0; i < 9; ++i) many.addSub(16384, 16384, {});
    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } rows[] = {
        {"another format", Bytes(100, 'x'), "Not an STI file (missing STCI signature)."},
        {"a damaged page", broken.build(), "Page 1: STI ETRLE literal run is truncated."},
        {"a page too large to hold", large.build(),
         "Page 0 is 20000 x 20000 pixels, more than this plug-in opens (268435456 pixels)."},
        {"pages too large to hold together", many.build(),
         "'SPRITE.STI': its 9 layers would hold 2415919104 pixels in all, more than this plug-in opens "
         "(2147483648 pixels)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        StiCapiDocument* document = reinterpret_cast<StiCapiDocument*>(&document);
        EXPECT_EQ(SAID(Capi().document_open(row.bytes.data(), row.bytes.size(), "SPRITE.STI", &document, e)),
                  row.message);
        EXPECT_EQ(document, nullptr);
    }
}

// Calls the interface refuses before the sprite layer sees them.
TEST(CapiDocumentOpen, RefusedCalls) {
    std::string message;
    Document sprite = OpenDocument(Build(ThreePageSprite()), "SPRITE.STI", &message);
    ASSERT_TRUE(sprite);
    StiCapiLayerInfo info{};
    StiCapiGuide guide{};
    const StiCapiGuide crooked[] = {{2, 0}};
    const char* text = nullptr;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    int32_t found = 0;
    const uint8_t pixels[6] = {0};
    StiCapiLayerInfo odd = {0, 0, 3, 1, 9, 0, 0};
    StiCapiLayerInfo pair = {0, 0, 3, 1, STI_CAPI_PIXELS_INDEXED_ALPHA, 0, 0};
    const struct {
        const char* what;
        std::string said;
        const char* message;
    } rows[] = {
        {"open without a handle", SAID(Capi().document_open(pixels, 6, nullptr, nullptr, e)),
         "The document argument is null."},
        {"info of no document", SAID(Capi().document_info(nullptr, nullptr, e)), "The document argument is null."},
        {"layer past the top", SAID(Capi().document_layer(sprite.get(), 3, &info, e)),
         "Layer 3 does not exist: the document has 3 layers."},
        {"guide past the last", SAID(Capi().document_guide(sprite.get(), 2, &guide, e)),
         "Guide 2 does not exist: the document has 2 guides."},
        {"warning of an open without any", SAID(Capi().document_warning(sprite.get(), 0, &text, e)),
         "Warning 0 does not exist: the document has 0 warnings."},
        {"facts of no layer", SAID(Capi().document_find_fact(sprite.get(), 5, "sti-app-record", &bytes, &size, &found, e)),
         "Layer 5 does not exist: the document has 3 layers (the image's own facts are layer -1)."},
        {"fact past the last", SAID(Capi().document_fact(sprite.get(), 0, 1, &text, &bytes, &size, e)),
         "Fact 1 does not exist: there are 1 facts."},
        {"unknown mode", SAID(Capi().document_set_canvas(sprite.get(), 7, 1, 1, e)),
         "7 is not an image mode (0 indexed, 1 RGB, 2 grey)."},
        {"unknown guide", SAID(Capi().document_set_guides(sprite.get(), crooked, 1, e)),
         "Guide 0 has orientation 2 (0 horizontal, 1 vertical)."},
        {"colour map of half an entry", SAID(Capi().document_set_colormap(sprite.get(), pixels, 4, e)),
         "A colour map is 3 bytes an entry; 4 bytes were given."},
        {"unknown pixel form", SAID(Capi().document_insert_layer(sprite.get(), 0, &odd, "New", pixels, 3, e)),
         "Layer \"New\": 9 is not a pixel form (0 none, 1 indexed, 2 indexed with alpha, 3 RGB)."},
        {"pixels of another size", SAID(Capi().document_set_layer(sprite.get(), 0, &pair, "New", pixels, 3, e)),
         "Layer \"New\" of 3 x 1 pixels of 2 bytes is 6 bytes; 3 were given."},
        {"a place above the top", SAID(Capi().document_insert_layer(sprite.get(), 4, &pair, "New", pixels, 6, e)),
         "Layer place 4 is above the top: the document has 3 layers."},
        {"a layer without a name", SAID(Capi().document_insert_layer(sprite.get(), 0, &pair, nullptr, pixels, 6, e)),
         "The name argument is null."},
        {"a move past the top", SAID(Capi().document_move_layer(sprite.get(), 0, 3, e)),
         "Layer 3 does not exist: the document has 3 layers."},
    };
    for (const auto& row : rows) EXPECT_EQ(row.said, row.message) << row.what;
    // None of them changed the document.
    DocumentView view;
    ASSERT_EQ(ReadDocument(sprite.get(), &view), "");
    EXPECT_EQ(view.layers.size(), 3u);
    EXPECT_EQ(view.layers[0].name, "Page 0 (replace)");
    EXPECT_EQ(view.info.mode, STI_CAPI_MODE_INDEXED);
    EXPECT_EQ(view.guides.size(), 2u);
    EXPECT_EQ(view.colormap.size(), 768u);
}

TEST(CapiDocumentOpen, FactsAnEditorCouldNotKeep) {
    const struct {
        const char* name;
        uint32_t layer;
        const char* message;
    } rows[] = {
        {"sti-empty-page", 3, "GIMP could not keep the size of the empty page 3."},
        {"sti-origin", 0, "GIMP could not mark the sprite's origin."},
        {"sti-app-record", 2, "GIMP could not keep the file's application data."},
        {"sti-header", 0, "GIMP could not keep the file's header."},
    };
    for (const auto& row : rows) {
        StiCapiBytes* text = nullptr;
        ASSERT_EQ(SAID(Capi().fact_not_kept_message(row.name, row.layer, &text, e)), "");
        const Bytes said = TakeBytes(text);
        EXPECT_EQ(std::string(said.begin(), said.end()), row.message);
    }
}

}  // namespace
