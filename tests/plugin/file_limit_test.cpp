// The words of the file-size limit the open and the save share.
#include <gtest/gtest.h>

#include <string>

#include "plugin/file_limit.h"

namespace {

TEST(FileLimit, MessagesNameTheSizeInGroupsOfThreeDigitsAndTheLimit) {
    struct Case {
        uint64_t size;
        bool saving;
        const char* message;
    };
    const Case cases[] = {
        {536870913, false, "the STI file is 536,870,913 bytes; files up to 512 MiB open"},
        {1125045849, true, "the STI file would be 1,125,045,849 bytes; files up to 512 MiB open again"},
        {999, true, "the STI file would be 999 bytes; files up to 512 MiB open again"},
        {1000, false, "the STI file is 1,000 bytes; files up to 512 MiB open"},
        {18446744073709551615u, false, "the STI file is 18,446,744,073,709,551,615 bytes; files up to 512 MiB open"},
    };
    for (const Case& c : cases) {
        char message[128];
        FileTooLargeMessage(c.size, c.saving, message, sizeof message);
        EXPECT_EQ(std::string(message), c.message);
    }
}

}  // namespace
