// Builds without libspng read every PNG through stb.
#include "png_files.h"
#include "png_read.h"

bool LoadPng(const std::string& path, PngImage* image, std::string* error, PngLayout layout) {
    return LoadPngWithStb(path, image, error, layout);
}
