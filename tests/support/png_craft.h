// Small PNG files made byte by byte, for readers' tests: any colour type,
// depth, PLTE, tRNS and header claim, the pixel rows stored uncompressed.
#ifndef STI_TESTS_HOST_PNG_CRAFT_H
#define STI_TESTS_HOST_PNG_CRAFT_H

#include <stdint.h>

#include <string>
#include <vector>

namespace png_craft {

using Bytes = std::vector<uint8_t>;

inline uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void Put32(Bytes* out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out->push_back((uint8_t)(v >> s));
}

inline void Chunk(Bytes* png, const char* type, const Bytes& data) {
    Put32(png, (uint32_t)data.size());
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png->insert(png->end(), typed.begin(), typed.end());
    Put32(png, Crc(typed.data(), typed.size()));
}

// A zlib stream of stored blocks holding `raw`.
inline Bytes Stored(const Bytes& raw) {
    Bytes z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back((uint8_t)n);
        z.push_back((uint8_t)(n >> 8));
        z.push_back((uint8_t)~n);
        z.push_back((uint8_t)(~n >> 8));
        z.insert(z.end(), raw.begin() + (long)at, raw.begin() + (long)(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32(&z, b << 16 | a);
    return z;
}

// The Adam7 passes of a picture of whole-byte pixels (`pixelBytes` each,
// rows without filter bytes), each row with its filter byte 0: the rows of
// an interlaced PNG.
inline Bytes Adam7(const Bytes& picture, uint32_t width, uint32_t height, size_t pixelBytes) {
    static const uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    Bytes rows;
    for (const auto& pass : kPasses) {
        if (pass[0] >= width || pass[1] >= height) continue;
        for (uint32_t y = pass[1]; y < height; y += pass[3]) {
            rows.push_back(0);
            for (uint32_t x = pass[0]; x < width; x += pass[2]) {
                const size_t at = ((size_t)y * width + x) * pixelBytes;
                rows.insert(rows.end(), picture.begin() + (long)at, picture.begin() + (long)(at + pixelBytes));
            }
        }
    }
    return rows;
}

// A PNG of `width` x `height` of colour type `type` at `depth`, whose rows
// (each with its filter byte 0) are `rows`; a PLTE and tRNS when given.
// `idat` replaces the compressed rows when not empty (a truncated stream).
inline Bytes Make(uint32_t width, uint32_t height, uint8_t type, uint8_t depth, const Bytes& rows,
                  const Bytes& plte = Bytes(), const Bytes& trns = Bytes(), const Bytes& idat = Bytes(),
                  bool interlaced = false) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    Put32(&ihdr, width);
    Put32(&ihdr, height);
    ihdr.insert(ihdr.end(), {depth, type, 0, 0, (uint8_t)(interlaced ? 1 : 0)});
    Chunk(&png, "IHDR", ihdr);
    if (!plte.empty()) Chunk(&png, "PLTE", plte);
    if (!trns.empty()) Chunk(&png, "tRNS", trns);
    Chunk(&png, "IDAT", idat.empty() ? Stored(rows) : idat);
    Chunk(&png, "IEND", Bytes());
    return png;
}

}  // namespace png_craft

#endif
