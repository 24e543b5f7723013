// Every case of the list (gimp_cases.txt) against what its GIMP runs
// reported: each step ran through, and the case ends as its expectations
// say.
#include <gtest/gtest.h>

#include <filesystem>

#include "report.h"

namespace gimp_test {
namespace {

using gimp_cases::Case;
using gimp_cases::Expectation;

const Report& run_report(const std::string& run) {
    if (run == "raw-loader") return Report::raw_loader();
    if (run == "edits") return Report::edits();
    return Report::get();
}

bool holds(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (text.find(part) == std::string::npos) return false;
    }
    return true;
}

// Whether the saved folder holds anything of `path`, whole or partial.
bool left_a_file(const std::string& path) {
    const std::filesystem::path saved(path);
    for (const auto& entry : std::filesystem::directory_iterator(saved.parent_path())) {
        if (entry.path().filename().string().rfind(saved.filename().string(), 0) == 0) return true;
    }
    return false;
}

void expect_outcome(const Case& c, const Expectation& e, const Report& report) {
    SCOPED_TRACE(e.kind);
    const Fields save = report.one(c.name, "save"), open = report.one(c.name, "open");
    if (e.kind == "saved") {
        EXPECT_EQ(save, (Fields{"ok"}));
    } else if (e.kind == "same-bytes") {
        EXPECT_EQ(save, (Fields{"ok"}));
        Bytes opened, saved;
        ASSERT_TRUE(sti_test::read_file(c.opened, &opened)) << c.opened;
        ASSERT_TRUE(sti_test::read_file(c.saved, &saved)) << c.saved;
        EXPECT_TRUE(saved == opened) << "not byte for byte";
    } else if (e.kind == "refused" || e.kind == "open-refused") {
        const Fields& outcome = e.kind == "refused" ? save : open;
        ASSERT_EQ(outcome.size(), 2u);
        EXPECT_EQ(outcome[0], "error");
        EXPECT_TRUE(holds(outcome[1], e.texts)) << outcome[1];
        if (e.kind == "refused") {
            EXPECT_FALSE(left_a_file(c.saved));
        }
    } else if (e.kind == "said" || e.kind == "not-said") {
        ASSERT_EQ(e.texts.size(), 1u);
        EXPECT_EQ(report.text().find(e.texts[0]) != std::string::npos, e.kind == "said") << e.texts[0];
    } else {
        ADD_FAILURE() << "no such expectation";
    }
}

TEST(GimpCases, TheListReadsAndEveryRunHasItsCases) {
    ASSERT_FALSE(session_cases().empty());
    for (const char* run : {"stock", "raw-loader", "edits"}) {
        bool any = false;
        for (const Case& c : session_cases()) any = any || c.runsIn(run);
        EXPECT_TRUE(any) << run;
    }
}

// A step that failed reports itself ("NAME|KIND|error|..."), an open only
// where the list expects it refused; a save's outcome is the list's to
// judge.
bool step_failed(const Report& report, const std::string& name, const std::string& kind) {
    for (const Fields& line : report.all(name, kind)) {
        if (!line.empty() && line[0] == "error") return true;
    }
    return false;
}

TEST(GimpCases, EveryStepRanThroughAndEveryCaseEndsAsTheListSays) {
    for (const Case& c : session_cases()) {
        for (const std::string& run : c.runs) {
            SCOPED_TRACE(c.name + " in the " + run + " run");
            const Report& report = run_report(run);
            bool refusedOpen = false;
            for (const Expectation& e : c.expectations) refusedOpen = refusedOpen || e.kind == "open-refused";
            for (const gimp_cases::Step& step : c.steps) {
                if (step.kind == "save" || (step.kind == "open" && refusedOpen)) continue;
                EXPECT_FALSE(step_failed(report, c.name, step.kind)) << step.kind;
            }
            for (const Expectation& e : c.expectations) expect_outcome(c, e, report);
        }
    }
}

}  // namespace
}  // namespace gimp_test
