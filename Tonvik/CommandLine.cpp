#include "Tonvik/CommandLine.h"

bool AsksToShow(const wchar_t* arguments) noexcept
{
    static constexpr wchar_t kShow[] = L"-show";
    if (arguments == nullptr) {
        return false;
    }
    for (int i = 0; kShow[i] != L'\0'; ++i) {
        wchar_t c = arguments[i];
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        if (c != kShow[i]) {  // also stops at the end of a shorter text
            return false;
        }
    }
    return true;
}
