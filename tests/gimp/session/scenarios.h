// The GIMP session's files and the names of its cases, shared by the
// program that runs GIMP (gimp_session.cpp), the list of cases
// (gimp_cases.h) and the tests that check what it reported.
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

// Cases of gimp_cases.txt, which says what each does, that the tests check
// by name beyond what the list expects.
const char kMoved[] = "moved";
const char kResized[] = "resized";
const char kNoGuides[] = "no-guides";
const char kExtraGuides[] = "extra-guides";
const char kPaintShared[] = "paint-shared";
const char kPaintUnique[] = "paint-unique";
const char kPaintRgb16[] = "paint-rgb16";
const char kIndexedRgb16[] = "indexed-rgb16";
const char kSmallMap[] = "small-colormap";
const char kRgbSave[] = "rgb-save";
const char kWideLayer[] = "wide-layer";
const char kThumbnail[] = "thumbnail";
const char kFlattenLayer[] = "flatten-layer";
const char kFlattenImage[] = "flatten-image";
const char kFlattenUnique[] = "flatten-unique";
const char kTrimmed[] = "trimmed";
const char kRecordsAdded[] = "records-added";
const char kRecordsRemoved[] = "records-removed";
const char kRecordsMoved[] = "records-moved";
const char kWholeAdded[] = "whole-added";
const char kUniqueAdded[] = "unique-added";
const char kUnmarkedCopy[] = "unmarked-copy";
const char kUnmarkedDetach[] = "unmarked-detach";
const char kPastedOnWhole[] = "pasted-on-whole";
const char kPastedOnRgb16[] = "pasted-on-rgb16";
// The real files whose application data is one record per page, copied
// to kGameNamesDir under the name the game ships it by (game_name), are
// reported as kUnmarkedCopy or kUnmarkedDetach + "/" + that name and saved
// under the report's name with "/" as "-".
const char kGameNamesDir[] = "game-names";
// Every real file of more than one page whose page 0 is not empty is also
// saved with that page's layer raised to the top, reported as kRaised +
// name and saved as kRaisedFile + name.
const char kRaised[] = "corpus-raised/";
const char kRaisedFile[] = "raised-";

// The layer the paint and flatten cases work on.
const char kPaintLayer[] = "Page 0 (replace)";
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
