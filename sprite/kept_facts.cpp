#include "kept_facts.h"

#include <algorithm>

#include "fact_names.h"
#include "fact_text.h"

namespace sti_sprite {

bool read_kept_facts(const SpriteDocument& document, KeptFacts* facts, std::string* error) {
    const SpriteFact* appData = find_fact(document.facts, kAppDataFact);
    if (appData != nullptr && appData->bytes.size() > 0xFFFFFFFFu) {
        *error = "The kept application data is larger than an STI file can hold.";
        return false;
    }
    facts->appData = appData != nullptr ? appData->bytes : std::vector<uint8_t>();
    int64_t w = 0, h = 0;
    if (fact_pair(document.facts, kHeaderSizeFact, 1, 65535, &w, &h)) {
        facts->headerWidth = (uint16_t)w;
        facts->headerHeight = (uint16_t)h;
    } else {
        facts->headerWidth = (uint16_t)std::min<uint32_t>(document.width, 65535);
        facts->headerHeight = (uint16_t)std::min<uint32_t>(document.height, 65535);
    }
    // A damaged header fact is treated as absent.
    const SpriteFact* opened = find_fact(document.facts, kHeaderFact);
    facts->hasHeader = opened != nullptr && sti_read_preserved_header(opened->bytes.data(), opened->bytes.size(),
                                                                      &facts->header, nullptr, 0) == 1;
    facts->headerFollowsPage = fact_is(document.facts, kHeaderFollowsFact, kHeaderFollowsPage);
    return true;
}

const StiPreservedHeader* kept_header_of_form(const KeptFacts& facts, uint32_t form) {
    return facts.hasHeader && facts.header.form == form ? &facts.header : nullptr;
}

void header_size_to_save(const KeptFacts& facts, size_t pageCount, uint16_t firstWidth, uint16_t firstHeight,
                         uint16_t* width, uint16_t* height) {
    const bool follows = facts.headerFollowsPage && pageCount == 1 && firstWidth != 0 && firstHeight != 0;
    *width = follows ? firstWidth : facts.headerWidth;
    *height = follows ? firstHeight : facts.headerHeight;
}

}  // namespace sti_sprite
