// The C interface's converter entries against the program, as the browser
// page relies on them: for every corpus file under the game's upper-case
// name, info's text (both forms), export's files and pictures, the sheet
// and the GIF are what sticonv prints and writes for the same bytes and
// name; so are a file cut short after its table, and the plan of a tree
// and its refusals. Run against the Windows build too, where the GIF's
// frames are compared only when its imaging component could write them.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "capi/sti_capi.h"
#include "corpus_files.h"
#include "entry_answers.h"
#include "sticonv_support.h"

namespace {

using sticonv_test::as_printed;
using sticonv_test::Bytes;
using sticonv_test::ProgramResult;
using sticonv_test::read_bytes;
using sticonv_test::read_text;
using sticonv_test::run_sticonv;
using sticonv_test::said;
namespace fs = std::filesystem;

struct Picture {
    StiCapiPictureInfo info{};
    Bytes pixels, palette;
    std::vector<std::string> notes;
};

// Takes the entry's picture, releasing it.
Picture take_picture(StiCapiPicture* handle) {
    Picture p;
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(sti_capi_picture_info(handle, &p.info, nullptr), 1);
    sti_capi_picture_pixels(handle, &data, &size, nullptr);
    p.pixels.assign(data, data + size);
    sti_capi_picture_palette(handle, &data, &size, nullptr);
    p.palette.assign(data, data + size);
    for (uint32_t i = 0; i < p.info.noteCount; ++i) {
        const char* text = nullptr;
        sti_capi_picture_note(handle, i, &text, nullptr);
        p.notes.push_back(text);
    }
    sti_capi_picture_free(handle);
    return p;
}

// The PNG sticonv wrote holds the picture: an indexed PNG of the palette
// in order with only index 0 transparent, or an RGB PNG.
void expect_png_holds(const std::string& path, const Picture& picture) {
    const Bytes file = read_bytes(path);
    sticonv::PngImage png;
    std::string error;
    ASSERT_TRUE(sticonv::read_png(file.data(), file.size(), &png, &error)) << path << ": " << error;
    EXPECT_EQ(png.width, picture.info.width);
    EXPECT_EQ(png.height, picture.info.height);
    if (picture.info.format == STI_CAPI_PICTURE_INDEXED) {
        EXPECT_TRUE(png.indexed);
        EXPECT_EQ(png.samples, picture.pixels);
        EXPECT_EQ(png.palette, picture.palette);
        EXPECT_EQ(png.alpha, Bytes{0});
        return;
    }
    EXPECT_FALSE(png.indexed);
    Bytes rgb;
    for (size_t at = 0; at + 3 < png.samples.size(); at += 4) {
        rgb.insert(rgb.end(), &png.samples[at], &png.samples[at + 3]);
        EXPECT_EQ(png.samples[at + 3], 255);
    }
    EXPECT_EQ(rgb, picture.pixels);
}

// The corpus files under the game's upper-case names ("j113_RADIO.STI" ->
// FOLDER/RADIO.STI).
std::vector<std::string> game_files(const std::string& folder) {
    std::vector<std::string> paths;
    for (const std::string& file : sti_test::corpus_files(STI_CORPUS_DIR)) {
        std::string name = sti_test::file_name(file);
        name = name.substr(name.find('_') + 1);
        for (char& c : name) c = (char)toupper((unsigned char)c);
        paths.push_back(folder + "/" + name);
        sticonv_test::write_bytes(paths.back(), read_bytes(file));
    }
    return paths;
}

// info and info --json: the same text on standard output, the same
// failure after it.
void expect_same_info(const std::string& path, const std::string& folder) {
    const Bytes file = read_bytes(path);
    for (uint32_t json = 0; json <= 1; ++json) {
        std::vector<std::string> arguments = {"info", path};
        if (json == 1) arguments.push_back("--json");
        const ProgramResult r = run_sticonv(arguments, folder, folder + "/info.txt");
        StiCapiInfo* info = nullptr;
        StiCapiError* error = nullptr;
        const std::string refused =
            said(sti_capi_info_make(file.data(), file.size(), path.c_str(), json, &info, &error), &error);
        ASSERT_EQ(refused, "") << path;
        const char* text = nullptr;
        const char* failure = nullptr;
        uint64_t size = 0;
        sti_capi_info_text(info, &text, &size, nullptr);
        sti_capi_info_failure(info, &failure, nullptr);
        EXPECT_EQ(std::string(text, size), read_text(folder + "/info.txt")) << path << (json ? " --json" : "");
        EXPECT_EQ(r.errors, failure[0] == '\0' ? std::string() : as_printed({failure}));
        EXPECT_EQ(r.exitCode, failure[0] == '\0' ? 0 : 1);
        sti_capi_info_free(info);
    }
}

// export: the files sticonv wrote are the entry's, bytes for bytes and
// pictures for pictures; a page of an earlier one's stream is a copy of
// its PNG.
void expect_same_export(const std::string& path, const std::string& folder) {
    const std::string out = folder + "/export-" + fs::path(path).stem().string();
    ASSERT_EQ(run_sticonv({"export", path, out}, folder).exitCode, 0) << path;
    const Bytes file = read_bytes(path);
    StiCapiExport* exported = nullptr;
    StiCapiError* error = nullptr;
    ASSERT_EQ(said(sti_capi_export_make(file.data(), file.size(), path.c_str(), &exported, &error), &error), "");
    uint32_t count = 0;
    sti_capi_export_count(exported, &count, nullptr);
    std::set<std::string> names;
    std::vector<std::string> ordered;
    for (uint32_t i = 0; i < count; ++i) {
        StiCapiOutputInfo info{};
        const char* name = nullptr;
        sti_capi_export_output(exported, i, &info, &name, nullptr);
        names.insert(name);
        ordered.push_back(name);
        SCOPED_TRACE(out + "/" + name);
        if (info.kind == STI_CAPI_OUTPUT_BYTES) {
            const uint8_t* data = nullptr;
            uint64_t size = 0;
            sti_capi_export_bytes(exported, i, &data, &size, nullptr);
            EXPECT_EQ(Bytes(data, data + size), read_bytes(out + "/" + name));
            continue;
        }
        if (info.sameAs >= 0) {
            EXPECT_EQ(read_bytes(out + "/" + name), read_bytes(out + "/" + ordered[info.sameAs]));
        }
        StiCapiPicture* picture = nullptr;
        ASSERT_EQ(said(sti_capi_export_picture(exported, i, &picture, &error), &error), "");
        expect_png_holds(out + "/" + name, take_picture(picture));
    }
    sti_capi_export_free(exported);
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(out)) written.insert(entry.path().filename().string());
    EXPECT_EQ(written, names);
    EXPECT_EQ(ordered.back(), "sti.json");
}

