// Sprite documents saved: unchanged ones give their file back, edits give
// the file they say, and what cannot be written is refused with a message
// naming it, before any pixel is read where that can be judged.
#include "sprite_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "scenarios.h"
#include "sprite_files.h"
#include "sti_builder.h"

namespace sprite_test {
namespace {

using namespace sti_sprite;
using gimp_session::kSharedEntry;

// The same pages, palette and application data.
void expect_same_sprite(const Bytes& original, const Bytes& saved) {
    Parsed before(original), after(saved);
    ASSERT_TRUE(after.ok);
    ASSERT_EQ(after.pages(), before.pages());
    for (uint32_t i = 0; i < before.pages(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.width(i), before.width(i));
        EXPECT_EQ(after.height(i), before.height(i));
        EXPECT_EQ(after.x(i), before.x(i));
        EXPECT_EQ(after.y(i), before.y(i));
        EXPECT_EQ(after.indices(i), before.indices(i));
    }
    EXPECT_TRUE(std::equal(after.image.palette, after.image.palette + 768, before.image.palette));
    EXPECT_EQ(Bytes(after.image.appData, after.image.appData + after.image.appDataSize),
              Bytes(before.image.appData, before.image.appData + before.image.appDataSize));
}

void expect_saved_unchanged(const std::string& name, const Bytes& original) {
    SCOPED_TRACE(name);
    std::string error;
    const Saved saved = save_document(open_bytes(original, &error));
    ASSERT_TRUE(saved.ok) << error << saved.error;
    EXPECT_TRUE(saved.warnings.empty());
    if (is_canonical(Parsed(original)) || (original.size() > 16 && (original[16] & STI_RGB)))
        EXPECT_TRUE(saved.file == original) << "not byte for byte";
    else if (!(original[16] & STI_RGB))
        expect_same_sprite(original, saved.file);
}

TEST(SpriteSave, AnUnchangedDocumentGivesItsFileBack) {
    using namespace gimp_session;
    for (const char* name : {kSprite, kUnique, kFlat, kRgb16, kBall, kRecords, kGrow, kLone}) {
        expect_saved_unchanged(name, fixture(name));
    }
}

TEST(SpriteSave, RealFilesComeBackWithEverythingAndByteForByteWhereTheirStreamsAreCanonical) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    for (const std::string& path : files) {
        Bytes bytes;
        ASSERT_TRUE(sti_test::read_file(path, &bytes));
        expect_saved_unchanged(sti_test::file_name(path), bytes);
    }
}

SpriteLayer& layer_named(SpriteDocument& document, const std::string& name) {
    for (SpriteLayer& layer : document.layers) {
        if (layer.name == name) return layer;
    }
    static SpriteLayer none;
    ADD_FAILURE() << "no layer " << name;
    return none;
}

void remove_fact(std::vector<SpriteFact>* facts, const std::string& name) {
    facts->erase(std::remove_if(facts->begin(), facts->end(), [&](const SpriteFact& f) { return f.name == name; }),
                 facts->end());
}

// The document of `file` after `edit`; false when the file does not open.
bool open_edited(const Bytes& file, const std::function<void(SpriteDocument&)>& edit, SpriteDocument* document) {
    std::string error;
    *document = open_bytes(file, &error);
    if (!error.empty()) return false;
    edit(*document);
    return true;
}

// Page `page`'s table fields moved by dx, dy in `file`.
Bytes with_page_moved(Bytes file, uint32_t page, int dx, int dy) {
    const size_t at = STI_HEADER_SIZE + STI_PALETTE_SIZE + 16 * page + 8;
    sti_test::put_u16(file, at, (uint16_t)(sti_test::get_u16(file, at) + dx));
    sti_test::put_u16(file, at + 2, (uint16_t)(sti_test::get_u16(file, at + 2) + dy));
    return file;
}

// Index and alpha pairs of a layer set to `index` at full alpha at x, y.
void paint(SpriteLayer& layer, uint32_t x, uint32_t y, uint8_t index) {
    const size_t at = 2 * ((size_t)y * layer.width + x);
    layer.pixels[at] = index;
    layer.pixels[at + 1] = 255;
}

// Edits of an opened fixture and the file they must give, made from the
// opened file's bytes by the codec's reading.
TEST(SpriteSave, EachEditGivesTheFileItSays) {
    using namespace gimp_session;
    const Bytes sprite = fixture(kSprite);
    Parsed spriteFile(sprite);
    const struct {
        const char* what;
        const char* file;
        std::function<void(SpriteDocument&)> edit;
        std::function<void(const Bytes& original, const Bytes& saved)> expect;
    } cases[] = {
        {"a moved layer moves only its page's offsets", kSprite,
         [](SpriteDocument& d) {
             layer_named(d, "Page 2 (replace)").x += 7;
             layer_named(d, "Page 2 (replace)").y -= 5;
         },
         [](const Bytes& original, const Bytes& saved) { EXPECT_TRUE(saved == with_page_moved(original, 2, 7, -5)); }},
        {"the canvas grown around the layers, the guides with them: nothing changes", kSprite,
         [](SpriteDocument& d) {
             d.width += 30;
             for (SpriteLayer& layer : d.layers) layer.x += 17;
             for (SpriteGuide& guide : d.guides) guide.position += guide.orientation == kGuideVertical ? 17 : 0;
         },
         [](const Bytes& original, const Bytes& saved) { EXPECT_TRUE(saved == original); }},
        {"without guides, or with two of each, the origin kept at open decides", kSprite,
         [](SpriteDocument& d) { d.guides = {{kGuideHorizontal, 1}, {kGuideHorizontal, 2}}; },
         [](const Bytes& original, const Bytes& saved) { EXPECT_TRUE(saved == original); }},
        {"without guides or the kept origin, the canvas corner is the origin", kSprite,
         [](SpriteDocument& d) {
             d.guides.clear();
             remove_fact(&d.facts, "sti-origin");
         },
         [](const Bytes& original, const Bytes& saved) {
             Bytes expected = original;
             for (uint32_t i = 0; i < 6; ++i) expected = with_page_moved(expected, i, 3, 10);
             EXPECT_TRUE(saved == expected);
         }},
        {"an opaque pixel of entry 0 takes the lowest other entry of its colour", kSprite,
         [](SpriteDocument& d) { paint(layer_named(d, "Page 0 (replace)"), 1, 1, 0); },
         [&](const Bytes&, const Bytes& saved) {
             Bytes expected = spriteFile.indices(0);
             expected[1 * 8 + 1] = kSharedEntry;
             EXPECT_EQ(Parsed(saved).indices(0), expected);
         }},
        {"a layer without alpha is opaque everywhere: its entry-0 pixels take that entry too", kSprite,
         [](SpriteDocument& d) {
             SpriteLayer& layer = layer_named(d, "Page 0 (replace)");
             Bytes indices;
             for (size_t i = 0; i < layer.pixels.size(); i += 2) indices.push_back(layer.pixels[i]);
             layer.pixels = indices;
             layer.form = kPixelsIndexed;
         },
         [&](const Bytes&, const Bytes& saved) {
             Bytes expected = spriteFile.indices(0);
             std::replace(expected.begin(), expected.end(), (uint8_t)0, kSharedEntry);
             EXPECT_EQ(Parsed(saved).indices(0), expected);
         }},
        {"an empty page's stand-in painted is a page of its own", kSprite,
         [](SpriteDocument& d) { paint(layer_named(d, "Page 1 (empty)"), 0, 0, 9); },
         [](const Bytes&, const Bytes& saved) {
             Parsed file(saved);
             EXPECT_EQ(file.width(1), 1);
             EXPECT_EQ(file.height(1), 1);
             EXPECT_EQ(file.indices(1), Bytes{9});
         }},
        {"one page of the header's size grown: the header takes its new size", kUnique,
         [](SpriteDocument& d) {
             SpriteLayer& layer = d.layers[0];
             layer.width = 6;
             layer.pixels.assign(2 * 6 * 5, 0);
             paint(layer, 5, 4, 7);
         },
         [](const Bytes&, const Bytes& saved) {
             Parsed file(saved);
             EXPECT_EQ(file.image.width, 6);
             EXPECT_EQ(file.image.height, 5);
         }},
        {"one page of another size than the header's grown: the header stays", kLone,
         [](SpriteDocument& d) {
             SpriteLayer& layer = d.layers[0];
             layer.height = 4;
             layer.pixels.resize(2 * 4 * 4, 0);
         },
         [](const Bytes&, const Bytes& saved) {
             Parsed file(saved);
             EXPECT_EQ(file.height(0), 4);
             EXPECT_EQ(file.image.width, 640);
             EXPECT_EQ(file.image.height, 480);
         }},
        {"a 16-bit picture's pixel takes its rounded 5-6-5 value", kRgb16,
         [](SpriteDocument& d) {
             d.layers.clear();  // a 16-bit save writes the picture
             std::copy_n((const uint8_t*)"\xC8\x64\x32", 3, d.picture.begin() + 3 * (1 * 3 + 1));
         },
         [](const Bytes& original, const Bytes& saved) {
             Bytes expected = original;
             sti_test::put_u16(expected, STI_HEADER_SIZE + 2 * (1 * 3 + 1), sti_pack_rgb565(200, 100, 50));
             EXPECT_TRUE(saved == expected);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes original = fixture(c.file);
        SpriteDocument document;
        ASSERT_TRUE(open_edited(original, c.edit, &document));
        EXPECT_EQ(check_sprite_save(document), "");
        const Saved saved = save_document(document);
        ASSERT_TRUE(saved.ok) << saved.error;
        c.expect(original, saved.file);
    }
}

// A new image's colour map of 255 entries or fewer goes behind a black
// entry 0; alpha below 128 is transparent; no guides or facts: offsets
// from the corner, the canvas's size in the header, no application data.
TEST(SpriteSave, ANewImageOfAShortColourMapIsShiftedBehindTransparentBlack) {
    SpriteDocument document;
    document.width = 6;
    document.height = 4;
    document.colormap = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    SpriteLayer frame;
    frame.name = "Frame";
    frame.x = 1;
    frame.y = 1;
    frame.width = 4;
    frame.height = 2;
    frame.form = kPixelsIndexedAlpha;
    frame.pixels = {0, 255, 2, 255, 1, 100, 1, 128, 1, 255, 0, 0, 0, 0, 0, 0};
    document.layers = {frame};
    const Saved saved = save_document(document);
    ASSERT_TRUE(saved.ok) << saved.error;
    Parsed file(saved.file);
    ASSERT_EQ(file.pages(), 1u);
    Bytes palette(768, 0);
    std::copy(document.colormap.begin(), document.colormap.end(), palette.begin() + 3);
    EXPECT_EQ(Bytes(file.image.palette, file.image.palette + 768), palette);
    EXPECT_EQ(file.indices(0), (Bytes{1, 3, 0, 2, 2, 0, 0, 0}));
    EXPECT_EQ(file.x(0), 1);
    EXPECT_EQ(file.y(0), 1);
    EXPECT_EQ(file.image.width, 6);
    EXPECT_EQ(file.image.height, 4);
    EXPECT_EQ(file.image.appDataSize, 0u);
}

const char kEntryZeroRefused[] =
    "Layer \"Page 0 (replace)\": the pixel at x 1, y 1 has colour #000000 from palette entry 0, which STI keeps for "
    "transparency, and no other entry has that colour.";

// Each refusal, and whether check_sprite_save gives it on the document
// without pixels, as a front end asks before it reads them.
TEST(SpriteSave, ARefusalNamesWhatCannotBeWrittenAndGivesNoFile) {
    using namespace gimp_session;
    const struct {
        const char* what;
        const char* file;
        std::function<void(SpriteDocument&)> edit;
        std::string message;
        bool beforePixels;
    } cases[] = {
        {"an RGB image not opened from a 16-bit file", kSprite, [](SpriteDocument& d) { d.mode = kModeRgb; },
         "STI holds indexed images: convert the image with Image > Mode > Indexed before saving it as STI.", true},
        {"no colour map", kSprite, [](SpriteDocument& d) { d.colormap.clear(); }, "The image has no colour map.",
         true},
        {"a colour map of 257 entries", kSprite, [](SpriteDocument& d) { d.colormap.resize(3 * 257); },
         "The image's colour map has more than 256 entries.", true},
        {"no layer", kSprite, [](SpriteDocument& d) { d.layers.clear(); }, "The image has no layer to save.", true},
        {"65536 layers", kSprite, [](SpriteDocument& d) { d.layers.resize(65536, d.layers[0]); },
         "The image has 65536 layers; an STI file holds at most 65535 pages.", true},
        {"a layer group", kSprite, [](SpriteDocument& d) { layer_named(d, "Page 4 (replace)").isGroup = true; },
         "Layer \"Page 4 (replace)\" is a layer group; an STI page is one layer. Merge the group first.", true},
        {"a layer wider than a page", kSprite,
         [](SpriteDocument& d) {
             SpriteLayer& layer = layer_named(d, "Page 2 (replace)");
             layer.width = 65536;
             layer.pixels.assign(2 * 65536 * 3, 0);
         },
         "Layer \"Page 2 (replace)\" is 65536 x 3 pixels, larger than an STI page can be (65535 x 65535).", true},
        {"a layer too far from the origin", kSprite, [](SpriteDocument& d) { d.layers[0].x = 32771; },
         "Layer \"Page 0 (replace)\": its offset from the origin (32768, -10) is outside what STI can store (-32768 "
         "to 32767).",
         true},
        {"an opaque pixel of entry 0, and no other entry of its colour", kUnique,
         [](SpriteDocument& d) {
             for (uint8_t& byte : d.colormap) byte = 0;
             for (size_t i = 3; i < d.colormap.size(); ++i) d.colormap[i] = 1;
             paint(d.layers[0], 1, 1, 0);
         },
         std::string(kEntryZeroRefused) + " Make the pixel transparent, or add its colour to the colour map a second "
                                          "time.",
         false},
        {"an index past the colour map", kUnique,
         [](SpriteDocument& d) {
             d.colormap.resize(3 * 3);
             for (size_t i = 0; i < d.layers[0].pixels.size(); i += 2) d.layers[0].pixels[i] = 1;
             paint(d.layers[0], 2, 0, 3);
         },
         "Layer \"Page 0 (replace)\": the pixel at x 2, y 0 has index 3, past the colour map's 3 entries.", false},
        {"pixels of another size than the layer", kUnique, [](SpriteDocument& d) { d.layers[0].pixels.pop_back(); },
         "Layer \"Page 0 (replace)\" was given no indexed pixels of its size (5 x 5).", false},
        {"a 16-bit canvas wider than a picture", kRgb16, [](SpriteDocument& d) { d.width = 65536; },
         "The image is 65536 x 2 pixels, larger than an STI picture can be (65535 x 65535).", true},
        {"a 16-bit save given no picture", kRgb16, [](SpriteDocument& d) { d.picture.clear(); },
         "The image was given no picture of its size (3 x 2) to save as 16-bit pixels.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteDocument document;
        ASSERT_TRUE(open_edited(fixture(c.file), c.edit, &document));
        const Saved saved = save_document(document);
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.error, c.message);
        EXPECT_TRUE(saved.file.empty());
        EXPECT_TRUE(saved.warnings.empty());
        SpriteDocument withoutPixels = document;
        withoutPixels.picture.clear();
        for (SpriteLayer& layer : withoutPixels.layers) {
            layer.form = kPixelsNone;
            layer.pixels.clear();
        }
        EXPECT_EQ(check_sprite_save(withoutPixels), c.beforePixels ? c.message : "");
    }
}

// The facts carry the application data: a record per page follows its
// layer, a block kept whole stays, and the warnings name what the save
// leaves out or fills in.
TEST(SpriteSave, TheApplicationDataFollowsTheLayersAndTheWarningsNameWhatItLeavesOut) {
    using namespace gimp_session;
    const Bytes records = record_block(3);
    auto record = [&](int page) { return Bytes(records.begin() + 16 * page, records.begin() + 16 * page + 16); };
    SpriteLayer added;
    added.name = "New frame";
    added.width = 1;
    added.height = 1;
    added.form = kPixelsIndexedAlpha;
    added.pixels = {1, 255};
    const struct {
        const char* what;
        const char* file;
        std::function<void(SpriteDocument&)> edit;
        std::vector<Bytes> block;  // the saved block's parts
        Lines warnings;
    } cases[] = {
        {"records in layer order, zeros for a layer without one", kRecords,
         [&](SpriteDocument& d) {
             std::swap(d.layers[0], d.layers[2]);
             d.layers.push_back(added);
         },
         {record(2), record(1), record(0), Bytes(16, 0)},
         {"Layer \"New frame\" has no application data record; it is saved as 16 zero bytes."}},
        {"records without the image's marker", kRecords,
         [](SpriteDocument& d) { remove_fact(&d.facts, "sti-app-records"); },
         {records},
         {"The image keeps no application data of its own; its layers' records are saved as the file's "
          "application data, one for each page."}},
        {"a whole block saved with another number of layers", kSprite,
         [&](SpriteDocument& d) { d.layers.push_back(added); },
         {Bytes{'k', 'e', 'p', 't', 0, 'd', 'a', 't', 'a', 0xFF, 0x01}},
         {"The application data was opened with 6 pages and is saved with 7 layers; it is kept as it is, and may "
          "no longer match the pages."}},
        {"a layer's record in a 16-bit picture", kRgb16,
         [&](SpriteDocument& d) {
             SpriteLayer copied = added;
             copied.name = "Page 0 (replace) copy";
             copied.facts = {{"sti-app-record", record(0)}};
             d.layers.push_back(copied);
         },
         {},
         {"Layer \"Page 0 (replace) copy\" has an application data record that is not saved: a 16-bit file holds "
          "one picture."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpriteDocument document;
        ASSERT_TRUE(open_edited(fixture(c.file), c.edit, &document));
        const Saved saved = save_document(document);
        ASSERT_TRUE(saved.ok) << saved.error;
        Bytes block;
        for (const Bytes& part : c.block) block.insert(block.end(), part.begin(), part.end());
        Parsed file(saved.file);
        EXPECT_EQ(Bytes(file.image.appData, file.image.appData + file.image.appDataSize), block);
        EXPECT_EQ(saved.warnings, c.warnings);
    }
}

TEST(SpriteSave, OnlyTheRgb565FormMakesA16BitSave) {
    const struct {
        std::vector<SpriteFact> facts;
        bool rgb16;
    } cases[] = {
        {{{"sti-form", {'r', 'g', 'b', '5', '6', '5'}}}, true},
        {{{"sti-form", {'i', 'n', 'd', 'e', 'x', 'e', 'd'}}}, false},
        {{{"sti-form", {'r', 'g', 'b', '5', '6', '5', 0}}}, false},
        {{{"sti-origin", {'r', 'g', 'b', '5', '6', '5'}}}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(saves_as_16bit(c.facts), c.rgb16);
}

}  // namespace
}  // namespace sprite_test
