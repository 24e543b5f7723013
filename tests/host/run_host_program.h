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

#ifdef _WIN32
// A file the child process writes its output to; invalid for none.
inline HANDLE OutputFileForChild(const std::string& path) {
    if (path.empty()) return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}
#endif

// Runs the host program with `arguments` and returns its exit code, -1
// when it cannot run. Standard output and error go to the files named by
// `outPath` and `errorsPath`, or nowhere when those are empty.
inline int RunHostProgram(const std::vector<std::string>& arguments, const std::string& outPath = std::string(),
                          const std::string& errorsPath = std::string()) {
    std::string command = std::string("\"") + STIHOST_PATH + "\"";
    for (const std::string& a : arguments) command += " \"" + a + "\"";
#ifdef _WIN32
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    HANDLE out = OutputFileForChild(outPath), errors = OutputFileForChild(errorsPath);
    const bool redirected = out != INVALID_HANDLE_VALUE || errors != INVALID_HANDLE_VALUE;
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = errors;
    }
    PROCESS_INFORMATION process;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, redirected, 0, nullptr, nullptr, &startup, &process);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return (int)code;
#else
    const std::string out = outPath.empty() ? "/dev/null" : outPath;
    const std::string errors = errorsPath.empty() ? "/dev/null" : errorsPath;
    int status = system((command + " >\"" + out + "\" 2>\"" + errors + "\"").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

#endif
