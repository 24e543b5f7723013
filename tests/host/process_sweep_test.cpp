// The host program under memory shortage: each command runs once as it is
// (the reference), then once for every allocation it made, with that one
// allocation failing (a preloaded allocator, counting from the start of the
// process). Every run must end normally: exit 0 with exactly the reference's
// output, or a non-zero exit code with a message. Native builds only.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "sti_builder.h"

extern char** environ;

using sti_test::Bytes;

namespace {

struct ProgramRun {
    bool exited = false;  // false: killed by a signal
    int code = -1;
    std::string errors;   // standard error
    Bytes output;         // the output file, empty when there is none
};

class ProcessSweep : public ModuleTest {
protected:
    std::string ReadText(const std::string& path) {
        Bytes bytes;
        std::string ignored;
        ReadFileBytes(path, &bytes, &ignored);
        return std::string(bytes.begin(), bytes.end());
    }

    // Runs stihost with `arguments`, allocation `failAt` failing (0: none).
    ProgramRun RunFailing(const std::vector<std::string>& arguments, const std::string& output, long failAt) {
        remove(output.c_str());
        std::vector<std::string> variables = {"LD_PRELOAD=" STI_FAIL_ALLOC_PRELOAD,
                                              "STI_FAIL_ALLOC_AT=" + std::to_string(failAt),
                                              "STI_FAIL_ALLOC_REPORT=" + dir + "/calls.txt"};
        for (char** e = environ; *e != nullptr; ++e) variables.push_back(*e);
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(&v[0]);
        envp.push_back(nullptr);
        std::vector<std::string> argv = {STIHOST_PATH, "--module", STI_MODULE_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(&a[0]);
        args.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, (dir + "/errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        ProgramRun run;
        pid_t child = 0;
        int status = 0;
        bool started = posix_spawn(&child, args[0], &files, nullptr, args.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&files);
        if (!started || waitpid(child, &status, 0) != child) return run;
        run.exited = WIFEXITED(status);
        run.code = run.exited ? WEXITSTATUS(status) : -1;
        run.errors = ReadText(dir + "/errors.txt");
        std::string ignored;
        ReadFileBytes(output, &run.output, &ignored);
        return run;
    }

    // Sweeps one command; *points receives the number of allocation points.
    void Sweep(const std::vector<std::string>& arguments, const std::string& output, long* points) {
        ProgramRun reference = RunFailing(arguments, output, 0);
        EXPECT_TRUE(reference.exited && reference.code == 0) << reference.errors;
        EXPECT_FALSE(reference.output.empty());
        const long calls = atol(ReadText(dir + "/calls.txt").c_str());
        EXPECT_GT(calls, 0);
        *points = calls;
        for (long k = 1; k <= calls + 1; ++k) {
            ProgramRun run = RunFailing(arguments, output, k);
            ASSERT_TRUE(run.exited) << "allocation " << k << ": killed by a signal; " << run.errors;
            if (run.code == 0) {
                ASSERT_EQ(run.output, reference.output) << "allocation " << k << ": success with another output";
            } else {
                ASSERT_EQ(run.errors.rfind("stihost: ", 0), 0u) << "allocation " << k << ": exit " << run.code
                                                                << " without a message: " << run.errors;
                // A failed command leaves no output behind, whole or partial.
                ASSERT_FALSE(std::filesystem::exists(output)) << "allocation " << k << ": output left";
                const std::filesystem::path out(output);
                for (const auto& entry : std::filesystem::directory_iterator(out.parent_path()))
                    ASSERT_NE(entry.path().filename().string().rfind(out.filename().string() + ".partial", 0), 0u)
                        << "allocation " << k << ": partial left";
            }
        }
    }
};

// A 5 x 4 RGBA picture, some pixels transparent.
std::string WritePicture(const std::string& path) {
    PngImage png;
    png.width = 5;
    png.height = 4;
    png.channels = 4;
    for (int i = 0; i < 20; ++i)
        png.samples.insert(png.samples.end(), {(uint8_t)(i * 12), (uint8_t)(255 - i * 7), (uint8_t)(i % 3 * 90),
                                               (uint8_t)(i % 6 == 0 ? 0 : 255)});
    std::string error;
    EXPECT_TRUE(SavePng(path, png, &error)) << error;
    return path;
}

TEST_F(ProcessSweep, OpenSaveAndEditEndCleanlyAtEveryAllocation) {
    std::string sprite = WriteFile("five.sti", sti_test::five_page_sprite());
    std::string picture = WritePicture(dir + "/picture.png");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string output;
    };
    const Case cases[] = {
        {"open", {"open", sprite, "-o", dir + "/page.png", "--page", "2"}, dir + "/page.png"},
        {"save", {"save", picture, dir + "/saved.sti"}, dir + "/saved.sti"},
        {"edit", {"edit", sprite, dir + "/edited.sti", "--page", "2", "--replace", picture}, dir + "/edited.sti"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long points = 0;
        Sweep(c.arguments, c.output, &points);
        RecordProperty(c.name, (int)points);
        if (HasFatalFailure()) return;
    }
}

}  // namespace

#endif
