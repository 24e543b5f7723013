#include "kept_facts.h"

#include <algorithm>

#include "parasites.h"

namespace gimp_sti {

bool read_kept_facts(gint32 image, KeptFacts* facts, std::string* error) {
    image_bytes(image, kAppDataParasite, &facts->appData);
    if (facts->appData.size() > 0xFFFFFFFFu) {
        *error = "The kept application data is larger than an STI file can hold.";
        return false;
    }
    int64_t w = 0, h = 0;
    if (image_pair(image, kHeaderSizeParasite, 1, 65535, &w, &h)) {
        facts->headerWidth = (uint16_t)w;
        facts->headerHeight = (uint16_t)h;
    } else {
        facts->headerWidth = (uint16_t)std::min<gint>(gimp_image_width(image), 65535);
        facts->headerHeight = (uint16_t)std::min<gint>(gimp_image_height(image), 65535);
    }
    // A damaged header parasite is treated as absent.
    std::vector<uint8_t> opened;
    facts->hasHeader = image_bytes(image, kHeaderParasite, &opened) &&
                       sti_read_preserved_header(opened.data(), opened.size(), &facts->header, nullptr, 0) == 1;
    facts->headerFollowsPage = image_text_is(image, kHeaderFollowsParasite, kHeaderFollowsPage);
    return true;
}

// The result points into `facts` and must not outlive it; null means no header or another form.
const StiPreservedHeader* kept_header_of_form(const KeptFacts& facts, uint32_t form) {
    return facts.hasHeader && facts.header.form == form ? &facts.header : nullptr;
}

void header_size_to_save(const KeptFacts& facts, size_t pageCount, uint16_t firstWidth, uint16_t firstHeight,
                         uint16_t* width, uint16_t* height) {
    const bool follows = facts.headerFollowsPage && pageCount == 1 && firstWidth != 0 && firstHeight != 0;
    *width = follows ? firstWidth : facts.headerWidth;
    *height = follows ? firstHeight : facts.headerHeight;
}

}  // namespace gimp_sti
