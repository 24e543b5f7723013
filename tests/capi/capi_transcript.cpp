// capi_transcript - writes what the C interface says of every STI file in
// a folder: the file's facts and pages, the sprite document (canvas,
// guides, layers, facts, warnings), its thumbnail, and its save
// unchanged, with blocks as their sizes and hashes. Built for both
// targets and run on the built library (the .so natively, the .dll under
// Wine), so that the two transcripts can be compared line for line.
// Usage: capi_transcript FOLDER OUT
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "corpus_files.h"
#include "document_view.h"

namespace {

using namespace capi_test;

// FNV-1a, 64 bits.
uint64_t Hash(const uint8_t* data, uint64_t size) {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

std::string Summary(const Bytes& block) {
    char text[64];
    snprintf(text, sizeof text, "%" PRIu64 " bytes %016" PRIx64, (uint64_t)block.size(),
             Hash(block.data(), block.size()));
    return text;
}

// A call's answer as the transcript shows it.
const char* Answer(const std::string& said) { return said.empty() ? "ok" : said.c_str(); }

struct Transcript {
    FILE* out;

    void line(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        va_list arguments;
        va_start(arguments, format);
        vfprintf(out, format, arguments);
        va_end(arguments);
        fputc('\n', out);
    }

    void file(const Bytes& bytes) {
        std::string message;
        File file = OpenFile(bytes, &message);
        line("file open: %s", Answer(message));
        if (!file) return;
        StiCapiFileInfo info{};
        message = SAID(Capi().file_info(file.get(), &info, e));
        line("file info: %s form %u flags %08x header %ux%u picture %ux%u pages %u first %d bpp %u colours %u "
             "pixels %u app %u",
             Answer(message), info.form, info.flags, info.width, info.height, info.pictureWidth, info.pictureHeight,
             info.pageCount, info.firstPage, info.bitsPerPixel, info.paletteColours, info.pixelDataSize,
             info.appDataSize);
        for (uint32_t i = 0; i < info.pageCount; ++i) {
            StiCapiPageInfo page{};
            message = SAID(Capi().file_page(file.get(), i, &page, e));
            Bytes indices((size_t)page.width * page.height);
            const std::string decoded =
                SAID(Capi().file_decode_page(file.get(), i, indices.data(), indices.size(), e));
            line("page %u: %s %ux%u at %d,%d stream %u+%u: %s", i, Answer(message), page.width, page.height, page.x,
                 page.y, page.dataOffset, page.dataLength,
                 decoded.empty() ? Summary(indices).c_str() : decoded.c_str());
        }
    }

    void facts(const char* owner, const std::vector<std::pair<std::string, Bytes>>& facts) {
        for (const auto& fact : facts) line("%s fact %s: %s", owner, fact.first.c_str(), Summary(fact.second).c_str());
    }

    void document(const StiCapiDocument* document) {
        DocumentView view;
        const std::string message = ReadDocument(document, &view);
        const StiCapiDocumentInfo& i = view.info;
        line("document: %s mode %u canvas %ux%u layers %u guides %u colours %u facts %u warnings %u picture %s",
             Answer(message), i.mode, i.width, i.height, i.layerCount, i.guideCount, i.colourCount, i.factCount,
             i.warningCount, Summary(view.picture).c_str());
        for (const StiCapiGuide& guide : view.guides) line("guide %u at %d", guide.orientation, guide.position);
        line("colour map: %s", Summary(view.colormap).c_str());
        facts("image", view.facts);
        for (const LayerView& layer : view.layers) {
            const StiCapiLayerInfo& l = layer.info;
            line("layer \"%s\": %ux%u at %d,%d form %u group %u pixels %s", layer.name.c_str(), l.width, l.height, l.x,
                 l.y, l.form, l.isGroup, Summary(layer.pixels).c_str());
            facts("layer", layer.facts);
        }
        for (const std::string& warning : view.warnings) line("open warning: %s", warning.c_str());
    }

    void sprite(const Bytes& bytes, const std::string& name) {
        std::string message;
        Document opened = OpenDocument(bytes, name.c_str(), &message);
        line("document open: %s", Answer(message));
        if (!opened) return;
        document(opened.get());
        SavedView saved;
        message = SaveDocument(opened.get(), &saved);
        line("save: %s %s%s", Answer(message), Summary(saved.file).c_str(),
             saved.file == bytes ? " (the file as it was)" : "");
        for (const std::string& warning : saved.warnings) line("save warning: %s", warning.c_str());

        StiCapiDocument* made = nullptr;
        uint32_t width = 0, height = 0;
        message = SAID(Capi().document_open_thumbnail(bytes.data(), bytes.size(), &made, &width, &height, e));
        Document thumbnail(made);
        line("thumbnail: %s of %ux%u", Answer(message), width, height);
        if (thumbnail) document(thumbnail.get());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: capi_transcript FOLDER OUT\n");
        return 2;
    }
    // Binary, so that both builds end their lines alike.
    FILE* out = fopen(argv[2], "wb");
    if (out == nullptr) {
        fprintf(stderr, "capi_transcript: cannot write %s\n", argv[2]);
        return 1;
    }
    Transcript transcript{out};
    const std::vector<std::string> paths = sti_test::corpus_files(argv[1]);
    for (const std::string& path : paths) {
        Bytes bytes;
        if (!sti_test::read_file(path, &bytes)) {
            fprintf(stderr, "capi_transcript: cannot read %s\n", path.c_str());
            fclose(out);
            return 1;
        }
        const std::string name = sti_test::file_name(path);
        transcript.line("== %s (%s)", name.c_str(), Summary(bytes).c_str());
        transcript.file(bytes);
        transcript.sprite(bytes, name);
    }
    const bool written = fclose(out) == 0;
    printf("capi_transcript: %" PRIu64 " files\n", (uint64_t)paths.size());
    return written ? 0 : 1;
}
