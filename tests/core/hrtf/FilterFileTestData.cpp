/*
 * Builds the sample contents and their bytes for the tests, and repairs the checksum of bytes a
 * test has changed.
 */
#include "tests/core/hrtf/FilterFileTestData.h"

#include <filesystem>
#include <fstream>
#include <iterator>

FilterFileContents SampleFilterFile(float gain)
{
    FilterFileContents c;
    hb_builtin_filter_set(&c.filters);
    for (auto& config : c.filters.taps)
        for (float& tap : config)
            tap *= gain;
    c.source = "listener-42.sofa";
    c.report = "interaural time difference at 30\xC2\xB0: 262 \xC2\xB5s (measured 259 \xC2\xB5s)\n";
    return c;
}

// Goes through a real file, so the bytes are the writer's own. Returns an empty vector if the
// write is refused.
std::vector<uint8_t> FilterFileBytes(const FilterFileContents& contents)
{
    const std::filesystem::path path = "filter-file-bytes.orvf";
    std::string error;
    if (!WriteFilterFile(path, contents, error))
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Windows does not remove a file that is still open here.
    in.close();
    std::filesystem::remove(path);
    return bytes;
}

// Computes the reflected CRC-32 of all but the last four bytes and stores it there, lowest byte
// first. `bytes` must hold at least four.
void ResealFilterFile(std::vector<uint8_t>& bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i + 4 < bytes.size(); ++i) {
        c ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k)
        bytes[bytes.size() - 4 + k] = static_cast<uint8_t>(c >> (8 * k));
}
