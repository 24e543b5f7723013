#include "parasites.h"

#include <string.h>

#include <string>

#include "parasite_text.h"

namespace gimp_sti {

const char kFormParasite[] = "sti-form";
const char kOriginParasite[] = "sti-origin";
const char kHeaderSizeParasite[] = "sti-header-size";
const char kHeaderFollowsParasite[] = "sti-header-follows";
const char kAppDataParasite[] = "sti-app-data";
const char kHeaderParasite[] = "sti-header";
const char kEmptyPageParasite[] = "sti-empty-page";

const char kFormIndexed[] = "indexed";
const char kFormRgb565[] = "rgb565";
const char kHeaderFollowsPage[] = "page";

namespace {

struct ParasiteOwner {
    GimpParasite* parasite;
    ~ParasiteOwner() {
        if (parasite != nullptr) gimp_parasite_free(parasite);
    }
};

// "A B" with both within [min, max] and nothing else.
bool parse_pair(const GimpParasite* parasite, int64_t min, int64_t max, int64_t* a, int64_t* b) {
    return parse_pair_text(gimp_parasite_data(parasite), gimp_parasite_data_size(parasite), min, max, a, b);
}

bool attach(gint32 item, bool isImage, const char* name, const void* data, size_t size) {
    // GIMP stores a parasite's size in 32 bits.
    if (size > G_MAXUINT32) return false;
    GimpParasite* parasite = gimp_parasite_new(name, GIMP_PARASITE_PERSISTENT, (guint32)size, data);
    const gboolean ok = isImage ? gimp_image_attach_parasite(item, parasite) : gimp_item_attach_parasite(item, parasite);
    gimp_parasite_free(parasite);
    return ok;
}

}  // namespace

bool attach_image_bytes(gint32 image, const char* name, const void* data, size_t size) {
    return attach(image, true, name, data, size);
}

bool attach_image_text(gint32 image, const char* name, const char* text) {
    return attach(image, true, name, text, strlen(text));
}

bool attach_image_pair(gint32 image, const char* name, int64_t a, int64_t b) {
    const std::string text = pair_text(a, b);
    return attach(image, true, name, text.data(), text.size());
}

bool attach_layer_pair(gint32 layer, const char* name, int64_t a, int64_t b) {
    const std::string text = pair_text(a, b);
    return attach(layer, false, name, text.data(), text.size());
}

bool image_bytes(gint32 image, const char* name, std::vector<uint8_t>* data) {
    ParasiteOwner owner{gimp_image_get_parasite(image, name)};
    if (owner.parasite == nullptr) return false;
    const uint8_t* bytes = (const uint8_t*)gimp_parasite_data(owner.parasite);
    data->assign(bytes, bytes + gimp_parasite_data_size(owner.parasite));
    return true;
}

bool image_text_is(gint32 image, const char* name, const char* text) {
    ParasiteOwner owner{gimp_image_get_parasite(image, name)};
    if (owner.parasite == nullptr) return false;
    const size_t size = gimp_parasite_data_size(owner.parasite);
    return size == strlen(text) && memcmp(gimp_parasite_data(owner.parasite), text, size) == 0;
}

bool image_pair(gint32 image, const char* name, int64_t min, int64_t max, int64_t* a, int64_t* b) {
    ParasiteOwner owner{gimp_image_get_parasite(image, name)};
    return owner.parasite != nullptr && parse_pair(owner.parasite, min, max, a, b);
}

bool layer_pair(gint32 layer, const char* name, int64_t min, int64_t max, int64_t* a, int64_t* b) {
    ParasiteOwner owner{gimp_item_get_parasite(layer, name)};
    return owner.parasite != nullptr && parse_pair(owner.parasite, min, max, a, b);
}

}  // namespace gimp_sti
