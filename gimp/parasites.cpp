#include "parasites.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace gimp_sti {

const char kFormParasite[] = "sti-form";
const char kOriginParasite[] = "sti-origin";
const char kHeaderSizeParasite[] = "sti-header-size";
const char kAppDataParasite[] = "sti-app-data";
const char kHeaderParasite[] = "sti-header";
const char kEmptyPageParasite[] = "sti-empty-page";

const char kFormIndexed[] = "indexed";
const char kFormRgb565[] = "rgb565";

namespace {

struct ParasiteOwner {
    GimpParasite* parasite;
    ~ParasiteOwner() {
        if (parasite != nullptr) gimp_parasite_free(parasite);
    }
};

std::string pair_text(int64_t a, int64_t b) { return std::to_string(a) + " " + std::to_string(b); }

// One decimal integer within [min, max] at *p, moving *p past it.
bool read_integer(const char** p, const char* end, int64_t min, int64_t max, int64_t* value) {
    const std::string digits(*p, end);
    errno = 0;
    char* stop = nullptr;
    const long long v = strtoll(digits.c_str(), &stop, 10);
    if (stop == digits.c_str() || errno != 0 || v < min || v > max) return false;
    *p += stop - digits.c_str();
    *value = v;
    return true;
}

// "A B" with both within [min, max] and nothing else.
bool parse_pair(const GimpParasite* parasite, int64_t min, int64_t max, int64_t* a, int64_t* b) {
    const char* p = (const char*)gimp_parasite_data(parasite);
    const char* end = p + gimp_parasite_data_size(parasite);
    return p != nullptr && read_integer(&p, end, min, max, a) && p < end && *p == ' ' &&
           read_integer(&p, end, min, max, b) && p == end;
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
