// export --salvage: what a damaged file still holds, made ready for the
// ordinary export. A file cut short (sti_parse_cut_short) keeps every
// ETRLE page whose stream is in the file and decodes, and every pixel of a
// 16-bit or uncompressed picture whose bytes are there; a lost page is
// written transparent at its recorded size and offsets, a lost pixel as
// index 0 or black, and application data cut short keeps its whole
// records, the rest zero. So import of the folder builds a valid file.
#ifndef CONVERT_SALVAGE_H
#define CONVERT_SALVAGE_H

#include <string>

#include "failure.h"
#include "sti_source.h"

namespace sticonv {

// Marks what is lost in *sti (read by load_sti_cut_short) and fills its
// application data up to the recorded size. Fails, naming `path`, only
// when the zeros to write would be more than salvage writes.
bool prepare_salvage(ParsedSti* sti, const std::string& path, Failure* failure);

// The line that names what was lost ("PATH: the file ends 15 bytes short
// (614449 of 614464 bytes); lost: 8 of 307200 pixels, written black");
// empty when the file was whole.
std::string salvage_line(const ParsedSti& sti, const std::string& path);

}  // namespace sticonv

#endif