// sheet --columns 3: the same picture and notes, or the same refusal.
void expect_same_sheet(const std::string& path, const std::string& folder) {
    const std::string png = folder + "/sheet.png";
    fs::remove(png);
    const ProgramResult r = run_sticonv({"sheet", path, png, "--columns", "3"}, folder);
    const Bytes file = read_bytes(path);
    StiCapiPicture* sheet = nullptr;
    StiCapiError* error = nullptr;
    const std::string refused =
        said(sti_capi_sheet_make(file.data(), file.size(), path.c_str(), 3, &sheet, &error), &error);
    if (!refused.empty()) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errors, as_printed({refused}));
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const Picture picture = take_picture(sheet);
    EXPECT_EQ(r.errors, as_printed(picture.notes));
    expect_png_holds(png, picture);
}

// The frames of a GIF as giflib reads them.
struct GifRead {
    int width = 0, height = 0, loops = -1, background = -1;
    Bytes palette;
    struct Frame {
        int left, top, width, height, delay, transparent, disposal;
        Bytes indices;
    };
    std::vector<Frame> frames;
};

int read_memory(GifFileType* gif, GifByteType* into, int length) {
    Bytes* rest = (Bytes*)gif->UserData;
    const size_t n = std::min(rest->size(), (size_t)length);
    memcpy(into, rest->data(), n);
    rest->erase(rest->begin(), rest->begin() + (ptrdiff_t)n);
    return (int)n;
}

