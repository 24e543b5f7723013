// The pages the gif and sheet commands show: the non-empty pages of an
// indexed file, in table order.
#ifndef CONVERT_SHOWN_PAGES_H
#define CONVERT_SHOWN_PAGES_H

#include <stdint.h>

#include <string>
#include <vector>

#include "sti_source.h"

namespace sticonv {

// The table indices of the non-empty pages from `first` to `last` (both
// included; `last` may lie past the table). Refuses a 16-bit RGB file,
// which has no palette to show its pixels with, a range that starts past
// the table, and a range without a page that has a size.
bool list_shown_pages(const ParsedSti& sti, const std::string& path, uint32_t first, uint32_t last,
                      std::vector<uint32_t>* pages, Failure* failure);

// How large a picture gif and sheet make: a canvas of at most 30000 x
// 30000 (the largest page the plug-in opens), and at most 4 GiB of frames
// decoded in all (pages sharing one stream count each time they show).
const uint64_t kMaxCanvasSide = 30000;
const uint64_t kMaxFrameBytes = (uint64_t)1 << 32;

// Refuses, naming `path`, a canvas of width x height past kMaxCanvasSide
// ("PATH: `what` W x H pixels, ..."),
// and shown pages of more than kMaxFrameBytes in all; checked before any
// page is decoded.
bool check_shown_size(const ParsedSti& sti, const std::string& path, const std::vector<uint32_t>& pages,
                      uint64_t width, uint64_t height, const char* what, Failure* failure);

}  // namespace sticonv

#endif
