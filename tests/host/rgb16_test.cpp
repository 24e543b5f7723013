// 16-bit RGB files through the built module and the host program: opened as
// an RGB document of three planes, saved back as 16-bit with the file's own
// header and application data, a painted pixel rounded to 5-6-5.
#include <string.h>

#include <string>
#include <vector>

#include "corpus_files.h"
#include "module_fixture.h"
#include "open_sequence.h"
#include "run_host_program.h"
#include "save_sequence.h"
#include "sti/sti.h"
#include "sti_builder.h"

using sti_test::Bytes;
using sti_test::StiBuilder;

namespace {

// A 3 x 2 loading-screen-like file: bytes the format does not read filled
// in as other tools fill them, and an application data block.
Bytes SixteenBitFile() {
    StiBuilder b = StiBuilder::rgb(3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000});
    b.unpackedSize = 12;
    b.appData = {'s', 'c', 'r', 'n'};
    Bytes file = b.build();
    const uint32_t masks[4] = {0xF800, 0x07E0, 0x001F, 0};
    for (int i = 0; i < 4; ++i) sti_test::put_u32(file, 24 + 4 * i, masks[i]);
    file[40] = 5;
    file[41] = 6;
    file[42] = 5;
    file[56] = 0x42;
    file[16] |= 0x01;
    return file;
}

class Rgb16Test : public ModuleTest {};

TEST_F(Rgb16Test, OpensAsThreePlanesOfTheDecodersColours) {
    const Bytes file = SixteenBitFile();
    std::string error;
    host.record.transparencyPlane = -1;
    ASSERT_EQ(OpenStiFile(host, WriteFile("screen.sti", file), nullptr, &error), noErr) << error;
    EXPECT_EQ(host.record.imageMode, plugInModeRGBColor);
    EXPECT_EQ(host.record.planes, 3);
    EXPECT_EQ(host.record.transparencyPlane, -1);
    ASSERT_TRUE(host.document.width == 3 && host.document.height == 2);
    EXPECT_EQ(host.document.Interleaved(),
              (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 132, 130, 132, 0, 0, 0}));
    EXPECT_EQ(host.progress.size(), 6u);
}

// Saved unchanged, the file comes back byte for byte; a painted pixel
// takes exactly its 5-6-5 value and nothing else changes.
TEST_F(Rgb16Test, SavesBackAsSixteenBit) {
    const Bytes file = SixteenBitFile();
    const std::string input = WriteFile("screen.sti", file);
    std::string error;
    ASSERT_EQ(RunEdit(host, input, dir + "/same.sti", nullptr, nullptr, &error), noErr) << error;
    EXPECT_EQ(ReadBack(dir + "/same.sti"), file);
    EXPECT_NE(host.LogBytes().find("WriteStart form=16-bit RGB 3x2 app=4"), std::string::npos);

    ASSERT_EQ(OpenStiFile(host, input, nullptr, &error), noErr) << error;
    *host.document.Sample(0, 1, 2) = 200;  // pixel (2, 1): (200, 100, 50)
    *host.document.Sample(1, 1, 2) = 100;
    *host.document.Sample(2, 1, 2) = 50;
    ASSERT_EQ(host.RunSave(dir + "/painted.sti", &error), noErr) << error;
    Bytes expected = file;
    const uint16_t painted = 0xC326;  // red 24, green 25, blue 6
    ASSERT_EQ(sti_pack_rgb565(200, 100, 50), painted);
    expected[64 + 2 * 5] = (uint8_t)painted;
    expected[64 + 2 * 5 + 1] = (uint8_t)(painted >> 8);
    EXPECT_EQ(ReadBack(dir + "/painted.sti"), expected);
}

// The command line: open writes an RGB PNG, edit saves 16-bit again.
TEST_F(Rgb16Test, HostProgramOpensAndEditsIt) {
    const Bytes file = SixteenBitFile();
    const std::string input = WriteFile("screen.sti", file);
    ASSERT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "open", input, "-o", dir + "/screen.png"}), 0);
    PngImage png;
    std::string error;
    ASSERT_TRUE(LoadPng(dir + "/screen.png", &png, &error)) << error;
    EXPECT_TRUE(png.width == 3 && png.height == 2 && png.channels == 3);
    EXPECT_EQ(png.samples[12], 132);
    ASSERT_EQ(RunHostProgram({"--module", STI_MODULE_PATH, "edit", input, dir + "/edited.sti", "--replace",
                              dir + "/screen.png"}),
              0);
    EXPECT_EQ(ReadBack(dir + "/edited.sti"), file);
}

// A real 16-bit file, opened and saved unchanged: the same bytes up to the
// end of its application data.
TEST_F(Rgb16Test, RealFilesComeBackUnchanged) {
    int saved = 0;
    for (const std::string& path : sti_test::corpus_files(STI_CORPUS_DIR)) {
        Bytes file = ReadBack(path);
        StiImage image;
        memset(&image, 0, sizeof image);
        if (sti_parse(file.data(), file.size(), &image, nullptr, 0) != 1) continue;
        bool rgb = (image.flags & STI_RGB) != 0;
        size_t end = 64 + (size_t)image.pixelDataSize + image.appDataSize;
        sti_free(&image);
        if (!rgb) continue;
        SCOPED_TRACE(path);
        std::string error;
        ASSERT_EQ(RunEdit(host, path, dir + "/real.sti", nullptr, nullptr, &error), noErr) << error;
        EXPECT_EQ(ReadBack(dir + "/real.sti"), Bytes(file.begin(), file.begin() + end));
        ++saved;
    }
    if (saved == 0) GTEST_SKIP() << "no 16-bit file in " << STI_CORPUS_DIR;
}

}  // namespace
