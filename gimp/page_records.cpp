#include "page_records.h"

#include <stdlib.h>

#include <algorithm>

#include "parasites.h"

namespace gimp_sti {

const char kAppRecordsParasite[] = "sti-app-records";
const char kAppRecordParasite[] = "sti-app-record";
const char kAppPagesParasite[] = "sti-app-pages";

namespace {

struct ParasiteOwner {
    GimpParasite* parasite;
    ~ParasiteOwner() {
        if (parasite != nullptr) gimp_parasite_free(parasite);
    }
};

// Attaching copies the parasite, so the local one is freed whatever the result. The persistent
// flag makes GIMP store it with the layer in an XCF file.
bool attach_layer_bytes(gint32 layer, const char* name, const void* data, size_t size) {
    GimpParasite* parasite = gimp_parasite_new(name, GIMP_PARASITE_PERSISTENT, (guint32)size, data);
    const gboolean ok = gimp_item_attach_parasite(layer, parasite);
    gimp_parasite_free(parasite);
    return ok;
}

std::string layer_name(gint32 layer) {
    gchar* name = gimp_item_get_name(layer);
    std::string text = name != nullptr ? name : "";
    g_free(name);
    return text;
}

// What the layer carries; the bytes only when they are a record.
LayerAppRecord layer_record(gint32 layer) {
    LayerAppRecord record;
    record.layerName = layer_name(layer);
    ParasiteOwner owner{gimp_item_get_parasite(layer, kAppRecordParasite)};
    if (owner.parasite == nullptr) return record;
    record.carried = true;
    record.size = gimp_parasite_data_size(owner.parasite);
    if (record.size == kAppRecordSize) {
        const uint8_t* bytes = (const uint8_t*)gimp_parasite_data(owner.parasite);
        std::copy(bytes, bytes + kAppRecordSize, record.bytes.begin());
    }
    return record;
}

std::vector<LayerAppRecord> layer_records(const std::vector<gint32>& layers) {
    std::vector<LayerAppRecord> records;
    for (gint32 layer : layers) records.push_back(layer_record(layer));
    return records;
}

// The page count kept with a whole block; false when there is none (an
// image opened before it was kept) or it is not a count.
bool kept_page_count(gint32 image, uint64_t* count) {
    std::vector<uint8_t> text;
    // Ten digits are enough for any 32-bit count (4294967295) and cannot overflow the 64-bit
    // conversion below.
    if (!image_bytes(image, kAppPagesParasite, &text) || text.empty() || text.size() > 10) return false;
    const std::string digits(text.begin(), text.end());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *count = strtoull(digits.c_str(), nullptr, 10);
    return true;
}

ImageAppData image_app_data(gint32 image, const std::vector<uint8_t>& whole) {
    ImageAppData data;
    std::vector<uint8_t> marker;
    data.perPage = image_bytes(image, kAppRecordsParasite, &marker);
    data.whole = whole;
    data.knowsPageCount = kept_page_count(image, &data.pageCount);
    return data;
}

}  // namespace

bool app_data_per_page(uint64_t size, uint32_t pageCount) {
    // Widened before multiplying so that a large page count cannot wrap. Three pages with 48 bytes
    // match; one page with 16 bytes does not and is kept whole.
    return pageCount > 1 && size == (uint64_t)pageCount * kAppRecordSize;
}

bool keep_app_data(gint32 image, const std::vector<gint32>& pageLayers, const uint8_t* appData, uint32_t size,
                   std::string* error) {
    bool ok = true;
    if (app_data_per_page(size, (uint32_t)pageLayers.size())) {
        ok = attach_image_text(image, kAppRecordsParasite, "16");
        // Page i owns the 16 bytes from offset i * 16, so page 2 starts at byte 32. The first
        // refusal ends the loop.
        for (size_t i = 0; ok && i < pageLayers.size(); ++i)
            ok = attach_layer_bytes(pageLayers[i], kAppRecordParasite, appData + i * kAppRecordSize, kAppRecordSize);
    } else if (size != 0) {
        ok = attach_image_bytes(image, kAppDataParasite, appData, size) &&
             attach_image_text(image, kAppPagesParasite, std::to_string(pageLayers.size()).c_str());
    }
    if (!ok) *error = "GIMP could not keep the file's application data.";
    return ok;
}

void app_data_to_save(gint32 image, const std::vector<gint32>& layers, std::vector<uint8_t>* block,
                      std::vector<std::string>* warnings) {
    app_data_for_sprite(image_app_data(image, *block), layer_records(layers), block, warnings);
}

void picture_app_data_to_save(gint32 image, const std::vector<gint32>& layers, std::vector<uint8_t>* block,
                              std::vector<std::string>* warnings) {
    app_data_for_picture(image_app_data(image, *block), layer_records(layers), block, warnings);
}

std::vector<gint32> layers_bottom_first(gint32 image) {
    gint count = 0;
    gint* layers = gimp_image_get_layers(image, &count);
    std::vector<gint32> out;
    for (gint i = count - 1; layers != nullptr && i >= 0; --i) out.push_back(layers[i]);
    g_free(layers);
    return out;
}

void show_warnings(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    std::string text;
    for (const std::string& line : warnings) text += (text.empty() ? "" : "\n") + line;
    // Passed through "%s" because layer names may contain percent signs.
    g_message("%s", text.c_str());
}

}  // namespace gimp_sti
