// Memory shortage at every allocation the C interface makes, the sprite
// layer's and the codec's included. Each scenario runs once with nothing
// failing (the reference), then for k = 1, 2, ... with the k-th
// allocation failing, until a run makes fewer than k. Every run must give
// the reference's result or fail with "Out of memory." (the sprite layer
// names the layer whose page could not be encoded), and once its
// handles are released, no block it allocated is left. While armed, a
// scenario calls the interface only: what it keeps are plain values and
// handles, read after the allocator is disarmed.
#include <gtest/gtest.h>
#include <string.h>

#include "../document_fixtures.h"
#include "../document_view.h"
#include "failing_allocator.h"

namespace {

using namespace capi_test;

struct Scenario {
    virtual ~Scenario() = default;
    // The calls made while armed.
    virtual void Act() = 0;
    // The result as text ("Out of memory." for that refusal), every handle
    // released.
    virtual std::string Collect() = 0;
};

// The message of a failed call, the error released.
std::string Failure(StiCapiError* error) {
    std::string message = Capi().error_message(error);
    Capi().error_free(error);
    return message;
}

// The bytes themselves, so that a run gives the reference's only with the
// same ones.
std::string Digest(const Bytes& bytes) { return std::to_string(bytes.size()) + " bytes: " + std::string(bytes.begin(), bytes.end()); }

// A document saved: the saved file and its warnings, or the refusal.
struct SavedDocument : Scenario {
    StiCapiDocument* document = nullptr;
    StiCapiSaved* saved = nullptr;
    StiCapiError* error = nullptr;

    std::string Collect() override {
        std::string result = error != nullptr ? Failure(error) : "";
        if (saved != nullptr) {
            const uint8_t* data = nullptr;
            uint64_t size = 0;
            uint32_t warnings = 0;
            Capi().saved_file(saved, &data, &size, nullptr);
            Capi().saved_warning_count(saved, &warnings, nullptr);
            result = std::to_string(warnings) + " warnings, " + Digest(Block(data, size));
        }
        Capi().saved_free(saved);
        Capi().document_free(document);
        document = nullptr;
        saved = nullptr;
        error = nullptr;
        return result;
    }
};

// A file opened as a document and saved unchanged.
struct OpenAndSave : SavedDocument {
    Bytes bytes;

    explicit OpenAndSave(Bytes file) : bytes(std::move(file)) {}

    void Act() override {
        if (Capi().document_open(bytes.data(), bytes.size(), "SWEEP.STI", &document, &error))
            Capi().document_save(document, &saved, &error);
    }
};

// A new document built up through the setters and saved.
struct BuildAndSave : SavedDocument {
    const uint8_t colours[6] = {10, 10, 10, 20, 20, 20};
    const uint8_t pixels[4] = {0, 0, 1, 255};
    const uint8_t record[16] = {1};

    void Act() override {
        const StiCapiLayerInfo info = {1, 1, 2, 1, STI_CAPI_PIXELS_INDEXED_ALPHA, 0, 0};
        const StiCapiGuide guides[] = {{STI_CAPI_GUIDE_VERTICAL, 1}};
        if (Capi().document_new(&document, &error) &&
            Capi().document_set_canvas(document, STI_CAPI_MODE_INDEXED, 4, 2, &error) &&
            Capi().document_set_colormap(document, colours, sizeof colours, &error) &&
            Capi().document_set_guides(document, guides, 1, &error) &&
            Capi().document_insert_layer(document, 0, &info, "Frame", pixels, sizeof pixels, &error) &&
            Capi().document_set_fact(document, 0, "sti-app-record", record, sizeof record, &error))
            Capi().document_save(document, &saved, &error);
    }
};

// A file's pages carried into a writer, and the palette library over RGBA
// pixels of many colours.
struct RebuildAndMap : Scenario {
    Bytes bytes = Build(ThreePageSprite());
    Bytes rgba;
    uint8_t palette[768] = {};
    Bytes indices;
    StiCapiFile* file = nullptr;
    StiCapiWriter* writer = nullptr;
    StiCapiBytes* written = nullptr;
    StiCapiError* error = nullptr;

    RebuildAndMap() {
        for (uint32_t i = 0; i < 64 * 64; ++i) {
            const uint8_t pixel[4] = {(uint8_t)(i * 7), (uint8_t)(i / 3), (uint8_t)(i * 13), 255};
            rgba.insert(rgba.end(), pixel, pixel + 4);
        }
        indices.resize(64 * 64);
    }

