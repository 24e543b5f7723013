#include "parasites.h"

namespace gimp_sti {

namespace {

// Frees the parasite that a get call returned, which belongs to the caller; null, for a name that
// is not attached, is skipped. It must not be copied, since both copies would free the same
// parasite.
struct ParasiteOwner {
    GimpParasite* parasite;
    ~ParasiteOwner() {
        if (parasite != nullptr) gimp_parasite_free(parasite);
    }
};

bool attach(gint32 item, bool isImage, const sti_sprite::SpriteFact& fact) {
    // GIMP stores a parasite's size in 32 bits.
    if (fact.bytes.size() > G_MAXUINT32) return false;
    GimpParasite* parasite =
        gimp_parasite_new(fact.name.c_str(), GIMP_PARASITE_PERSISTENT, (guint32)fact.bytes.size(), fact.bytes.data());
    const gboolean ok = isImage ? gimp_image_attach_parasite(item, parasite) : gimp_item_attach_parasite(item, parasite);
    gimp_parasite_free(parasite);
    return ok;
}

}  // namespace

bool attach_facts(gint32 item, bool isImage, const std::vector<sti_sprite::SpriteFact>& facts,
                  std::string* refused) {
    for (const sti_sprite::SpriteFact& fact : facts) {
        if (!attach(item, isImage, fact)) {
            *refused = fact.name;
            return false;
        }
    }
    return true;
}

std::vector<sti_sprite::SpriteFact> read_facts(gint32 item, bool isImage) {
    gint count = 0;
    gchar** names = isImage ? gimp_image_get_parasite_list(item, &count) : gimp_item_get_parasite_list(item, &count);
    std::vector<sti_sprite::SpriteFact> facts;
    for (gint i = 0; names != nullptr && i < count; ++i) {
        ParasiteOwner owner{isImage ? gimp_image_get_parasite(item, names[i]) : gimp_item_get_parasite(item, names[i])};
        if (owner.parasite == nullptr) continue;
        const uint8_t* bytes = (const uint8_t*)gimp_parasite_data(owner.parasite);
        const size_t size = gimp_parasite_data_size(owner.parasite);
        facts.push_back({names[i], std::vector<uint8_t>(bytes, bytes + (bytes != nullptr ? size : 0))});
    }
    g_strfreev(names);
    return facts;
}

}  // namespace gimp_sti
