// The indexed ETRLE file import makes, put together as its pages are
// encoded: each page's stream goes into the file as soon as it is made, at
// its place after the head (header, palette and table), so that memory
// holds one page however many there are. Before a stream goes in, the
// running total is checked against the file's limit, so a file that cannot
// be made is refused at the first stream too many. A page whose stream is
// an earlier page's (pages naming one PNG) costs nothing until the end:
// its copy is made within the file once everything is known to fit. The
// head comes last, from the codec, with the manifest's header keys; the
// bytes are those sti_write_pages makes of the same pages.
//
// Where the bytes go is a FileStore's: sticonv's temporary file beside the
// output, renamed over it when complete, or a block in memory.
#ifndef CONVERT_PAGES_ASSEMBLY_H
#define CONVERT_PAGES_ASSEMBLY_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "byte_vector.h"
#include "failure.h"
#include "sti/sti.h"
#include "sti_manifest.h"

namespace sticonv {

// A file written in pieces at their offsets (each below 4 GiB, the
// format's limit), then committed once whole. A failure names the file.
class FileStore {
public:
    virtual ~FileStore() = default;

    // Writes `size` bytes at `offset`, over what is there or past the end,
    // which leaves a gap for later writes to fill. The first call makes
    // the file, also for 0 bytes.
    virtual bool write_at(uint64_t offset, const uint8_t* data, size_t size, Failure* failure) = 0;

    // Copies `length` bytes the file already holds from `from` to `to`
    // (ranges that do not overlap).
    virtual bool copy_within(uint64_t from, uint64_t length, uint64_t to, Failure* failure) = 0;

    // The file is whole: it becomes the output.
    virtual bool commit(Failure* failure) = 0;
};

class PagesAssembly {
public:
    // A file of `pageCount` pages (1 to 65535, as a manifest has) into
    // `store`, named `outPath` in messages.
    PagesAssembly(std::string outPath, uint32_t pageCount, FileStore* store);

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
    // copies, and the head with the manifest's header keys (its palette,
    // and the header's size from the caller); then the store commits. The
    // limit with the application data, and the header keys, are checked
    // before anything more is written.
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
    FileStore* store_;                      // from the constructor: where the bytes go
    std::vector<StiKeptSubImage> entries_;  // one per add() or add_copy(): its length, without its data
    std::vector<uint64_t> offsets_;         // one per add() or add_copy(): its stream's place in the pixels
    uint64_t streamBytes_ = 0;              // the streams' lengths so far, kept within the file's limit
    std::vector<Copy> copies_;              // by add_copy(), made by finish()
};

}  // namespace sticonv

#endif
