#include "file_io.h"

#include "temporary_file.h"

namespace sticonv {

bool write_file(const std::string& path, const uint8_t* data, size_t size, Failure* failure) {
    TemporaryFile file;
    return file.create(path, failure) && file.write(data, size, failure) && file.finish(failure) &&
           file.place(failure);
}

}  // namespace sticonv
