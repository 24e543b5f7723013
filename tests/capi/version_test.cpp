// The interface version a caller checks at load, and the error calls
// every answer relies on.
#include <gtest/gtest.h>

#include "capi_test_support.h"

namespace {

TEST(CapiVersion, TheLibraryIsTheHeadersVersionAndRefusesAnother) {
    EXPECT_EQ(Capi().version(), STI_CAPI_VERSION);
    EXPECT_EQ(SAID(Capi().check_version(STI_CAPI_VERSION, e)), "");
    EXPECT_EQ(SAID(Capi().check_version(STI_CAPI_VERSION + 1, e)),
              "The STI library implements interface version " + std::to_string(STI_CAPI_VERSION) +
                  "; the caller needs version " + std::to_string(STI_CAPI_VERSION + 1) + ".");
    EXPECT_EQ(SAID(Capi().check_version(0, e)),
              "The STI library implements interface version " + std::to_string(STI_CAPI_VERSION) +
                  "; the caller needs version 0.");
}

TEST(CapiVersion, ACallWithoutAnErrorArgumentStillAnswers) {
    EXPECT_EQ(Capi().check_version(STI_CAPI_VERSION, nullptr), 1);
    EXPECT_EQ(Capi().check_version(STI_CAPI_VERSION + 1, nullptr), 0);
    // The free calls take null; a null error has an empty message.
    Capi().error_free(nullptr);
    Capi().bytes_free(nullptr);
    Capi().file_free(nullptr);
    Capi().writer_free(nullptr);
    EXPECT_STREQ(Capi().error_message(nullptr), "");
}

}  // namespace
