// sheet: the core's sheet of a file (sheet_picture.h) as one indexed PNG
// with the file's palette.
#include <utility>

#include "commands.h"
#include "file_io.h"
#include "page_png.h"
#include "sheet_picture.h"
#include "sti_file.h"

namespace sticonv {

bool write_sheet(const std::string& path, const std::string& outPath, uint32_t columns, Failure* failure,
                 Notes* notes) {
    ParsedSti sti;
    SheetPicture sheet;
    Notes made;
    if (!load_sti(path, &sti, failure) || !make_sheet(sti, path, columns, &sheet, &made, failure)) return false;
    Bytes png;
    std::string error;
    if (!encode_indexed_png(sheet.indices.data(), sheet.width, sheet.height, sti.image.palette, &png, &error))
        return fail(failure, kExitIo, outPath + ": " + error);
    if (!write_file(outPath, png.data(), png.size(), failure)) return false;
    for (std::string& line : made) add_note(notes, std::move(line));
    return true;
}

}  // namespace sticonv
