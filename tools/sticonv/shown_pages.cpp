#include "shown_pages.h"

namespace sticonv {

bool list_shown_pages(const ParsedSti& sti, const std::string& path, uint32_t first, uint32_t last,
                      std::vector<uint32_t>* pages, Failure* failure) {
    if (sti.kind == StiKind::kRgb16)
        return fail(failure, kExitRefused,
                    path + ": a 16-bit RGB file has no palette to show it with; export gives its picture as PNG");
    const uint32_t count = page_count(sti);
    // Also refuses an empty table, so count - 1 in the later message cannot wrap.
    if (first >= count)
        return fail(failure, kExitRefused,
                    path + " has " + std::to_string(count) + (count == 1 ? " page" : " pages") + "; there is no page " +
                        std::to_string(first));
    // With 5 pages, first 3 and last 9 this visits 3 and 4; a last below first visits none and is
    // refused below.
    for (uint32_t i = first; i < count && i <= last; ++i) {
        if (!page_entry(sti, i).empty()) pages->push_back(i);
    }
    // Tests the whole list, so the caller must pass it in empty.
    if (pages->empty())
        return fail(failure, kExitRefused,
                    path + ": no page from " + std::to_string(first) + " to " +
                        std::to_string(last < count ? last : count - 1) + " has a size");
    return true;
}

}  // namespace sticonv
