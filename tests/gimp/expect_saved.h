// Checks of a saved file against the file it was opened from, shared by
// the GIMP tests.
#ifndef STI_TESTS_GIMP_EXPECT_SAVED_H
#define STI_TESTS_GIMP_EXPECT_SAVED_H

#include <gtest/gtest.h>

#include "report.h"

namespace gimp_test {

// Page i alike: size, offsets and indices.
inline void expect_same_page(const Parsed& original, const Parsed& saved, uint32_t i) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(saved.width(i), original.width(i));
    EXPECT_EQ(saved.height(i), original.height(i));
    EXPECT_EQ(saved.x(i), original.x(i));
    EXPECT_EQ(saved.y(i), original.y(i));
    EXPECT_EQ(saved.indices(i), original.indices(i));
}

// The palette, the application data and the header bytes no reader
// interprets alike.
inline void expect_same_facts(const Parsed& original, const Parsed& saved) {
    EXPECT_EQ(saved.palette(), original.palette());
    EXPECT_EQ(saved.appData(), original.appData());
    for (size_t i = 0; i < STI_HEADER_SIZE; ++i) {
        if (is_kept_header_byte(i)) {
            EXPECT_EQ(saved.bytes[i], original.bytes[i]) << "header byte " << i;
        }
    }
}

}  // namespace gimp_test

#endif
