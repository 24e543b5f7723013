// Matching a name against a pattern of `*` (any run of characters) and `?`
// (any one character; on Windows one UTF-16 unit), as Windows programs
// expand their own arguments.
#ifndef STICONV_WILDCARDS_H
#define STICONV_WILDCARDS_H

#include <string>

namespace sticonv {

bool has_wildcards(const std::wstring& text);

// Whether `name` matches `pattern`, both already folded to one case.
bool matches_wildcards(const std::wstring& pattern, const std::wstring& name);

}  // namespace sticonv

#endif
