#include "import_parts.h"

#include "import_run.h"

namespace sticonv {

bool load_png(const std::string& path, PngImage* png, Failure* failure) {
    Bytes file;
    if (!read_regular_file(path, kMaxPngFile, &file, failure)) return false;
    std::string error;
    return read_png(file.data(), file.size(), png, &error) || fail(failure, kExitRefused, path + ": " + error);
}

bool load_app_data(const std::string& path, Bytes* appData, Failure* failure) {
    return read_regular_file(path, kMaxAppDataFile, appData, failure);
}

}  // namespace sticonv
