// How every entry of the C interface answers: 1, or 0 with an error that
// carries the failure's message. An entry's work runs inside Answer, which
// turns an empty message into success and any other into an StiCapiError,
// and keeps exceptions (a failed allocation in a container) from crossing
// the C boundary.
#ifndef CAPI_ANSWER_H
#define CAPI_ANSWER_H

#include <stdint.h>

#include <initializer_list>
#include <new>
#include <string>

#include "capi/sti_capi.h"

namespace capi {

extern const char* const kOutOfMemory;

// Empty on success, else why the call failed.
using Outcome = std::string;

// Sets *error (when error is not null) to a new error holding `message`,
// or to a constant out-of-memory error when even that cannot be had.
void SetError(StiCapiError** error, const char* message);

// The message printf would write for `format`.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// "The NAME argument is null." when `pointer` is null, else empty.
Outcome NeedArgument(const void* pointer, const char* name);

struct Argument {
    const void* pointer;
    const char* name;
};

// NeedArgument of the first null one, in the order given.
Outcome NeedArguments(std::initializer_list<Argument> arguments);

// Sets a handle the call hands out to null, before anything else, so that
// a failure never leaves the caller's old value there.
template <class Handle>
void ClearOutput(Handle** out) {
    if (out != nullptr) *out = nullptr;
}

// Runs `work` (returning an Outcome) and answers for it.
template <class Work>
int32_t Answer(StiCapiError** error, Work&& work) noexcept {
    if (error != nullptr) *error = nullptr;
    const char* fixed = nullptr;
    Outcome message;
    try {
        message = work();
        if (message.empty()) return 1;
    } catch (const std::bad_alloc&) {
        fixed = kOutOfMemory;
    } catch (...) {
        fixed = "The STI library failed unexpectedly.";
    }
    SetError(error, fixed != nullptr ? fixed : message.c_str());
    return 0;
}

}  // namespace capi

#endif
