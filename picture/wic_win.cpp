#include "picture/wic.h"

namespace picture {

IWICImagingFactory* wic_factory(std::string* error) {
    static IWICImagingFactory* factory = nullptr;
    static HRESULT made = E_FAIL;
    static bool tried = false;
    if (!tried) {
        tried = true;
        made = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_FALSE and a mode already chosen both leave COM usable.
        if (SUCCEEDED(made) || made == RPC_E_CHANGED_MODE)
            made = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    (void**)&factory);
    }
    if (factory == nullptr) wic_failed(made, "cannot start the Windows Imaging Component", error);
    return factory;
}

bool wic_failed(HRESULT result, const char* what, std::string* error) {
    *error = std::string(what) + ": " + wic_reason(result);
    return false;
}

bool make_memory_stream(IStream** stream, std::string* error) {
    const HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, stream);
    return SUCCEEDED(result) || wic_failed(result, "out of memory", error);
}

bool read_memory_stream(IStream* stream, Bytes* bytes, std::string* error) {
    STATSTG stat{};
    HGLOBAL global = nullptr;
    HRESULT result = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(result)) result = GetHGlobalFromStream(stream, &global);
    if (FAILED(result)) return wic_failed(result, "cannot read the encoded picture", error);
    const uint8_t* data = (const uint8_t*)GlobalLock(global);
    if (data == nullptr) return wic_failed(HRESULT_FROM_WIN32(GetLastError()), "cannot read the encoded picture", error);
    bytes->assign(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(global);
    return true;
}

}  // namespace picture
