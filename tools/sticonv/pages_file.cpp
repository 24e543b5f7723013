#include "pages_file.h"

namespace sticonv {

bool TemporaryFileStore::write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) {
    if (!created_) {
        if (!file_.create(outPath_, failure)) return false;
        created_ = true;
    }
    return size == 0 || file_.write_at(offset, data, size, failure);
}

bool TemporaryFileStore::copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure) {
    return file_.copy_within(from, length, to, failure);
}

bool TemporaryFileStore::commit(Failure* failure) { return file_.finish(failure) && file_.place(failure); }

}  // namespace sticonv
