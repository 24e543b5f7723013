// The indexed ETRLE file import makes, written as its pages are encoded:
// each page's stream goes into a temporary file beside the output as soon
// as it is made, at its place after the head (header, palette and table),
// so that memory holds one page however many there are. Before a stream
// goes in, the running total is checked against the file's limit, so a
// file that cannot be made is refused at the first stream too many. A page
// whose stream is an earlier page's (pages naming one PNG) costs nothing
// until the end: its copy is made within the file once everything is
// known to fit. The head comes last, from the codec, and the file is
// renamed over the output only when complete; the bytes are those
// sti_write_pages makes of the same pages.
#ifndef STICONV_PAGES_FILE_H
#define STICONV_PAGES_FILE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "failure.h"
#include "file_io.h"
#include "manifest.h"
#include "sti/sti.h"
#include "temporary_file.h"

namespace sticonv {

class PagesFile {
public:
    // A file of `pageCount` pages (1 to 65535, as a manifest has) for
    // `outPath`; its temporary file is created with the first page.
    PagesFile(std::string outPath, uint32_t pageCount);

    // The next page in table order, with its stream (`page.data`,
    // `page.length` bytes). Refused, naming the output, when the streams so
    // far no longer fit a file.
    bool add(const StiKeptSubImage& page, Failure* failure);

    // The next page, whose stream is that of page `earlier` (added with
    // add()); `page`'s own data and length are not read.
    bool add_copy(const StiKeptSubImage& page, uint32_t earlier, Failure* failure);

    // The page added `index`-th, its stream's length without its data.
    const StiKeptSubImage& page(uint32_t index) const { return entries_[index]; }

    // Once every page is in: the application data after the streams, the
    // copies, and the head with the manifest's header keys (`palette`, 768
    // bytes, and the header's size from the caller); then the file is
    // renamed over the output. The limit with the application data, and
    // the header keys, are checked before anything more is written.
    bool finish(const Manifest& manifest, uint16_t headerWidth, uint16_t headerHeight, const Bytes& appData,
                Failure* failure);

private:
    // A page's stream copied within the file: offsets in the pixel section.
    struct Copy {
        uint64_t from;
        uint64_t length;
        uint64_t to;
    };

    bool check_fits(uint64_t length, Failure* failure) const;
    bool write_in_pixels(uint64_t offset, const uint8_t* data, size_t size, Failure* failure);
    bool write_copies(Failure* failure);

    std::string outPath_;                   // from the constructor
    uint32_t pageCount_;                    // from the constructor: the pages the table will hold
    uint64_t headSize_;                     // header, palette and table: where the pixel section starts
    std::vector<StiKeptSubImage> entries_;  // one per add() or add_copy(): its length, without its data
    std::vector<uint64_t> offsets_;         // one per add() or add_copy(): its stream's place in the pixels
    uint64_t streamBytes_ = 0;              // the streams' lengths so far, kept within the file's limit
    std::vector<Copy> copies_;              // by add_copy(), made by finish()
    TemporaryFile file_;                    // created by the first page's write, placed by finish()
    bool created_ = false;                  // file_ has been created
};

}  // namespace sticonv

#endif
