// Helpers shared by the codec's source files; not part of the interface.
#ifndef STI_STI_INTERNAL_H
#define STI_STI_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

// Copies `message` into the caller's error buffer, cut to capacity - 1
// characters and always NUL-terminated. Does nothing for a null buffer or
// a zero capacity.
void seterr(char* error, size_t capacity, const char* message);

inline uint16_t sti_read_u16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

inline uint32_t sti_read_u32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline void sti_write_u16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

inline void sti_write_u32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

#endif
