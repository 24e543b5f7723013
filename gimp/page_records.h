// The application data as one record per page. When a file of more than
// one page holds exactly 16 bytes of application data for each page, each
// page's record is kept with its layer, so a layer added, removed or moved
// takes its record along and the save writes the records in the saved
// layer order (also for an image without the marker whose layers carry
// records: layers copied into a new image). The records are not
// interpreted. Any other block is kept whole with the image, with the page
// count it came with, so that the save can say when the layers no longer
// number the same.
//
//   sti-app-records  image  "16": the block is kept per page
//   sti-app-record   layer  the page's 16-byte record, raw
//   sti-app-pages    image  the page count of a block kept whole, decimal
#ifndef GIMP_STI_PAGE_RECORDS_H
#define GIMP_STI_PAGE_RECORDS_H

#include <libgimp/gimp.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "app_data_block.h"

namespace gimp_sti {

extern const char kAppRecordsParasite[];
extern const char kAppRecordParasite[];
extern const char kAppPagesParasite[];

// Whether a block of `size` bytes in a file of `pageCount` pages is kept
// per page.
bool app_data_per_page(uint64_t size, uint32_t pageCount);

// Keeps the opened file's application data with the image whose layers
// (bottom first) are its pages in table order: per page on the layers, or
// whole on the image. False, with *error set, when GIMP refused.
bool keep_app_data(gint32 image, const std::vector<gint32>& pageLayers, const uint8_t* appData, uint32_t size,
                   std::string* error);

// The block to save for the image's layers (bottom first), from `block`,
// the block kept whole with the image (read_kept_facts), and the records
// on the layers, as app_data_block.h decides; *warnings gets a line for
// each thing it leaves out or fills in.
void app_data_to_save(gint32 image, const std::vector<gint32>& layers, std::vector<uint8_t>* block,
                      std::vector<std::string>* warnings);

// The same for a save as one 16-bit picture: `block` stays, and each layer
// whose record is not saved is named.
void picture_app_data_to_save(gint32 image, const std::vector<gint32>& layers, std::vector<uint8_t>* block,
                              std::vector<std::string>* warnings);

// The image's layers, bottom first (GIMP lists the top one first).
std::vector<gint32> layers_bottom_first(gint32 image);

// Shows the warnings in one GIMP message; nothing when there are none.
void show_warnings(const std::vector<std::string>& warnings);

}  // namespace gimp_sti

#endif
