// info: what a file holds, as text or as JSON.
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "commands.h"
#include "header_bytes.h"
#include "sti_source.h"

namespace sticonv {

namespace {

// Pads to two digits but never cuts: 8 gives 0x08 and 0x128 stays 0x128. The longest result,
// 0xFFFFFFFF, is 10 characters and fits the buffer with its terminator.
std::string hex_flags(uint32_t flags) {
    char text[16];
    snprintf(text, sizeof text, "0x%02X", (unsigned)flags);
    return text;
}

// Builds the whole document in memory before writing it. ordered_json keeps keys in the order they
// are added, so moving a line here changes the output's layout.
void print_json(const std::string& path, const ParsedSti& sti, std::ostream& out) {
    const StiImage& image = sti.image;
    nlohmann::ordered_json pages = nlohmann::ordered_json::array();
    for (uint32_t i = 0; i < page_count(sti); ++i) {
        const PageEntry p = page_entry(sti, i);
        // The preserved fields appear twice, as stored and reread as signed 16-bit offsets: a
        // preserved1 of 65533 also gives an x of -3.
        pages.push_back({{"index", i},
                         {"width", p.width},
                         {"height", p.height},
                         {"preserved1", p.preserved1},
                         {"preserved2", p.preserved2},
                         {"x", (int16_t)p.preserved1},
                         {"y", (int16_t)p.preserved2}});
    }
    nlohmann::ordered_json info = {{"file", path},         {"kind", kind_name(sti.kind)}, {"flags", image.flags},
                                   {"width", image.width}, {"height", image.height}};
    // The key is left out, not set to zero, for a file that is not indexed, so a reader of the
    // JSON has to allow for its absence.
    if (sti.header.form == STI_FORM_INDEXED) info["unpackedSize"] = sti.header.unpackedSize;
    info["extraFlags"] = sti.header.flags;
    info["headerBytes"] = format_header_bytes(sti.header);
    info["pageCount"] = page_count(sti);
    info["pages"] = pages;
    info["appDataSize"] = image.appDataSize;
    // Replace bytes of a path that is not UTF-8 rather than throw.
    out << info.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

void print_text(const std::string& path, const ParsedSti& sti, std::ostream& out) {
    const StiImage& image = sti.image;
    out << path << "\n"
        << "  kind:        " << kind_name(sti.kind) << "\n"
        << "  flags:       " << hex_flags(image.flags) << "\n"
        << "  header size: " << image.width << " x " << image.height << "\n";
    if (sti.header.form == STI_FORM_INDEXED) out << "  unpacked:    " << sti.header.unpackedSize << "\n";
    out << "  header:      " << describe_header_bytes(sti.header) << "\n"
        << "  pages:       " << page_count(sti) << "\n"
        << "  app data:    " << image.appDataSize << " bytes\n"
        << "   page  width height  preserved1 preserved2       x       y\n";
    for (uint32_t i = 0; i < page_count(sti); ++i) {
        const PageEntry p = page_entry(sti, i);
        // With five-digit values and six-character offsets such as -32768, a row takes 61
        // characters including its newline. Widening the columns means checking this size again,
        // since snprintf would cut the row and lose the newline.
        char line[96];
        snprintf(line, sizeof line, "  %5u  %5u  %5u       %5u      %5u  %6d  %6d\n", (unsigned)i, (unsigned)p.width,
                 (unsigned)p.height, (unsigned)p.preserved1, (unsigned)p.preserved2, (int)(int16_t)p.preserved1,
                 (int)(int16_t)p.preserved2);
        out << line;
    }
}

}  // namespace

// The file is loaded in full before either printer runs, so a failed load leaves `out` untouched
// and only *failure is filled.
bool print_info(const std::string& path, bool json, std::ostream& out, Failure* failure) {
    ParsedSti sti;
    if (!load_sti(path, &sti, failure)) return false;
    if (json) {
        print_json(path, sti, out);
    } else {
        print_text(path, sti, out);
    }
    return true;
}

}  // namespace sticonv
