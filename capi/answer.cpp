#include "capi/answer.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// An error is one block from the C allocator: this record, then its
// message. The constant below stands in when that block cannot be had;
// it is never written and never freed.
struct StiCapiError {
    const char* message;
};

namespace capi {

const char* const kOutOfMemory = "Out of memory.";

namespace {

const StiCapiError kNoMemoryError = {kOutOfMemory};

}  // namespace

void SetError(StiCapiError** error, const char* message) {
    if (error == nullptr) return;
    const size_t length = strlen(message);
    // The message is a string in this process's memory: its length, with
    // the record's and its NUL, cannot wrap.
    StiCapiError* made = (StiCapiError*)malloc(sizeof(StiCapiError) + length + 1);
    if (made == nullptr) {
        *error = const_cast<StiCapiError*>(&kNoMemoryError);
        return;
    }
    char* text = (char*)(made + 1);
    memcpy(text, message, length + 1);
    made->message = text;
    *error = made;
}

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0) return "The STI library could not word its message.";
    if ((size_t)length < sizeof buffer) return std::string(buffer, (size_t)length);
    std::string text((size_t)length, '\0');
    va_start(arguments, format);
    vsnprintf(&text[0], text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

Outcome NeedArgument(const void* pointer, const char* name) {
    if (pointer != nullptr) return Outcome();
    return Format("The %s argument is null.", name);
}

Outcome NeedArguments(std::initializer_list<Argument> arguments) {
    for (const Argument& argument : arguments) {
        if (argument.pointer == nullptr) return NeedArgument(argument.pointer, argument.name);
    }
    return Outcome();
}

}  // namespace capi

extern "C" {

STI_CAPI_API const char* sti_capi_error_message(const StiCapiError* error) {
    return error != nullptr ? error->message : "";
}

STI_CAPI_API void sti_capi_error_free(StiCapiError* error) {
    if (error == nullptr || error == &capi::kNoMemoryError) return;
    free(error);
}

}
