// The header bytes the format leaves uninterpreted, per pixel form: read
// from a file, and put back into a file being written.
#include <string.h>

#include "sti.h"
#include "sti_internal.h"

namespace {

// Each pair is an offset and a length. The table order is also the packing order in
// StiPreservedHeader::bytes, so reading and applying must walk the same table. The gaps are fields
// with a meaning of their own, such as the flags at 16 and byte 44.
const StiByteRange kIndexedRanges[] = {{12, 4}, {30, 14}, {45, 3}, {52, 12}};
// Bytes 24-43 form one range here, so kept bytes replace the masks and depths the 16-bit writer
// puts there.
const StiByteRange kRgb16Ranges[] = {{12, 4}, {24, 20}, {45, 3}, {52, 12}};

const uint32_t kFlagsOffset = 16;
const uint32_t kUnpackedSizeOffset = 4;

// The form a header's flags say, as sti_parse reads them: RGB first.
int form_of(const uint8_t* header, uint32_t* form) {
    const uint32_t flags = sti_read_u32(header + kFlagsOffset);
    if (flags & STI_RGB) {
        *form = STI_FORM_RGB16;
        return 1;
    }
    if (flags & STI_INDEXED) {
        *form = STI_FORM_INDEXED;
        return 1;
    }
    return 0;
}

// Shared by the reading and the applying side. The size test comes first because the signature and
// flag reads rely on it; *form is set only on success.
int check_header(const uint8_t* file, uint64_t size, uint32_t* form, char* error, size_t capacity) {
    if (file == nullptr || size < STI_HEADER_SIZE) {
        seterr(error, capacity, "File is too short to be an STI image.");
        return 0;
    }
    if (memcmp(file, "STCI", 4) != 0) {
        seterr(error, capacity, "Not an STI file (missing STCI signature).");
        return 0;
    }
    if (!form_of(file, form)) {
        seterr(error, capacity, "STI has neither the RGB nor the INDEXED flag.");
        return 0;
    }
    return 1;
}

}  // namespace

// The returned array is static and must not be freed. An unknown form yields null with a count of
// 0, so a loop over the ranges does nothing.
const StiByteRange* sti_preserved_ranges(uint32_t form, uint32_t* count) {
    switch (form) {
        case STI_FORM_INDEXED:
            *count = sizeof kIndexedRanges / sizeof kIndexedRanges[0];
            return kIndexedRanges;
        case STI_FORM_RGB16:
            *count = sizeof kRgb16Ranges / sizeof kRgb16Ranges[0];
            return kRgb16Ranges;
        default:
            *count = 0;
            return nullptr;
    }
}

// Gives 4 + 14 + 3 + 12 = 33 for the indexed form, 4 + 20 + 3 + 12 = 39 for 16-bit RGB and 0 for
// an unknown form.
uint32_t sti_preserved_byte_count(uint32_t form) {
    uint32_t count = 0;
    const StiByteRange* ranges = sti_preserved_ranges(form, &count);
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += ranges[i].length;
    return total;
}

int sti_read_preserved_header(const uint8_t* file, uint64_t size, StiPreservedHeader* kept, char* error,
                              size_t errorCapacity) {
    // Clearing first leaves *kept all zero on failure, and leaves unpackedSize 0 for the RGB form,
    // which never sets it.
    memset(kept, 0, sizeof *kept);
    uint32_t form = 0;
    if (!check_header(file, size, &form, error, errorCapacity)) return 0;
    kept->form = form;
    // The form bits are left out because the file being written supplies its own;
    // sti_apply_preserved_header refuses kept flags that contain them.
    kept->flags = sti_read_u32(file + kFlagsOffset) & ~STI_FORM_FLAGS;
    if (form == STI_FORM_INDEXED) kept->unpackedSize = sti_read_u32(file + kUnpackedSizeOffset);
    uint32_t count = 0;
    const StiByteRange* ranges = sti_preserved_ranges(form, &count);
    uint8_t* o = kept->bytes;
    // Packs the ranges back to back. For the indexed form, file bytes 12-15 land at 0-3, 30-43 at
    // 4-17, 45-47 at 18-20 and 52-63 at 21-32.
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(o, file + ranges[i].offset, ranges[i].length);
        o += ranges[i].length;
    }
    return 1;
}

int sti_apply_preserved_header(const StiPreservedHeader* kept, uint8_t* file, uint64_t size, char* error,
                               size_t errorCapacity) {
    uint32_t form = 0;
    // The form is read from the file itself, so its signature and flags must be written before
    // this call.
    if (!check_header(file, size, &form, error, errorCapacity)) return 0;
    // The two forms split the packed bytes differently, so applying one form's bytes with the
    // other's table would scatter them to wrong offsets. This and the next check run before the
    // first write, so a refusal leaves the file as it was.
    if (kept == nullptr || kept->form != form) {
        seterr(error, errorCapacity, "The kept STI header bytes are for another pixel form.");
        return 0;
    }
    if (kept->flags & STI_FORM_FLAGS) {
        seterr(error, errorCapacity, "The kept STI flag bits would change the file's pixel form.");
        return 0;
    }
    const uint32_t flags = sti_read_u32(file + kFlagsOffset);
    // Takes the form bits from the file and the rest from the kept header. Other bits the file
    // already had are replaced, not merged.
    sti_write_u32(file + kFlagsOffset, (flags & STI_FORM_FLAGS) | kept->flags);
    if (form == STI_FORM_INDEXED) sti_write_u32(file + kUnpackedSizeOffset, kept->unpackedSize);
    uint32_t count = 0;
    const StiByteRange* ranges = sti_preserved_ranges(form, &count);
    const uint8_t* in = kept->bytes;
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(file + ranges[i].offset, in, ranges[i].length);
        in += ranges[i].length;
    }
    return 1;
}
