#include "header_bytes.h"

namespace sticonv {

namespace {

const char kHexDigits[] = "0123456789abcdef";

std::string hex(const uint8_t* bytes, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 15];
    }
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The form's ranges in offset order; `labelled` puts each range's offsets
// in front of it and a comma between ranges.
std::string join_ranges(const StiPreservedHeader& kept, bool labelled) {
    uint32_t count = 0;
    const StiByteRange* ranges = sti_preserved_ranges(kept.form, &count);
    std::string text;
    const uint8_t* at = kept.bytes;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) text += labelled ? ", " : " ";
        if (labelled)
            text += std::to_string(ranges[i].offset) + "-" + std::to_string(ranges[i].offset + ranges[i].length - 1) +
                    " ";
        text += hex(at, ranges[i].length);
        at += ranges[i].length;
    }
    return text;
}

}  // namespace

std::string format_header_bytes(const StiPreservedHeader& kept) { return join_ranges(kept, false); }

std::string describe_header_bytes(const StiPreservedHeader& kept) { return join_ranges(kept, true); }

bool parse_header_bytes(const std::string& text, StiPreservedHeader* kept, std::string* error) {
    const uint32_t count = sti_preserved_byte_count(kept->form);
    uint8_t bytes[STI_KEPT_BYTES_MAX] = {};
    uint32_t digits = 0;
    bool ok = true;
    for (char c : text) {
        if (c == ' ') continue;
        const int value = hex_value(c);
        if (value < 0 || digits >= 2 * count) {
            ok = false;
            break;
        }
        bytes[digits / 2] = (uint8_t)(bytes[digits / 2] << 4 | value);
        ++digits;
    }
    if (!ok || digits != 2 * count) {
        *error = "must be " + std::to_string(count) + " bytes in hex digits (spaces between them allowed)";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) kept->bytes[i] = bytes[i];
    return true;
}

}  // namespace sticonv
