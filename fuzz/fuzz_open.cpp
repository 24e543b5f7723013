// Opens an STI file through the whole module as the editor does:
// ReadPrepare, ReadStart, ReadContinue and ReadFinish through PluginMain,
// the file in a memfd, no page dialog (STI_NO_UI), the page named by
// STI_PAGE. Input: byte 0 chooses STI_PAGE (a page number 0..239, or one
// of the odd values in kOddPageTexts), the rest is the file.
//
// The module's answer is checked against the codec's own reading of the
// file:
// - refusals: an empty file, a file sti_parse refuses, a page of no size or
//   over 30000, a page the codec cannot decode each end ReadStart with
//   errReportString and the module's or the codec's message, the slot null
//   and no revert handle;
// - the page: STI_PAGE's page when it names a page with a size, else the
//   first page with a size (page 0 when there is none, or no table);
// - the document: 8-bit RGB of that page's size, four planes, plane 3 the
//   transparency plane;
// - the rows: asked for plane by plane, row by row; planes 0, 1 and 2 are
//   the palette colours of the codec's decode of the page, plane 3 is 0
//   where its index is 0 and 255 elsewhere;
// - the revert snapshot: one host handle holding the palette, the decoded
//   indices, the header size, the application data and every table entry
//   with its stream, offsets re-based into the joined streams, and the
//   file's 64-byte header after them (version 5), where
//   entries with the same offset and length share one copy (a record too
//   large for a handle refuses the open before the page is decoded);
// - a 16-bit file: an RGB document of the header's size and three planes,
//   the rows the decoder's colours, and a version-4 snapshot holding the
//   file's header and application data;
// - the State is gone after ReadFinish (slot null), every lock has its
//   unlock, and no handle is left but the revert handle (disposed here).
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "module_host.h"
#include "sti/sti.h"

using module_host::Bytes;
using module_host::host;
using module_host::require;

