#include "picture/png_chunk_stream.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "picture/png_checksum.h"
#include "picture/png_chunks.h"

namespace picture {

namespace {

const size_t kChunkHead = 8;  // length and type
const size_t kChecksum = 4;
const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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

// False when the data ends first.
bool PngChunkStream::skip_source(uint64_t size) {
    if (input_.file == nullptr) {
        const size_t n = (size_t)std::min<uint64_t>(size, input_.size - at_);
        at_ += n;
        return n == size;
    }
    // Read and dropped rather than sought, so that a pipe works too.
    uint8_t scratch[4096];
    while (size > 0) {
        const size_t want = (size_t)std::min<uint64_t>(size, sizeof scratch);
        const size_t n = read_source(scratch, want);
        size -= n;
        if (n < want) return false;
    }
    return true;
}

// The data ended, or could not be read, before IEND: nothing more is
// handed out.
void PngChunkStream::ran_out() {
    stagedSize_ = 0;
    next_ = Next::nothing;
    if (error_ == 0) rules_.take_cut_short();
}

// A kept chunk's length and type are judged, and its checksum begun; the
// chunks passed over unread before it are judged and skipped.
void PngChunkStream::stage_chunk() {
    for (;;) {
        stagedSize_ = read_source(staged_, kChunkHead);
        if (stagedSize_ < kChunkHead) return ran_out();
        const uint32_t length = read_be32(staged_);
        const uint8_t* type = staged_ + 4;
        // An IHDR's body is judged with its length and type.
        const bool header = memcmp(type, "IHDR", 4) == 0 && length == kPngHeaderSize;
        if (header) {
            stagedSize_ += read_source(staged_ + kChunkHead, kPngHeaderSize);
            if (stagedSize_ < sizeof staged_) return ran_out();
        }
        if (!rules_.take_chunk(length, type, header ? staged_ + kChunkHead : nullptr)) {
            stagedSize_ = 0;
            next_ = Next::nothing;
            return;
        }
        if (!is_unread_chunk(type)) {
            checksum_ = png_checksum(0, type, stagedSize_ - 4);
            bodyLeft_ = length - (header ? kPngHeaderSize : 0);
            next_ = Next::checksum;
            return;
        }
        if (!skip_source((uint64_t)length + kChecksum)) return ran_out();
    }
}

// The checksum after a kept chunk's body, judged before it is handed out.
void PngChunkStream::stage_checksum() {
    stagedSize_ = read_source(staged_, kChecksum);
    if (stagedSize_ < kChecksum) return ran_out();
    if (!rules_.take_checksum(read_be32(staged_), checksum_)) {
        stagedSize_ = 0;
        next_ = Next::nothing;
        return;
    }
    next_ = rules_.ended() ? Next::nothing : Next::chunk;
}

void PngChunkStream::stage_next() {
    stagedAt_ = 0;
    stagedSize_ = 0;
    switch (next_) {
        case Next::signature:
            // Anything else is handed out as far as the signature goes, for
            // the decoder to refuse.
            stagedSize_ = read_source(staged_, sizeof kSignature);
            signed_ = stagedSize_ == sizeof kSignature && memcmp(staged_, kSignature, sizeof kSignature) == 0;
            next_ = signed_ ? Next::chunk : Next::nothing;
            return;
        case Next::chunk:
            return stage_chunk();
        case Next::checksum:
            return stage_checksum();
        case Next::nothing:
            return;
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
        if (bodyLeft_ > 0) {
            const size_t want = (size_t)std::min<uint64_t>(size - done, bodyLeft_);
            const size_t n = read_source(out + done, want);
            checksum_ = png_checksum(checksum_, out + done, n);
            bodyLeft_ -= n;
            done += n;
            if (n < want) {
                ran_out();
                break;
            }
            continue;
        }
        if (next_ == Next::nothing) break;
        stage_next();
    }
    return done;
}

void PngChunkStream::read_to_end() {
    uint8_t scratch[4096];
    while (read(scratch, sizeof scratch) == sizeof scratch) {
    }
}

}  // namespace picture
