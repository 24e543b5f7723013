// import: a folder in the layout export writes (or made by hand) to one
// indexed ETRLE file, or to a 16-bit RGB file when its manifest says so,
// run as steps so that whoever holds the folder's files hands them over
// one at a time: sticonv reads them from the disk, a front end from the
// zip or folder it was given. Each step asks for the file it reads (a
// page's PNG as decoded, or the application data file) or builds a page
// from what it has, in the manifest's order, so the first fault met is
// the same for every front end.
//
// Pages are encoded one at a time, and each stream goes into the output as
// it is made (pages_assembly.h), so memory holds one page; pages that name
// one PNG read and encode it once. Application data given per page is
// built from the pages in manifest order (app_records.h). A 16-bit RGB
// manifest's one PNG becomes the file's picture at the PNG's size, each
// pixel rounded to 5-6-5 by the codec's writer (rgb16_colours.h), which
// --nearest does not concern: it keeps every colour.
//
// A note tells each decision about a page the user did not spell out
// (import_notes.h): partly transparent pixels, entry 0's colour in a PNG
// without transparency, colours mapped to the nearest entry, a page of
// another size, a header that follows its one page. The notes count only
// once the file is made.
#ifndef CONVERT_IMPORT_RUN_H
#define CONVERT_IMPORT_RUN_H

#include <stdint.h>

#include <map>
#include <string>

#include "byte_vector.h"
#include "failure.h"
#include "import_picture.h"
#include "page_mapping.h"
#include "pages_assembly.h"
#include "sti_manifest.h"

namespace sticonv {

// How import maps a page's colours.
struct ImportOptions {
    // --nearest: a colour that palette entries 1 to 255 do not hold takes
    // the nearest of them instead of refusing the page (indexed files).
    bool nearest = false;
};

// The PNGs and the application data are read whole. The application
// data's size is a u32 in the header; a PNG of a page (page_limits.h)
// needs far less even stored without compression.
const uint64_t kMaxPngFile = 0xFFFFFFFFu;
const uint64_t kMaxAppDataFile = 0xFFFFFFFFu;

// What the next step of an import needs, or what it did.
enum class ImportStep {
    kBuilt,         // a page was built from what the import had
    kNeedsPicture,  // the PNG needed() names: give_picture
    kNeedsBytes,    // the application data file needed() names: give_bytes
    kDone,          // the file is made and committed; notes() tells
};

class ImportRun {
public:
    // The import of the folder `dir` (as messages name it) whose manifest
    // is `manifest`, into `store`, which messages name `outPath`.
    ImportRun(Manifest manifest, std::string dir, std::string outPath, const ImportOptions& options,
              FileStore* store);

    // Takes one step: builds the next page when it needs no file, says
    // which file the next step reads, or finishes the file. False, with
    // *failure, where import fails; the run is then over.
    bool next(ImportStep* step, Failure* failure);

    // The file a kNeedsPicture or kNeedsBytes step reads: its name in the
    // folder, and its path as messages name it (DIR/NAME).
    const std::string& needed() const { return needed_; }
    std::string needed_path() const;

    // Hands over the picture of the PNG needed() names, and builds the
    // page (or, for a 16-bit manifest, takes the picture's colours).
    bool give_picture(const ImportPicture& picture, Failure* failure);

    // Hands over the application data file's bytes.
    bool give_bytes(Bytes bytes, Failure* failure);

    // Ends the run with `why`: the file the next step reads cannot be
    // had (its reader refused it, the folder lacks it). Returns false,
    // with *failure the same.
    bool end(const Failure& why, Failure* failure);

    // Why the run ended without a file; null while it has not.
    const Failure* failure() const { return phase_ == Phase::kOver ? &failure_ : nullptr; }

    // The pages built so far, and the manifest's.
    uint32_t pages_done() const { return next_; }
    uint32_t page_count() const { return (uint32_t)manifest_.pages.size(); }

    // What import tells the user, once kDone.
    const Notes& notes() const { return notes_; }

private:
    // What a PNG named by a page gave, kept for the later pages that name
    // it: the first such page, whose stream theirs is, and what the notes
    // tell.
    struct EncodedPng {
        uint32_t page = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        PixelCounts counts;
    };

    enum class Phase { kPages, kAppData, kFinish, kDone, kOver };

    bool rgb16() const { return manifest_.form == STI_FORM_RGB16; }
    bool step_page(ImportStep* step, Failure* failure);
    bool add_empty_page(Failure* failure);
    bool add_same_png(const EncodedPng& png, Failure* failure);
    bool add_indexed_page(const ImportPicture& picture, Failure* failure);
    bool take_rgb16_picture(const ImportPicture& picture, Failure* failure);
    void choose_header_size();
    void start_app_data();
    bool finish_file(Failure* failure);
    bool finish_rgb16(Failure* failure);
    std::string folder_path(const std::string& name) const;
    bool stop(Failure* failure);

    Manifest manifest_;               // from the constructor
    std::string dir_;                 // from the constructor: how messages name the folder
    std::string outPath_;             // from the constructor: how messages name the file made
    ImportOptions options_;           // from the constructor
    FileStore* store_;                // from the constructor: where the file goes
    PagesAssembly pages_;             // the indexed file's pages, as they are built
    Phase phase_ = Phase::kPages;     // what the next step does
    uint32_t next_ = 0;               // the next page to build
    std::string needed_;              // the file the next step reads; empty when it reads none
    std::map<std::string, EncodedPng> encoded_;  // each PNG named so far, by name
    uint16_t headerWidth_ = 0;        // the header's size, chosen once every page is built
    uint16_t headerHeight_ = 0;
    Bytes appData_;                   // the application data, once read or built
    Notes pageNotes_;                 // the notes so far; they count only once the file is made
    Notes notes_;                     // pageNotes_ once the file is made
    // A 16-bit manifest's picture, taken by give_picture.
    Bytes rgb16Colours_;              // RGBA, every pixel opaque
    uint16_t rgb16Width_ = 0;
    uint16_t rgb16Height_ = 0;
    size_t rgb16Decided_ = 0;         // partly transparent pixels taken as opaque
    Failure failure_;                 // set when the run is over without a file: every later step's
};

}  // namespace sticonv

#endif
