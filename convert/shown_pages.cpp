#include "shown_pages.h"

namespace sticonv {

bool list_shown_pages(const ParsedSti& sti, const std::string& path, uint32_t first, uint32_t last,
                      std::vector<uint32_t>* pages, Failure* failure) {
    if (sti.kind == StiKind::kRgb16)
        return fail(failure, kExitRefused,
                    path + ": a 16-bit RGB file has no palette to show it with; export gives its picture as PNG");
    const uint32_t count = page_count(sti);
    if (first >= count)
        return fail(failure, kExitRefused,
                    path + " has " + std::to_string(count) + (count == 1 ? " page" : " pages") + "; there is no page " +
                        std::to_string(first));
    for (uint32_t i = first; i < count && i <= last; ++i) {
        if (!page_entry(sti, i).empty()) pages->push_back(i);
    }
    if (pages->empty())
        return fail(failure, kExitRefused,
                    path + ": no page from " + std::to_string(first) + " to " +
                        std::to_string(last < count ? last : count - 1) + " has a size");
    return true;
}

bool check_shown_size(const ParsedSti& sti, const std::string& path, const std::vector<uint32_t>& pages,
                      uint64_t width, uint64_t height, const char* what, Failure* failure) {
    if (width > kMaxCanvasSide || height > kMaxCanvasSide)
        return fail(failure, kExitRefused,
                    path + ": " + what + " " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels, larger than sticonv makes (30000 x 30000)");
    uint64_t bytes = 0;
    for (uint32_t index : pages) {
        const PageEntry page = page_entry(sti, index);
        bytes += (uint64_t)page.width * page.height;
    }
    if (bytes > kMaxFrameBytes)
        return fail(failure, kExitRefused,
                    path + ": the " + std::to_string(pages.size()) + " pages to show hold " + std::to_string(bytes) +
                        " pixels in all, more than sticonv decodes for one picture (4 GiB)");
    return true;
}

}  // namespace sticonv
