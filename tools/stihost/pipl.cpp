// Decoding the module's property list into readable lines.
#include <stdio.h>

#include "pe_resources.h"

namespace {

// Neither reader checks bounds: the caller must know that 2 or 4 bytes are there from `at`.
uint32_t U16At(const std::vector<uint8_t>& b, size_t at) { return (uint32_t)b[at] | ((uint32_t)b[at + 1] << 8); }
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) { return U16At(b, at) | (U16At(b, at + 2) << 16); }

// A four-character code, stored with its first character in the most
// significant byte.
std::string Code(uint32_t value) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = (char)((value >> shift) & 0xFF);
        // An unprintable byte becomes '?', so the text is always four characters long.
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

std::string Hex(const uint8_t* bytes, size_t size) {
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char part[4];
    for (size_t i = 0; i < size; ++i) {
        snprintf(part, sizeof(part), i ? " %02x" : "%02x", bytes[i]);
        text += part;
    }
    return text;
}

std::string Printable(const uint8_t* bytes, size_t size) {
    std::string text;
    // Stops at the first zero byte, so padding after a text is not shown.
    for (size_t i = 0; i < size && bytes[i] != 0; ++i) text += (bytes[i] >= 32 && bytes[i] < 127) ? (char)bytes[i] : '?';
    return text;
}

// Formats one property's data by its key. A key it does not know, or a length that does not fit
// the key, falls through to the hex dump, so odd data is still shown. The caller must have checked
// that `length` bytes lie within `b`.
std::string Value(const std::string& key, const std::vector<uint8_t>& b, size_t at, size_t length) {
    const uint8_t* v = b.data() + at;
    if (key == "kind" && length == 4) return Code(U32At(b, at));
    if (key == "vers" && length == 4) {
        uint32_t version = U32At(b, at);
        // The high half is the major number: 0x00010002 prints as 1.2.
        return std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF);
    }
    // The first byte is the text's length and must be less than `length`, which counts that byte
    // too: 8 bytes hold at most 7 characters.
    if (key == "name" && length >= 1 && v[0] < length) return "\"" + Printable(v + 1, v[0]) + "\"";
    if (key == "8664" || key == "RdEx" || key == "WrEx") return "\"" + Printable(v, length) + "\"";
    // The data is a list of 8-byte pairs of codes, printed as 'aaaa'/'bbbb' and separated by
    // commas.
    if ((key == "fmTC" || key == "RdTy" || key == "WrTy") && length % 8 == 0) {
        std::string text;
        for (size_t i = 0; i < length; i += 8)
            text += (i ? ", " : "") + std::string("'") + Code(U32At(b, at + i)) + "'/'" + Code(U32At(b, at + i + 4)) + "'";
        return text;
    }
    if (key == "mxsz" && length == 4) return std::to_string(U16At(b, at)) + " x " + std::to_string(U16At(b, at + 2));
    if (key == "mxch" && length % 2 == 0) {
        std::string text;
        for (size_t i = 0; i < length; i += 2) text += (i ? " " : "") + std::to_string(U16At(b, at + i));
        return text;
    }
    if (key == "nabo" && length == 4) return std::to_string(U32At(b, at));
    return Hex(v, length);
}

}  // namespace

bool DecodePipl(const std::vector<uint8_t>& b, std::string* text, std::string* error) {
    if (b.size() < 10) {
        *error = "property list shorter than its header";
        return false;
    }
    // The header is 10 bytes: a 16-bit value at 0 and 32-bit values at 2 and 6, the last being the
    // count.
    uint32_t count = U32At(b, 6);
    *text = "property list: version " + std::to_string(U16At(b, 0)) + "/" + std::to_string(U32At(b, 2)) + ", " +
            std::to_string(count) + " properties, " + std::to_string(b.size()) + " bytes\n";
    size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        // `at` never passes the size, so the subtraction cannot wrap. Each round uses up at least
        // 16 bytes, so a huge count ends here instead of looping on.
        if (b.size() - at < 16) {
            *error = "property " + std::to_string(i + 1) + " is cut short";
            return false;
        }
        std::string vendor = Code(U32At(b, at));
        std::string key = Code(U32At(b, at + 4));
        uint32_t id = U32At(b, at + 8);
        uint32_t length = U32At(b, at + 12);
        at += 16;
        // Comparing with what is left avoids the sum `at + length`, which could overflow where
        // size_t is 32 bits.
        if (length > b.size() - at) {
            *error = "property " + key + " runs past the end of the list";
            return false;
        }
        *text += vendor + " " + key + " id=" + std::to_string(id) + " length=" + std::to_string(length) + ": " +
                 Value(key, b, at, length) + "\n";
        // The next property is read right after these bytes; no padding is skipped beyond
        // `length`.
        at += length;
    }
    // The list must end exactly with its last property. On this failure, as on those in the loop,
    // `text` keeps the lines decoded so far.
    if (at != b.size()) {
        *error = std::to_string(b.size() - at) + " bytes follow the last property";
        return false;
    }
    return true;
}
