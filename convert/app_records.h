// The application data as one record per page. Every real sprite whose
// block holds exactly 16 bytes for each of its pages keeps a record per
// page, so export gives each page's record in the page's manifest object
// ("appData", 32 hex digits), and import builds the block from the pages
// in their order: a page added, removed or moved takes its record with it.
// The records are not interpreted. Any other block stays one file.
#ifndef CONVERT_APP_RECORDS_H
#define CONVERT_APP_RECORDS_H

#include <stdint.h>

#include <string>

#include "byte_vector.h"
#include "failure.h"
#include "sti_manifest.h"

namespace sticonv {

// Whether a block of `size` bytes in a file of `pageCount` pages is kept as
// one record per page: more than one page, exactly kAppRecordSize bytes each.
bool app_data_per_page(uint64_t size, uint32_t pageCount);

// Whether the manifest gives its application data per page: any page has
// a record.
bool manifest_has_records(const Manifest& manifest);

// The block from the pages' records in manifest order; a page without one
// gets zeros and a note naming it (`manifestPath` and the page).
void build_app_records(const Manifest& manifest, const std::string& manifestPath, Bytes* block, Notes* notes);

// The note for a block kept whole from a file of another page count: it
// may no longer match the pages. None when the counts agree or the
// manifest does not say what the count was.
void note_app_data_pages(const Manifest& manifest, const std::string& manifestPath, Notes* notes);

// A record as 32 lower-case hex digits, and back (either case).
std::string record_hex(const AppRecord& record);
bool parse_record_hex(const std::string& text, AppRecord* record);

}  // namespace sticonv

#endif
