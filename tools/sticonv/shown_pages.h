// The pages the gif and sheet commands show: the non-empty pages of an
// indexed file, in table order.
#ifndef STICONV_SHOWN_PAGES_H
#define STICONV_SHOWN_PAGES_H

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

}  // namespace sticonv

#endif
