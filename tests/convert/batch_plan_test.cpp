// Where a batch's files go, and the refusals of colliding outputs that
// stop it before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_plan.h"

namespace {

TEST(BatchPlan, PlacesEachFileByItsNameWithoutTheExtension) {
    const sticonv::ExportPlace deep = sticonv::place_export({"GAME/Anims/X.STI", "Anims"}, "X.STI", "OUT");
    EXPECT_EQ(deep.place, "Anims/X");
    EXPECT_EQ(deep.output, "OUT/Anims/X");
    EXPECT_EQ(deep.failure.code, sticonv::kExitOk);
    const sticonv::ExportPlace dots = sticonv::place_export({"GAME/...sti", ""}, "...sti", "OUT");
    EXPECT_EQ(dots.failure.code, sticonv::kExitRefused);
    EXPECT_EQ(dots.failure.message,
              "GAME/...sti: its name without the extension, \"..\", cannot name a folder inside OUT; rename the file");
}

TEST(BatchPlan, RefusesOutputsThatCollide) {
    const struct {
        std::vector<sticonv::BatchOutputName> outputs;
        const char* refusal;  // "" for none
    } kCases[] = {
        {{{"A/X.sti", "OUT/X"}, {"B/X.sti", "OUT/Y"}}, ""},
        {{{"A/X.sti", "OUT/X"}, {"B/X.STI", "OUT/X"}},
         "A/X.sti and B/X.STI would both be exported as OUT/X; convert them in separate commands"},
        {{{"X.sti", "OUT/X"}, {"x.STI", "OUT/x"}},
         "X.sti and x.STI would be exported as OUT/X and OUT/x, names that differ only in case, so one would "
         "overwrite the other on Windows; convert them in separate commands"},
        {{{"G/RADIO/A.sti", "OUT/RADIO/A"}, {"G/RADIO.STI", "OUT/Radio"}},
         "G/RADIO.STI and G/RADIO/A.sti would be exported as OUT/Radio and OUT/RADIO/A, the second inside the "
         "first, where import would not look for it; convert them in separate commands"},
    };
    for (const auto& c : kCases) {
        sticonv::Failure failure;
        const bool ok = sticonv::check_batch_outputs(c.outputs, "exported", "where import would not look for it",
                                                     &failure);
        EXPECT_EQ(ok, c.refusal[0] == '\0') << c.outputs[1].input;
        EXPECT_EQ(failure.message, c.refusal);
        EXPECT_EQ(failure.code, ok ? sticonv::kExitOk : sticonv::kExitUsage);
    }
}

}  // namespace
