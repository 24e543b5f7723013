#include "app_records.h"

namespace sticonv {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string page_name(const Manifest& manifest, size_t index) {
    const std::string& png = manifest.pages[index].png;
    return "pages[" + std::to_string(index) + "] (" + (png.empty() ? std::string("empty") : png) + ")";
}

}  // namespace

bool app_data_per_page(uint64_t size, uint32_t pageCount) {
    return pageCount > 1 && size == (uint64_t)pageCount * kAppRecordSize;
}

bool manifest_has_records(const Manifest& manifest) {
    for (const ManifestPage& page : manifest.pages)
        if (page.appData) return true;
    return false;
}

void build_app_records(const Manifest& manifest, const std::string& manifestPath, Bytes* block, Notes* notes) {
    block->clear();
    block->reserve(manifest.pages.size() * kAppRecordSize);
    for (size_t i = 0; i < manifest.pages.size(); ++i) {
        const ManifestPage& page = manifest.pages[i];
        if (page.appData) {
            block->insert(block->end(), page.appData->begin(), page.appData->end());
            continue;
        }
        block->insert(block->end(), kAppRecordSize, 0);
        add_note(notes, manifestPath + ": " + page_name(manifest, i) +
                            " has no appData; its application data record is written as 16 zero bytes");
    }
}

void note_app_data_pages(const Manifest& manifest, const std::string& manifestPath, Notes* notes) {
    if (manifest.appData.empty() || !manifest.appDataPages || *manifest.appDataPages == manifest.pages.size()) return;
    const uint32_t opened = *manifest.appDataPages;
    add_note(notes, manifestPath + ": the application data (" + manifest.appData + ") came from a file of " +
                        std::to_string(opened) + (opened == 1 ? " page" : " pages") + " and the manifest has " +
                        std::to_string(manifest.pages.size()) +
                        "; it is kept as it is, and may no longer match the pages");
}

std::string record_hex(const AppRecord& record) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : record) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

bool parse_record_hex(const std::string& text, AppRecord* record) {
    if (text.size() != 2 * kAppRecordSize) return false;
    for (size_t i = 0; i < kAppRecordSize; ++i) {
        const int high = hex_value(text[2 * i]), low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        (*record)[i] = (uint8_t)(high * 16 + low);
    }
    return true;
}

}  // namespace sticonv
