#include "app_data_facts.h"

#include <stdlib.h>

#include <algorithm>

#include "fact_names.h"
#include "fact_text.h"

namespace sti_sprite {

namespace {

// What the layer carries; the bytes only when they are a record.
LayerAppRecord layer_record(const SpriteLayer& layer) {
    LayerAppRecord record;
    record.layerName = layer.name;
    const SpriteFact* fact = find_fact(layer.facts, kAppRecordFact);
    if (fact == nullptr) return record;
    record.carried = true;
    record.size = fact->bytes.size();
    if (record.size == kAppRecordSize) std::copy(fact->bytes.begin(), fact->bytes.end(), record.bytes.begin());
    return record;
}

// The page count kept with a whole block; false when there is none (an
// image opened before it was kept) or it is not a count.
bool kept_page_count(const std::vector<SpriteFact>& facts, uint64_t* count) {
    const SpriteFact* fact = find_fact(facts, kAppPagesFact);
    if (fact == nullptr || fact->bytes.empty() || fact->bytes.size() > 10) return false;
    const std::string digits(fact->bytes.begin(), fact->bytes.end());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    // At most ten digits: the value fits 64 bits.
    *count = strtoull(digits.c_str(), nullptr, 10);
    return true;
}

}  // namespace

bool app_data_per_page(uint64_t size, uint32_t pageCount) {
    return pageCount > 1 && size == (uint64_t)pageCount * kAppRecordSize;
}

void keep_app_data(const uint8_t* appData, uint32_t size, SpriteDocument* document) {
    std::vector<SpriteLayer>& pages = document->layers;
    if (app_data_per_page(size, (uint32_t)pages.size())) {
        document->facts.push_back(text_fact(kAppRecordsFact, kAppRecordsPerPage));
        for (size_t i = 0; i < pages.size(); ++i)
            pages[i].facts.push_back(bytes_fact(kAppRecordFact, appData + i * kAppRecordSize, kAppRecordSize));
    } else if (size != 0) {
        document->facts.push_back(bytes_fact(kAppDataFact, appData, size));
        document->facts.push_back(text_fact(kAppPagesFact, std::to_string(pages.size())));
    }
}

ImageAppData image_app_data(const SpriteDocument& document, const std::vector<uint8_t>& whole) {
    ImageAppData data;
    data.perPage = find_fact(document.facts, kAppRecordsFact) != nullptr;
    data.whole = whole;
    data.knowsPageCount = kept_page_count(document.facts, &data.pageCount);
    return data;
}

std::vector<LayerAppRecord> layer_records(const SpriteDocument& document) {
    std::vector<LayerAppRecord> records;
    for (const SpriteLayer& layer : document.layers) records.push_back(layer_record(layer));
    return records;
}

}  // namespace sti_sprite
