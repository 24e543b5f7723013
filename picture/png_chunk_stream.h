// A PNG's bytes as the native reader hands them to libspng, from memory or
// from a file, through the chunk rules (png_chunk_rules.h): each chunk's
// length and type are judged before any of it is handed out, and its
// checksum before its last bytes are, so libspng never reads a chunk the
// rules refuse. The chunks the readers never use (png_chunks.h: text and
// colour profiles) are passed over unread, so that none is inflated or
// held, whatever it claims; the data ends after IEND. Every other byte
// passes unchanged.
#ifndef PICTURE_PNG_CHUNK_STREAM_H
#define PICTURE_PNG_CHUNK_STREAM_H

#include <stddef.h>
#include <stdint.h>

#include "picture/png_chunk_rules.h"
#include "picture/png_io.h"

namespace picture {

class PngChunkStream {
public:
    // `reading` must outlive the stream; `sixteenBits` as for the rules.
    PngChunkStream(const PngInput& input, const PngReading& reading, bool sixteenBits)
        : input_(input), rules_(reading, sixteenBits) {}
    // Copies up to `size` of the next bytes to `out`; fewer only at the end
    // of the data (after IEND, or where it ran out), on a read error, or
    // where the rules refused the file.
    size_t read(uint8_t* out, size_t size);
    // Reads and judges the rest, to IEND, handing nothing out: for a
    // decoder that stops at the last row, the chunks after it.
    void read_to_end();
    // The errno of a failed file read, or 0.
    int error() const { return error_; }
    // Whether the data began with the PNG signature (false until 8 bytes
    // were read).
    bool signed_as_png() const { return signed_; }
    const PngChunkRules& rules() const { return rules_; }

private:
    // What is read ahead next, once the bytes staged and the body are out.
    enum class Next { signature, chunk, checksum, nothing };

    size_t read_source(uint8_t* out, size_t size);
    bool skip_source(uint64_t size);
    void ran_out();
    void stage_next();
    void stage_chunk();
    void stage_checksum();

    PngInput input_;
    PngChunkRules rules_;
    size_t at_ = 0;  // memory: bytes read so far
    int error_ = 0;
    bool signed_ = false;
    Next next_ = Next::signature;
    // Bytes read ahead and judged, handed out before any other: the
    // signature, a chunk's length and type (and an IHDR's body), or a
    // checksum.
    uint8_t staged_[8 + kPngHeaderSize] = {};
    size_t stagedAt_ = 0, stagedSize_ = 0;
    uint64_t bodyLeft_ = 0;  // the current chunk's body still to pass
    uint32_t checksum_ = 0;  // over the current chunk's type and body so far
};

}  // namespace picture

#endif
