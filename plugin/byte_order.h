// Little-endian fields in byte blocks that carry no alignment: the revert
// snapshot's records.
#ifndef PLUGIN_BYTE_ORDER_H
#define PLUGIN_BYTE_ORDER_H

#include <stdint.h>

inline void PutU16(uint8_t* at, uint16_t v) {
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

inline void PutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = (uint8_t)(v >> (8 * i));
}

inline uint16_t GetU16(const uint8_t* at) { return (uint16_t)(at[0] | (at[1] << 8)); }

inline uint32_t GetU32(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

#endif
