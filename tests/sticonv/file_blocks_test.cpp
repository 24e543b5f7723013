// The pieces of the Windows build that are plain code, run natively: the
// match of * and ?.
#include <gtest/gtest.h>

#include <string>

#include "sticonv_support.h"
#include "wildcards.h"

namespace {

TEST(Wildcards, MatchLikeWindowsPrograms) {
    const struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    } cases[] = {
        {L"*.STI", L"FLAME.STI", true},
        {L"*.STI", L"FLAME.STI.BAK", false},
        {L"R?DIO.STI", L"RADIO.STI", true},
        {L"R?DIO.STI", L"RDIO.STI", false},
        {L"A*B*C", L"AXXBYYBC", true},
        {L"A*B*C", L"AXXBYY", false},
        {L"**A", L"A", true},
        {L"*", L"", true},
        {L"?", L"", false},
        {L"\u0420*", L"\u0420\u0410\u0414\u0418\u041E.STI", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern, c.pattern + wcslen(c.pattern)) + " / " +
                     std::string(c.name, c.name + wcslen(c.name)));
        EXPECT_EQ(sticonv::matches_wildcards(c.pattern, c.name), c.matches);
    }
    EXPECT_TRUE(sticonv::has_wildcards(L"a?b"));
    EXPECT_FALSE(sticonv::has_wildcards(L"plain.sti"));
}

}  // namespace