bool read_gif(Bytes bytes, GifRead* read) {
    int code = 0;
    GifFileType* gif = DGifOpen(&bytes, read_memory, &code);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) return false;
    read->width = gif->SWidth;
    read->height = gif->SHeight;
    read->background = gif->SBackGroundColor;
    for (int i = 0; gif->SColorMap != nullptr && i < gif->SColorMap->ColorCount; ++i)
        read->palette.insert(read->palette.end(), {gif->SColorMap->Colors[i].Red, gif->SColorMap->Colors[i].Green,
                                                   gif->SColorMap->Colors[i].Blue});
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
            const ExtensionBlock& e = image.ExtensionBlocks[b];
            if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 && !memcmp(e.Bytes, "NETSCAPE2.0", 11))
                read->loops = image.ExtensionBlocks[b + 1].Bytes[1] | image.ExtensionBlocks[b + 1].Bytes[2] << 8;
        }
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, k, &control);
        const GifImageDesc& d = image.ImageDesc;
        read->frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime, control.TransparentColor,
                                control.DisposalMode,
                                Bytes(image.RasterBits, image.RasterBits + (size_t)d.Width * d.Height)});
    }
    DGifCloseFile(gif, &code);
    return true;
}

// gif --delay 44 --pages 1-300: the same canvas, table, loop and frames
// with their places, delays and pixels, the same notes; or the same
// refusal.
void expect_same_gif(const std::string& path, const std::string& folder) {
    const std::string out = folder + "/anim.gif";
    fs::remove(out);
    const ProgramResult r = run_sticonv({"gif", path, out, "--delay", "44", "--pages", "1-300"}, folder);
    const Bytes file = read_bytes(path);
    const StiCapiGifOptions options{44, 1, 1, 300};
    StiCapiGif* gif = nullptr;
    StiCapiError* error = nullptr;
    const std::string refused =
        said(sti_capi_gif_make(file.data(), file.size(), path.c_str(), &options, &gif, &error), &error);
    if (!refused.empty()) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errors, as_printed({refused}));
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    StiCapiGifInfo info{};
    sti_capi_gif_info(gif, &info, nullptr);
    std::vector<std::string> notes;
    for (uint32_t i = 0; i < info.noteCount; ++i) {
        const char* text = nullptr;
        sti_capi_gif_note(gif, i, &text, nullptr);
        notes.push_back(text);
    }
    // The Windows build's line on frames its component could not write
    // comes first; its frames are whole-canvas pictures, not compared.
    const std::string printed = as_printed(notes);
    const bool framed = r.errors == printed;
    if (!framed) {
        EXPECT_TRUE(sticonv_test::testing_windows_build()) << r.errors;
    }
    EXPECT_EQ(r.errors.substr(r.errors.size() - std::min(r.errors.size(), printed.size())), printed);
    GifRead read;
    ASSERT_TRUE(read_gif(read_bytes(out), &read)) << out;
    EXPECT_EQ((uint32_t)read.width, info.width);
    EXPECT_EQ((uint32_t)read.height, info.height);
    const uint8_t* palette = nullptr;
    uint64_t size = 0;
    sti_capi_gif_palette(gif, &palette, &size, nullptr);
    EXPECT_EQ(read.palette, Bytes(palette, palette + size));
    ASSERT_EQ(read.frames.size(), info.frameCount);
    for (uint32_t k = 0; framed && k < info.frameCount; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        StiCapiFrameInfo frame{};
        sti_capi_gif_frame(gif, k, &frame, nullptr);
        const GifRead::Frame& f = read.frames[k];
        EXPECT_EQ((uint32_t)f.left, frame.x);
        EXPECT_EQ((uint32_t)f.top, frame.y);
        EXPECT_EQ((uint32_t)f.width, frame.width);
        EXPECT_EQ((uint32_t)f.height, frame.height);
        EXPECT_EQ((uint32_t)f.delay, frame.delay);
        EXPECT_EQ(f.transparent, info.transparentIndex);
        EXPECT_EQ((uint32_t)f.disposal, info.disposal);
        StiCapiPicture* picture = nullptr;
        ASSERT_EQ(said(sti_capi_gif_frame_picture(gif, k, &picture, &error), &error), "");
        EXPECT_EQ(f.indices, take_picture(picture).pixels);
    }
    if (framed) {
        EXPECT_EQ((uint32_t)read.loops, info.loopCount);
        EXPECT_EQ((uint32_t)read.background, info.background);
    }
    sti_capi_gif_free(gif);
}

