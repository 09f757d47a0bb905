// libFuzzer's entry: any bytes at all through the filter file's reader. A
// file it takes must be one a writer could have written.
#include "core/hrtf/FilterFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FilterFileContents contents;
    contents.source = "untouched";
    std::string error;
    if (!ParseFilterFile(data, size, contents, error)) {
        if (error.empty() || contents.source != "untouched")
            std::abort();
        return 0;
    }
    if (!hb_filter_set_valid(contents.filters) || contents.source.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
