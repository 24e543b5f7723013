// A GIMP image this plug-in made, deleted on scope exit unless released:
// a failed load leaves no half-built image, a save no working copy.
#ifndef GIMP_STI_IMAGE_OWNER_H
#define GIMP_STI_IMAGE_OWNER_H

#include <libgimp/gimp.h>

namespace gimp_sti {

struct ImageOwner {
    gint32 image = -1;

    ImageOwner() = default;
    explicit ImageOwner(gint32 id) : image(id) {}
    ~ImageOwner() {
        if (image != -1) gimp_image_delete(image);
    }
    ImageOwner(const ImageOwner&) = delete;
    ImageOwner& operator=(const ImageOwner&) = delete;

    gint32 release() {
        const gint32 id = image;
        image = -1;
        return id;
    }
};

}  // namespace gimp_sti

#endif
