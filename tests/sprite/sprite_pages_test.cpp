#include "sprite_pages.h"

#include <gtest/gtest.h>

#include "sprite_files.h"
#include "sti_builder.h"

namespace sti_sprite {
namespace {

using sti_test::Bytes;

// Entries that share one large stream each become a layer: nine of one
// 16384 x 16384 stream would hold 2^31 + 2^28 pixels, refused by the
// file's name before any layer is made; eight are within the bound.
TEST(SpritePages, LayersPastTwoToTheThirtyFirstPixelsInAllAreRefused) {
    for (uint32_t pages : {8u, 9u}) {
        const Bytes file = sprite_test::shared_stream_file(pages);
        StiImage image{};
        ASSERT_TRUE(sti_parse(file.data(), file.size(), &image, nullptr, 0));
        std::vector<PagePlacement> placements;
        sprite_canvas(image, &placements);
        const std::string message = check_sprite_pixels("BIG.STI", placements.data(), placements.size());
        if (pages == 8) {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_EQ(message, "'BIG.STI': its 9 layers would hold 2415919104 pixels in all, more than this plug-in "
                               "opens (2147483648 pixels).");
        }
        sti_free(&image);
    }
}

TEST(SpritePages, TablePagesHaveSignedOffsetsAndAnUncompressedPictureSitsAtTheOrigin) {
    sti_test::StiBuilder b;
    b.addSub(0, 4, {0, 0, 0, 0}, 0xFFFE, 0x8000);
    b.addPage(2, 1, {3, 0});
    const Bytes file = b.build();
    StiImage image{};
    ASSERT_TRUE(sti_parse(file.data(), file.size(), &image, nullptr, 0));
    ASSERT_EQ(sprite_page_count(image), 2u);
    const SpritePage empty = sprite_page(image, 0);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.x, -2);
    EXPECT_EQ(empty.y, -32768);
    const PagePlacement placed = page_placement(empty);
    EXPECT_EQ(placed.width, 1u);
    EXPECT_EQ(placed.height, 1u);
    sti_free(&image);

    const Bytes flat = sti_test::StiBuilder::uncompressed(3, 2, {1, 2, 3, 4, 5, 6}).build();
    ASSERT_TRUE(sti_parse(flat.data(), flat.size(), &image, nullptr, 0));
    ASSERT_EQ(sprite_page_count(image), 1u);
    const SpritePage picture = sprite_page(image, 0);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.x, 0);
    CBlock indices;
    std::string error;
    ASSERT_TRUE(decode_sprite_page(image, 0, &indices, &error)) << error;
    EXPECT_EQ(Bytes(indices.get(), indices.get() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    sti_free(&image);
}

TEST(SpritePages, ABadOrOversizedPageIsNamedInTheMessage) {
    sti_test::StiBuilder b;
    b.addPage(2, 1, {3, 0});
    b.addSub(4, 1, {0x85, 0x00});
    b.addSub(16385, 16384, {});
    const Bytes file = b.build();
    StiImage image{};
    ASSERT_TRUE(sti_parse(file.data(), file.size(), &image, nullptr, 0));
    CBlock indices;
    std::string error;
    EXPECT_FALSE(decode_sprite_page(image, 1, &indices, &error));
    EXPECT_EQ(error, "Page 1: STI ETRLE row is wider than its sub-image.");
    EXPECT_FALSE(decode_sprite_page(image, 2, &indices, &error));
    EXPECT_EQ(error, "Page 2 is 16385 x 16384 pixels, more than this plug-in opens (268435456 pixels).");
    EXPECT_FALSE(indices);
    sti_free(&image);
}

}  // namespace
}  // namespace sti_sprite
