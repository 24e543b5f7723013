#include "sti_source.h"

#include "page_limits.h"

namespace sticonv {

namespace {

StiKind kind_of(const StiImage& image) {
    // The parser reads RGB first, as here.
    if (image.flags & STI_RGB) return StiKind::kRgb16;
    if (image.flags & STI_ETRLE) return StiKind::kIndexedEtrle;
    return StiKind::kIndexedUncompressed;
}

// A file of one picture (16-bit, or indexed uncompressed) whose header
// claims more pixels than its pixel section holds is cut short, whatever
// size it claims; said before the size limit, which would otherwise blame
// a claim the file cannot back.
bool check_picture_data(const ParsedSti& sti, const std::string& where, Failure* failure) {
    const uint64_t bytesPerPixel = sti.kind == StiKind::kRgb16 ? 2 : 1;
    // Two u16 factors: twice the product fits in 64 bits.
    const uint64_t needed = bytesPerPixel * sti.image.width * sti.image.height;
    if (sti.image.pixelDataSize >= needed) return true;
    return fail(failure, kExitRefused,
                where + "truncated: the header's " + std::to_string(sti.image.width) + " x " +
                    std::to_string(sti.image.height) + " pixels need " + std::to_string(needed) +
                    " bytes of pixel data, the file holds " + std::to_string(sti.image.pixelDataSize));
}

// The one picture of a 16-bit or uncompressed indexed file into `pixels`
// of its size; when salvaging, from the pixels the file holds.
int decode_picture(const ParsedSti& sti, uint8_t* pixels, char* error, size_t capacity) {
    const StiImage& image = sti.image;
    if (sti.kind == StiKind::kRgb16)
        return sti.salvaging ? sti_decode_rgb565_held(&image, pixels, error, capacity)
                             : sti_decode_rgb565(&image, pixels, error, capacity);
    Bytes mask((size_t)image.width * image.height);
    return sti.salvaging ? sti_decode_indexed_held(&image, pixels, mask.data(), error, capacity)
                         : sti_decode_indexed(&image, pixels, mask.data(), error, capacity);
}

}  // namespace

const char* kind_name(StiKind kind) {
    switch (kind) {
        case StiKind::kIndexedEtrle:
            return "indexed ETRLE";
        case StiKind::kIndexedUncompressed:
            return "indexed uncompressed";
        case StiKind::kRgb16:
            return "16-bit RGB (5-6-5)";
    }
    return "";
}

bool check_file_size(const std::string& path, uint64_t size, Failure* failure) {
    return size <= kMaxStiFile || fail(failure, kExitRefused, too_large_message(path, kMaxStiFile));
}

bool parse_sti(const std::string& path, const uint8_t* data, uint64_t size, ParsedSti* sti, Failure* failure) {
    return parse_sti_cut_short(path, data, size, sti, failure) && check_whole(*sti, path, failure);
}

bool parse_sti_cut_short(const std::string& path, const uint8_t* data, uint64_t size, ParsedSti* sti,
                         Failure* failure) {
    if (!check_file_size(path, size, failure)) return false;
    char error[256] = "";
    // The parse has checked the header that the second call reads again.
    if (!sti_parse_cut_short(data, size, &sti->image, &sti->cut, error, sizeof error) ||
        !sti_read_preserved_header(data, size, &sti->header, error, sizeof error))
        return fail(failure, kExitRefused, path + ": " + error);
    sti->kind = kind_of(sti->image);
    return true;
}

bool check_whole(const ParsedSti& sti, const std::string& path, Failure* failure) {
    char error[256] = "";
    return sti_check_whole(&sti.cut, error, sizeof error) || fail(failure, kExitRefused, path + ": " + error);
}

bool page_whole(const ParsedSti& sti, uint32_t index) {
    if (sti.kind == StiKind::kIndexedEtrle) return sti_sub_stream_held(&sti.image, index) == 1;
    return sti_picture_pixels_held(&sti.image) == (uint64_t)sti.image.width * sti.image.height;
}

uint32_t page_count(const ParsedSti& sti) { return sti.kind == StiKind::kIndexedEtrle ? sti.image.subImageCount : 1; }

PageEntry page_entry(const ParsedSti& sti, uint32_t index) {
    const StiImage& image = sti.image;
    if (sti.kind != StiKind::kIndexedEtrle) return PageEntry{image.width, image.height, 0, 0};
    const StiSubImage& e = image.subImages[index];
    return PageEntry{e.width, e.height, e.preserved1, e.preserved2};
}

bool decode_page(const ParsedSti& sti, uint32_t index, const std::string& path, Bytes* pixels, Failure* failure) {
    const std::string where = path + ": page " + std::to_string(index) + ": ";
    const PageEntry page = page_entry(sti, index);
    const bool picture = sti.kind != StiKind::kIndexedEtrle;
    if (picture && !sti.salvaging && !check_picture_data(sti, where, failure)) return false;
    const std::string sizeError = check_page_size(page.width, page.height);
    if (!sizeError.empty()) return fail(failure, kExitRefused, where + sizeError);
    // At most kMaxPagePixels, so three bytes each fit size_t.
    const size_t count = (size_t)page.width * page.height;
    if (!picture && sti.salvaging && sti.salvage[index] != PageSalvage::kKept) {
        pixels->assign(count, 0);
        return true;
    }
    char error[256] = "";
    pixels->resize(sti.kind == StiKind::kRgb16 ? 3 * count : count);
    const int ok = picture ? decode_picture(sti, pixels->data(), error, sizeof error)
                           : sti_decode_sub(&sti.image, index, pixels->data(), Bytes(count).data(), error, sizeof error);
    return ok || fail(failure, kExitRefused, where + error);
}

}  // namespace sticonv
