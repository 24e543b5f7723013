#include <wincodec.h>
#include <windows.h>

#include "picture/system_text.h"
#include "picture/wic.h"

namespace picture {

namespace {

// The system may have no text for the component's own codes (Wine has
// none), so they get words here, as do the common codes its calls return.
struct Reason {
    HRESULT code;
    const char* words;
};

const Reason kReasons[] = {
    {WINCODEC_ERR_WRONGSTATE, "the Windows Imaging Component was called in the wrong state"},
    {WINCODEC_ERR_VALUEOUTOFRANGE, "a value is out of range"},
    {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, "the Windows Imaging Component does not recognise the image format"},
    {WINCODEC_ERR_UNSUPPORTEDVERSION, "the version of the image format is not supported"},
    {WINCODEC_ERR_NOTINITIALIZED, "the Windows Imaging Component was not initialised"},
    {WINCODEC_ERR_ALREADYLOCKED, "the picture is already locked"},
    {WINCODEC_ERR_PROPERTYNOTFOUND, "a metadata property is missing"},
    {WINCODEC_ERR_PROPERTYNOTSUPPORTED, "a metadata property is not supported"},
    {WINCODEC_ERR_PROPERTYSIZE, "a metadata property has the wrong size"},
    {WINCODEC_ERR_CODECPRESENT, "the codec is already present"},
    {WINCODEC_ERR_CODECNOTHUMBNAIL, "the codec has no thumbnail"},
    {WINCODEC_ERR_PALETTEUNAVAILABLE, "the picture has no palette"},
    {WINCODEC_ERR_CODECTOOMANYSCANLINES, "more rows were given than the picture has"},
    {WINCODEC_ERR_INTERNALERROR, "an internal error in the Windows Imaging Component"},
    {WINCODEC_ERR_SOURCERECTDOESNOTMATCHDIMENSIONS, "the rectangle does not match the picture's size"},
    {WINCODEC_ERR_COMPONENTNOTFOUND, "no codec for the format is installed"},
    {WINCODEC_ERR_IMAGESIZEOUTOFRANGE, "the picture is larger than the Windows Imaging Component takes"},
    {WINCODEC_ERR_TOOMUCHMETADATA, "the picture holds more metadata than fits"},
    {WINCODEC_ERR_BADIMAGE, "the image data is damaged"},
    {WINCODEC_ERR_BADHEADER, "the image header is damaged"},
    {WINCODEC_ERR_FRAMEMISSING, "the picture has no frame"},
    {WINCODEC_ERR_BADMETADATAHEADER, "a metadata header is damaged"},
    {WINCODEC_ERR_BADSTREAMDATA, "the data is damaged"},
    {WINCODEC_ERR_STREAMWRITE, "the data cannot be written"},
    {WINCODEC_ERR_STREAMREAD, "the data cannot be read"},
    {WINCODEC_ERR_STREAMNOTAVAILABLE, "the data is not available"},
    {WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT, "the pixel format is not supported"},
    {WINCODEC_ERR_UNSUPPORTEDOPERATION, "the operation is not supported"},
    {WINCODEC_ERR_INVALIDREGISTRATION, "a codec is registered wrongly"},
    {WINCODEC_ERR_COMPONENTINITIALIZEFAILURE, "a codec could not start"},
    {WINCODEC_ERR_INSUFFICIENTBUFFER, "a buffer is too small"},
    {WINCODEC_ERR_DUPLICATEMETADATAPRESENT, "metadata is present twice"},
    {WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE, "a metadata property has an unexpected type"},
    {WINCODEC_ERR_UNEXPECTEDSIZE, "a size is not the one expected"},
    {WINCODEC_ERR_INVALIDQUERYREQUEST, "a metadata query is not valid"},
    {WINCODEC_ERR_UNEXPECTEDMETADATATYPE, "a metadata block has an unexpected type"},
    {WINCODEC_ERR_REQUESTONLYVALIDATMETADATAROOT, "a metadata request is valid only at the root"},
    {WINCODEC_ERR_INVALIDQUERYCHARACTER, "a metadata query holds a character it may not"},
    {WINCODEC_ERR_WIN32ERROR, "a system call failed"},
    {WINCODEC_ERR_INVALIDPROGRESSIVELEVEL, "the progressive level is not valid"},
    {HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW), "a size is too large to compute"},
    {E_FAIL, "the operation failed"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_INVALIDARG, "an argument is not valid"},
    {E_NOTIMPL, "the operation is not implemented"},
    {E_ABORT, "the operation was aborted"},
    {E_ACCESSDENIED, "access is denied"},
    {E_POINTER, "a pointer is not valid"},
    {E_UNEXPECTED, "an unexpected failure"},
    {E_NOINTERFACE, "the interface is not supported"},
    {REGDB_E_CLASSNOTREG, "the Windows Imaging Component is not installed"},
    {CO_E_NOTINITIALIZED, "COM is not initialised"},
};

}  // namespace

std::string wic_reason(HRESULT result) {
    for (const Reason& reason : kReasons)
        if (reason.code == result) return reason.words;
    return system_text((unsigned long)result);
}

}  // namespace picture
