// Windows only: the Windows Imaging Component's factory and an owner for
// its COM objects, shared by the PNG reader and writer and the GIF writer.
#ifndef PICTURE_WIC_H
#define PICTURE_WIC_H

#include <windows.h>
#include <wincodec.h>

#include <string>

#include "picture/bytes.h"

namespace picture {

// Holds one reference to a COM object and releases it on scope exit.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_ != nullptr) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    // For calls that hand out a new reference.
    T** out() { return &p_; }

private:
    T* p_ = nullptr;
};

// The component's factory, made once for the program (COM is set up for
// the program's one thread first). Null, with the reason, when the system
// has no component.
IWICImagingFactory* wic_factory(std::string* error);

// A failed call's reason in words: the component's own codes and the
// common ones from a table, any other as the system says it, and only
// then as its number.
std::string wic_reason(HRESULT result);

// "what: reason" for a failed call; false, for return.
bool wic_failed(HRESULT result, const char* what, std::string* error);

// A stream in memory that grows as an encoder writes to it.
bool make_memory_stream(IStream** stream, std::string* error);

// All the bytes written to a memory stream.
bool read_memory_stream(IStream* stream, Bytes* bytes, std::string* error);

}  // namespace picture

#endif
