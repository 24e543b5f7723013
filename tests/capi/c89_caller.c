/* The interface's header as a C89 caller sees it: built with -pedantic and
 * warnings as errors, so that the header stays plain C. Nothing runs it. */
#include "capi/sti_capi.h"

int sti_capi_c89_caller(const uint8_t* data, uint64_t size);

int sti_capi_c89_caller(const uint8_t* data, uint64_t size) {
    StiCapiError* error = 0;
    StiCapiDocument* document = 0;
    StiCapiDocumentInfo info;
    int32_t answer = sti_capi_check_version(STI_CAPI_VERSION, &error);
    if (answer) answer = sti_capi_document_open(data, size, "C89.STI", &document, &error);
    if (answer) answer = sti_capi_document_info(document, &info, &error);
    sti_capi_document_free(document);
    sti_capi_error_free(error);
    return answer ? (int)info.layerCount : -1;
}
