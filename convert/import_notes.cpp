#include "import_notes.h"

namespace sticonv {

namespace {

std::string describe_size(uint32_t width, uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

void note_decided(const std::string& path, size_t decided, const char* how, Notes* notes) {
    if (decided == 0) return;
    add_note(notes, path + ": " + std::to_string(decided) +
                        (decided == 1 ? " partly transparent pixel taken as " : " partly transparent pixels taken as ") +
                        how);
}

void note_page_pixels(const std::string& path, const PixelCounts& counts, const uint8_t* palette, Notes* notes) {
    if (counts.saysNothing && counts.entryZeroColour != 0)
        add_note(notes, path + ": the PNG has no transparency (no alpha, no tRNS); " +
                            std::to_string(counts.entryZeroColour) +
                            (counts.entryZeroColour == 1 ? " pixel" : " pixels") + " of entry 0's colour " +
                            describe_colour(pack_rgb(palette[0], palette[1], palette[2])) +
                            (counts.entryZeroColour == 1 ? " is" : " are") + " taken as opaque");
    if (counts.nearestPixels != 0)
        add_note(notes, path + ": " + describe_pixels_of_colours(counts.nearestPixels, counts.nearestColours) +
                            (counts.nearestColours == 1 ? " mapped to the nearest palette entry"
                                                        : " mapped to the nearest palette entries"));
    note_decided(path, counts.decided, "transparent (alpha below 128) or opaque", notes);
}

void note_page_size(const std::string& path, const ManifestPage& page, uint16_t width, uint16_t height,
                    Notes* notes) {
    // A page the manifest gives no size (one added by hand, an empty page
    // drawn) has nothing that grew.
    if (page.width == 0 || page.height == 0 || (width == page.width && height == page.height)) return;
    // The offsets as export writes them: the fields read as signed.
    add_note(notes, path + ": " + describe_size(width, height) + ", the manifest's page was " +
                        describe_size(page.width, page.height) + "; its offsets are kept (x " +
                        std::to_string((int16_t)page.preserved1) + ", y " + std::to_string((int16_t)page.preserved2) +
                        "): change x and y in " + kManifestName + " if it grew to the left or upwards");
}

bool header_follows_page(const Manifest& manifest) {
    if (manifest.pages.size() != 1) return false;
    const ManifestPage& page = manifest.pages[0];
    return !page.png.empty() && page.width == manifest.width && page.height == manifest.height;
}

void note_header_size(const std::string& manifestPath, uint16_t width, uint16_t height, Notes* notes) {
    add_note(notes, manifestPath + ": the header's size follows the page: " + describe_size(width, height));
}

}  // namespace sticonv
