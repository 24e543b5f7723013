#include "wildcards.h"

namespace sticonv {

bool has_wildcards(const std::wstring& text) { return text.find_first_of(L"*?") != std::wstring::npos; }

bool matches_wildcards(const std::wstring& pattern, const std::wstring& name) {
    // Greedy with one point of return: the last `*` and the name position
    // it matched up to, so the match takes linear steps per `*`.
    size_t p = 0, n = 0;
    size_t star = std::wstring::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

}  // namespace sticonv