    bool CarryPages() {
        const uint8_t* stream = nullptr;
        uint64_t length = 0;
        StiCapiPageInfo page;
        for (uint32_t i = 0; i < 3; ++i) {
            if (!Capi().file_page(file, i, &page, &error) ||
                !Capi().file_page_stream(file, i, &stream, &length, &error) ||
                !Capi().writer_add_stream(writer, page.width, page.height, page.preserved1, page.preserved2, stream,
                                          length, &error))
                return false;
        }
        return true;
    }

    void Act() override {
        const uint8_t* from = nullptr;
        if (Capi().file_open(bytes.data(), bytes.size(), &file, &error) &&
            Capi().file_palette(file, &from, &error) &&
            Capi().writer_new(from, 768, 640, 480, &writer, &error) && CarryPages() &&
            Capi().writer_set_app_data(writer, bytes.data() + bytes.size() - 48, 48, &error) &&
            Capi().writer_keep_header(writer, bytes.data(), bytes.size(), &error) &&
            Capi().writer_write(writer, &written, &error) &&
            Capi().palette_make(rgba.data(), 64 * 64, palette, 768, nullptr, &error))
            Capi().palette_map(rgba.data(), 64 * 64, palette, 768, nullptr, indices.data(), indices.size(), nullptr,
                               &error);
    }

    std::string Collect() override {
        std::string result = error != nullptr ? Failure(error) : "";
        if (error == nullptr && written != nullptr) {
            result = Capi().bytes_size(written) == bytes.size() ? "the file again, " : "another file, ";
            result += Digest(Bytes(palette, palette + 768)) + Digest(indices);
        }
        Capi().bytes_free(written);
        Capi().writer_free(writer);
        Capi().file_free(file);
        file = nullptr;
        writer = nullptr;
        written = nullptr;
        error = nullptr;
        return result;
    }
};

// The converter's entries on one file: info's text, the export's files
// with each page decoded, a sheet, a GIF's frame, a tree's plan.
struct ConverterCommands : Scenario {
    static const uint32_t kPictures = 8;  // the export's pages, the sheet and a frame
    Bytes bytes = Build(ThreePageSprite());
    StiCapiInfo* info = nullptr;
    StiCapiExport* exported = nullptr;
    StiCapiGif* gif = nullptr;
    StiCapiTree* tree = nullptr;
    StiCapiPicture* pictures[kPictures] = {};
    StiCapiError* errors[kPictures + 4] = {};

    void Act() override {
        const StiCapiGifOptions options{100, 0, 0, 0};
        const char* paths[] = {"A.STI", "Interface/B.sti", "Interface/Deep/C.STI", "notes.txt"};
        Capi().info_make(bytes.data(), bytes.size(), "SWEEP.STI", 1, &info, &errors[0]);
        Capi().sheet_make(bytes.data(), bytes.size(), "SWEEP.STI", 2, &pictures[0], &errors[1]);
        if (Capi().gif_make(bytes.data(), bytes.size(), "SWEEP.STI", &options, &gif, &errors[2]))
            Capi().gif_frame_picture(gif, 1, &pictures[1], &errors[4]);
        Capi().tree_make("GAME", "OUT", paths, 4, &tree, &errors[3]);
        uint32_t count = 0;
        if (Capi().export_make(bytes.data(), bytes.size(), "SWEEP.STI", &exported, &errors[5]))
            Capi().export_count(exported, &count, nullptr);
        for (uint32_t i = 0; i < count && i + 2 < kPictures; ++i)
            Capi().export_picture(exported, i, &pictures[i + 2], &errors[i + 6]);
    }

    // Every handle's content; or, when a call failed, "Out of memory." when
    // every failure says so, else the first that does not.
    std::string Collect() override {
        std::string result, refusal;
        for (StiCapiError*& error : errors) {
            const std::string message = error != nullptr ? Failure(error) : "";
            const bool shortage = message.size() >= 14 && message.compare(message.size() - 14, 14, "Out of memory.") == 0;
            if (!message.empty() && (refusal.empty() || refusal == "Out of memory."))
                refusal = shortage ? "Out of memory." : message;
            error = nullptr;
        }
        const char* text = nullptr;
        uint64_t size = 0;
        if (info != nullptr && Capi().info_text(info, &text, &size, nullptr)) result += text;
        for (StiCapiPicture*& picture : pictures) {
            const uint8_t* pixels = nullptr;
            if (picture != nullptr && Capi().picture_pixels(picture, &pixels, &size, nullptr))
                result += Digest(Block(pixels, size));
            Capi().picture_free(picture);
            picture = nullptr;
        }
        // The manifest, last.
        const uint8_t* data = nullptr;
        uint32_t count = 0;
        if (exported != nullptr && Capi().export_count(exported, &count, nullptr) &&
            Capi().export_bytes(exported, count - 1, &data, &size, nullptr))
            result += Digest(Block(data, size));
        count = 0;
        if (tree != nullptr) Capi().tree_count(tree, &count, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t path = 0;
            const char *name = nullptr, *folder = nullptr, *output = nullptr, *failure = nullptr;
            Capi().tree_input(tree, i, &path, &name, &folder, &output, &failure, nullptr);
            result += std::string(folder) + "\n";
        }
        Capi().info_free(info);
        Capi().export_free(exported);
        Capi().gif_free(gif);
        Capi().tree_free(tree);
        info = nullptr;
        exported = nullptr;
        gif = nullptr;
        tree = nullptr;
        return refusal.empty() ? result : refusal;
    }
};

// An import run a step at a time, its steps' failures, notes and file
// collected.
struct ImportSteps : Scenario {
    StiCapiImport* import = nullptr;
    StiCapiError* errors[4] = {};

