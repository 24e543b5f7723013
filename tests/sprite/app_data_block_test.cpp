#include "app_data_block.h"

#include <gtest/gtest.h>

namespace sti_sprite {
namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// A layer carrying a record of `size` bytes whose bytes are all `fill`;
// size -1: carrying none.
LayerAppRecord layer(const char* name, int size, uint8_t fill = 0) {
    LayerAppRecord record;
    record.layerName = name;
    record.carried = size >= 0;
    record.size = size >= 0 ? (size_t)size : 0;
    record.bytes.fill(fill);
    return record;
}

Bytes record_of(uint8_t fill) { return Bytes(kAppRecordSize, fill); }

Bytes joined(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

ImageAppData marked() {
    ImageAppData image;
    image.perPage = true;
    return image;
}

ImageAppData whole(const Bytes& block, uint64_t pages) {
    ImageAppData image;
    image.whole = block;
    image.knowsPageCount = true;
    image.pageCount = pages;
    return image;
}

const char kKeptNone[] =
    "The image keeps no application data of its own; its layers' records are saved as the file's application data, "
    "one for each page.";

std::string no_record(const char* name) {
    return std::string("Layer \"") + name + "\" has no application data record; it is saved as 16 zero bytes.";
}

std::string not_saved(const char* name, const char* why) {
    return std::string("Layer \"") + name + "\" has an application data record that is not saved: " + why + ".";
}

const char kOneBlock[] = "the image keeps its application data as one block";

TEST(AppDataBlock, ASpriteSavesTheLayersRecordsOrTheWholeBlockAndNamesWhatIsLeftOut) {
    const Bytes block7 = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        const char* what;
        ImageAppData image;
        std::vector<LayerAppRecord> layers;  // bottom first
        Bytes block;
        Lines warnings;
    };
    const Case cases[] = {
        {"marked: each layer's record in layer order, zeros for a layer without a usable one",
         marked(),
         {layer("Page 1", 16, 0xB1), layer("New frame", -1), layer("Page 0", 16, 0xA0), layer("Odd", 7, 0xEE)},
         joined({record_of(0xB1), record_of(0), record_of(0xA0), record_of(0)}),
         {no_record("New frame"),
          "Layer \"Odd\" has an application data record of 7 bytes, not 16; it is saved as 16 zero bytes."}},
        {"no marker, no block of its own: the layers' records are saved all the same",
         ImageAppData(),
         {layer("Page 0", 16, 0xA0), layer("Page 1", 16, 0xB1)},
         joined({record_of(0xA0), record_of(0xB1)}),
         {kKeptNone}},
        {"no marker, one layer with a record among others",
         ImageAppData(),
         {layer("Background", -1), layer("Page 3", 16, 0xD3), layer("Empty", 0)},
         joined({record_of(0), record_of(0xD3), record_of(0)}),
         {kKeptNone, no_record("Background"),
          "Layer \"Empty\" has an application data record of 0 bytes, not 16; it is saved as 16 zero bytes."}},
        {"nothing kept anywhere: no application data, nothing said",
         ImageAppData(),
         {layer("Background", -1), layer("Frame", -1)},
         {},
         {}},
        {"a whole block with its own page count: kept, nothing said",
         whole(block7, 2),
         {layer("Page 0", -1), layer("Page 1", -1)},
         block7,
         {}},
        {"a whole block and layers copied in with records: the block stays, each record left out is named",
         whole(block7, 1),
         {layer("Page 0", -1), layer("Page 0 copy", 16, 0xA0), layer("Page 1 copy", 16, 0xB1)},
         block7,
         {"The application data was opened with 1 page and is saved with 3 layers; it is kept as it is, and may no "
          "longer match the pages.",
          not_saved("Page 0 copy", kOneBlock), not_saved("Page 1 copy", kOneBlock)}},
        {"a whole block beside the marker: the records win and the block is named",
         [&] {
             ImageAppData image = whole(block7, 1);
             image.perPage = true;
             return image;
         }(),
         {layer("Page 0", 16, 0xA0)},
         record_of(0xA0),
         {"The image's application data block of 7 bytes is not saved; the layers' records are saved in its "
          "place."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = {0x55};  // replaced whatever it held
        Lines warnings;
        app_data_for_sprite(c.image, c.layers, &block, &warnings);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST(AppDataBlock, APictureSavesTheWholeBlockAndNamesEveryLayerWithARecord) {
    const char kOnePicture[] = "a 16-bit file holds one picture";
    struct Case {
        ImageAppData image;
        std::vector<LayerAppRecord> layers;
        Lines warnings;
    };
    const Case cases[] = {
        {whole({9, 9}, 1), {layer("Background", -1)}, {}},
        {whole({9, 9}, 1),
         {layer("Background", -1), layer("Page 2 copy", 16, 0xC2)},
         {not_saved("Page 2 copy", kOnePicture)}},
        {ImageAppData(), {layer("Page 0 copy", 3)}, {not_saved("Page 0 copy", kOnePicture)}},
    };
    for (const Case& c : cases) {
        Bytes block;
        Lines warnings;
        app_data_for_picture(c.image, c.layers, &block, &warnings);
        EXPECT_EQ(block, c.image.whole);
        EXPECT_EQ(warnings, c.warnings);
    }
}

}  // namespace
}  // namespace sti_sprite
