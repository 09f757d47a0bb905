#include "core/capture/PathJoin.h"

bool JoinPath(std::wstring_view folder, std::wstring_view name, wchar_t* out, size_t capacity)
{
    const bool separate = !folder.empty() && folder.back() != kPathSeparator;
    const size_t length = folder.size() + (separate ? 1 : 0) + name.size();
    if (capacity == 0)
        return false;
    if (length >= capacity) {
        out[0] = L'\0';
        return false;
    }
    wchar_t* at = out;
    at += folder.copy(at, folder.size());
    if (separate)
        *at++ = kPathSeparator;
    at += name.copy(at, name.size());
    *at = L'\0';
    return true;
}
