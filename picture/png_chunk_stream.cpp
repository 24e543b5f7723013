#include "picture/png_chunk_stream.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "picture/png_chunks.h"

namespace picture {

namespace {

// A chunk's length is at most 2^31 - 1; its checksum follows its body.
const uint32_t kLargestChunkLength = 0x7FFFFFFFu;
const size_t kChecksum = 4;
const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t read_be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

}  // namespace

size_t PngChunkStream::read_source(uint8_t* out, size_t size) {
    if (input_.file == nullptr) {
        const size_t n = std::min(size, input_.size - at_);
        if (n > 0) memcpy(out, input_.data + at_, n);  // an empty input may have no data at all
        at_ += n;
        return n;
    }
    const size_t n = fread(out, 1, size, input_.file);
    if (n < size && ferror(input_.file) && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return n;
}

void PngChunkStream::skip_source(uint64_t size) {
    if (input_.file == nullptr) {
        at_ += (size_t)std::min<uint64_t>(size, input_.size - at_);
        return;
    }
    // Read and dropped rather than sought, so that a pipe works too.
    uint8_t scratch[4096];
    while (size > 0) {
        const size_t n = read_source(scratch, (size_t)std::min<uint64_t>(size, sizeof scratch));
        if (n == 0) return;
        size -= n;
    }
}

// At a chunk boundary: stages the next kept chunk's length and type, having
// passed over any skipped chunks before it.
void PngChunkStream::next_chunk() {
    for (;;) {
        stagedAt_ = 0;
        stagedSize_ = read_source(staged_, sizeof staged_);
        if (stagedSize_ < sizeof staged_) {
            passAll_ = true;
            return;
        }
        const uint32_t length = read_be32(staged_);
        if (length > kLargestChunkLength) {
            passAll_ = true;
            return;
        }
        if (!is_unread_chunk(staged_ + 4)) {
            passing_ = (uint64_t)length + kChecksum;
            return;
        }
        skip_source((uint64_t)length + kChecksum);
        if (error_ != 0) {
            stagedSize_ = 0;
            passAll_ = true;
            return;
        }
    }
}

size_t PngChunkStream::read(uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        if (stagedAt_ < stagedSize_) {
            const size_t n = std::min(size - done, stagedSize_ - stagedAt_);
            memcpy(out + done, staged_ + stagedAt_, n);
            stagedAt_ += n;
            done += n;
            continue;
        }
        if (passAll_ || passing_ > 0) {
            const size_t want = passAll_ ? size - done : (size_t)std::min<uint64_t>(size - done, passing_);
            const size_t n = read_source(out + done, want);
            done += n;
            if (!passAll_) passing_ -= n;
            if (n < want) break;
            continue;
        }
        next_chunk();
    }
    if (delivered_ < sizeof head_) memcpy(head_ + delivered_, out, std::min(done, sizeof head_ - (size_t)delivered_));
    delivered_ += done;
    return done;
}

bool PngChunkStream::signed_as_png() const {
    return delivered_ >= sizeof head_ && memcmp(head_, kSignature, sizeof kSignature) == 0;
}

}  // namespace picture
