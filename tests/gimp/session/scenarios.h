// The GIMP session's files and scenarios, shared by the program that runs
// GIMP (gimp_session.cpp) and the tests that check what it reported.
//
// The session writes its fixtures to WORK/fixtures, GIMP's saves to
// WORK/saved, and everything gimp-console printed to WORK/gimp-output.txt.
#ifndef STI_TESTS_GIMP_SCENARIOS_H
#define STI_TESTS_GIMP_SCENARIOS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace gimp_session {

// Fixtures, written by the session through the codec.
const char kSprite[] = "sprite.sti";     // six pages, empty ones and negative offsets among them,
                                         // application data, a 640 x 480 header, kept header bytes;
                                         // palette entry 200 has entry 0's colour
const char kUnique[] = "unique.sti";     // one page; no palette entry repeats entry 0's colour
const char kFlat[] = "flat.sti";         // an uncompressed indexed picture
const char kRgb16[] = "rgb16.sti";       // a 16-bit RGB picture
const char kBadPage[] = "bad-page.sti";  // page 1's stream runs past its row
const char kBall[] = "ball.sti";         // eight frames of a bouncing ball: the README's picture
const char kRecords[] = "records.sti";   // three pages, 16 bytes of application data for each
const char kGrow[] = "grow.sti";         // three pages of odd sizes; page 1 has no transparent pixel and uses
                                         // entries whose colour a lower entry has (entry 0's among them);
                                         // the header has page 1's size
const char kLone[] = "lone.sti";         // one page, the header of another size

// The sprite's bytes and other files under names that decide which loader
// GIMP picks; each is opened in both GIMP runs, reported as kRoute + name.
const char kSpriteUpper[] = "SPRITE.STI";             // the extension in upper case
const char kSpriteByContent[] = "sprite-by-content";  // no extension: found by "STCI"
const char kSpriteByName[] = "sprite.bin";            // opened by calling the plug-in's procedure
const char kNotSti[] = "not-sti.sti";                 // a TIFF-like file with the extension
const char kRawCs1[] = "raw.cs1";                     // the sprite under another extension of Sinar's raw files
const char kRoute[] = "route/";

// What the session does with them; each name is also the report's name.
const char kMoved[] = "moved";            // sprite, layer kMovedLayer moved by kMoveX, kMoveY
const char kResized[] = "resized";        // sprite, canvas enlarged with the content moved
const char kNoGuides[] = "no-guides";     // sprite, guides deleted
const char kExtraGuides[] = "extra-guides";  // sprite, a second guide of each orientation
const char kPaintShared[] = "paint-shared";  // sprite, an opaque entry-0 pixel painted
const char kPaintUnique[] = "paint-unique";  // unique, the same: refused
const char kPaintRgb16[] = "paint-rgb16";    // rgb16, one pixel painted kPaintRgb
const char kIndexedRgb16[] = "indexed-rgb16";  // rgb16 converted to indexed in GIMP, saved
const char kSmallMap[] = "small-colormap";   // a new image with a 3-entry colour map
const char kRgbSave[] = "rgb-save";          // a new RGB image saved without export
const char kWideLayer[] = "wide-layer";      // a new image with a layer 65536 pixels wide
const char kThumbnail[] = "thumbnail";       // sprite's thumbnail
// Flattened with GIMP's background colour at entry 0's, so that the
// filled holes hold entry 0 in layers without alpha, then saved.
const char kFlattenLayer[] = "flatten-layer";    // sprite, kPaintLayer's alpha channel removed
const char kFlattenImage[] = "flatten-image";    // sprite, the image flattened to one layer
const char kFlattenUnique[] = "flatten-unique";  // unique, the image flattened: refused
// grow, page 1 grown by 2 at its centre, then cropped to its content.
const char kTrimmed[] = "trimmed";
// Layers added, removed and moved in an image whose application data is
// one record per page (records), and in one whose block is kept whole
// (sprite).
const char kRecordsAdded[] = "records-added";        // records, a new layer on top
const char kRecordsRemoved[] = "records-removed";    // records, kRecordsLayer1 removed
const char kRecordsMoved[] = "records-moved";        // records, kRecordsLayer0 raised to the top
const char kWholeAdded[] = "whole-added";            // sprite, a new layer on top
const char kUniqueAdded[] = "unique-added";          // unique, a new layer on top: two pages
// records saved without the image's sti-app-records marker, its layers
// still carrying their records: every layer copied into a new indexed
// image with the same colour map, or the marker removed.
const char kUnmarkedCopy[] = "unmarked-copy";
const char kUnmarkedDetach[] = "unmarked-detach";
// The same for every real file whose application data is one record per
// page, copied to kGameNamesDir under the name the game ships it by
// (game_name), reported as kUnmarkedCopy or kUnmarkedDetach + "/" + that
// name and saved under the report's name with "/" as "-".
const char kGameNamesDir[] = "game-names";
// The top layer of an image that keeps its block whole (sprite) and of a
// 16-bit one (rgb16) replaced by a copy of records's bottom layer, its
// record with it.
const char kPastedOnWhole[] = "pasted-on-whole";
const char kPastedOnRgb16[] = "pasted-on-rgb16";
const char kRecordsLayer0[] = "Page 0 (replace)";
const char kRecordsLayer1[] = "Page 1 (replace)";
const char kNewLayer[] = "New frame";
// Every real file of more than one page whose page 0 is not empty is also
// saved with that page's layer raised to the top, reported as kRaised +
// name and saved as kRaisedFile + name.
const char kRaised[] = "corpus-raised/";
const char kRaisedFile[] = "raised-";