namespace {

// Pages larger than this are not opened: a few bytes of ETRLE can declare
// a 30000 x 30000 page, whose open would take seconds and gigabytes. The
// game's screens (640 x 480, 800 x 600, 1024 x 768) stay within it.
const uint64_t kPixelBudget = (uint64_t)1 << 20;

const int64_t kNoRequest = INT64_MIN;

// What STI_PAGE holds for the choice bytes 240..255, and the page each
// names when read like atoi, saturated to 32 bits. Values of 16 characters
// or more do not fit the module's buffer and count as unset.
struct PageText {
    const char* text;  // null: the variable is unset
    int64_t page;
};
const PageText kOddPageTexts[16] = {
    {nullptr, kNoRequest},
    {"", kNoRequest},
    {"-1", -1},
    {"x", 0},
    {" +3", 3},
    {"0000000000000002", kNoRequest},
    {"000000000000002", 2},
    {"99999999999999", INT32_MAX},
    {"2x", 2},
    {"-0", 0},
    {"65535", 65535},
    {"4294967297", INT32_MAX},
    {"\t1", 1},
    {"+-1", 0},
    {"1 2", 1},
    {"-2147483649", INT32_MIN},
};

// Sets STI_PAGE for the choice byte; returns the page it names.
int64_t SetPageVariable(uint8_t choice) {
    if (choice < 240) {
        setenv("STI_PAGE", std::to_string(choice).c_str(), 1);
        return choice;
    }
    const PageText& odd = kOddPageTexts[choice - 240];
    if (odd.text == nullptr) unsetenv("STI_PAGE");
    else setenv("STI_PAGE", odd.text, 1);
    return odd.page;
}

uint32_t U32(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

uint16_t U16(const uint8_t* at) { return (uint16_t)(at[0] | (at[1] << 8)); }

// The open the codec predicts.
struct Expected {
    std::string refusal;  // empty: the open succeeds
    int32_t page = 0;
    int32_t width = 0;
    int32_t height = 0;
    Bytes indices;
    bool rgb16 = false;
    Bytes rgb;  // a 16-bit file's colours, interleaved
};

// A 16-bit file: its one picture at the header's size.
bool PredictRgb16(const StiImage& image, Expected* e) {
    e->rgb16 = true;
    e->width = image.width;
    e->height = image.height;
    if (e->width > 30000 || e->height > 30000) {
        e->refusal = "STI image size is out of range";
        return true;
    }
    uint64_t n = (uint64_t)e->width * (uint64_t)e->height;
    if (n > kPixelBudget) return false;
    e->rgb.assign(3 * (size_t)n, 0);
    char error[256];
    if (!sti_decode_rgb565(&image, e->rgb.data(), error, sizeof error)) e->refusal = error;
    return true;
}

bool HasSize(const StiImage& image, int64_t page) {
    if (page < 0 || page >= (int64_t)image.subImageCount) return false;
    const StiSubImage& sub = image.subImages[page];
    return sub.width != 0 && sub.height != 0;
}

// Where each entry's stream goes in the snapshot: one copy per distinct
// (offset, length), in table order of first use. Returns the joined size.
uint64_t JoinedOffsets(const StiImage& image, std::vector<uint64_t>* offsets) {
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> placed;
    uint64_t total = 0;
    offsets->clear();
    for (uint32_t i = 0; i < image.subImageCount; ++i) {
        const StiSubImage& sub = image.subImages[i];
        auto found = placed.emplace(std::make_pair(sub.dataOffset, sub.dataLength), total);
        if (found.second) total += sub.dataLength;
        offsets->push_back(found.first->second);
    }
    return total;
}

// False when the page is over the pixel budget (the input is skipped).
bool Predict(const StiImage& image, int64_t wanted, Expected* e) {
    if (image.flags & STI_RGB) return PredictRgb16(image, e);
    int32_t primary = sti_primary_sub(&image);
    e->page = primary >= 0 ? primary : 0;
    if (image.subImageCount > 1 && wanted != kNoRequest && HasSize(image, wanted)) e->page = (int32_t)wanted;
    if (image.subImageCount == 0) {
        uint16_t w = 0, h = 0;
        sti_canvas_size(&image, &w, &h);
        e->width = w;
        e->height = h;
    } else {
        e->width = image.subImages[e->page].width;
        e->height = image.subImages[e->page].height;
    }
    if (e->width < 1 || e->width > 30000 || e->height < 1 || e->height > 30000) {
        e->refusal = "STI image size is out of range";
        return true;
    }
    uint64_t n = (uint64_t)e->width * (uint64_t)e->height;
    std::vector<uint64_t> offsets;
    uint64_t joined = JoinedOffsets(image, &offsets);
    if (joined > UINT32_MAX ||
        812 + image.appDataSize + n + 16 * (uint64_t)image.subImageCount + joined + 64 > INT32_MAX) {
        e->refusal = "STI file is too large to keep its other pages";
        return true;
    }
    if (n > kPixelBudget) return false;
    e->indices.assign((size_t)n, 0);
    Bytes mask((size_t)n);
    char error[256];
    int decoded = image.subImageCount == 0
                      ? sti_decode_indexed(&image, e->indices.data(), mask.data(), error, sizeof error)
                      : sti_decode_sub(&image, (uint32_t)e->page, e->indices.data(), mask.data(), error, sizeof error);
    if (!decoded) e->refusal = error;
    return true;
}

void CheckDocument(const Expected& e) {
    const FormatRecord& r = host.record;
    require(r.imageMode == plugInModeRGBColor && r.depth == 8 && r.planes == (e.rgb16 ? 3 : 4),
            "an 8-bit RGB document of 4 planes, or 3 for a 16-bit file");
    require(r.imageSize.h == e.width && r.imageSize.v == e.height, "the document has the chosen page's size");
    require(r.transparencyPlane == (e.rgb16 ? -1 : 3), "plane 3 is the transparency plane; none for a 16-bit file");
}

// A 16-bit file's snapshot: version 4, its header and application data.
void CheckRgb16Snapshot(const StiImage& image, const Expected& e, const uint8_t* file) {
    Handle h = host.record.revertInfo;
    require(h != nullptr && module_host::handles.live == 1, "the open leaves one revert handle");
    const module_host::Block& block = module_host::BlockOf(h);
    require((uint64_t)block.size == 84 + (uint64_t)image.appDataSize, "the 16-bit snapshot's size");
    const uint8_t* s = block.bytes;
    require(memcmp(s, "STRV", 4) == 0 && U32(s + 4) == 4, "16-bit snapshot tag and version");
    require(U32(s + 8) == (uint32_t)e.width && U32(s + 12) == (uint32_t)e.height, "16-bit snapshot size");
    require(memcmp(s + 16, file, 64) == 0, "the 16-bit snapshot keeps the header");
    require(U32(s + 80) == image.appDataSize &&
                (image.appDataSize == 0 || memcmp(s + 84, image.appData, image.appDataSize) == 0),
            "the 16-bit snapshot keeps the application data");
}

// The snapshot's bytes, part by part.
void CheckSnapshot(const StiImage& image, const Expected& e, const uint8_t* file) {
    Handle h = host.record.revertInfo;
    require(h != nullptr && module_host::handles.live == 1, "the open leaves one revert handle");
    const module_host::Block& block = module_host::BlockOf(h);
    uint32_t count = image.subImageCount;
    std::vector<uint64_t> offsets;
    uint64_t streams = JoinedOffsets(image, &offsets);
    uint64_t pixels = (uint64_t)e.width * (uint64_t)e.height;
    uint64_t size = 812 + (uint64_t)image.appDataSize + pixels + 16 * (uint64_t)count + streams + 64;
    require((uint64_t)block.size == size, "the snapshot's size is that of its parts");

    const uint8_t* s = block.bytes;
    require(memcmp(s, "STRV", 4) == 0 && U32(s + 4) == 5, "snapshot tag and version");
    require(memcmp(s + size - 64, file, 64) == 0, "the snapshot ends with the file's header");
    require(U32(s + 8) == (uint32_t)e.width && U32(s + 12) == (uint32_t)e.height && U32(s + 788) == pixels,
            "snapshot page size");
    require(memcmp(s + 16, image.palette, 768) == 0, "snapshot palette");
    require(U32(s + 784) == image.appDataSize && U32(s + 792) == count && U32(s + 796) == (uint32_t)e.page,
            "snapshot sizes and page");
    require(U32(s + 800) == image.width && U32(s + 804) == image.height, "snapshot header size");
    require(U32(s + 808) == streams, "snapshot stream size");
    const uint8_t* at = s + 812;
    require(image.appDataSize == 0 || memcmp(at, image.appData, image.appDataSize) == 0, "snapshot app data");
    at += image.appDataSize;
    require(pixels == 0 || memcmp(at, e.indices.data(), (size_t)pixels) == 0, "snapshot indices are the decode");
    at += pixels;
    const uint8_t* joined = at + 16 * (size_t)count;
    for (uint32_t i = 0; i < count; ++i, at += 16) {
        const StiSubImage& sub = image.subImages[i];
        const uint64_t offset = offsets[i];
        require(U32(at) == offset && U32(at + 4) == sub.dataLength, "snapshot entry offsets: shared streams once");
        require(U16(at + 8) == sub.preserved1 && U16(at + 10) == sub.preserved2 && U16(at + 12) == sub.height &&
                    U16(at + 14) == sub.width,
                "snapshot entry fields");
        require(sub.dataLength == 0 || memcmp(joined + offset, image.pixelData + sub.dataOffset, sub.dataLength) == 0,
                "snapshot stream bytes");
    }
}

void CheckRows(const StiImage& image, const Expected& e) {
    if (e.rgb16) {
        for (int32_t plane = 0; plane < 3; ++plane) {
            const uint8_t* got = module_host::PlaneRow(plane, 0);
            for (size_t i = 0; i < e.rgb.size() / 3; ++i)
                require(got[i] == e.rgb[3 * i + plane], "the rows are the 16-bit file's colours");
        }
        return;
    }
    size_t n = e.indices.size();
    for (int32_t plane = 0; plane < 4; ++plane) {
        const uint8_t* got = module_host::PlaneRow(plane, 0);
        for (size_t i = 0; i < n; ++i) {
            uint8_t want = plane == 3 ? (e.indices[i] != 0 ? 255 : 0) : image.palette[3 * e.indices[i] + plane];
            require(got[i] == want, "the rows are the palette colours of the decoded page");
        }
    }
}

void Open(const StiImage& image, const Expected& e, const uint8_t* file) {
    intptr_t slot = 0;
    require(module_host::Call(selectorReadPrepare, &slot) == noErr && host.record.maxData == 0, "ReadPrepare");
    int16_t result = module_host::Call(selectorReadStart, &slot);
    if (!e.refusal.empty()) {
        module_host::RequireReported(result, e.refusal, "a refused open answers errReportString");
        require(slot == 0, "a refused open releases the State");
        require(host.record.revertInfo == nullptr && module_host::handles.live == 0, "a refused open leaves no handle");
        return;
    }
    require(result == noErr, "ReadStart succeeds");
    require(slot != 0, "the State lives on after ReadStart");
    CheckDocument(e);
    if (e.rgb16) CheckRgb16Snapshot(image, e, file);
    else CheckSnapshot(image, e, file);

    const int planes = e.rgb16 ? 3 : 4;
    module_host::SetDocument(e.width, e.height, planes);
    host.reading = true;
    host.order = e.rgb16 ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{0, 1, 2, 3};
    require(module_host::Call(selectorReadContinue, &slot) == noErr, "ReadContinue succeeds");
    require(host.exchanges == planes * e.height && host.record.data == nullptr,
            "every row exchanged, data null after");
    CheckRows(image, e);
    require(module_host::Call(selectorReadFinish, &slot) == noErr && slot == 0, "ReadFinish releases the State");
    module_host::DisposeHandle(host.record.revertInfo);
    host.record.revertInfo = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    module_host::SetUpEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* file = data + 1;
    const size_t fileSize = size - 1;

    StiImage image;
    memset(&image, 0, sizeof image);
    Expected e;
    char error[256];
    if (fileSize == 0) {
        e.refusal = "cannot read the STI file";
    } else if (!sti_parse(file, fileSize, &image, error, sizeof error)) {
        e.refusal = error;
    }
    const int64_t wanted = SetPageVariable(data[0]);
    if (e.refusal.empty() && !Predict(image, wanted, &e)) {
        sti_free(&image);
        return 0;
    }

    module_host::ResetHost();
    module_host::PutFile(file, fileSize);
    Open(image, e, file);
    require(module_host::handles.live == 0, "no handle is left behind");
    require(module_host::handles.locks == module_host::handles.unlocks, "every lock has its unlock");
    sti_free(&image);
    return 0;
}
