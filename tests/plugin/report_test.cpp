// Reporting a failure: the editor shows errorString only for
// errReportString, so a message goes there with that result, while the log
// keeps the failure's own code; without an errorString the code stays.
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "plugin/report.h"

using namespace fake_host;

namespace {

TEST(ReportError, MessageGoesToTheUserWithErrReportString) {
    std::string dir = PrivateDirectory();
    const std::string longMessage(300, 'm');
    struct Case {
        int16_t code;
        bool errorString;
        const char* message;
        int16_t result;
        std::string shown;
    };
    const Case cases[] = {
        {formatCannotRead, true, "STI is not indexed.", errReportString, "STI is not indexed."},
        {formatBadParameters, true, "image size is out of range for STI", errReportString,
         "image size is out of range for STI"},
        {dskFulErr, true, "cannot write the STI file", errReportString, "cannot write the STI file"},
        {formatCannotRead, true, longMessage.c_str(), errReportString, std::string(255, 'm')},
        {formatCannotRead, false, "STI is not indexed.", formatCannotRead, ""},
        {dskFulErr, false, "cannot write the STI file", dskFulErr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.errorString ? " with errorString" : " without"));
        ClearLog(dir);
        TestRecord t;
        if (!c.errorString) t.record.errorString = nullptr;
        int16_t result = 0;
        ReportError(&t.record, &result, c.code, c.message);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(t.Message(), c.shown);
        EXPECT_EQ(LogText(dir), "ERROR " + std::to_string(c.code) + ": " + c.message + "\r\n");
    }
}

}  // namespace
