// The converter's commands. Each returns false with *failure filled when it
// cannot do its job; output files appear only when the whole job succeeded.
#ifndef STICONV_COMMANDS_H
#define STICONV_COMMANDS_H

#include <stdint.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "batch_plan.h"
#include "failure.h"
#include "gif_frames.h"
#include "import_run.h"

namespace sticonv {

struct Manifest;

// info FILE.sti [--json]: header, kind, the header bytes the format does
// not interpret, pages with their preserved fields. Of a file cut short
// after its table, also what it holds and whether each page is whole;
// then it fails with the codec's message.
bool print_info(const std::string& path, bool json, std::ostream& out, Failure* failure);

// export FILE.sti DIR [--force]: a PNG per non-empty page, sti.json and
// appdata.bin. DIR and the folders above it are made when missing; an
// existing DIR is refused unless `force`, and then the files are written
// beside the old ones under temporary names, renamed over them once all
// are written, and those the earlier manifest listed and this one does not
// removed; a failure before the renames leaves DIR as it was.
bool export_folder(const std::string& path, const std::string& dir, bool force, Failure* failure);

// export --salvage FILE.sti DIR [--force]: the same for a damaged file
// (salvage.h): the pages and application data it still holds, the rest
// transparent or zero, and a note naming what was lost. A whole file
// exports as above; a file whose header or table is cut short is refused.
bool export_salvaged(const std::string& path, const std::string& dir, bool force, Failure* failure, Notes* notes);

// import DIR OUT.sti: the file DIR's manifest describes, indexed ETRLE or
// 16-bit RGB. A note tells each decision about a page the user did not
// spell out (import_notes.h): partly transparent pixels, entry 0's colour
// in a PNG without transparency, colours mapped to the nearest entry, a
// page of another size, a header that follows its one page.
bool import_folder(const std::string& dir, const std::string& outPath, Failure* failure, Notes* notes = nullptr,
                   const ImportOptions& options = ImportOptions());

// The same from a manifest already read from DIR.
bool import_manifest(const std::string& dir, const Manifest& manifest, const std::string& outPath, Failure* failure,
                     Notes* notes = nullptr, const ImportOptions& options = ImportOptions());

// How a batch reports: failures, progress and the count at the end.
struct BatchOutput {
    std::ostream* errors = nullptr;  // one line per failure, then the count
    bool progress = false;           // "file k of n" lines, rewritten in place
};

// export A.sti B.sti ... DIR: each file into DIR/PLACE/NAME/, NAME the
// file's name without its extension; a NAME of "." or "..", or an output
// that resolves elsewhere (a link in DIR), fails that file. Two files of
// the same output, outputs that differ only in case, and an output inside
// another are refused before anything is written; so is, without `force`,
// a batch of several files whose every output folder exists, in one line.
// A failed file does not stop the others. Returns the exit code: 0, or
// the worst failure's.
int export_files(const std::vector<BatchInput>& files, const std::string& dir, bool force, const BatchOutput& out);

// import DIR1 DIR2 ... OUTDIR: each folder's file into OUTDIR/PLACE under
// the name its manifest records (FOLDER.sti when it records none), making
// the PLACE folders it needs. Two folders that would write the same file,
// or files that differ only in case or would lie inside one another, are
// refused before anything is written. Returns the exit code as
// export_files.
int import_folders(const std::vector<BatchInput>& dirs, const std::string& outDir, const BatchOutput& out,
                   const ImportOptions& options = ImportOptions());

// gif FILE.sti OUT.gif: the non-empty pages as the frames of a looping
// animation, each at its offsets on one canvas (gif_frames.h).
// A range that goes past the last page shows the pages up to it, with a
// note that says so.
bool write_gif(const std::string& path, const std::string& outPath, const GifOptions& options, Failure* failure,
               Notes* notes = nullptr);

// sheet FILE.sti OUT.png: the non-empty pages side by side in cells of one
// indexed PNG; `columns` 0 picks the smallest square that holds them, and
// more columns than pages gives one per page, with a note that says so.
bool write_sheet(const std::string& path, const std::string& outPath, uint32_t columns, Failure* failure,
                 Notes* notes = nullptr);

}  // namespace sticonv

#endif
