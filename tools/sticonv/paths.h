// Paths inside the program are UTF-8 strings. These turn them into the
// library's paths and back without the system's narrow code page, which on
// Windows cannot hold every name (a folder named in Chinese or Cyrillic).
#ifndef STICONV_PATHS_H
#define STICONV_PATHS_H

#include <filesystem>
#include <string>

#include "path_text.h"

namespace sticonv {

inline std::filesystem::path fs_path(const std::string& utf8) { return std::filesystem::u8path(utf8); }

inline std::string utf8_path(const std::filesystem::path& path) { return path.u8string(); }

}  // namespace sticonv

#endif
