// The rules a PNG's chunks keep, judged once for both builds as the chunks
// come, before either library sees them, so that both refuse the same
// files in the same words: the header (IHDR) first and sound; at most one
// palette (PLTE) and one transparency (tRNS) chunk, both before the image
// data (IDAT), the tRNS after the PLTE and no longer than it; the image
// data in one run; no unknown critical chunk; every chunk a decoder reads
// matching its checksum; the end (IEND) empty. What follows IEND is not
// part of the picture. The reader's own checks on the header (its size
// check, 16-bit samples) come as the header does, before any later chunk
// is judged.
#ifndef PICTURE_PNG_CHUNK_RULES_H
#define PICTURE_PNG_CHUNK_RULES_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "picture/png_io.h"

namespace picture {

// The header's fields, as the rules found them sound.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colourType = 0;
    uint8_t interlace = 0;
};

// The bytes of a header's body.
const uint32_t kPngHeaderSize = 13;

// Why a reader stopped when the data ended before IEND.
extern const char* const kPngCutShort;

class PngChunkRules {
public:
    // `reading` must outlive the rules. `sixteenBits`: whether the reader
    // can take 16-bit samples as `reading` asks (else they are refused by
    // name).
    PngChunkRules(const PngReading& reading, bool sixteenBits) : reading_(reading), sixteenBits_(sixteenBits) {}

    // The next chunk: its length and its type (4 bytes); `header` is an
    // IHDR's body when the chunk is an IHDR of kPngHeaderSize bytes, else
    // null. False once the file is refused.
    bool take_chunk(uint32_t length, const uint8_t* type, const uint8_t* header);
    // The checksum stored after the chunk last taken, and the one its type
    // and body give. False once the file is refused.
    bool take_checksum(uint32_t stored, uint32_t computed);
    // The data ended before IEND (for a reader that stops at the last row,
    // not in itself a refusal).
    void take_cut_short() { cutShort_ = true; }

    // IEND has come: nothing after it is read.
    bool ended() const { return ended_; }
    bool cut_short() const { return cutShort_; }
    bool refused() const { return outcome_ != PngRead::done; }
    // failed or refused_size once refused, else done.
    PngRead outcome() const { return outcome_; }
    // The refusal's words.
    const std::string& error() const { return error_; }
    // Once taken (`header_taken()`), the header's fields.
    bool header_taken() const { return headerTaken_; }
    const PngHeader& header() const { return header_; }

private:
    // Where the chunks are against the image data.
    enum class Data { before, in, after };

    bool refuse(const std::string& why);
    bool take_header(uint32_t length, const uint8_t* body);
    bool take_palette(uint32_t length);
    bool take_transparency(uint32_t length);
    bool take_image_data();
    bool take_end(uint32_t length);

    const PngReading& reading_;
    const bool sixteenBits_;
    PngRead outcome_ = PngRead::done;
    std::string error_;
    bool headerTaken_ = false;
    PngHeader header_;
    uint32_t paletteEntries_ = 0;  // 0 until a PLTE is taken
    bool transparency_ = false;    // a tRNS was taken
    Data data_ = Data::before;
    std::string current_;  // the type of the chunk last taken
    std::string splitBy_;  // the first chunk after the image data
    bool ended_ = false;
    bool cutShort_ = false;
};

}  // namespace picture

#endif
