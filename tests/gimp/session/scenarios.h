// The GIMP session's files and scenarios, shared by the program that runs
// GIMP (gimp_session.cpp) and the tests that check what it reported.
//
// The session writes its fixtures to WORK/fixtures, GIMP's saves to
// WORK/saved, and everything gimp-console printed to WORK/gimp-output.txt.
#ifndef STI_TESTS_GIMP_SCENARIOS_H
#define STI_TESTS_GIMP_SCENARIOS_H

#include <stdint.h>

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

const char kOutputFile[] = "gimp-output.txt";
const char kResultLine[] = "sti-result: done, images left ";

}  // namespace gimp_session

#endif