    void Import(const StiCapiFolder* folder, uint32_t nearest) {
        StiCapiImportStep step{};
        const char* name = nullptr;
        if (!Capi().import_begin(folder, "OUT.STI", nearest, &import, &errors[0])) return;
        while (Capi().import_next(import, &step, &name, &errors[0]) && step.kind == STI_CAPI_IMPORT_BUILT) {
        }
    }

    // The first failure that is not for memory, else "Out of memory.",
    // else the file and its notes (and `more`).
    std::string Result(const std::string& more) {
        std::string result, refusal;
        for (StiCapiError*& error : errors) {
            const std::string message = error != nullptr ? Failure(error) : "";
            if (!message.empty() && (refusal.empty() || refusal == "Out of memory.")) refusal = message;
            error = nullptr;
        }
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        if (import != nullptr && Capi().import_file(import, &data, &size, nullptr)) {
            result += Digest(Block(data, size));
            const char* text = nullptr;
            for (uint32_t i = 0; Capi().import_note(import, i, &text, nullptr); ++i) result += std::string(text) + "\n";
        }
        Capi().import_free(import);
        import = nullptr;
        return refusal.empty() ? result + more : refusal;
    }
};

// The folder a file exports to, with a page replaced by a picture whose
// colours --nearest maps and a page added, made beforehand; its import.
struct ExportedFolderImported : ImportSteps {
    StiCapiFolder* folder = nullptr;

    ExportedFolderImported() {
        const Bytes bytes = Build(ThreePageSprite());
        const StiCapiPngInfo info{4, 3, 6, 0};
        Bytes rgba;
        for (uint32_t i = 0; i < 4 * 3; ++i) rgba.insert(rgba.end(), {(uint8_t)(i * 7), 9, (uint8_t)(i * 13), 255});
        Capi().folder_from_file(bytes.data(), bytes.size(), "SWEEP.STI", "SWEEP", &folder, nullptr);
        Capi().folder_replace_page(folder, 1, &info, rgba.data(), rgba.size(), nullptr, 0, nullptr, 0, nullptr);
        Capi().folder_add_page(folder, 0, -4, 5, &info, rgba.data(), rgba.size(), nullptr, 0, nullptr, 0, nullptr);
    }
    ~ExportedFolderImported() override { Capi().folder_free(folder); }

    void Act() override { Import(folder, 1); }
    std::string Collect() override { return Result(""); }
};

// A 16-bit picture's folder opened and edited (a page added, moved and
// taken out again, offsets changed and back, the picture replaced) and
// imported, with the application data the import asks for; a new file
// from a picture; a tree's plan with its manifests.
struct EditedFolderAndNewFile : ImportSteps {
    const char* manifest = "{\"kind\": \"16-bit RGB (5-6-5)\", \"width\": 2, \"height\": 2, \"appData\": \"a.bin\", "
                           "\"pages\": [{\"png\": \"p.png\"}]}";
    const uint8_t rgba[16] = {1, 2, 3, 255, 4, 5, 6, 200, 7, 8, 9, 255, 250, 251, 252, 255};
    const uint8_t appData[3] = {1, 2, 3};
    StiCapiFolder* folder = nullptr;
    StiCapiBytes* made = nullptr;
    StiCapiImportTree* tree = nullptr;

    bool Edit() {
        const StiCapiPngInfo info{2, 2, 6, 0};
        return Capi().folder_open((const uint8_t*)manifest, strlen(manifest), "SWEEP", &folder, &errors[1]) &&
               Capi().folder_add_page(folder, 1, 3, 4, &info, rgba, sizeof rgba, nullptr, 0, nullptr, 0,
                                      &errors[1]) &&
               Capi().folder_move_page(folder, 1, 0, &errors[1]) &&
               Capi().folder_set_offsets(folder, 1, 7, 7, &errors[1]) &&
               Capi().folder_remove_page(folder, 0, &errors[1]) &&
               Capi().folder_set_offsets(folder, 0, 0, 0, &errors[1]) &&
               Capi().folder_replace_page(folder, 0, &info, rgba, sizeof rgba, nullptr, 0, nullptr, 0, &errors[1]);
    }

