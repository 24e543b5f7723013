// Windows only: the system's own text for a Win32 error code or an
// HRESULT, as the picture layer's messages and the converter's give it.
#ifndef PICTURE_SYSTEM_TEXT_H
#define PICTURE_SYSTEM_TEXT_H

#include <string>

namespace picture {

// UTF-8, without its line break; the number in hexadecimal when the system
// has no text for it.
std::string system_text(unsigned long code);

}  // namespace picture

#endif
