#include "path_text.h"

namespace sticonv {

std::string join_path(const std::string& dir, const std::string& name) {
    if (dir.empty() || is_separator(dir.back())) return dir + name;
    return dir + "/" + name;
}

std::string path_last_part(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && is_separator(path[end - 1])) --end;
    size_t start = end;
    while (start > 0 && !is_separator(path[start - 1])) --start;
    return path.substr(start, end - start);
}

std::string name_stem(const std::string& name) {
    if (name == "." || name == "..") return name;
    const size_t dot = name.rfind('.');
    // A name whose only dot leads it (".sti") has no extension.
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string compared_name(const std::string& output) {
    std::string name = output;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (is_separator(c)) c = '/';
    }
    return name;
}

}  // namespace sticonv
