// Runs the built host program as a separate process, as a user would.
#ifndef STI_TESTS_HOST_RUN_HOST_PROGRAM_H
#define STI_TESTS_HOST_RUN_HOST_PROGRAM_H

#include <stdlib.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

// Runs the host program with `arguments` (its output discarded natively)
// and returns its exit code, -1 when it cannot run.
inline int RunHostProgram(const std::vector<std::string>& arguments) {
    std::string command = std::string("\"") + STIHOST_PATH + "\"";
    for (const std::string& a : arguments) command += " \"" + a + "\"";
#ifdef _WIN32
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return (int)code;
#else
    int status = system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

#endif
