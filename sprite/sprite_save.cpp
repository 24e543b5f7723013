#include "sprite_save.h"

#include <new>
#include <stdexcept>

#include "fact_names.h"
#include "fact_text.h"
#include "save_pages.h"
#include "save_picture.h"

namespace sti_sprite {

namespace {

const char kNotIndexed[] =
    "STI holds indexed images: convert the image with Image > Mode > Indexed before saving it as STI.";

}  // namespace

bool saves_as_16bit(const std::vector<SpriteFact>& imageFacts) {
    return fact_is(imageFacts, kFormFact, kFormRgb565);
}

std::string check_sprite_save(const SpriteDocument& document) {
    try {
        if (saves_as_16bit(document.facts)) return check_picture_save(document);
        if (document.mode != kModeIndexed) return kNotIndexed;
        return check_pages_save(document);
    } catch (const std::bad_alloc&) {
        return "Out of memory.";
    }
}

bool save_sprite(const SpriteDocument& document, std::vector<uint8_t>* file, std::vector<std::string>* warnings,
                 std::string* error) {
    file->clear();
    warnings->clear();
    error->clear();
    bool saved = false;
    try {
        if (saves_as_16bit(document.facts)) {
            saved = save_picture(document, file, warnings, error);
        } else if (document.mode != kModeIndexed) {
            *error = kNotIndexed;
        } else {
            saved = save_pages(document, file, warnings, error);
        }
    } catch (const std::bad_alloc&) {
        *error = "Out of memory.";
    } catch (const std::length_error&) {
        *error = "Out of memory.";
    }
    if (!saved) {
        file->clear();
        warnings->clear();
    }
    return saved;
}

std::string fact_not_kept_message(const std::string& name, uint32_t layer) {
    if (name == kEmptyPageFact) return "GIMP could not keep the size of the empty page " + std::to_string(layer) + ".";
    if (name == kOriginFact) return "GIMP could not mark the sprite's origin.";
    if (name == kAppDataFact || name == kAppPagesFact || name == kAppRecordsFact || name == kAppRecordFact)
        return "GIMP could not keep the file's application data.";
    return "GIMP could not keep the file's header.";
}

}  // namespace sti_sprite
