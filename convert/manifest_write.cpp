#include <nlohmann/json.hpp>

#include "app_records.h"
#include "header_bytes.h"
#include "sti_manifest.h"

namespace sticonv {

namespace {

// A JSON string with every character escaped as needed.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

std::string page_line(const ManifestPage& page) {
    return "{\"png\": " + (page.png.empty() ? std::string("null") : quoted(page.png)) +
           ", \"width\": " + std::to_string(page.width) + ", \"height\": " + std::to_string(page.height) +
           ", \"x\": " + std::to_string((int16_t)page.preserved1) +
           ", \"y\": " + std::to_string((int16_t)page.preserved2) +
           (page.appData ? ", \"appData\": \"" + record_hex(*page.appData) + "\"" : std::string()) + "}";
}

std::string header_lines(const Manifest& manifest) {
    std::string out;
    if (manifest.unpackedSize) out += "  \"unpackedSize\": " + std::to_string(*manifest.unpackedSize) + ",\n";
    if (manifest.extraFlags) out += "  \"extraFlags\": " + std::to_string(*manifest.extraFlags) + ",\n";
    const uint32_t count = sti_preserved_byte_count(manifest.form);
    if (manifest.headerBytes && manifest.headerBytes->size() == count) {
        StiPreservedHeader kept{};
        kept.form = manifest.form;
        for (uint32_t i = 0; i < count; ++i) kept.bytes[i] = (*manifest.headerBytes)[i];
        out += "  \"headerBytes\": \"" + format_header_bytes(kept) + "\",\n";
    }
    return out;
}

// The palette key, one entry a line.
std::string palette_lines(const uint8_t* palette) {
    std::string out = "  \"palette\": [\n";
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = &palette[3 * i];
        out += "    [" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + "]";
        out += i < 255 ? ",\n" : "\n";
    }
    return out + "  ],\n";
}

}  // namespace

std::string write_manifest(const Manifest& manifest) {
    std::string out = "{\n";
    if (!manifest.kind.empty()) out += "  \"kind\": " + quoted(manifest.kind) + ",\n";
    if (!manifest.fileName.empty()) out += "  \"file\": " + quoted(manifest.fileName) + ",\n";
    out += "  \"width\": " + std::to_string(manifest.width) + ",\n";
    out += "  \"height\": " + std::to_string(manifest.height) + ",\n";
    out += header_lines(manifest);
    if (!manifest.appData.empty()) out += "  \"appData\": " + quoted(manifest.appData) + ",\n";
    if (!manifest.appData.empty() && manifest.appDataPages)
        out += "  \"appDataPages\": " + std::to_string(*manifest.appDataPages) + ",\n";
    if (manifest.form == STI_FORM_INDEXED) out += palette_lines(manifest.palette);
    out += "  \"pages\": [\n";
    for (size_t i = 0; i < manifest.pages.size(); ++i) {
        out += "    " + page_line(manifest.pages[i]);
        out += i + 1 < manifest.pages.size() ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
}

}  // namespace sticonv
