// The GIMP 3 tests' main: when the GIMP 3 session could not run here (not
// root, no debootstrap: its result file says "skipped: REASON"), every test
// is skipped with that reason, so that CTest reports them skipped, never
// passed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class SessionSkipped : public ::testing::Environment {
public:
    void SetUp() override {
        std::ifstream in(std::string(STI_GIMP_WORK) + "/session-result");
        std::string result;
        std::getline(in, result);
        if (result.rfind("skipped", 0) == 0) GTEST_SKIP() << "GIMP 3 session " << result;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SessionSkipped);
    return RUN_ALL_TESTS();
}
