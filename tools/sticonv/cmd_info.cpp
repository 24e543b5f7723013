// info: the core's text of a file (info_text.h) on standard output; of a
// file cut short, what is there, and then the failure.
#include <ostream>

#include "commands.h"
#include "file_io.h"
#include "info_text.h"
#include "sti_source.h"

namespace sticonv {

bool print_info(const std::string& path, bool json, std::ostream& out, Failure* failure) {
    Bytes file;
    if (!read_file(path, kMaxStiFile, &file, failure)) return false;
    std::string text;
    const bool ok = describe_sti(path, file.data(), file.size(), json, &text, failure);
    out << text;
    return ok;
}

}  // namespace sticonv
