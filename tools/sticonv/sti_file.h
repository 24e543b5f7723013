// An STI file on disk, read whole and parsed by the core (sti_source.h).
#ifndef STICONV_STI_FILE_H
#define STICONV_STI_FILE_H

#include <string>

#include "failure.h"
#include "sti_source.h"

namespace sticonv {

// Reads and parses the file at `path` into *sti (which must be fresh).
bool load_sti(const std::string& path, ParsedSti* sti, Failure* failure);

// The same, and a file cut short is read too: then sti->cut says what it
// lacks, and the record holds the bytes that are there.
bool load_sti_cut_short(const std::string& path, ParsedSti* sti, Failure* failure);

}  // namespace sticonv

#endif
