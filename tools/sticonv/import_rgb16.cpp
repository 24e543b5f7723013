// import of a 16-bit RGB manifest: its one PNG becomes the file's picture,
// at the PNG's size, each pixel rounded to 5-6-5 by the codec's writer, with
// the application data and the kept header bytes.
#include "import_parts.h"
#include "page_colours.h"
#include "sti/sti.h"

namespace sticonv {

bool import_rgb16(const std::string& dir, const Manifest& manifest, const std::string& outPath, Notes* notes,
                  Failure* failure) {
    // The manifest reader allows a 16-bit manifest one page, with a PNG.
    const std::string path = join_path(dir, manifest.pages[0].png);
    PngImage png;
    if (!load_png(path, &png, failure)) return false;
    std::string why;
    size_t decided = 0;
    if (!opaque_colours(&png, &decided, &why)) return fail(failure, kExitRefused, path + ": " + why);
    Bytes appData;
    if (!load_app_data(dir, manifest, &appData, failure)) return false;

    StiRgb16Input input{};
    // read_png keeps both sides within 65535, and never 0.
    input.width = (uint16_t)png.width;
    input.height = (uint16_t)png.height;
    input.red = png.samples.data();
    input.green = png.samples.data() + 1;
    input.blue = png.samples.data() + 2;
    input.pixelStep = 4;
    input.appData = appData.data();
    // The file reader takes at most 2^32 - 1 bytes of application data.
    input.appDataSize = (uint32_t)appData.size();
    // The header keys go in afterwards, as for indexed files, so that a key
    // left out keeps what the writer stores.
    input.kept = nullptr;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    char error[256] = "";
    if (!sti_write_rgb16(&input, &out, &size, error, sizeof error))
        return fail(failure, kExitRefused, outPath + ": " + error);
    const CBlock file(out);
    if (!finish_file(manifest, file.get(), size, outPath, failure)) return false;
    note_decided(path, decided, "opaque (alpha 128 or more)", notes);
    return true;
}

}  // namespace sticonv
