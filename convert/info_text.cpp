#include "info_text.h"

#include <stdio.h>

#include <nlohmann/json.hpp>

#include "header_bytes.h"
#include "sti_source.h"

namespace sticonv {

namespace {

std::string hex_flags(uint32_t flags) {
    char text[16];
    snprintf(text, sizeof text, "0x%02X", (unsigned)flags);
    return text;
}

bool is_cut_short(const ParsedSti& sti) { return sti.cut.heldSize < sti.cut.recordedSize; }

const char* stream_state(const ParsedSti& sti, uint32_t index) {
    return page_whole(sti, index) ? "whole" : "cut short";
}

std::string json_text(const std::string& path, const ParsedSti& sti) {
    const StiImage& image = sti.image;
    const bool cut = is_cut_short(sti);
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (uint32_t i = 0; i < page_count(sti); ++i) {
        const PageEntry p = page_entry(sti, i);
        pages.push_back({{"index", i},
                         {"width", p.width},
                         {"height", p.height},
                         {"preserved1", p.preserved1},
                         {"preserved2", p.preserved2},
                         {"x", (int16_t)p.preserved1},
                         {"y", (int16_t)p.preserved2}});
        if (cut) pages.back()["stream"] = stream_state(sti, i);
    }
    nlohmann::ordered_json info = {{"file", path},         {"kind", kind_name(sti.kind)}, {"flags", image.flags},
                                   {"width", image.width}, {"height", image.height}};
    if (sti.header.form == STI_FORM_INDEXED) info["unpackedSize"] = sti.header.unpackedSize;
    info["extraFlags"] = sti.header.flags;
    info["headerBytes"] = format_header_bytes(sti.header);
    info["pageCount"] = page_count(sti);
    info["pages"] = pages;
    info["appDataSize"] = sti.cut.appDataSize;
    if (cut)
        info["cutShort"] = {{"size", sti.cut.recordedSize},
                            {"sizeInFile", sti.cut.heldSize},
                            {"pixelDataSize", sti.cut.pixelDataSize},
                            {"pixelDataInFile", sti.cut.pixelBytesHeld},
                            {"appDataSize", sti.cut.appDataSize},
                            {"appDataInFile", sti.cut.appBytesHeld}};
    // Replace bytes of a path that is not UTF-8 rather than throw.
    return info.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string plain_text(const std::string& path, const ParsedSti& sti) {
    const StiImage& image = sti.image;
    std::string out = path + "\n" + "  kind:        " + kind_name(sti.kind) + "\n" +
                      "  flags:       " + hex_flags(image.flags) + "\n" + "  header size: " +
                      std::to_string(image.width) + " x " + std::to_string(image.height) + "\n";
    if (sti.header.form == STI_FORM_INDEXED) out += "  unpacked:    " + std::to_string(sti.header.unpackedSize) + "\n";
    out += "  header:      " + describe_header_bytes(sti.header) + "\n" +
           "  pages:       " + std::to_string(page_count(sti)) + "\n" +
           "  app data:    " + std::to_string(sti.cut.appDataSize) + " bytes\n";
    const bool cut = is_cut_short(sti);
    if (cut)
        out += "  in the file: " + std::to_string(sti.cut.heldSize) + " of " + std::to_string(sti.cut.recordedSize) +
               " bytes (pixel data " + std::to_string(sti.cut.pixelBytesHeld) + " of " +
               std::to_string(sti.cut.pixelDataSize) + ", app data " + std::to_string(sti.cut.appBytesHeld) +
               " of " + std::to_string(sti.cut.appDataSize) + ")\n";
    out += std::string("   page  width height  preserved1 preserved2       x       y") + (cut ? "  stream" : "") + "\n";
    for (uint32_t i = 0; i < page_count(sti); ++i) {
        const PageEntry p = page_entry(sti, i);
        char line[96];
        snprintf(line, sizeof line, "  %5u  %5u  %5u       %5u      %5u  %6d  %6d", (unsigned)i, (unsigned)p.width,
                 (unsigned)p.height, (unsigned)p.preserved1, (unsigned)p.preserved2, (int)(int16_t)p.preserved1,
                 (int)(int16_t)p.preserved2);
        out += line + (cut ? std::string("  ") + stream_state(sti, i) : std::string()) + "\n";
    }
    return out;
}

}  // namespace

bool describe_sti(const std::string& path, const uint8_t* data, uint64_t size, bool json, std::string* text,
                  Failure* failure) {
    text->clear();
    ParsedSti sti;
    if (!parse_sti_cut_short(path, data, size, &sti, failure)) return false;
    *text = json ? json_text(path, sti) : plain_text(path, sti);
    return check_whole(sti, path, failure);
}

}  // namespace sticonv
