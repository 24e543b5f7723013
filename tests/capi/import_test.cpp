// The import entries on files made by the tests' builder: how a folder
// and an import answer, what they ask for and hand out, and what they
// refuse with this interface's messages. That their files, notes and
// refusals are sticonv's own is checked against the program
// (tests/sticonv/import_entries_test.cpp).
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "capi_test_support.h"
#include "sti_builder.h"

namespace {

using namespace capi_test;

struct FreeFolder {
    void operator()(StiCapiFolder* folder) const { Capi().folder_free(folder); }
};
struct FreeImport {
    void operator()(StiCapiImport* import) const { Capi().import_free(import); }
};
using Folder = std::unique_ptr<StiCapiFolder, FreeFolder>;
using Import = std::unique_ptr<StiCapiImport, FreeImport>;

const char kManifest[] =
    "{\"kind\": \"16-bit RGB (5-6-5)\", \"width\": 2, \"height\": 1, \"appData\": \"a.bin\", "
    "\"pages\": [{\"png\": \"p.png\"}]}";

Folder OpenManifest(const std::string& text) {
    StiCapiFolder* folder = nullptr;
    EXPECT_EQ(SAID(Capi().folder_open((const uint8_t*)text.data(), text.size(), "DIR", &folder, e)), "");
    return Folder(folder);
}

Import Begin(const StiCapiFolder* folder) {
    StiCapiImport* import = nullptr;
    EXPECT_EQ(SAID(Capi().import_begin(folder, "OUT.STI", 0, &import, e)), "");
    return Import(import);
}

TEST(CapiImport, AnImportAsksForEachFileInTurnAndMakesTheFile) {
    Folder folder = OpenManifest(kManifest);
    StiCapiFolderInfo info{};
    const char* fileName = nullptr;
    ASSERT_EQ(SAID(Capi().folder_info(folder.get(), &info, &fileName, e)), "");
    EXPECT_EQ(info.form, STI_CAPI_FORM_RGB16);
    EXPECT_EQ(info.pageCount, 1u);
    EXPECT_EQ(std::string(fileName), "DIR.sti");
    Import import = Begin(folder.get());
    folder.reset();  // the import holds what it needs

    StiCapiImportStep step{};
    const char* name = nullptr;
    const uint8_t rgba[8] = {1, 2, 3, 255, 200, 201, 202, 130};
    const StiCapiPngInfo png{2, 1, 6, 0};
    EXPECT_EQ(SAID(Capi().import_give_bytes(import.get(), rgba, 3, e)),
              "The import needs no application data file now: sti_capi_import_next says what it needs.");
    ASSERT_EQ(SAID(Capi().import_next(import.get(), &step, &name, e)), "");
    EXPECT_EQ(step.kind, STI_CAPI_IMPORT_NEEDS_PICTURE);
    EXPECT_EQ(std::string(name), "p.png");
    ASSERT_EQ(SAID(Capi().import_next(import.get(), &step, &name, e)), "");
    EXPECT_EQ(step.kind, STI_CAPI_IMPORT_NEEDS_PICTURE) << "the same answer until it is given";
    ASSERT_EQ(SAID(Capi().import_give_picture(import.get(), &png, rgba, sizeof rgba, nullptr, 0, nullptr, 0, e)), "");
    ASSERT_EQ(SAID(Capi().import_next(import.get(), &step, &name, e)), "");
    EXPECT_EQ(step.kind, STI_CAPI_IMPORT_NEEDS_BYTES);
    EXPECT_EQ(std::string(name), "a.bin");
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(SAID(Capi().import_file(import.get(), &data, &size, e)),
              "The import has not made its file yet: sti_capi_import_next says DONE when it has.");
    ASSERT_EQ(SAID(Capi().import_give_bytes(import.get(), rgba, 3, e)), "");
    ASSERT_EQ(SAID(Capi().import_next(import.get(), &step, &name, e)), "");
    EXPECT_EQ(step.kind, STI_CAPI_IMPORT_DONE);
    EXPECT_EQ(std::string(name), "");
    EXPECT_EQ(step.pagesDone, 1u);
    EXPECT_EQ(step.noteCount, 1u);
    ASSERT_EQ(SAID(Capi().import_file(import.get(), &data, &size, e)), "");
    EXPECT_EQ(size, step.fileSize);
    // Header, two pixels, the application data.
    EXPECT_EQ(size, STI_HEADER_SIZE + 4u + 3u);
    const char* note = nullptr;
    ASSERT_EQ(SAID(Capi().import_note(import.get(), 0, &note, e)), "");
    EXPECT_EQ(std::string(note), "DIR/p.png: 1 partly transparent pixel taken as opaque (alpha 128 or more)");
    EXPECT_EQ(SAID(Capi().import_note(import.get(), 1, &note, e)), "Note 1 does not exist: there are 1.");
}

TEST(CapiImport, AFailedImportGivesItsFailureOnEveryCall) {
    Folder folder = OpenManifest(kManifest);
    Import import = Begin(folder.get());
    StiCapiImportStep step{};
    const char* name = nullptr;
    EXPECT_EQ(SAID(Capi().import_refuse_file(import.get(), "not a PNG file", e)),
              "The import needs no file now: sti_capi_import_next says what it needs.");
    ASSERT_EQ(SAID(Capi().import_next(import.get(), &step, &name, e)), "");
    const std::string refused = "DIR/p.png: not a PNG file";
    EXPECT_EQ(SAID(Capi().import_refuse_file(import.get(), "not a PNG file", e)), refused);
    EXPECT_EQ(SAID(Capi().import_next(import.get(), &step, &name, e)), refused);
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(SAID(Capi().import_file(import.get(), &data, &size, e)), refused);
}

// Pictures that are not as StiCapiPngInfo says, and edits out of range:
// refused with this interface's messages, the folder as it was.
TEST(CapiImport, PicturesAndEditsOutOfRangeAreRefused) {
    sti_test::StiBuilder b;
    b.addPage(2, 1, Bytes{1, 2});
    const Bytes file = b.build();
    StiCapiFolder* made = nullptr;
    ASSERT_EQ(SAID(Capi().folder_from_file(file.data(), file.size(), "A.STI", "A", &made, e)), "");
    Folder folder(made);
    const uint8_t* before = nullptr;
    uint64_t beforeSize = 0;
    ASSERT_EQ(SAID(Capi().folder_manifest(folder.get(), &before, &beforeSize, e)), "");
    const std::string manifest((const char*)before, beforeSize);

    const Bytes palette(768, 5), rgba(8, 255), indices(2, 1);
    struct Case {
        StiCapiPngInfo info;
        const Bytes* samples;
        const Bytes* palette;
        uint64_t alphaSize;
        const char* message;
    };
    const Case cases[] = {
        {{2, 1, 5, 0}, &rgba, nullptr, 0, "colourType is 5; a PNG's colour type is 0, 2, 3, 4 or 6."},
        {{2, 1, 6, 1}, &rgba, nullptr, 0,
         "keyed is 1 only for a grey or RGB PNG (colour type 0 or 2): the others keep no tRNS colour key."},
        {{0, 1, 6, 0}, &rgba, nullptr, 0, "A PNG is at least 1 x 1 pixels."},
        {{3, 1, 6, 0}, &rgba, nullptr, 0, "A 3 x 1 non-indexed PNG gives 12 bytes of samples, not 8."},
        {{2, 1, 2, 0}, &rgba, &palette, 0, "Only an indexed PNG (colour type 3) gives a palette and alpha."},
        {{2, 1, 3, 0}, &indices, nullptr, 0, "An indexed PNG's palette is 1 to 256 entries of 3 bytes, not 0 bytes."},
        {{2, 1, 3, 0}, &indices, &palette, 257, "The tRNS has 257 entries for a palette of 256; it has one at most for each."},
        {{70000, 1, 6, 0}, &rgba, nullptr, 0,
         "PNG of 70000 x 1 pixels is larger than a page can be (65535 x 65535)"},
    };
    const Bytes alpha(300, 0);
    for (const Case& c : cases) {
        const uint8_t* p = c.palette != nullptr ? c.palette->data() : nullptr;
        const uint64_t pSize = c.palette != nullptr ? c.palette->size() : 0;
        EXPECT_EQ(SAID(Capi().folder_replace_page(folder.get(), 0, &c.info, c.samples->data(), c.samples->size(), p,
                                                  pSize, alpha.data(), c.alphaSize, e)),
                  c.message);
    }
    const StiCapiPngInfo good{2, 1, 6, 0};
    EXPECT_EQ(SAID(Capi().folder_replace_page(folder.get(), 1, &good, rgba.data(), rgba.size(), nullptr, 0, nullptr,
                                              0, e)),
              "Page 1 does not exist: the manifest has 1 pages.");
    EXPECT_EQ(SAID(Capi().folder_add_page(folder.get(), 2, 0, 0, &good, rgba.data(), rgba.size(), nullptr, 0, nullptr,
                                          0, e)),
              "Position 2 is past the manifest's 1 pages.");
    EXPECT_EQ(SAID(Capi().folder_add_page(folder.get(), 0, 0, -32769, &good, rgba.data(), rgba.size(), nullptr, 0,
                                          nullptr, 0, e)),
              "Offsets are -32768 to 32767; these are x 0, y -32769.");
    EXPECT_EQ(SAID(Capi().folder_remove_page(folder.get(), 1, e)), "Page 1 does not exist: the manifest has 1 pages.");
    ASSERT_EQ(SAID(Capi().folder_manifest(folder.get(), &before, &beforeSize, e)), "");
    EXPECT_EQ(std::string((const char*)before, beforeSize), manifest);

    // The last page removed: the import refuses the folder, as sticonv.
    ASSERT_EQ(SAID(Capi().folder_remove_page(folder.get(), 0, e)), "");
    StiCapiImport* import = nullptr;
    EXPECT_EQ(SAID(Capi().import_begin(folder.get(), "OUT.STI", 0, &import, e)),
              "A/sti.json: pages must be a list of 1 to 65535 pages");
    EXPECT_EQ(import, nullptr);
    EXPECT_EQ(SAID(Capi().import_begin(folder.get(), "OUT.STI", 2, &import, e)), "nearest is 2; it is 0 or 1.");
}

}  // namespace
