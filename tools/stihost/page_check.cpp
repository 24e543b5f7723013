#include "page_check.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "commands.h"

namespace {

// The page table starts at byte 832 and has 16 bytes a page, so the entry of page 3 is at 832 + 48
// = 880.
const long kTableOffset = 64 + 768;
const long kEntrySize = 16;
// Both bits must be set for a file to count as having a table, hence the comparison with the whole
// mask rather than a test for non-zero.
const uint32_t kIndexedEtrle = 0x08 | 0x20;
const uint32_t kRgb = 0x04;

uint32_t U32(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}
uint16_t U16(const uint8_t* at) { return (uint16_t)(at[0] | (at[1] << 8)); }

// A page number of decimal digits; values past any table count as 65536.
bool ParsePage(const char* text, uint32_t* page) {
    if (text == nullptr || *text == '\0') return false;
    uint32_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (uint32_t)(*c - '0');
        // Clamping at each digit keeps the sum from wrapping: 4294967296 would otherwise become
        // page 0. Page counts are 16-bit, so 65536 is past every table.
        if (value > 65536) value = 65536;
    }
    *page = value;
    return true;
}

bool ReadAt(FILE* file, long offset, uint8_t* bytes, size_t count) {
    return fseek(file, offset, SEEK_SET) == 0 && fread(bytes, 1, count, file) == count;
}

std::string PageCount(const std::string& path, uint32_t count) {
    if (count == 0) return path + " has no pages";
    if (count == 1) return path + " has 1 page (0)";
    return path + " has " + std::to_string(count) + " pages (0 to " + std::to_string(count - 1) + ")";
}

}  // namespace

PageCheck CheckPageArgument(const std::string& path, const char* page, std::string* error) {
    uint32_t wanted = 0;
    if (!ParsePage(page, &wanted)) {
        *error = std::string("--page needs a page number (0, 1, ...), not \"") + (page ? page : "") + "\"";
        return PageCheck::notANumber;
    }
    FILE* file = fopen(path.c_str(), "rb");
    // The check has no verdict on a file it cannot open; opening it for the command itself comes
    // later.
    if (file == nullptr) return PageCheck::ok;
    uint8_t header[64];
    PageCheck verdict = PageCheck::ok;
    if (ReadAt(file, 0, header, sizeof header) && memcmp(header, "STCI", 4) == 0) {
        uint32_t flags = U32(header + 16);
        bool table = (flags & kRgb) == 0 && (flags & kIndexedEtrle) == kIndexedEtrle;
        uint32_t count = table ? U16(header + 28) : 1;
        uint8_t entry[16];
        // This test comes first so that the entry read below is one the table claims to have. An
        // entry that cannot be read leaves the verdict at ok.
        if (wanted >= count) {
            *error = PageCount(path, count) + "; there is no page " + page;
            verdict = PageCheck::missing;
        } else if (table && ReadAt(file, kTableOffset + kEntrySize * (long)wanted, entry, sizeof entry) &&
                   (U16(entry + 12) == 0 || U16(entry + 14) == 0)) {
            *error = "page " + std::to_string(wanted) + " of " + path + " is empty (" + std::to_string(U16(entry + 14)) +
                     " x " + std::to_string(U16(entry + 12)) + ")";
            verdict = PageCheck::missing;
        }
    }
    fclose(file);
    return verdict;
}

// Unlike CheckPageArgument, which counts a file without a table as one page, this gives 0 for it,
// since there is nothing to choose from.
uint32_t DialogPageCount(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    uint8_t header[64];
    uint32_t count = 0;
    if (ReadAt(file, 0, header, sizeof header) && memcmp(header, "STCI", 4) == 0) {
        uint32_t flags = U32(header + 16);
        if ((flags & kRgb) == 0 && (flags & kIndexedEtrle) == kIndexedEtrle) count = U16(header + 28);
    }
    fclose(file);
    return count;
}

bool CanShowPageDialog() {
#ifdef _WIN32
    // A service or a session without a desktop has an invisible window
    // station: a dialog there would wait for ever or fail.
    USEROBJECTFLAGS flags = {};
    HWINSTA station = GetProcessWindowStation();
    if (station == nullptr || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr) ||
        (flags.dwFlags & WSF_VISIBLE) == 0)
        return false;
    // A desktop without a display (Wine with no X server) has a visible
    // station but creates no window: try one, never shown.
    HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return true;
#else
    return false;
#endif
}

bool AcceptPageArgument(const char* path, const char* page, int* exitCode) {
    if (page == nullptr) {
        const char* noUi = getenv("STI_NO_UI");
        const uint32_t count = DialogPageCount(path);
        // The order matters: the desktop is probed, which creates a window, only when the file has
        // several pages and STI_NO_UI is unset or empty.
        if (count <= 1 || (noUi != nullptr && noUi[0] != '\0') || CanShowPageDialog()) return true;
        fprintf(stderr, "stihost: %s has %u pages and no page dialog can be shown here; choose one with --page N\n",
                path, (unsigned)count);
        *exitCode = exitUsage;
        return false;
    }
    std::string error;
    PageCheck verdict = CheckPageArgument(path, page, &error);
    // From here on the two refusals differ in exit code: a malformed number is a usage error, a
    // page that is absent or empty is a refusal.
    if (verdict == PageCheck::ok) return true;
    fprintf(stderr, "stihost: %s\n", error.c_str());
    *exitCode = verdict == PageCheck::notANumber ? exitUsage : exitRefused;
    return false;
}
