// The layer resizes of the GIMP session (layer boundaries changed in
// place), shared by the program that runs GIMP and the tests that check
// the saves; kept out of scenarios.h, which the stub plug-in includes too,
// since this needs the codec.
#ifndef STI_TESTS_GIMP_LAYER_RESIZES_H
#define STI_TESTS_GIMP_LAYER_RESIZES_H

#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "scenarios.h"
#include "sti/sti.h"

namespace gimp_session {

// A layer's boundary resized in place, as Layer > Layer Boundary Size does
// (gimp-layer-resize): `by` pixels more on each axis (-1: a crop), the old
// top-left corner at (dx, dy) in the new boundary; a new area is
// transparent.
struct LayerResize {
    int by;
    int dx;
    int dy;
};

// Every placement a resize anchored at a corner, an edge or the centre
// gives: on each axis 0, by, floor(by / 2) and ceil(by / 2), for a growth
// of 1 and of 2 pixels and a crop of 1.
inline std::vector<LayerResize> layer_resizes() {
    std::vector<LayerResize> out;
    for (int by : {1, 2, -1}) {
        const int low = by >= 0 ? by / 2 : -((-by + 1) / 2), high = by - low;
        std::vector<int> at;
        for (int p : {0, by, low, high})
            if (std::find(at.begin(), at.end(), p) == at.end()) at.push_back(p);
        for (int dy : at)
            for (int dx : at) out.push_back({by, dx, dy});
    }
    return out;
}

// The few that show the header's rule: a growth at the left, a crop.
inline std::vector<LayerResize> header_resizes() { return {{2, 2, 0}, {-1, 0, 0}}; }

// The page whose layer is resized: the first non-empty one from the middle
// on, or -1. `image` is a parsed indexed file.
inline int32_t resized_page(const StiImage& image) {
    const bool etrle = (image.flags & STI_ETRLE) != 0;
    const uint32_t count = etrle ? image.subImageCount : 1;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = (count / 2 + k) % count;
        const uint16_t w = etrle ? image.subImages[i].width : image.width;
        const uint16_t h = etrle ? image.subImages[i].height : image.height;
        if (w > 0 && h > 0) return (int32_t)i;
    }
    return -1;
}

// A file whose page's layer is resized, and how.
struct ResizedFile {
    std::string name;  // the file's name, as in the report
    std::string path;
    uint32_t page;     // the page whose layer is resized
    std::vector<LayerResize> resizes;
};

// The file at `path` with the resizes of `wanted` that leave its page at
// least 1 x 1; false when it is not an indexed file with a page to resize.
inline bool resized_file(const std::string& path, const std::vector<LayerResize>& wanted, ResizedFile* file) {
    std::vector<uint8_t> bytes;
    StiImage image;
    if (!sti_test::read_file(path, &bytes) || !sti_parse(bytes.data(), bytes.size(), &image, nullptr, 0)) return false;
    const bool etrle = (image.flags & STI_ETRLE) != 0;
    const int32_t page = (image.flags & STI_RGB) ? -1 : resized_page(image);
    if (page >= 0) {
        const int side = std::min(etrle ? image.subImages[page].width : image.width,
                                  etrle ? image.subImages[page].height : image.height);
        *file = {sti_test::file_name(path), path, (uint32_t)page, {}};
        for (const LayerResize& r : wanted)
            if (side + r.by >= 1) file->resizes.push_back(r);
    }
    sti_free(&image);
    return page >= 0;
}

// The files whose layer is resized: the fixtures, and every real file that
// has a page to resize, each with one resize of layer_resizes() in turn.
// Report names are kLayerResized + resize_name(file, resize); GIMP saves
// them as resize_file(file, resize).
const char kLayerResized[] = "layer-resized/";
inline std::vector<ResizedFile> resized_files(const std::string& fixtures, const std::vector<std::string>& corpus) {
    std::vector<ResizedFile> files;
    auto add = [&](const std::string& path, const std::vector<LayerResize>& resizes) {
        ResizedFile file;
        if (resized_file(path, resizes, &file)) files.push_back(file);
    };
    add(fixtures + "/" + kGrow, layer_resizes());
    for (const char* name : {kUnique, kLone, kFlat}) add(fixtures + "/" + name, header_resizes());
    const std::vector<LayerResize> all = layer_resizes();
    for (size_t i = 0; i < corpus.size(); ++i) add(corpus[i], {all[i % all.size()]});
    return files;
}

inline std::string resize_name(const std::string& file, const LayerResize& r) {
    return file + "/" + std::to_string(r.by) + "@" + std::to_string(r.dx) + "," + std::to_string(r.dy);
}
inline std::string resize_file(const std::string& file, const LayerResize& r) {
    return "resized-" + std::to_string(r.by) + "-" + std::to_string(r.dx) + "-" + std::to_string(r.dy) + "-" + file;
}
inline std::string page_layer_name(uint32_t page) { return "Page " + std::to_string(page) + " (replace)"; }

}  // namespace gimp_session

#endif
