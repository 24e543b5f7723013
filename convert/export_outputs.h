// The files export writes of one STI file, in the order it writes them
// and renames them into place: page-NNNNN.png for every page with a size,
// in table order, then appdata.bin when the application data is not kept
// per page in the manifest (app_records.h), then the manifest, sti.json,
// last, so that a folder whose renames stopped part-way keeps the earlier
// manifest. A page's PNG is indexed with the file's palette, or 24-bit
// RGB for a 16-bit file; its pixels are decoded (decode_page) only when
// the front end encodes it, so memory holds one page at a time.
#ifndef CONVERT_EXPORT_OUTPUTS_H
#define CONVERT_EXPORT_OUTPUTS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "byte_vector.h"
#include "sti_source.h"

namespace sticonv {

enum class OutputKind { kBytes, kPage };

struct ExportOutput {
    std::string name;  // the file's name in the export's folder
    OutputKind kind = OutputKind::kBytes;
    uint32_t page = 0;    // kPage: the page's table index
    // kPage: the index of an earlier output whose page has this one's
    // stream and size (a font whose glyphs repeat), whose file this one
    // copies rather than decoding the page again; -1 when none.
    int64_t sameAs = -1;
    Bytes bytes;          // kBytes: the file's bytes
};

// "page-00003.png": the file of page `index`.
std::string page_file_name(uint32_t index);

// The outputs of the export of `sti`; the manifest names the file
// `fileName` (its path's last part). Throws only what the JSON library
// throws for a file name that is not UTF-8.
std::vector<ExportOutput> list_export(const ParsedSti& sti, const std::string& fileName);

}  // namespace sticonv

#endif
