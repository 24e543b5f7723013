#include "pages_assembly.h"

#include <stdlib.h>

#include <memory>
#include <utility>

namespace sticonv {

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};

}  // namespace

PagesAssembly::PagesAssembly(std::string outPath, uint32_t pageCount, FileStore* store)
    : outPath_(std::move(outPath)),
      pageCount_(pageCount),
      // At most 832 + 16 x 65535, as the codec lays it out.
      headSize_(STI_HEADER_SIZE + STI_PALETTE_SIZE + (uint64_t)STI_SUBIMAGE_ENTRY_SIZE * pageCount),
      store_(store) {
    entries_.reserve(pageCount);
    offsets_.reserve(pageCount);
}

// The codec's words for a file past its limit, as the whole-file writer
// says them.
bool PagesAssembly::check_fits(uint64_t length, Failure* failure) const {
    char error[256] = "";
    // streamBytes_ is below 2^32 and length a u32: no wrap.
    if (sti_pages_fit(pageCount_, streamBytes_ + length, 0, error, sizeof error)) return true;
    return fail(failure, kExitRefused, outPath_ + ": " + error);
}

// Offsets in the pixel section stay below 4 GiB (check_fits), so adding
// the head's size cannot wrap.
bool PagesAssembly::write_in_pixels(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) {
    return store_->write_at(headSize_ + offset, data, size, failure);
}

bool PagesAssembly::add(const StiKeptSubImage& page, Failure* failure) {
    if (!check_fits(page.length, failure) || !write_in_pixels(streamBytes_, page.data, page.length, failure))
        return false;
    entries_.push_back({page.preserved1, page.preserved2, page.height, page.width, nullptr, page.length});
    offsets_.push_back(streamBytes_);
    streamBytes_ += page.length;
    return true;
}

bool PagesAssembly::add_copy(const StiKeptSubImage& page, uint32_t earlier, Failure* failure) {
    const uint32_t length = entries_[earlier].length;
    if (!check_fits(length, failure)) return false;
    if (length != 0) copies_.push_back({offsets_[earlier], length, streamBytes_});
    entries_.push_back({page.preserved1, page.preserved2, page.height, page.width, nullptr, length});
    offsets_.push_back(streamBytes_);
    streamBytes_ += length;
    return true;
}

// Every copy's source was written by add(); the copies fill the gaps
// left for them.
bool PagesAssembly::write_copies(Failure* failure) {
    for (const Copy& copy : copies_) {
        if (!store_->copy_within(headSize_ + copy.from, copy.length, headSize_ + copy.to, failure)) return false;
    }
    return true;
}

bool PagesAssembly::finish(const Manifest& manifest, uint16_t headerWidth, uint16_t headerHeight,
                           const Bytes& appData, Failure* failure) {
    // The file reader takes at most 2^32 - 1 bytes of application data.
    const StiPagesInput input{manifest.palette, entries_.data(),         (uint32_t)entries_.size(),
                              appData.data(),   (uint32_t)appData.size(), headerWidth,
                              headerHeight};
    uint8_t* head = nullptr;
    uint64_t headSize = 0, fileSize = 0;
    char error[256] = "";
    if (!sti_write_pages_head(&input, &head, &headSize, &fileSize, error, sizeof error))
        return fail(failure, kExitRefused, outPath_ + ": " + error);
    const std::unique_ptr<uint8_t, FreeDeleter> owned(head);
    std::string why;
    if (!apply_header_keys(manifest, head, headSize, &why)) return fail(failure, kExitRefused, outPath_ + ": " + why);
    // The head is below 2^21 bytes and the file below 4 GiB.
    return write_in_pixels(streamBytes_, appData.data(), appData.size(), failure) && write_copies(failure) &&
           store_->write_at(0, head, (size_t)headSize, failure) && store_->commit(failure);
}

}  // namespace sticonv
