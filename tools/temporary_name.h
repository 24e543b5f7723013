// The start of a temporary file's name beside the file it will replace,
// shared by every program that writes that way. A name of up to 255 bytes
// is legal, so a temporary name that adds its suffix to the whole name
// could not be created beside a long one: the last part is then cut, at a
// character boundary, to leave room for the suffix.
#ifndef TOOLS_TEMPORARY_NAME_H
#define TOOLS_TEMPORARY_NAME_H

#include <stddef.h>

#include <string>

// `target` itself, or `target` with its last part cut so that the part and
// `suffixBytes` more fit in 255 bytes.
inline std::string TemporaryBase(const std::string& target, size_t suffixBytes) {
    const size_t kLongestName = 255;
#ifdef _WIN32
    const size_t slash = target.find_last_of("/\\");
#else
    const size_t slash = target.find_last_of('/');
#endif
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t room = suffixBytes < kLongestName ? kLongestName - suffixBytes : 0;
    if (target.size() - start <= room) return target;
    size_t end = start + room;
    // Not inside a UTF-8 character: back up over continuation bytes.
    while (end > start && ((unsigned char)target[end] & 0xC0) == 0x80) --end;
    return target.substr(0, end);
}

#endif
