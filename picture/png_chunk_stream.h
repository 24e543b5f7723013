// A PNG's bytes as the native reader hands them to libspng: from memory or
// from a file, without the chunks the readers never use (png_chunks.h:
// text and colour profiles), whose bodies are passed over unread, so that
// none is inflated or held, whatever it claims. Every other byte passes
// unchanged.
#ifndef PICTURE_PNG_CHUNK_STREAM_H
#define PICTURE_PNG_CHUNK_STREAM_H

#include <stddef.h>
#include <stdint.h>

#include "picture/png_io.h"

namespace picture {

class PngChunkStream {
public:
    explicit PngChunkStream(const PngInput& input) : input_(input) {}
    // Copies up to `size` of the next bytes to `out`; fewer only at the end
    // of the data or on a read error.
    size_t read(uint8_t* out, size_t size);
    // The errno of a failed file read, or 0.
    int error() const { return error_; }
    // Whether the data began with the PNG signature (false until 8 bytes
    // were handed out).
    bool signed_as_png() const;

private:
    size_t read_source(uint8_t* out, size_t size);
    void skip_source(uint64_t size);
    void next_chunk();

    PngInput input_;
    size_t at_ = 0;  // memory: bytes read so far
    int error_ = 0;
    uint64_t delivered_ = 0;  // bytes handed out so far
    uint8_t head_[8] = {};    // the first of them
    // Bytes to pass through before the next chunk boundary: the signature
    // first, then each kept chunk's body and checksum.
    uint64_t passing_ = 8;
    // A chunk's length and type, read ahead to decide whether to skip it.
    uint8_t staged_[8] = {};
    size_t stagedAt_ = 0, stagedSize_ = 0;
    // Past a length the format does not allow, or at the end, everything
    // left passes through, for libspng to judge.
    bool passAll_ = false;
};

}  // namespace picture

#endif
