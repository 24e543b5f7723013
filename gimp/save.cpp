#include "save.h"

#include <new>
#include <vector>

#include "image_document.h"
#include "parasites.h"
#include "sprite_save.h"
#include "sti_file.h"

namespace gimp_sti {

namespace {

// Shows the warnings in one GIMP message; nothing when there are none.
void show_warnings(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return;
    std::string text;
    for (const std::string& line : warnings) text += (text.empty() ? "" : "\n") + line;
    g_message("%s", text.c_str());
}

bool save_document(gint32 image, const char* path, std::string* error) {
    sti_sprite::SpriteDocument document = read_document(image);
    // Refused before any pixel is read.
    *error = sti_sprite::check_sprite_save(document);
    if (!error->empty()) return false;
    const bool read = sti_sprite::saves_as_16bit(document.facts) ? read_flattened_picture(image, &document, error)
                                                                 : read_layer_pixels(image, &document, error);
    std::vector<uint8_t> file;
    std::vector<std::string> warnings;
    if (!read || !sti_sprite::save_sprite(document, &file, &warnings, error) ||
        !sti_sprite::write_whole_file(path, file.data(), file.size(), error))
        return false;
    show_warnings(warnings);
    return true;
}

}  // namespace

bool is_rgb565_image(gint32 image) { return sti_sprite::saves_as_16bit(read_facts(image, true)); }

bool save_image(gint32 image, const char* path, std::string* error) {
    try {
        return save_document(image, path, error);
    } catch (const std::bad_alloc&) {
        *error = "Out of memory.";
        return false;
    }
}

}  // namespace gimp_sti
