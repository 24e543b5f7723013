#include "folder_edits.h"

#include <algorithm>
#include <set>

#include "export_outputs.h"

namespace sticonv {

namespace {

std::set<std::string> named_files(const Manifest& manifest) {
    std::set<std::string> names;
    for (const ManifestPage& page : manifest.pages)
        if (!page.png.empty()) names.insert(page.png);
    if (!manifest.appData.empty()) names.insert(manifest.appData);
    return names;
}

// The fields read as signed offsets, as export writes them.
uint16_t offset_field(int32_t value) { return (uint16_t)(int16_t)value; }

}  // namespace

std::string new_png_name(const Manifest& manifest, uint32_t index, const HeldFile& held) {
    const std::set<std::string> named = named_files(manifest);
    // Fewer names are taken than there are numbers from `index` on, so the
    // search ends within as many steps as the folder has files.
    for (uint64_t number = index;; ++number) {
        const std::string name = page_file_name((uint32_t)number);
        if (named.count(name) == 0 && !held(name)) return name;
    }
}

bool has_own_png(const Manifest& manifest, uint32_t page) {
    const std::string& png = manifest.pages[page].png;
    if (png.empty() || png == manifest.appData) return false;
    for (size_t i = 0; i < manifest.pages.size(); ++i)
        if (i != page && manifest.pages[i].png == png) return false;
    return true;
}

void insert_page(Manifest* manifest, uint32_t position, const std::string& png, int32_t x, int32_t y) {
    ManifestPage page;
    page.png = png;
    page.preserved1 = offset_field(x);
    page.preserved2 = offset_field(y);
    manifest->pages.insert(manifest->pages.begin() + position, page);
}

void remove_page(Manifest* manifest, uint32_t page) { manifest->pages.erase(manifest->pages.begin() + page); }

void move_page(Manifest* manifest, uint32_t from, uint32_t to) {
    auto first = manifest->pages.begin();
    if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
    else std::rotate(first + to, first + from, first + from + 1);
}

void set_offsets(Manifest* manifest, uint32_t page, int32_t x, int32_t y) {
    manifest->pages[page].preserved1 = offset_field(x);
    manifest->pages[page].preserved2 = offset_field(y);
}

}  // namespace sticonv