TEST(Entries, GiveWhatSticonvGivesForEveryCorpusFile) {
    if (sti_test::corpus_files(STI_CORPUS_DIR).empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    const std::string folder = sticonv_test::test_folder();
    for (const std::string& path : game_files(folder)) {
        SCOPED_TRACE(path);
        expect_same_info(path, folder);
        expect_same_export(path, folder);
        expect_same_sheet(path, folder);
        expect_same_gif(path, folder);
    }
}

// A file cut short inside its pixel data: info prints what is there, then
// fails with the codec's message; the others refuse it as sticonv does.
TEST(Entries, AFileCutShortAfterItsTableFailsAsSticonvDoes) {
    const std::string folder = sticonv_test::test_folder();
    const std::vector<std::string> corpus = sti_test::corpus_files(STI_CORPUS_DIR);
    Bytes whole = corpus.empty() ? sti_test::five_page_sprite() : read_bytes(corpus[0]);
    const std::string path = folder + "/CUT.STI";
    // Half of what follows the table goes.
    StiImage image{};
    StiCutShort cut{};
    ASSERT_EQ(sti_parse_cut_short(whole.data(), whole.size(), &image, &cut, nullptr, 0), 1);
    whole.resize(whole.size() - image.pixelDataSize / 2);
    sti_free(&image);
    sticonv_test::write_bytes(path, whole);
    expect_same_info(path, folder);
    const ProgramResult r = run_sticonv({"export", path, folder + "/out"}, folder);
    StiCapiExport* exported = nullptr;
    StiCapiError* error = nullptr;
    const std::string refused =
        said(sti_capi_export_make(whole.data(), whole.size(), path.c_str(), &exported, &error), &error);
    EXPECT_EQ(exported, nullptr);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, as_printed({refused}));
}

// Trees as a dropped folder's paths: the folders the plan gives are those
// export --recursive writes, and its refusals are sticonv's.
TEST(Entries, TreePlanIsWhereSticonvExportsATree) {
    const struct {
        const char* name;
        std::vector<const char*> files;
    } kTrees[] = {
        {"a game's tree", {"RADIO.STI", "Interface/SQUAD.sti", "Interface/Deep/A.STI", "Anims/B.STI", "notes.txt"}},
        {"a file whose name cannot name a folder", {"...sti", "A.STI"}},
        {"names that differ only in case", {"A/X.STI", "a/x.sti"}},
        {"a file beside a folder of its name", {"Interface/radio.sti", "Interface/RADIO/FOO.STI"}},
        {"no STI file", {"Music/notes.txt"}},
    };
    const Bytes sprite = sti_test::five_page_sprite();
    for (const auto& tree : kTrees) {
        SCOPED_TRACE(tree.name);
        const std::string folder = sticonv_test::test_folder();
        const std::string data = folder + "/DATA", out = folder + "/OUT";
        for (const char* file : tree.files) {
            fs::create_directories(fs::path(data + "/" + file).parent_path());
            sticonv_test::write_bytes(data + "/" + file, sprite);
        }
        const ProgramResult r = run_sticonv({"export", "--recursive", data, out}, folder);
        StiCapiTree* plan = nullptr;
        StiCapiError* error = nullptr;
        const std::string refused = said(sti_capi_tree_make(data.c_str(), out.c_str(), tree.files.data(),
                                                            (uint32_t)tree.files.size(), &plan, &error),
                                         &error);
        if (!refused.empty()) {
            EXPECT_NE(r.exitCode, 0);
            EXPECT_EQ(r.errors, as_printed({refused}));
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        uint32_t count = 0;
        sti_capi_tree_count(plan, &count, nullptr);
        std::set<std::string> planned;
        std::string failures;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index = 0;
            const char *name = nullptr, *place = nullptr, *output = nullptr, *failure = nullptr;
            sti_capi_tree_input(plan, i, &index, &name, &place, &output, &failure, nullptr);
            EXPECT_EQ(std::string(name), data + "/" + tree.files[index]);
            if (failure[0] != '\0') {
                failures += "sticonv: " + std::string(failure) + "\n";
                continue;
            }
            EXPECT_EQ(std::string(output), out + "/" + place);
            planned.insert(place);
        }
        sti_capi_tree_free(plan);
        std::set<std::string> written;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename() == "sti.json")
                written.insert(fs::relative(it->path().parent_path(), out).string());
        EXPECT_EQ(written, planned);
        EXPECT_EQ(r.errors.substr(0, failures.size()), failures);
    }
}

}  // namespace
