#include "salvage.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "app_records.h"
#include "sti_manifest.h"
#include "page_limits.h"

namespace sticonv {

namespace {

// A tiny file can record gigabytes of application data; salvage writes no
// more zeros in its place than a page of the largest size takes in memory.
const uint64_t kMaxSalvageZeros = kMaxPagePixels;

// Lists of numbers longer than this end in "and N more", so that one line
// stays a line whatever the file claims.
const size_t kMaxRangesShown = 20;

// Whether an ETRLE page's stream is in the file and decodes. A page past
// the size limit is left to the export, which refuses it by its size.
PageSalvage judge_page(const ParsedSti& sti, uint32_t index) {
    const PageEntry page = page_entry(sti, index);
    if (page.empty()) return PageSalvage::kKept;
    if (!page_whole(sti, index)) return PageSalvage::kCutShort;
    if (!check_page_size(page.width, page.height).empty()) return PageSalvage::kKept;
    // At most kMaxPagePixels: fits size_t.
    const size_t count = (size_t)page.width * page.height;
    Bytes indices(count), mask(count);
    return sti_decode_sub(&sti.image, index, indices.data(), mask.data(), nullptr, 0) ? PageSalvage::kKept
                                                                                       : PageSalvage::kBroken;
}

// The recorded application data: the whole records the file holds, then
// zeros.
bool fill_app_data(ParsedSti* sti, const std::string& path, Failure* failure) {
    StiImage& image = sti->image;
    const StiCutShort& cut = sti->cut;
    if (cut.appBytesHeld == cut.appDataSize) return true;
    const uint32_t kept = cut.appBytesHeld / kAppRecordSize * kAppRecordSize;
    if (cut.appDataSize - kept > kMaxSalvageZeros)
        return fail(failure, kExitRefused,
                    path + ": the application data lacks " + std::to_string(cut.appDataSize - kept) +
                        " bytes, more than salvage writes as zeros (" + std::to_string(kMaxSalvageZeros) + ")");
    // appDataSize > appBytesHeld >= 0: the block is not empty.
    uint8_t* block = (uint8_t*)malloc(cut.appDataSize);
    if (block == nullptr) return fail(failure, kExitIo, path + ": out of memory");
    if (kept != 0) memcpy(block, image.appData, kept);
    memset(block + kept, 0, cut.appDataSize - kept);
    free(image.appData);
    image.appData = block;
    image.appDataSize = cut.appDataSize;
    return true;
}

// "1-2, 5" of ascending numbers.
std::string ranges(const std::vector<uint32_t>& numbers) {
    std::string text;
    size_t shown = 0;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (shown == kMaxRangesShown) return text + " and " + std::to_string(numbers.size() - i) + " more";
        if (shown++ != 0) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

// "pages 1-2 of 3 (cut short)"; `total` 0 leaves out the "of".
std::string pages_text(const std::vector<uint32_t>& pages, uint32_t total, const char* why) {
    const std::string of = total != 0 ? " of " + std::to_string(total) : std::string();
    return (pages.size() == 1 ? "page " : "pages ") + ranges(pages) + of + " (" + why + ")";
}

// The lost ETRLE pages, or "".
std::string lost_pages(const ParsedSti& sti) {
    std::vector<uint32_t> cut, broken;
    for (uint32_t i = 0; i < sti.salvage.size(); ++i) {
        if (sti.salvage[i] == PageSalvage::kCutShort) cut.push_back(i);
        if (sti.salvage[i] == PageSalvage::kBroken) broken.push_back(i);
    }
    if (cut.empty() && broken.empty()) return std::string();
    const uint32_t total = page_count(sti);
    std::string text;
    if (!cut.empty()) text = pages_text(cut, total, "cut short");
    const char* fault = broken.size() == 1 ? "does not decode" : "do not decode";
    if (!broken.empty()) text += text.empty() ? pages_text(broken, total, fault) : " and " + pages_text(broken, 0, fault);
    const bool one = cut.size() + broken.size() == 1;
    return text + (one ? ", written as a transparent page of its size" : ", written as transparent pages of their size");
}

// The picture's lost pixels, or "".
std::string lost_pixels(const ParsedSti& sti) {
    const uint64_t pixels = (uint64_t)sti.image.width * sti.image.height;
    const uint64_t held = sti_picture_pixels_held(&sti.image);
    if (held == pixels) return std::string();
    return std::to_string(pixels - held) + " of " + std::to_string(pixels) +
           (sti.kind == StiKind::kRgb16 ? " pixels, written black" : " pixels, written as index 0");
}

// The application data's lost records, or "".
std::string lost_records(const ParsedSti& sti) {
    const StiCutShort& cut = sti.cut;
    if (cut.appBytesHeld == cut.appDataSize) return std::string();
    const uint32_t first = cut.appBytesHeld / kAppRecordSize;
    if (sti.kind == StiKind::kIndexedEtrle && app_data_per_page(cut.appDataSize, page_count(sti))) {
        std::vector<uint32_t> pages;
        for (uint32_t i = first; i < page_count(sti); ++i) pages.push_back(i);
        return std::string("the application data record") + (pages.size() == 1 ? " of page " : "s of pages ") +
               ranges(pages) + ", written as zeros";
    }
    return std::to_string(cut.appDataSize - first * kAppRecordSize) + " of " + std::to_string(cut.appDataSize) +
           " bytes of application data, written as zeros";
}

}  // namespace

bool prepare_salvage(ParsedSti* sti, const std::string& path, Failure* failure) {
    sti->salvaging = true;
    if (sti->kind == StiKind::kIndexedEtrle) {
        sti->salvage.resize(page_count(*sti));
        for (uint32_t i = 0; i < page_count(*sti); ++i) sti->salvage[i] = judge_page(*sti, i);
    }
    return fill_app_data(sti, path, failure);
}

std::string salvage_line(const ParsedSti& sti, const std::string& path) {
    std::vector<std::string> lost;
    for (const std::string& part : {lost_pages(sti), sti.kind == StiKind::kIndexedEtrle ? "" : lost_pixels(sti),
                                    lost_records(sti)})
        if (!part.empty()) lost.push_back(part);
    const StiCutShort& cut = sti.cut;
    std::string line;
    if (cut.heldSize < cut.recordedSize) {
        const uint64_t missing = cut.recordedSize - cut.heldSize;
        line = "the file ends " + std::to_string(missing) + (missing == 1 ? " byte" : " bytes") + " short (" +
               std::to_string(cut.heldSize) + " of " + std::to_string(cut.recordedSize) + " bytes)";
    }
    if (line.empty() && lost.empty()) return std::string();
    if (lost.empty()) return path + ": " + line + "; every page is whole";
    line += line.empty() ? "lost: " : "; lost: ";
    for (size_t i = 0; i < lost.size(); ++i) line += (i == 0 ? "" : "; ") + lost[i];
    return path + ": " + line;
}

}  // namespace sticonv
