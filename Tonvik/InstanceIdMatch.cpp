/*
 * Walks identifier and prefix in step, folding ASCII case on both sides, and stops at the first
 * difference.
 */
#include "Tonvik/InstanceIdMatch.h"

namespace {

constexpr int kMaxPrefixLength = 260;

constexpr wchar_t FoldCase(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

}  // namespace

bool MatchesHardwareIdPrefix(const wchar_t* instanceId, const wchar_t* prefix) noexcept
{
    if (instanceId == nullptr || prefix == nullptr) {
        return false;
    }
    for (int i = 0; i < kMaxPrefixLength && prefix[i] != L'\0'; ++i) {
        if (FoldCase(instanceId[i]) != FoldCase(prefix[i])) {  // a shorter identifier stops at its null
            return false;
        }
    }
    // An empty prefix skips the loop, so it matches any non-null identifier.
    return true;
}
