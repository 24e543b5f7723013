// info --json's text is laid out as nlohmann-json's dump with an indent of
// 2, for files of every form, whole or cut short, and names that need
// escaping or are not UTF-8: what that library reads from it, it writes
// back to the same bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "info_text.h"
#include "sti_builder.h"

namespace {

using sti_test::Bytes;

TEST(InfoText, JsonIsLaidOutAsTheJsonLibraryLaysItOut) {
    const Bytes sprite = sti_test::five_page_sprite();
    const Bytes cut(sprite.begin(), sprite.end() - 9);
    const struct {
        const char* name;
        Bytes file;
    } kCases[] = {
        {"SPRITE.STI", sprite},
        {"Interface/CUT.STI", cut},
        {"SCREEN.STI", sti_test::StiBuilder::rgb(2, 1, {0xF800, 0x07E0}).build()},
        {"PICTURE.STI", sti_test::StiBuilder::uncompressed(2, 2, Bytes{0, 1, 2, 3}).build()},
        {"we\"ird\\\n\tname.STI", sprite},
        {"bad\xff\xfename.STI", sprite},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string text;
        sticonv::Failure failure;
        sticonv::describe_sti(c.name, c.file.data(), c.file.size(), true, &text, &failure);
        ASSERT_FALSE(text.empty()) << failure.message;
        const nlohmann::ordered_json read = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(read.dump(2, ' ', false) + "\n", text);
        EXPECT_EQ(read["file"].get<std::string>() == c.name, std::string(c.name).find('\xff') == std::string::npos);
    }
}

}  // namespace
