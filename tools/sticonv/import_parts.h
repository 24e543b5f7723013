// What import reads from the folder on the disk for the core's import
// (import_run.h): a page's PNG, decoded by sticonv's PNG reader, and the
// application data file.
#ifndef STICONV_IMPORT_PARTS_H
#define STICONV_IMPORT_PARTS_H

#include <string>

#include "failure.h"
#include "file_io.h"
#include "page_png.h"

namespace sticonv {

// Reads and decodes the PNG at `path`, a regular file (not a link, device
// or FIFO); the failure names it.
bool load_png(const std::string& path, PngImage* png, Failure* failure);

// The application data file at `path`, a regular file as the PNGs, read
// up to 4 GiB.
bool load_app_data(const std::string& path, Bytes* appData, Failure* failure);

}  // namespace sticonv

#endif
