// Paths as the converter names them in its messages and outputs: UTF-8
// text, the parts separated by '/' (and '\\' as well on Windows, where
// users type it). Only the text is worked on here; nothing is looked up on
// a disk, so the browser page names files as the command line does.
#ifndef CONVERT_PATH_TEXT_H
#define CONVERT_PATH_TEXT_H

#include <string>

namespace sticonv {

// Whether `c` separates the parts of a path.
#ifdef _WIN32
inline bool is_separator(char c) { return c == '/' || c == '\\'; }
#else
inline bool is_separator(char c) { return c == '/'; }
#endif

// `dir` / `name`, with a separator only where one is missing.
std::string join_path(const std::string& dir, const std::string& name);

// The last part of a path, trailing separators ignored ("a/b/" -> "b").
std::string path_last_part(const std::string& path);

// A file name without its extension, as std::filesystem's stem() of a
// plain name: "RADIO.STI" -> "RADIO", "...sti" -> "..", ".sti" -> ".sti".
std::string name_stem(const std::string& name);

// An output as compared with the others: in one case and with '/'
// between its parts, since Windows takes names that differ only in case,
// and either separator, as one.
std::string compared_name(const std::string& output);

}  // namespace sticonv

#endif
