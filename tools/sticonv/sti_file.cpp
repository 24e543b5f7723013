#include "sti_file.h"

#include "file_io.h"

namespace sticonv {

bool load_sti(const std::string& path, ParsedSti* sti, Failure* failure) {
    return load_sti_cut_short(path, sti, failure) && check_whole(*sti, path, failure);
}

bool load_sti_cut_short(const std::string& path, ParsedSti* sti, Failure* failure) {
    Bytes file;
    return read_file(path, kMaxStiFile, &file, failure) &&
           parse_sti_cut_short(path, file.data(), file.size(), sti, failure);
}

}  // namespace sticonv
