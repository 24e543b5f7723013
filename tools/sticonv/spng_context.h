// Owns a libspng context; used by the PNG reader and writer only.
#ifndef STICONV_SPNG_CONTEXT_H
#define STICONV_SPNG_CONTEXT_H

#include <spng.h>

#include <memory>

namespace sticonv {

struct SpngContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

}  // namespace sticonv

#endif
