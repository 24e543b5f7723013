#include "save_picture.h"

#include "app_data_facts.h"
#include "c_block.h"
#include "kept_facts.h"
#include "sti/sti.h"

namespace sti_sprite {

namespace {

const uint32_t kMaxSide = 65535;

bool check_canvas(const SpriteDocument& document, KeptFacts* facts, std::string* error) {
    if (document.width == 0 || document.height == 0 || document.width > kMaxSide || document.height > kMaxSide) {
        *error = "The image is " + std::to_string(document.width) + " x " + std::to_string(document.height) +
                 " pixels, larger than an STI picture can be (65535 x 65535).";
        return false;
    }
    return read_kept_facts(document, facts, error);
}

bool write_picture(const SpriteDocument& document, const KeptFacts& facts, std::vector<uint8_t>* file,
                   std::string* error) {
    // Both sides at most 65535 (check_canvas): the product fits 64 bits.
    if (document.picture.size() != (uint64_t)document.width * document.height * 3) {
        *error = "The image was given no picture of its size (" + std::to_string(document.width) + " x " +
                 std::to_string(document.height) + ") to save as 16-bit pixels.";
        return false;
    }
    const uint8_t* rgb = document.picture.data();
    StiRgb16Input input{};
    input.width = (uint16_t)document.width;
    input.height = (uint16_t)document.height;
    input.red = rgb;
    input.green = rgb + 1;
    input.blue = rgb + 2;
    input.pixelStep = 3;
    input.appData = facts.appData.empty() ? nullptr : facts.appData.data();
    input.appDataSize = (uint32_t)facts.appData.size();
    input.kept = kept_header_of_form(facts, STI_FORM_RGB16);
    uint8_t* out = nullptr;
    uint64_t size = 0;
    char message[256] = "";
    if (!sti_write_rgb16(&input, &out, &size, message, sizeof message)) {
        *error = message;
        return false;
    }
    const CBlock owned(out);
    // sti_write_rgb16 keeps files below 4 GiB.
    file->assign(out, out + (size_t)size);
    return true;
}

}  // namespace

std::string check_picture_save(const SpriteDocument& document) {
    KeptFacts facts;
    std::string error;
    check_canvas(document, &facts, &error);
    return error;
}

bool save_picture(const SpriteDocument& document, std::vector<uint8_t>* file, std::vector<std::string>* warnings,
                  std::string* error) {
    KeptFacts facts;
    if (!check_canvas(document, &facts, error)) return false;
    app_data_for_picture(image_app_data(document, facts.appData), layer_records(document), &facts.appData,
                         warnings);
    return write_picture(document, facts, file, error);
}

}  // namespace sti_sprite
