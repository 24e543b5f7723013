#include "sprite_layout.h"

#include <gtest/gtest.h>

namespace sti_sprite {
namespace {

TEST(SpriteLayout, TheCanvasHoldsEveryPageAndTheOrigin) {
    struct Case {
        std::vector<PagePlacement> pages;
        SpriteCanvas canvas;
    };
    const Case cases[] = {
        {{}, {1, 1, 0, 0}},
        {{{0, 0, 10, 5}}, {10, 5, 0, 0}},
        // A page away from the origin: the canvas still reaches 0, 0.
        {{{4, 6, 2, 3}}, {6, 9, 0, 0}},
        {{{-3, -10, 8, 6}, {4, -2, 10, 3}}, {17, 11, 3, 10}},
        // The extremes of the signed fields.
        {{{-32768, 32767, 65535, 65535}}, {65535, 98302, 32768, 0}},
        {{{32767, -32768, 1, 1}}, {32768, 32768, 0, 32768}},
    };
    for (const Case& c : cases) {
        const SpriteCanvas got = canvas_for_pages(c.pages.data(), c.pages.size());
        EXPECT_EQ(got.width, c.canvas.width);
        EXPECT_EQ(got.height, c.canvas.height);
        EXPECT_EQ(got.originX, c.canvas.originX);
        EXPECT_EQ(got.originY, c.canvas.originY);
    }
}

TEST(SpriteLayout, FieldsReadAsSignedOffsetsAndBack) {
    EXPECT_EQ(offset_from_field(0xFFFF), -1);
    EXPECT_EQ(offset_from_field(0x8000), -32768);
    EXPECT_EQ(offset_from_field(0x7FFF), 32767);
    uint16_t p1 = 0, p2 = 0;
    std::string error;
    ASSERT_TRUE(fields_for_layer(0, 100, 32768, 100, &p1, &p2, &error));
    EXPECT_EQ(p1, 0x8000);
    EXPECT_EQ(p2, 0);
    ASSERT_TRUE(fields_for_layer(32767 + 5, 4, 5, 5, &p1, &p2, &error));
    EXPECT_EQ(p1, 0x7FFF);
    EXPECT_EQ(p2, 0xFFFF);
}

TEST(SpriteLayout, AnOffsetBeyondSixteenBitsIsRefusedWithIt) {
    uint16_t p1 = 1, p2 = 2;
    std::string error;
    EXPECT_FALSE(fields_for_layer(32768, 0, 0, 0, &p1, &p2, &error));
    EXPECT_EQ(error, "its offset from the origin (32768, 0) is outside what STI can store (-32768 to 32767)");
    EXPECT_FALSE(fields_for_layer(0, 0, 0, 32769, &p1, &p2, &error));
    EXPECT_NE(error.find("(0, -32769)"), std::string::npos);
}

TEST(SpriteLayout, TheOriginIsTheOnlyGuideElseTheKeptPositionElseTheCorner) {
    const int32_t one[] = {12};
    const int32_t two[] = {12, 40};
    EXPECT_EQ(origin_on_axis(one, 1, true, 7), 12);
    EXPECT_EQ(origin_on_axis(one, 1, false, 0), 12);
    EXPECT_EQ(origin_on_axis(two, 2, true, 7), 7);
    EXPECT_EQ(origin_on_axis(nullptr, 0, true, 7), 7);
    EXPECT_EQ(origin_on_axis(two, 2, false, 0), 0);
    EXPECT_EQ(origin_on_axis(nullptr, 0, false, 0), 0);
}

}  // namespace
}  // namespace sti_sprite
