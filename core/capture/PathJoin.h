// Joins a folder and a file name with the platform's separator, into a
// caller's fixed buffer, never truncating.
#pragma once

#include <cstddef>
#include <string_view>

#ifdef _WIN32
inline constexpr wchar_t kPathSeparator = L'\\';
// MAX_PATH, terminating null included, the limit PathAppendW works to.
inline constexpr size_t kMaxJoinedPath = 260;
#else
inline constexpr wchar_t kPathSeparator = L'/';
inline constexpr size_t kMaxJoinedPath = 4096;
#endif

// Writes folder + separator + name (no separator added when the folder is
// empty or already ends in one) and a terminating null into `out`. Gives false,
// leaving `out` an empty string, when the result with its null does not fit in
// `capacity` characters.
bool JoinPath(std::wstring_view folder, std::wstring_view name, wchar_t* out, size_t capacity);
