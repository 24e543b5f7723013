#include "picture/png_chunk_rules.h"

#include <string.h>

namespace picture {

const char* const kPngCutShort = "damaged PNG: the file ends before its end chunk (IEND)";

namespace {

// A chunk's length is at most 2^31 - 1.
const uint32_t kLargestChunk = 0x7FFFFFFFu;
// So are a picture's width and height.
const uint32_t kLargestSide = 0x7FFFFFFFu;
const uint8_t kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6;

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A chunk's first letter is upper case when a decoder must understand it.
bool is_critical(const std::string& type) { return type[0] >= 'A' && type[0] <= 'Z'; }

// Whether `colourType` may have `depth`; *knownType false for a colour type
// PNG does not have.
bool depth_allowed(uint8_t colourType, uint8_t depth, bool* knownType) {
    *knownType = true;
    switch (colourType) {
        case kGrey:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case kIndexed:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case kRgb:
        case kGreyAlpha:
        case kRgba:
            return depth == 8 || depth == 16;
        default:
            *knownType = false;
            return false;
    }
}

// Empty when a header's fields are sound; else why not.
std::string check_header_fields(const PngHeader& h, uint8_t compression, uint8_t filter) {
    if (h.width == 0 || h.height == 0) return "its header (IHDR) gives a width or height of 0";
    if (h.width > kLargestSide || h.height > kLargestSide)
        return "its header (IHDR) gives a width or height past 2^31 - 1";
    bool knownType = false;
    if (!depth_allowed(h.colourType, h.depth, &knownType)) {
        if (!knownType)
            return "its header (IHDR) gives colour type " + std::to_string(h.colourType) + ", which PNG does not have";
        return "its header (IHDR) gives a depth of " + std::to_string(h.depth) + " bits, which colour type " +
               std::to_string(h.colourType) + " cannot have";
    }
    if (compression != 0)
        return "its header (IHDR) names compression method " + std::to_string(compression) +
               ", which PNG does not have";
    if (filter != 0)
        return "its header (IHDR) names filter method " + std::to_string(filter) + ", which PNG does not have";
    if (h.interlace > 1)
        return "its header (IHDR) names interlace method " + std::to_string(h.interlace) + ", which PNG does not have";
    return std::string();
}

}  // namespace

bool PngChunkRules::refuse(const std::string& why) {
    outcome_ = PngRead::failed;
    error_ = "damaged PNG: " + why;
    return false;
}

bool PngChunkRules::take_chunk(uint32_t length, const uint8_t* type, const uint8_t* header) {
    if (refused()) return false;
    for (int i = 0; i < 4; ++i)
        if (!is_letter(type[i])) return refuse("a chunk whose type is not four letters");
    current_.assign((const char*)type, 4);
    if (length > kLargestChunk)
        return refuse("its " + current_ + " chunk claims " + std::to_string(length) +
                      " bytes, more than a chunk may hold");
    if (!headerTaken_ && current_ != "IHDR") return refuse("its first chunk is not a header (IHDR)");
    if (data_ == Data::in && current_ != "IDAT") {
        data_ = Data::after;
        splitBy_ = current_;
    }
    if (current_ == "IHDR") return take_header(length, header);
    if (current_ == "PLTE") return take_palette(length);
    if (current_ == "tRNS") return take_transparency(length);
    if (current_ == "IDAT") return take_image_data();
    if (current_ == "IEND") return take_end(length);
    if (is_critical(current_)) return refuse("an unknown critical chunk, " + current_);
    return true;
}

bool PngChunkRules::take_checksum(uint32_t stored, uint32_t computed) {
    if (refused()) return false;
    if (stored != computed) return refuse("the checksum of its " + current_ + " chunk is wrong");
    return true;
}

bool PngChunkRules::take_header(uint32_t length, const uint8_t* body) {
    if (headerTaken_) return refuse("a second header (IHDR)");
    if (length != kPngHeaderSize || body == nullptr)
        return refuse("its header (IHDR) is " + std::to_string(length) + " bytes, not 13");
    header_.width = read_be32(body);
    header_.height = read_be32(body + 4);
    header_.depth = body[8];
    header_.colourType = body[9];
    header_.interlace = body[12];
    const std::string unsound = check_header_fields(header_, body[10], body[11]);
    if (!unsound.empty()) return refuse(unsound);
    headerTaken_ = true;
    // The reader's own checks, before anything is allocated for the picture.
    if (reading_.checkSize) error_ = reading_.checkSize(header_.width, header_.height);
    if (!error_.empty()) {
        outcome_ = PngRead::refused_size;
        return false;
    }
    if (header_.depth == 16 && !sixteenBits_) {
        outcome_ = PngRead::failed;
        error_ = "16-bit PNG: its samples cannot be read exactly; save it with 8 bits per channel";
        return false;
    }
    return true;
}

bool PngChunkRules::take_palette(uint32_t length) {
    if (paletteEntries_ != 0) return refuse("a second PLTE chunk");
    if (data_ != Data::before) return refuse("a PLTE chunk after the image data (IDAT)");
    if (transparency_) return refuse("a tRNS chunk before the PLTE chunk");
    if (header_.colourType == kGrey || header_.colourType == kGreyAlpha)
        return refuse("a PLTE chunk in a grey picture");
    if (length == 0 || length % 3 != 0 || length > 3 * 256)
        return refuse("PLTE of " + std::to_string(length) + " bytes, not 1 to 256 entries of 3 bytes");
    paletteEntries_ = length / 3;
    if (header_.colourType == kIndexed && paletteEntries_ > (1u << header_.depth))
        return refuse("PLTE has " + std::to_string(paletteEntries_) + " entries, more than " +
                      std::to_string(header_.depth) + "-bit indices can name");
    return true;
}

bool PngChunkRules::take_transparency(uint32_t length) {
    if (transparency_) return refuse("a second tRNS chunk");
    if (data_ != Data::before) return refuse("a tRNS chunk after the image data (IDAT)");
    transparency_ = true;
    switch (header_.colourType) {
        case kIndexed:
            if (paletteEntries_ == 0) return refuse("a tRNS chunk before the PLTE chunk");
            if (length > paletteEntries_)
                return refuse("tRNS has " + std::to_string(length) + " entries for a palette of " +
                              std::to_string(paletteEntries_));
            return true;
        case kGrey:
            if (length != 2) return refuse("tRNS of " + std::to_string(length) + " bytes for a grey picture, not 2");
            return true;
        case kRgb:
            if (length != 6) return refuse("tRNS of " + std::to_string(length) + " bytes for an RGB picture, not 6");
            return true;
        default:
            return refuse("a tRNS chunk in a picture with an alpha channel");
    }
}

bool PngChunkRules::take_image_data() {
    if (data_ == Data::after) return refuse("its image data (IDAT) is split by a " + splitBy_ + " chunk");
    if (data_ == Data::before && header_.colourType == kIndexed && paletteEntries_ == 0)
        return refuse("an indexed PNG without a palette (PLTE) before its image data (IDAT)");
    data_ = Data::in;
    return true;
}

bool PngChunkRules::take_end(uint32_t length) {
    if (data_ == Data::before) return refuse("no image data (IDAT) before its end (IEND)");
    if (length != 0) return refuse("its end chunk (IEND) is not empty");
    ended_ = true;
    return true;
}

}  // namespace picture
