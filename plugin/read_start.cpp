// ReadStart: the whole file into memory, parsed, one page chosen and
// decoded, the State filled for ReadContinue and for a later save.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "file_limit.h"
#include "handlers.h"
#include "joined_streams.h"
#include "log.h"
#include "page_dialog.h"
#include "platform.h"
#include "report.h"
#include "revert_snapshot.h"

namespace {

// Files are read in pieces of at most 4 MiB.
const uint32_t readPiece = 4194304;
// The largest page side the host is offered.
const int32_t maxPageSide = 30000;

const char cannotReadMessage[] = "cannot read the STI file";
const char sizeOutOfRangeMessage[] = "STI image size is out of range";
const char tooLargeToKeepMessage[] = "STI file is too large to keep its other pages";

// Reads the whole file behind `file` into a new C-allocator block. A file
// above the module's limit is left unread, with its size in *size.
bool ReadWholeFile(intptr_t file, uint8_t** block, uint64_t* size) {
    *block = nullptr;
    if (!PlatformFileSize(file, size) || *size == 0 || *size > kLargestOpenedFile) return false;
    if (!PlatformSeekStart(file)) return false;
    uint8_t* bytes = (uint8_t*)malloc((size_t)*size);
    if (bytes == nullptr) return false;
    uint64_t done = 0;
    while (done < *size) {
        uint64_t missing = *size - done;
        uint32_t want = missing < readPiece ? (uint32_t)missing : readPiece;
        uint32_t got = 0;
        if (!PlatformRead(file, bytes + done, want, &got) || got == 0) break;
        done += got;  // got <= want, so done never passes the size
    }
    if (done != *size) {
        free(bytes);
        return false;
    }
    *block = bytes;
    return true;
}

// A page number read like the C library's atoi (leading blanks, a sign,
// digits up to the first non-digit, none give 0), saturated instead of
// overflowing: anything out of int32 range is out of any table's range.
int32_t ParsePageNumber(const char* text) {
    while (isspace((unsigned char)*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        if (value <= INT32_MAX) value = value * 10 + (*text - '0');
        ++text;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

// The window that owns the page dialog: the first member of the editor's
// platform data, or 0 (the active window then owns it).
intptr_t DialogOwner(const FormatRecord* record) {
    intptr_t window = 0;
    if (record->platformData != nullptr) memcpy(&window, record->platformData, sizeof window);
    return window;
}

// Chooses the page of a multi-page file through the dialog, or through
// "STI_NO_UI" and "STI_PAGE". An open for a preview (the editor's file
// browsers) asks nothing, as "STI_NO_UI" does. False when the user
// cancelled.
bool ChoosePage(const FormatRecord* record, const StiImage* image, int32_t* page) {
    char noUi[8] = {0};
    char pageText[16] = {0};
    // Absent, empty and too long all count as empty.
    if (!PlatformGetEnv("STI_NO_UI", noUi, sizeof noUi)) noUi[0] = '\0';
    if (!PlatformGetEnv("STI_PAGE", pageText, sizeof pageText)) pageText[0] = '\0';
    if (noUi[0] == '\0' && !record->openForPreview) {
        PageDialogData data = {image, *page};
        if (RunPageDialog(&data, DialogOwner(record)) != pageDialogOk || data.page < 0) return false;
        *page = data.page;
        return true;
    }
    if (pageText[0] != '\0') {
        int32_t wanted = ParsePageNumber(pageText);
        if (wanted >= 0 && IsListedPage(image, (uint32_t)wanted)) *page = wanted;
    }
    return true;
}

// Plans the table into the State (offsets re-based into the joined block,
// which comes later) and stores the joined size. Memory shortage answers
// memFullErr; a snapshot that could not fit a host handle is refused here,
// before the page and the streams take their memory. The table serves only
// the snapshot: a host that keeps none gets none.
int16_t PlanTable(FormatRecord* record, const StiImage* image, State* state, uint64_t* joinedSize) {
    *joinedSize = 0;
    if (image->subImageCount == 0 || !CanStoreRevertSnapshot(*record)) return noErr;
    if (!PlanJoinedStreams(image, &state->subImages, joinedSize)) return memFullErr;
    state->subImageCount = image->subImageCount;
    uint64_t pixels = (uint64_t)state->width * (uint64_t)state->height;
    bool fits = RevertSnapshotSize(image->appDataSize, pixels, image->subImageCount, *joinedSize) != 0;
    return fits ? noErr : formatBadParameters;
}

// Joins the planned table's streams into one block. False when memory is
// short: a snapshot without the other pages would lose them at the next
// save.
bool CopyStreams(const StiImage* image, uint32_t joinedSize, State* state) {
    if (state->subImages == nullptr) return true;
    state->subImageData = (uint8_t*)malloc(joinedSize != 0 ? joinedSize : 1);
    if (state->subImageData == nullptr) return false;
    JoinStreams(image, state->subImages, state->subImageData);
    state->subImageDataSize = joinedSize;
    return true;
}

// False when memory is short (the snapshot would lose the block).
bool CopyAppData(const StiImage* image, State* state) {
    if (image->appDataSize == 0 || image->appData == nullptr) return true;
    state->appData = (uint8_t*)malloc(image->appDataSize);
    if (state->appData == nullptr) return false;
    memcpy(state->appData, image->appData, image->appDataSize);
    state->appDataSize = image->appDataSize;
    return true;
}

// Allocates the page buffers; false when memory is short (what was
// allocated stays in the State and goes with it).
bool AllocatePage(State* state) {
    size_t pixels = (size_t)state->width * (size_t)state->height;  // at most 30000 x 30000
    state->indices = (uint8_t*)calloc(pixels, 1);
    state->mask = (uint8_t*)calloc(pixels, 1);
    state->row = (uint8_t*)malloc((size_t)state->width);
    return state->indices != nullptr && state->mask != nullptr && state->row != nullptr;
}

// An indexed page has a fourth, opaque plane the host takes as its
// transparency; a 16-bit picture, which has no transparency, has three.
void DescribeDocument(FormatRecord* record, const State* state) {
    record->imageMode = plugInModeRGBColor;
    record->imageSize.v = (int16_t)state->height;
    record->imageSize.h = (int16_t)state->width;
    record->depth = 8;
    record->planes = state->rgb16 ? 3 : 4;
    record->imageHRes = 72 << 16;
    record->imageVRes = 72 << 16;
    record->transparencyMatting = 0;
    if (!state->rgb16 && record->transparencyPlane == -1) record->transparencyPlane = 3;
}

// A 16-bit file: its one picture, decoded to 8-bit channels, and what a
// save needs to write it back (its header and application data).
void OpenRgb16(FormatRecord* record, State* state, const StiImage* image, const uint8_t* header, int16_t* result) {
    state->width = image->width;
    state->height = image->height;
    if (state->width > maxPageSide || state->height > maxPageSide) {
        ReportError(record, result, formatBadParameters, sizeOutOfRangeMessage);
        return;
    }
    // At most 30000 x 30000 x 3.
    state->rgb = (uint8_t*)malloc(3 * (size_t)state->width * (size_t)state->height);
    state->row = (uint8_t*)malloc((size_t)state->width);
    if (state->rgb == nullptr || state->row == nullptr) {
        *result = memFullErr;
        return;
    }
    char error[256];
    if (!sti_decode_rgb565(image, state->rgb, error, sizeof error)) {
        ReportError(record, result, formatCannotRead, error);
        return;
    }
    if (!CopyAppData(image, state)) {
        *result = memFullErr;
        return;
    }
    state->rgb16 = true;
    memcpy(state->fileHeader, header, sizeof state->fileHeader);
    state->fileHeaderKept = true;
    state->headerWidth = image->width;
    state->headerHeight = image->height;
    Log("ReadStart %dx%d flags=%08x sub=%u page=%d app=%u", state->width, state->height, image->flags, 0u, 0,
        image->appDataSize);
}

// Every step after parsing; the caller releases the image.
void OpenParsed(FormatRecord* record, State* state, const StiImage* image, const uint8_t* header, int16_t* result) {
    char error[256];
    int32_t page = sti_primary_sub(image);
    if (page < 0) page = 0;
    if (image->subImageCount > 1 && !ChoosePage(record, image, &page)) {
        *result = userCanceledErr;
        return;
    }
    if (image->subImageCount == 0) {
        uint16_t width = 0, height = 0;
        sti_canvas_size(image, &width, &height);
        state->width = width;
        state->height = height;
    } else {
        // The dialog answers only with listed pages, the variables only with
        // pages inside the table, the primary page is inside it or 0.
        state->width = image->subImages[page].width;
        state->height = image->subImages[page].height;
    }
    if (state->width < 1 || state->width > maxPageSide || state->height < 1 || state->height > maxPageSide) {
        ReportError(record, result, formatBadParameters, sizeOutOfRangeMessage);
        return;
    }
    uint64_t joinedSize = 0;
    int16_t planned = PlanTable(record, image, state, &joinedSize);
    if (planned == formatBadParameters) {
        ReportError(record, result, formatBadParameters, tooLargeToKeepMessage);
        return;
    }
    if (planned != noErr || !AllocatePage(state)) {
        *result = memFullErr;
        return;
    }
    int decoded = image->subImageCount == 0
                      ? sti_decode_indexed(image, state->indices, state->mask, error, sizeof error)
                      : sti_decode_sub(image, (uint32_t)page, state->indices, state->mask, error, sizeof error);
    if (!decoded) {
        ReportError(record, result, formatCannotRead, error);
        return;
    }
    memcpy(state->palette, image->palette, sizeof state->palette);
    if (!CopyAppData(image, state) || !CopyStreams(image, (uint32_t)joinedSize, state)) {
        *result = memFullErr;
        return;
    }
    state->page = page;
    state->headerWidth = image->width;
    state->headerHeight = image->height;
    memcpy(state->fileHeader, header, sizeof state->fileHeader);
    state->fileHeaderKept = true;
    Log("ReadStart %dx%d flags=%08x sub=%u page=%d app=%u", state->width, state->height, image->flags,
        image->subImageCount, page, image->appDataSize);
}

}  // namespace

void DoReadStart(FormatRecord* record, State* state, int16_t* result) {
    *result = noErr;
    uint8_t* block = nullptr;
    uint64_t size = 0;
    if (!ReadWholeFile(record->dataFork, &block, &size)) {
        char tooLarge[128];
        if (size > kLargestOpenedFile) FileTooLargeMessage(size, false, tooLarge, sizeof tooLarge);
        ReportError(record, result, formatCannotRead, size > kLargestOpenedFile ? tooLarge : cannotReadMessage);
        return;
    }
    StiImage image;
    memset(&image, 0, sizeof image);
    char error[256];
    int parsed = sti_parse(block, size, &image, error, sizeof error);
    // A parsed file has its whole header; the image holds copies of the rest.
    uint8_t header[STI_HEADER_SIZE];
    if (parsed) memcpy(header, block, sizeof header);
    free(block);
    if (!parsed) {
        ReportError(record, result, formatCannotRead, error);
        return;
    }
    if (image.flags & STI_RGB) OpenRgb16(record, state, &image, header, result);
    else OpenParsed(record, state, &image, header, result);
    sti_free(&image);
    if (*result != noErr) return;
    DescribeDocument(record, state);
    if (!StoreRevertSnapshot(*record, *state)) *result = memFullErr;
}
