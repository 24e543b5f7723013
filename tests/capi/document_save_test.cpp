// Saving sprite documents through the C interface: one row per case, a
// file opened (or a new document), the edits made to it through the
// interface, and the file saved with the lines for the user, or the
// refusal. Every file saved opens again and saves to the same bytes.
#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "document_view.h"

namespace {

using namespace capi_test;

// What refuses a case: nothing, the check a front end makes before it
// reads pixels, or the pixels themselves at the save.
enum class Refused { no, byCheck, atPixels };

struct SaveCase {
    const char* name;  // a test name
    Bytes (*file)();   // what is opened; null for a new document
    void (*edit)(StiCapiDocument* document);
    Bytes (*expected)();  // the saved file; null when refused
    Refused refused;
    std::string refusal;
    std::vector<std::string> warnings;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

LayerView Layer(StiCapiDocument* document, uint32_t index) {
    LayerView layer;
    EXPECT_EQ(ReadLayer(document, index, &layer), "");
    return layer;
}

void PutLayer(StiCapiDocument* document, uint32_t index, const LayerView& layer) {
    EXPECT_EQ(SAID(Capi().document_set_layer(document, index, &layer.info, layer.name.c_str(), layer.pixels.data(),
                                             layer.pixels.size(), e)),
              "");
}

void SetFact(StiCapiDocument* document, int32_t layer, const char* name, const Bytes& bytes) {
    EXPECT_EQ(SAID(Capi().document_set_fact(document, layer, name, bytes.data(), bytes.size(), e)), "");
}

void SetColormap(StiCapiDocument* document, const Bytes& colours) {
    EXPECT_EQ(SAID(Capi().document_set_colormap(document, colours.data(), colours.size(), e)), "");
}

void SetPixel(StiCapiDocument* document, uint32_t layer, uint32_t at, uint8_t index, uint8_t alpha) {
    LayerView view = Layer(document, layer);
    view.pixels[2 * at] = index;
    view.pixels[2 * at + 1] = alpha;
    PutLayer(document, layer, view);
}

void RemoveLayer(StiCapiDocument* document, uint32_t index) {
    EXPECT_EQ(SAID(Capi().document_remove_layer(document, index, e)), "");
}

Bytes Sprite() { return Build(ThreePageSprite()); }

SpriteFile WithBlock() {
    SpriteFile sprite = ThreePageSprite();
    sprite.appData = {1, 2, 3, 4, 5};
    return sprite;
}

SpriteFile WithoutAppData() {
    SpriteFile sprite = ThreePageSprite();
    sprite.appData.clear();
    return sprite;
}

SpriteFile SinglePage() {
    SpriteFile sprite;
    sprite.pages = {{2, 1, 0, 0, {4, 0}}};
    sprite.headerWidth = 2;
    sprite.headerHeight = 1;
    return sprite;
}

Bytes Picture() { return Rgb16File(PictureRgb(), {7, 7}); }

#define STI_ENTRY_ZERO                                                                                         \
    "Layer \"Page 0 (replace)\": the pixel at x 0, y 1 has colour #00FF00 from palette entry 0, which STI keeps for " \
    "transparency, and no other entry has that colour. "

const SaveCase kCases[] = {
    {"Unchanged", Sprite, [](StiCapiDocument*) {}, Sprite, Refused::no, "", {}},
    {"APixelRepainted", Sprite, [](StiCapiDocument* d) { SetPixel(d, 2, 5, 7, 255); },
     [] {
         SpriteFile s = ThreePageSprite();
         s.pages[2].indices[5] = 7;
         return Build(s);
     },
     Refused::no, "", {}},
    {"AlphaBelow128IsTransparent",
     [] { return Sprite(); },
     [](StiCapiDocument* d) {
         SetPixel(d, 0, 0, 1, 127);
         SetPixel(d, 0, 3, 5, 128);
     },
     [] {
         SpriteFile s = ThreePageSprite();
         s.pages[0].indices = {0, 2, 3, 5, 0, 6};
         return Build(s);
     },
     Refused::no, "", {}},
    {"ALayerMoved", Sprite,
     [](StiCapiDocument* d) {
         LayerView layer = Layer(d, 0);
         layer.info.x += 2;
         PutLayer(d, 0, layer);
     },
     [] {
         SpriteFile s = ThreePageSprite();
         s.pages[0].x += 2;
         return Build(s);
     },
     Refused::no, "", {}},
    {"TheOriginsGuideMoved", Sprite,
     [](StiCapiDocument* d) {
         const StiCapiGuide guides[] = {{STI_CAPI_GUIDE_HORIZONTAL, 20}, {STI_CAPI_GUIDE_VERTICAL, 4}};
         EXPECT_EQ(SAID(Capi().document_set_guides(d, guides, 2, e)), "");
     },
     [] {
         SpriteFile s = ThreePageSprite();
         for (SpritePage& page : s.pages) page.x -= 1;
         return Build(s);
     },
     Refused::no, "", {}},
    {"NoGuidesTheOriginKeptAtOpen", Sprite,
     [](StiCapiDocument* d) { EXPECT_EQ(SAID(Capi().document_set_guides(d, nullptr, 0, e)), ""); }, Sprite,
     Refused::no, "", {}},
    {"ALayerRemovedTakesItsRecord", Sprite, [](StiCapiDocument* d) { RemoveLayer(d, 1); },
     [] {
         SpriteFile s = ThreePageSprite();
         s.pages.erase(s.pages.begin() + 1);
         s.appData = Records({0, 2});
         return Build(s);
     },
     Refused::no, "", {}},
    {"LayersReordered", Sprite,
     [](StiCapiDocument* d) { EXPECT_EQ(SAID(Capi().document_move_layer(d, 2, 0, e)), ""); },
     [] {
         SpriteFile s = ThreePageSprite();
         s.pages = {s.pages[2], s.pages[0], s.pages[1]};
         s.appData = Records({2, 0, 1});
         return Build(s);
     },
     Refused::no, "", {}},
    {"ALayerAddedWithoutARecord", Sprite,
     [](StiCapiDocument* d) {
         const StiCapiLayerInfo info = {3, 20, 2, 1, STI_CAPI_PIXELS_INDEXED_ALPHA, 0, 0};
         const uint8_t pixels[] = {5, 255, 0, 0};
         EXPECT_EQ(SAID(Capi().document_insert_layer(d, 3, &info, "New", pixels, 4, e)), "");
     },
     [] {
         SpriteFile s = ThreePageSprite();
         s.pages.push_back({2, 1, 0, 0, {5, 0}});
         s.appData.resize(s.appData.size() + 16, 0);
         return Build(s);
     },
     Refused::no, "", {"Layer \"New\" has no application data record; it is saved as 16 zero bytes."}},
    {"ARecordOfAnotherSize", Sprite, [](StiCapiDocument* d) { SetFact(d, 0, "sti-app-record", {1, 2, 3}); },
     [] {
         SpriteFile s = ThreePageSprite();
         s.appData = Bytes(16, 0);
         const Bytes rest = Records({1, 2});
         s.appData.insert(s.appData.end(), rest.begin(), rest.end());
         return Build(s);
     },
     Refused::no, "",
     {"Layer \"Page 0 (replace)\" has an application data record of 3 bytes, not 16; it is saved as 16 zero "
      "bytes."}},
    {"AnOpaqueEntryZeroTakesAnotherEntryOfItsColour", Sprite,
     [](StiCapiDocument* d) {
         Bytes colours = sti_test::test_palette();
         colours[27] = 0;
         colours[28] = 255;
         colours[29] = 0;
         SetColormap(d, colours);
         SetPixel(d, 0, 3, 0, 255);
     },
     [] {
         SpriteFile s = ThreePageSprite();
         s.palette[27] = 0;
         s.palette[28] = 255;
         s.palette[29] = 0;
         s.pages[0].indices[3] = 9;
         return Build(s);
     },
     Refused::no, "", {}},
    {"AnOpaqueEntryZeroWithoutAnotherEntry", Sprite, [](StiCapiDocument* d) { SetPixel(d, 0, 3, 0, 255); }, nullptr,
     Refused::atPixels,
     STI_ENTRY_ZERO "Make the pixel transparent, or add its colour to the colour map a second time.", {}},
    {"ALayerWithoutAlphaIsOpaque", Sprite,
     [](StiCapiDocument* d) {
         LayerView layer = Layer(d, 0);
         layer.info.form = STI_CAPI_PIXELS_INDEXED;
         layer.pixels = {1, 2, 3, 0, 0, 6};
         PutLayer(d, 0, layer);
     },
     nullptr, Refused::atPixels,
     STI_ENTRY_ZERO "The layer has no alpha channel, so every pixel in it is opaque: add one (Layer > Transparency > "
                    "Add Alpha Channel) and make the pixel transparent, or add its colour to the colour map a second "
                    "time.",
     {}},
    {"ALayerGroup", Sprite,
     [](StiCapiDocument* d) {
         LayerView layer = Layer(d, 1);
         layer.info.isGroup = 1;
         PutLayer(d, 1, layer);
     },
     nullptr, Refused::byCheck,
     "Layer \"Page 1 (empty)\" is a layer group; an STI page is one layer. Merge the group first.", {}},
    {"AnOffsetPast16Bits", Sprite,
     [](StiCapiDocument* d) {
         LayerView layer = Layer(d, 0);
         layer.info.x = 40000;
         PutLayer(d, 0, layer);
     },
     nullptr, Refused::byCheck,
     "Layer \"Page 0 (replace)\": its offset from the origin (39997, 7) is outside what STI can store (-32768 to "
     "32767).",
     {}},
    {"ALayerLargerThanAPage", Sprite,
     [](StiCapiDocument* d) {
         LayerView layer = Layer(d, 0);
         layer.info.width = 65536;
         layer.info.height = 1;
         layer.pixels.assign(2 * 65536, 255);
         PutLayer(d, 0, layer);
     },
     nullptr, Refused::byCheck,
     "Layer \"Page 0 (replace)\" is 65536 x 1 pixels, larger than an STI page can be (65535 x 65535).", {}},
    {"RgbPixelsInAnIndexedImage", Sprite,
     [](StiCapiDocument* d) {
         LayerView layer = Layer(d, 0);
         layer.info.form = STI_CAPI_PIXELS_RGB;
         layer.pixels.assign(18, 9);
         PutLayer(d, 0, layer);
     },
     nullptr, Refused::atPixels, "Layer \"Page 0 (replace)\" was given no indexed pixels of its size (3 x 2).", {}},
    {"AnIndexPastAShortColourMap", Sprite,
     [](StiCapiDocument* d) {
         const Bytes palette = sti_test::test_palette();
         SetColormap(d, Bytes(palette.begin(), palette.begin() + 12));
     },
     nullptr, Refused::atPixels,
     "Layer \"Page 0 (replace)\": the pixel at x 2, y 1 has index 6, past the colour map's 4 entries.", {}},
    {"NoLayer", Sprite,
     [](StiCapiDocument* d) {
         for (int i = 0; i < 3; ++i) RemoveLayer(d, 0);
     },
     nullptr, Refused::byCheck, "The image has no layer to save.", {}},
    {"NoColourMap", Sprite, [](StiCapiDocument* d) { SetColormap(d, {}); }, nullptr, Refused::byCheck,
     "The image has no colour map.", {}},
    {"AColourMapOfMoreThan256Entries", Sprite, [](StiCapiDocument* d) { SetColormap(d, Bytes(3 * 257, 1)); },
     nullptr, Refused::byCheck, "The image's colour map has more than 256 entries.", {}},
    {"AnRgbImage", Sprite,
     [](StiCapiDocument* d) { EXPECT_EQ(SAID(Capi().document_set_canvas(d, STI_CAPI_MODE_RGB, 19, 29, e)), ""); },
     nullptr, Refused::byCheck,
     "STI holds indexed images: convert the image with Image > Mode > Indexed before saving it as STI.", {}},
    {"TheHeaderFollowsASinglePage", [] { return Build(SinglePage()); },
     [](StiCapiDocument* d) {
         LayerView layer = Layer(d, 0);
         layer.info.width = 3;
         layer.pixels = {4, 255, 0, 0, 4, 255};
         PutLayer(d, 0, layer);
     },
     [] {
         SpriteFile s = SinglePage();
         s.pages[0] = {3, 1, 0, 0, {4, 0, 4}};
         s.headerWidth = 3;
         return Build(s);
     },
     Refused::no, "", {}},
    {"AWholeBlockUnchanged", [] { return Build(WithBlock()); }, [](StiCapiDocument*) {},
     [] { return Build(WithBlock()); }, Refused::no, "", {}},
    {"AWholeBlockWithALayerRemoved", [] { return Build(WithBlock()); },
     [](StiCapiDocument* d) { RemoveLayer(d, 1); },
     [] {
         SpriteFile s = WithBlock();
         s.pages.erase(s.pages.begin() + 1);
         return Build(s);
     },
     Refused::no, "",
     {"The application data was opened with 3 pages and is saved with 2 layers; it is kept as it is, and may no "
      "longer match the pages."}},
    {"AWholeBlockAndALayersRecord", [] { return Build(WithBlock()); },
     [](StiCapiDocument* d) { SetFact(d, 0, "sti-app-record", Record(7)); }, [] { return Build(WithBlock()); },
     Refused::no, "",
     {"Layer \"Page 0 (replace)\" has an application data record that is not saved: the image keeps its "
      "application data as one block."}},
    {"AWholeBlockInAnImageMarkedPerPage", [] { return Build(WithBlock()); },
     [](StiCapiDocument* d) { SetFact(d, STI_CAPI_IMAGE, "sti-app-records", Text("16")); },
     [] {
         SpriteFile s = WithBlock();
         s.appData = Bytes(48, 0);
         return Build(s);
     },
     Refused::no, "",
     {"The image's application data block of 5 bytes is not saved; the layers' records are saved in its place.",
      "Layer \"Page 0 (replace)\" has no application data record; it is saved as 16 zero bytes.",
      "Layer \"Page 1 (empty)\" has no application data record; it is saved as 16 zero bytes.",
      "Layer \"Page 2 (replace)\" has no application data record; it is saved as 16 zero bytes."}},
    {"RecordsOnLayersOfAnImageWithoutAMarker", [] { return Build(WithoutAppData()); },
     [](StiCapiDocument* d) {
         for (int32_t i = 0; i < 3; ++i) SetFact(d, i, "sti-app-record", Record((uint32_t)i));
     },
     [] {
         // The kept header's flags are the opened file's, which had no
         // application data.
         Bytes bytes = Sprite();
         bytes[sti_test::STI_OFF_FLAGS] = STI_INDEXED | STI_ETRLE;
         return bytes;
     },
     Refused::no, "",
     {"The image keeps no application data of its own; its layers' records are saved as the file's application "
      "data, one for each page."}},
    {"A16BitPictureUnchanged", Picture, [](StiCapiDocument*) {}, Picture, Refused::no, "", {}},
    {"A16BitPictureRepainted", Picture,
     [](StiCapiDocument* d) {
         Bytes rgb = PictureRgb();
         rgb[0] = 0;
         EXPECT_EQ(SAID(Capi().document_set_picture(d, rgb.data(), rgb.size(), e)), "");
     },
     [] {
         Bytes rgb = PictureRgb();
         rgb[0] = 0;
         return Rgb16File(rgb, {7, 7});
     },
     Refused::no, "", {}},
    {"A16BitPictureOfAnotherSize", Picture,
     [](StiCapiDocument* d) {
         const uint8_t rgb[3] = {1, 2, 3};
         EXPECT_EQ(SAID(Capi().document_set_picture(d, rgb, 3, e)), "");
     },
     nullptr, Refused::atPixels, "The image was given no picture of its size (2 x 2) to save as 16-bit pixels.", {}},
    {"A16BitCanvasTooLarge", Picture,
     [](StiCapiDocument* d) { EXPECT_EQ(SAID(Capi().document_set_canvas(d, STI_CAPI_MODE_RGB, 70000, 1, e)), ""); },
     nullptr, Refused::byCheck, "The image is 70000 x 1 pixels, larger than an STI picture can be (65535 x 65535).",
     {}},
    {"ARecordOnA16BitPicturesLayer", Picture, [](StiCapiDocument* d) { SetFact(d, 0, "sti-app-record", Record(0)); },
     Picture, Refused::no, "",
     {"Layer \"Picture\" has an application data record that is not saved: a 16-bit file holds one picture."}},
    {"ANewDocumentOfAFewColours", nullptr,
     [](StiCapiDocument* d) {
         EXPECT_EQ(SAID(Capi().document_set_canvas(d, STI_CAPI_MODE_INDEXED, 4, 2, e)), "");
         SetColormap(d, {10, 10, 10, 20, 20, 20});
         const StiCapiLayerInfo info = {1, 1, 2, 1, STI_CAPI_PIXELS_INDEXED, 0, 0};
         const uint8_t pixels[] = {0, 1};
         EXPECT_EQ(SAID(Capi().document_insert_layer(d, 0, &info, "Frame", pixels, 2, e)), "");
     },
     [] {
         // Colour map entry k is written as entry k + 1, behind a black entry 0.
         SpriteFile s;
         s.pages = {{2, 1, 1, 1, {1, 2}}};
         s.palette.assign(768, 0);
         const uint8_t entries[] = {10, 10, 10, 20, 20, 20};
         std::copy(entries, entries + 6, s.palette.begin() + 3);
         s.headerWidth = 4;
         s.headerHeight = 2;
         s.otherToolsHeader = false;
         return Build(s);
     },
     Refused::no, "", {}},
};

#undef STI_ENTRY_ZERO

class CapiDocumentSave : public testing::TestWithParam<SaveCase> {};

TEST_P(CapiDocumentSave, GivesTheFileOrTheRefusal) {
    const SaveCase& c = GetParam();
    Document document;
    if (c.file != nullptr) {
        std::string message;
        document = OpenDocument(c.file(), "SPRITE.STI", &message);
        ASSERT_EQ(message, "");
    } else {
        StiCapiDocument* made = nullptr;
        ASSERT_EQ(SAID(Capi().document_new(&made, e)), "");
        document.reset(made);
    }
    c.edit(document.get());
    if (HasFailure()) return;

    int32_t picture = -1;
    ASSERT_EQ(SAID(Capi().document_saves_as_16bit(document.get(), &picture, e)), "");
    EXPECT_EQ(picture, c.file == Picture ? 1 : 0);
    EXPECT_EQ(SAID(Capi().document_check_save(document.get(), e)), c.refused == Refused::byCheck ? c.refusal : "");
    SavedView saved;
    EXPECT_EQ(SaveDocument(document.get(), &saved), c.refusal);
    if (c.refused != Refused::no) return;
    EXPECT_EQ(saved.warnings, c.warnings);
    const Bytes expected = c.expected();
    EXPECT_EQ(saved.file, expected);

    std::string message;
    Document again = OpenDocument(saved.file, "SPRITE.STI", &message);
    ASSERT_EQ(message, "");
    SavedView resaved;
    ASSERT_EQ(SaveDocument(again.get(), &resaved), "");
    EXPECT_EQ(resaved.file, saved.file) << "the saved file, opened and saved again";
}

INSTANTIATE_TEST_SUITE_P(Cases, CapiDocumentSave, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
