#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "program_environment.h"
#include "wildcards.h"
#include "windows_text.h"

namespace sticonv {

namespace {

std::wstring folded(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(&text[0], (DWORD)text.size());
    return text;
}

// The names in `argument`'s folder that match its last part, each with the
// folder as typed in front; empty when none does.
std::vector<std::wstring> expand(const std::wstring& argument) {
    const size_t cut = argument.find_last_of(L"\\/:");
    const std::wstring folder = cut == std::wstring::npos ? L"" : argument.substr(0, cut + 1);
    const std::wstring pattern = folded(argument.substr(folder.size()));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (matches_wildcards(pattern, folded(name))) names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    for (std::wstring& name : names) name = folder + name;
    return names;
}

}  // namespace

std::vector<std::string> command_line_arguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = wide[i];
        const size_t cut = argument.find_last_of(L"\\/:");
        const std::wstring last = cut == std::wstring::npos ? argument : argument.substr(cut + 1);
        const std::vector<std::wstring> names = has_wildcards(last) ? expand(argument) : std::vector<std::wstring>();
        if (names.empty()) arguments.push_back(utf8_text(argument));
        for (const std::wstring& name : names) arguments.push_back(utf8_text(name));
    }
    LocalFree(wide);
    return arguments;
}

namespace {

UINT g_consoleCodePage = 0;  // the console's code page before prepare_output; 0 when untouched

void restore_console() { SetConsoleOutputCP(g_consoleCodePage); }

}  // namespace

// Standard output and error in binary mode, so that text and redirected
// output (info --json > FILE) have LF line ends as on every other system;
// the console shows them alike. The console's code page outlives the
// program, so it is put back at exit.
void prepare_output() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    g_consoleCodePage = GetConsoleOutputCP();
    if (g_consoleCodePage != 0 && g_consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) atexit(restore_console);
}

bool errors_on_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace sticonv
