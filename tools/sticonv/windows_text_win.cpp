#include "windows_text.h"

#include <windows.h>

#include "picture/system_text.h"

namespace sticonv {

std::wstring wide_text(const std::string& utf8) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return std::wstring();
    // Never more wide characters than bytes.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &wide[0], n);
    return wide;
}

std::string utf8_text(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

std::string system_reason(unsigned long code) { return picture::system_text(code); }

}  // namespace sticonv