const char kMovedLayer[] = "Page 2 (replace)";
const int kMoveX = 7;
const int kMoveY = -5;
const char kPaintLayer[] = "Page 0 (replace)";
const int kPaintX = 1;
const int kPaintY = 1;
const uint8_t kPaintRgb[3] = {200, 100, 50};
const int kResizeByX = 30;
const int kResizeByY = 20;
const int kResizeShiftX = 17;
const int kResizeShiftY = 9;
const uint8_t kSharedEntry = 200;  // sprite's palette entry of entry 0's colour

// The three GIMP runs: GIMP's stock plug-ins and ours; the same and a stub
// that claims Sinar's raw extensions as the darktable and RawTherapee
// loaders do; and the stock set again for the flattened images and the
// resized layers (kFlattenLayer on, and layer_resizes.h), which GIMP makes
// slow when many images were open before. Each prints into its own file in
// the work folder.
const char kOutputFile[] = "gimp-output.txt";
const char kRawLoaderOutputFile[] = "gimp-output-raw-loader.txt";
const char kEditsOutputFile[] = "gimp-output-edits.txt";

// What GIMP's raw placeholder and the stub answer a file they are given.
const char kPlaceholderMessage[] = "There is no RAW loader installed to open 'Raw Sinar' files.";
const char kRawStubMessage[] = "The raw loader stub was asked to open this file.";

// Every real file is also opened under its name with the extension's case
// turned over (a link in the work folder), reported as kOtherCase + that
// name.
const char kOtherCase[] = "corpus-other-case/";
inline std::string other_case_name(const std::string& name) {
    std::string out = name;
    for (size_t i = out.size() >= 4 ? out.size() - 3 : out.size(); i < out.size(); ++i) {
        const char c = out[i];
        out[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    return out;
}

// A real file's name as the game ships it: the corpus's source prefix (up
// to the first "_") dropped, the rest in upper case (j113_RADIO.STI is
// RADIO.STI).
inline std::string game_name(const std::string& name) {
    const size_t prefix = name.find('_');
    std::string out = prefix == std::string::npos || prefix + 1 == name.size() ? name : name.substr(prefix + 1);
    for (char& c : out) c = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    return out;
}

// records.sti's application data: page i's record is 16 bytes of its own.
inline std::vector<uint8_t> record_block(size_t pages) {
    std::vector<uint8_t> block;
    for (size_t i = 0; i < pages; ++i)
        for (size_t j = 0; j < 16; ++j) block.push_back((uint8_t)(0x10 * i + j + 1));
    return block;
}

const char kResultLine[] = "sti-result: done, images left ";

}  // namespace gimp_session

#endif
