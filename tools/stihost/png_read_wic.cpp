// Builds without libspng (Windows) read every PNG through the converter's
// reader, the Windows Imaging Component.
#include "png_files.h"
#include "png_read.h"

bool LoadPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    return LoadAnyPng(path, image, error, layout);
}
