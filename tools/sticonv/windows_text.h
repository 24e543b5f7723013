// Windows only: the program's UTF-8 text to and from the wide characters of
// the system's calls, and the system's reason for an error code.
#ifndef STICONV_WINDOWS_TEXT_H
#define STICONV_WINDOWS_TEXT_H

#include <string>

namespace sticonv {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring wide_text(const std::string& utf8);

// UTF-16 to UTF-8.
std::string utf8_text(const std::wstring& wide);

// The system's own text for a Win32 error code or an HRESULT, without its
// line break, and the number in hexadecimal when the system has no text.
std::string system_reason(unsigned long code);

}  // namespace sticonv

#endif
