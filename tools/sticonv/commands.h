// The converter's commands. Each returns false with *failure filled when it
// cannot do its job; output files appear only when the whole job succeeded.
#ifndef STICONV_COMMANDS_H
#define STICONV_COMMANDS_H

#include <iosfwd>
#include <string>

#include "failure.h"

namespace sticonv {

// info FILE.sti [--json]: header, kind, pages with their preserved fields.
bool print_info(const std::string& path, bool json, std::ostream& out, Failure* failure);

// export FILE.sti DIR [--force]: a PNG per non-empty page, sti.json and
// appdata.bin. An existing DIR is refused unless `force`; then the files
// are written into it.
bool export_folder(const std::string& path, const std::string& dir, bool force, Failure* failure);

// import DIR OUT.sti: an indexed ETRLE file built from DIR's manifest.
bool import_folder(const std::string& dir, const std::string& outPath, Failure* failure);

}  // namespace sticonv

#endif
