// The facts of an STI file that GIMP has no field for, kept in persistent
// parasites of the image (and of empty-page layers), so that they survive
// an XCF save and come back into the STI file on export:
//
//   sti-form           image  "indexed" or "rgb565": the pixel form opened
//   sti-origin         image  "X Y": the offsets' origin in the image at open
//   sti-header-size    image  "W H": the header's width and height
//   sti-header-follows image  "page": the file had one page and the header
//                             had that page's size (kept_facts.h)
//   sti-app-data       image  the application data block, raw, unless it is
//                             kept per page (page_records.h)
//   sti-header         image  the 64-byte header as opened, for the bytes no
//                             reader interprets (the codec's preserved header)
//   sti-empty-page     layer  "W H": the size of the empty page the 1 x 1
//                             transparent layer stands for
#ifndef GIMP_STI_PARASITES_H
#define GIMP_STI_PARASITES_H

#include <libgimp/gimp.h>
#include <stdint.h>

#include <vector>

namespace gimp_sti {

extern const char kFormParasite[];
extern const char kOriginParasite[];
extern const char kHeaderSizeParasite[];
extern const char kHeaderFollowsParasite[];
extern const char kAppDataParasite[];
extern const char kHeaderParasite[];
extern const char kEmptyPageParasite[];

extern const char kFormIndexed[];
extern const char kFormRgb565[];
extern const char kHeaderFollowsPage[];

// Attach persistent parasites; false when GIMP refused.
bool attach_image_bytes(gint32 image, const char* name, const void* data, size_t size);
bool attach_image_text(gint32 image, const char* name, const char* text);
bool attach_image_pair(gint32 image, const char* name, int64_t a, int64_t b);
bool attach_layer_pair(gint32 layer, const char* name, int64_t a, int64_t b);

// Read parasites back; false when absent (or, for pairs, not two integers
// within the given range).
bool image_bytes(gint32 image, const char* name, std::vector<uint8_t>* data);
bool image_text_is(gint32 image, const char* name, const char* text);
bool image_pair(gint32 image, const char* name, int64_t min, int64_t max, int64_t* a, int64_t* b);
bool layer_pair(gint32 layer, const char* name, int64_t min, int64_t max, int64_t* a, int64_t* b);

}  // namespace gimp_sti

#endif
