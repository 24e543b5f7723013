// What info prints of a file on standard output, as text or as JSON: its
// kind, header, the header bytes the format does not interpret, its pages
// with their preserved fields and the application data's size; of a file
// cut short after its table, also what it holds and whether each page is
// whole.
#ifndef CONVERT_INFO_TEXT_H
#define CONVERT_INFO_TEXT_H

#include <stdint.h>

#include <string>

#include "failure.h"

namespace sticonv {

// The text of `sticonv info PATH` (`json`: --json) for the `size` bytes of
// the file at `path`, which the text names as given. False when info
// fails: with *text empty when it prints nothing (a file it refuses to
// read or parse), or with the text it prints before it fails (a file cut
// short after its table, refused with the codec's message).
bool describe_sti(const std::string& path, const uint8_t* data, uint64_t size, bool json, std::string* text,
                  Failure* failure);

}  // namespace sticonv

#endif
