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

// The JSON text is written here, laid out as nlohmann-json's dump with an
// indent of 2 lays it out; the library only quotes the strings. A JSON
// value of nested objects would allocate while it is destroyed, which
// ends the process when memory has run out, and the C interface lives on
// after such a failure.
class JsonObject {
public:
    explicit JsonObject(int depth) : depth_(depth) {}

    void add(const char* key, const std::string& rawValue) {
        text_ += (text_.empty() ? "{\n" : ",\n") + indent(depth_ + 1) + "\"" + key + "\": " + rawValue;
    }
    void add_number(const char* key, int64_t value) { add(key, std::to_string(value)); }
    void add_string(const char* key, const std::string& value) { add(key, quoted(value)); }

    std::string close() const { return text_.empty() ? "{}" : text_ + "\n" + indent(depth_) + "}"; }

    static std::string indent(int depth) { return std::string(2 * (size_t)depth, ' '); }

    // A JSON string; bytes of a path that are not UTF-8 are replaced
    // rather than thrown at.
    static std::string quoted(const std::string& text) {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

private:
    int depth_;
    std::string text_;
};

std::string page_json(const ParsedSti& sti, uint32_t index, bool cut) {
    const PageEntry p = page_entry(sti, index);
    JsonObject page(2);
    page.add_number("index", index);
    page.add_number("width", p.width);
    page.add_number("height", p.height);
    page.add_number("preserved1", p.preserved1);
    page.add_number("preserved2", p.preserved2);
    page.add_number("x", (int16_t)p.preserved1);
    page.add_number("y", (int16_t)p.preserved2);
    if (cut) page.add_string("stream", stream_state(sti, index));
    return page.close();
}

// Every file has a page: the codec refuses an ETRLE table without one.
std::string pages_json(const ParsedSti& sti, bool cut) {
    std::string text = "[";
    for (uint32_t i = 0; i < page_count(sti); ++i)
        text += (i == 0 ? "\n" : ",\n") + JsonObject::indent(2) + page_json(sti, i, cut);
    return text + "\n" + JsonObject::indent(1) + "]";
}

std::string cut_short_json(const StiCutShort& cut) {
    JsonObject held(1);
    held.add_number("size", (int64_t)cut.recordedSize);
    held.add_number("sizeInFile", (int64_t)cut.heldSize);
    held.add_number("pixelDataSize", cut.pixelDataSize);
    held.add_number("pixelDataInFile", cut.pixelBytesHeld);
    held.add_number("appDataSize", cut.appDataSize);
    held.add_number("appDataInFile", cut.appBytesHeld);
    return held.close();
}

std::string json_text(const std::string& path, const ParsedSti& sti) {
    const StiImage& image = sti.image;
    const bool cut = is_cut_short(sti);
    JsonObject info(0);
    info.add_string("file", path);
    info.add_string("kind", kind_name(sti.kind));
    info.add_number("flags", image.flags);
    info.add_number("width", image.width);
    info.add_number("height", image.height);
    if (sti.header.form == STI_FORM_INDEXED) info.add_number("unpackedSize", sti.header.unpackedSize);
    info.add_number("extraFlags", sti.header.flags);
    info.add_string("headerBytes", format_header_bytes(sti.header));
    info.add_number("pageCount", page_count(sti));
    info.add("pages", pages_json(sti, cut));
    info.add_number("appDataSize", sti.cut.appDataSize);
    if (cut) info.add("cutShort", cut_short_json(sti.cut));
    return info.close() + "\n";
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
