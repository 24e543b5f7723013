// The Windows build's words for a failed call of the Imaging Component:
// its own codes and the common ones from the layer's table, any other as
// the system says it, and only a code nobody has words for as its number.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <string>

#include "picture/wic.h"

namespace {

TEST(WicReasons, FailuresAreSaidInWords) {
    const struct {
        HRESULT code;
        const char* message;
    } cases[] = {
        {WINCODEC_ERR_UNKNOWNIMAGEFORMAT,
         "damaged PNG: the Windows Imaging Component does not recognise the image format"},
        {WINCODEC_ERR_BADIMAGE, "damaged PNG: the image data is damaged"},
        {E_OUTOFMEMORY, "damaged PNG: out of memory"},
        {(HRESULT)0x8898FFFF, "damaged PNG: error 0x8898FFFF"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(picture::wic_failed(c.code, "damaged PNG", &error));
        EXPECT_EQ(error, c.message);
    }
    // Not in the table: the system's own text, on one line.
    const std::string system = picture::wic_reason(HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_FALSE(system.empty());
    EXPECT_EQ(system.find("0x"), std::string::npos) << system;
    EXPECT_EQ(system.find_first_of("\r\n"), std::string::npos) << system;
}

}  // namespace
#endif
