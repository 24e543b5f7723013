// What a temporary file does the same way on every system: it owns its
// file until it is placed, and hands it on when moved.
#include "temporary_file.h"

#include <utility>

namespace sticonv {

TemporaryFile::~TemporaryFile() { discard(); }

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), handle_(other.handle_) {
    other.path_.clear();
    other.handle_ = -1;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        path_ = std::move(other.path_);
        handle_ = other.handle_;
        other.path_.clear();
        other.handle_ = -1;
    }
    return *this;
}

}  // namespace sticonv