    // Manifests that name their files, and one that is refused.
    void Plan() {
        const char* paths[] = {"A/sti.json", "B/C/sti.json", "B/C/page-00000.png", "D/sti.json"};
        const char* manifests[] = {"{\"file\": \"X.STI\"}", "{\"file\": \"Y.STI\"}", "[]"};
        uint32_t count = 0;
        if (!Capi().import_tree_make("GAME", "OUT", paths, 4, &tree, &errors[2]) ||
            !Capi().import_tree_count(tree, &count, &errors[2]))
            return;
        for (uint32_t i = 0; i < count && i < 3; ++i) {
            const uint8_t* given = (const uint8_t*)manifests[i];
            if (!Capi().import_tree_give_manifest(tree, i, given, strlen(manifests[i]), &errors[2])) return;
        }
        Capi().import_tree_check(tree, &errors[2]);
    }

    void Act() override {
        if (Edit()) {
            // The import stops at the application data it needs.
            Import(folder, 0);
            StiCapiImportStep step{};
            const char* name = nullptr;
            if (import != nullptr && errors[0] == nullptr &&
                Capi().import_give_bytes(import, appData, sizeof appData, &errors[0]))
                Capi().import_next(import, &step, &name, &errors[0]);
        }
        Plan();
        Capi().sti_from_picture(rgba, sizeof rgba, 2, 2, nullptr, &made, &errors[3]);
    }

    std::string Collect() override {
        std::string more;
        if (made != nullptr) more += Digest(Block(Capi().bytes_data(made), Capi().bytes_size(made)));
        uint32_t count = 0;
        if (tree != nullptr) Capi().import_tree_count(tree, &count, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            const char *place = nullptr, *output = nullptr, *failure = nullptr;
            if (Capi().import_tree_output(tree, i, &place, &output, &failure, nullptr))
                more += std::string(output) + "\n";
        }
        Capi().folder_free(folder);
        Capi().bytes_free(made);
        Capi().import_tree_free(tree);
        folder = nullptr;
        made = nullptr;
        tree = nullptr;
        return Result(more);
    }
};

void Sweep(Scenario& scenario) {
    failing_allocator::Arm(0);
    scenario.Act();
    const failing_allocator::Counts reference = failing_allocator::Disarm();
    const std::string expected = scenario.Collect();
    ASSERT_EQ(failing_allocator::Live(), 0);
    ASSERT_GT(reference.allocations, 0);
    for (long k = 1;; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        failing_allocator::Arm(k);
        scenario.Act();
        const failing_allocator::Counts counts = failing_allocator::Disarm();
        const std::string result = scenario.Collect();
        EXPECT_EQ(failing_allocator::Live(), 0) << "blocks left after the handles were released";
        if (!counts.failed) {
            EXPECT_EQ(result, expected);
            break;
        }
        const std::string shortage = "Out of memory.";
        const bool saysShortage = result.size() >= shortage.size() &&
                                  result.compare(result.size() - shortage.size(), shortage.size(), shortage) == 0;
        if (result != expected) {
            EXPECT_TRUE(saysShortage) << result;
        }
        if (testing::Test::HasFailure()) break;
    }
}

TEST(CapiAllocSweep, ASpriteOpenedAndSaved) {
    OpenAndSave scenario(Build(ThreePageSprite()));
    Sweep(scenario);
}

TEST(CapiAllocSweep, A16BitPictureOpenedAndSaved) {
    OpenAndSave scenario(Rgb16File(PictureRgb(), {7, 7}));
    Sweep(scenario);
}

TEST(CapiAllocSweep, ANewDocumentBuiltAndSaved) {
    BuildAndSave scenario;
    Sweep(scenario);
}

TEST(CapiAllocSweep, TheConvertersCommandsOnAFile) {
    ConverterCommands scenario;
    Sweep(scenario);
}

TEST(CapiAllocSweep, AnExportedFolderEditedAndImported) {
    ExportedFolderImported scenario;
    Sweep(scenario);
}

TEST(CapiAllocSweep, A16BitFolderEditedAndImportedAPlanAndANewFile) {
    EditedFolderAndNewFile scenario;
    Sweep(scenario);
}

TEST(CapiAllocSweep, AFileRebuiltAndAPictureMapped) {
    RebuildAndMap scenario;
    Sweep(scenario);
}

}  // namespace
