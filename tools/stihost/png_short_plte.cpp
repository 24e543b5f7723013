/*
 * Makes indices past a short palette recognisable after decoding to colours. PadShortPlte finds
 * the PLTE, ChooseAdded fills the missing entries with colours the PLTE lacks, and the chunk is
 * rebuilt with a new length and CRC while the bytes around it are copied unchanged. The same
 * AddedEntries must then go to AddedIndex, which maps a decoded colour back to its index.
 */
#include "png_short_plte.h"

#include <string.h>

namespace {

uint32_t Read32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (24 - 8 * i));
}

uint32_t Crc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

bool InPlte(const uint8_t* plte, uint32_t entries, const uint8_t* rgb) {
    for (uint32_t i = 0; i < entries; ++i)
        if (memcmp(plte + 3 * i, rgb, 3) == 0) return true;
    return false;
}

// Colours for the added entries, distinct from each other and from the
// PLTE's: (k, 255 - k, k / 7) for rising k, skipping the PLTE's colours.
void ChooseAdded(const uint8_t* plte, AddedEntries* added) {
    uint32_t k = 0;
    for (uint32_t i = added->plteEntries; i < added->total; ++i) {
        uint8_t rgb[3];
        // Each k below 256 gives a different red, so at most plteEntries values are skipped and k
        // stays below total; the loop therefore ends, and blue stays 0.
        do {
            rgb[0] = (uint8_t)k;
            rgb[1] = (uint8_t)(255 - (k & 0xFF));
            rgb[2] = (uint8_t)(k >> 8);
            ++k;
        } while (InPlte(plte, added->plteEntries, rgb));
        memcpy(added->rgb + 3 * i, rgb, 3);
    }
    memcpy(added->rgb, plte, 3 * (size_t)added->plteEntries);
}

}  // namespace

bool PadShortPlte(const std::vector<uint8_t>& png, std::vector<uint8_t>* padded, AddedEntries* added) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 + 25 || memcmp(png.data(), kSignature, 8) != 0) return false;
    const uint8_t* ihdr = png.data() + 8;
    if (memcmp(ihdr + 4, "IHDR", 4) != 0 || Read32(ihdr) != 13) return false;
    const uint8_t depth = ihdr[8 + 8], colourType = ihdr[8 + 9];
    if (colourType != 3 || (depth != 1 && depth != 2 && depth != 4 && depth != 8)) return false;
    // Walk the chunks to the PLTE.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = Read32(png.data() + at);
        // Subtracting from the size, which the loop condition keeps at 12 or more past at, avoids
        // a sum that a huge length could overflow.
        if (length > png.size() - at - 12) return false;
        const uint8_t* type = png.data() + at + 4;
        if (memcmp(type, "IDAT", 4) == 0) return false;  // no PLTE before the pixels
        if (memcmp(type, "PLTE", 4) == 0) {
            if (length % 3 != 0 || length == 0 || length > 768) return false;
            added->plteEntries = length / 3;
            added->total = 1u << depth;
            // A full PLTE leaves no index past it: at depth 4, 10 colours get 6 added, 16 get
            // none.
            if (added->plteEntries >= added->total) return false;
            ChooseAdded(png.data() + at + 8, added);
            std::vector<uint8_t> chunk(8 + 3 * (size_t)added->total + 4);
            Put32(chunk.data(), 3 * added->total);
            memcpy(chunk.data() + 4, "PLTE", 4);
            memcpy(chunk.data() + 8, added->rgb, 3 * (size_t)added->total);
            // The CRC covers the type and data, not the length field: with 16 entries the chunk is
            // 60 bytes, of which 52 are summed.
            Put32(chunk.data() + chunk.size() - 4, Crc(chunk.data() + 4, chunk.size() - 8));
            padded->assign(png.begin(), png.begin() + (long)at);
            padded->insert(padded->end(), chunk.begin(), chunk.end());
            padded->insert(padded->end(), png.begin() + (long)(at + 12 + length), png.end());
            return true;
        }
        at += 12 + length;
    }
    return false;
}

int AddedIndex(const AddedEntries& added, const uint8_t* rgb) {
    // Every added colour has green 255 - red and blue 0 or 1 (ChooseAdded):
    // most pixels are told apart at once.
    if (rgb[1] != (uint8_t)(255 - rgb[0]) || rgb[2] > 1) return -1;
    // A PLTE colour such as (0, 255, 0) passes the quick test too, so only an exact match with an
    // added entry counts.
    for (uint32_t i = added.plteEntries; i < added.total; ++i)
        if (memcmp(added.rgb + 3 * i, rgb, 3) == 0) return (int)i;
    return -1;
}
