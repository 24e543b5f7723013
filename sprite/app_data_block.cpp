#include "app_data_block.h"

namespace sti_sprite {

namespace {

std::string counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool any_layer_carries(const std::vector<LayerAppRecord>& layers) {
    for (const LayerAppRecord& layer : layers) {
        if (layer.carried) return true;
    }
    return false;
}

// One record per layer; a layer without a usable record gets zeros, and a
// line naming it.
void records_in_layer_order(const std::vector<LayerAppRecord>& layers, std::vector<uint8_t>* block,
                            std::vector<std::string>* warnings) {
    block->clear();
    for (const LayerAppRecord& layer : layers) {
        if (layer.carried && layer.size == kAppRecordSize) {
            block->insert(block->end(), layer.bytes.begin(), layer.bytes.end());
            continue;
        }
        block->insert(block->end(), kAppRecordSize, 0);
        const std::string what = layer.carried ? "has an application data record of " +
                                                     counted(layer.size, "byte", "bytes") + ", not 16"
                                               : "has no application data record";
        warnings->push_back("Layer \"" + layer.layerName + "\" " + what + "; it is saved as 16 zero bytes.");
    }
}

void records_not_saved(const std::vector<LayerAppRecord>& layers, const char* why,
                       std::vector<std::string>* warnings) {
    for (const LayerAppRecord& layer : layers) {
        if (layer.carried)
            warnings->push_back("Layer \"" + layer.layerName + "\" has an application data record that is not saved: " +
                                why + ".");
    }
}

}  // namespace

void app_data_for_sprite(const ImageAppData& image, const std::vector<LayerAppRecord>& layers,
                         std::vector<uint8_t>* block, std::vector<std::string>* warnings) {
    const bool perPage = image.perPage || (image.whole.empty() && any_layer_carries(layers));
    if (!perPage) {
        *block = image.whole;
        if (!image.whole.empty() && image.knowsPageCount && image.pageCount != layers.size())
            warnings->push_back("The application data was opened with " +
                                counted(image.pageCount, "page", "pages") + " and is saved with " +
                                counted(layers.size(), "layer", "layers") +
                                "; it is kept as it is, and may no longer match the pages.");
        records_not_saved(layers, "the image keeps its application data as one block", warnings);
        return;
    }
    if (!image.perPage)
        warnings->push_back("The image keeps no application data of its own; its layers' records are saved as the "
                            "file's application data, one for each page.");
    else if (!image.whole.empty())
        warnings->push_back("The image's application data block of " +
                            counted(image.whole.size(), "byte", "bytes") +
                            " is not saved; the layers' records are saved in its place.");
    records_in_layer_order(layers, block, warnings);
}

void app_data_for_picture(const ImageAppData& image, const std::vector<LayerAppRecord>& layers,
                          std::vector<uint8_t>* block, std::vector<std::string>* warnings) {
    *block = image.whole;
    records_not_saved(layers, "a 16-bit file holds one picture", warnings);
}

}  // namespace sti_sprite
