// Palette PNGs whose PLTE holds fewer colours than their indices can name,
// for the reader that cannot see indices (stb, which reads an index past
// the PLTE from palette memory it never set).
#ifndef STIHOST_PNG_SHORT_PLTE_H
#define STIHOST_PNG_SHORT_PLTE_H

#include <stdint.h>

#include <vector>

// The entries added to a short PLTE: each a colour of its own that no
// entry of the PLTE has, so that a pixel of that colour can only come from
// an index past the PLTE.
struct AddedEntries {
    uint32_t plteEntries = 0;  // the PLTE's own
    uint32_t total = 0;        // with the added ones: 2^depth
    uint8_t rgb[3 * 256] = {};
};

// When `png` is a palette PNG whose PLTE is shorter than its bit depth
// allows, the same file with the PLTE padded (its CRC made anew) in
// *padded, and true. False, changing nothing, for any other file.
bool PadShortPlte(const std::vector<uint8_t>& png, std::vector<uint8_t>* padded, AddedEntries* added);

// The index an added colour stands for; -1 for any other colour.
int AddedIndex(const AddedEntries& added, const uint8_t* rgb);

#endif
