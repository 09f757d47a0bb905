// The filter file, byte for byte (every number little-endian):
//
//   "ORVF"                        magic
//   u32 version                   1
//   u32 configurations            5
//   u32 rate[5]                   Hz, in the set's order: 48000 44100 32000 96000 88200
//   u32 taps[5]                   hb_filter_set_tap_count of each
//   u32 source bytes, u32 report bytes
//   f32 taps of each configuration, one after the other
//   source, report                UTF-8, no terminator
//   u32 CRC-32 (IEEE 802.3) of every byte before it
//
// Nothing is optional and nothing may follow, so a file either is exactly
// what a writer writes or is refused.
#include "core/hrtf/FilterFile.h"

#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

constexpr uint32_t kVersion = 1;
// Adds up to 60 with five configurations: magic, version and count take 12 bytes, the two tables
// of five numbers 40, the two text lengths 8. The lengths thus sit at offsets 52 and 56, which the
// parser reaches as kHeaderBytes - 8 and - 4.
constexpr size_t kHeaderBytes = 4 + 4 + 4 + 4 * HB_FILTER_SET_CONFIGS * 2 + 4 + 4;
constexpr size_t kChecksumBytes = 4;
// A file name and a cue report are far smaller; the bounds keep a damaged
// length from asking for gigabytes.
constexpr uint32_t kMaxSourceBytes = 4096;
constexpr uint32_t kMaxReportBytes = 256 * 1024;

// Worked out at compile time, since kMaxFileBytes below is a constant built from it.
constexpr size_t TotalTaps()
{
    size_t n = 0;
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i)
        n += static_cast<size_t>(hb_filter_set_tap_count(i));
    return n;
}

// The largest size a valid file can have. ReadFilterFile holds a file to it before it allocates
// memory for the contents.
constexpr size_t kMaxFileBytes =
    kHeaderBytes + 4 * TotalTaps() + kMaxSourceBytes + kMaxReportBytes + kChecksumBytes;

// Entry i is the remainder of the byte i after eight steps, lowest bit first. Entry 128, for
// example, shifts down to 1 in seven steps, and the eighth leaves 0xEDB88320.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

// One table lookup per byte. Starting from all ones makes leading zero bytes count; with the final
// inversion, no bytes at all give 0.
uint32_t Crc32(const uint8_t* bytes, size_t size)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t ReadU32(const uint8_t* p)
{
    // Assembled by shifts, so the host's byte order and the alignment of p do not matter. Each
    // byte is widened first: a plain uint8_t would become a signed int, and a top byte of 0x80 or
    // more would be shifted into its sign. The caller makes sure that four bytes are there.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond
// U+10FFFF) without a NUL, so that every host can show it as it is.
bool IsText(const std::string& s)
{
    // Unsigned, because the range tests on c would fail for bytes from 0x80 up where char is
    // signed. An empty string passes.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c == 0)
            return false;
        if (c < 0x80)
            continue;
        int more;
        uint32_t code;
        uint32_t least;
        if ((c & 0xE0) == 0xC0) {
            // `least` is the smallest code that needs this many bytes; anything below it is an
            // overlong form. C3 A9 gives 3 << 6 | 0x29 = 0xE9 and passes, while C0 80 gives 0,
            // below 0x80, and is refused.
            more = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, code = c & 0x07, least = 0x10000;
        } else {
            // A continuation byte without a lead byte (80 to BF), or F8 and above.
            return false;
        }
        // Checked before p[i] is read, so a sequence cut off by the end of the text is refused and
        // not read past.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        p += more;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

// What a writer may write and a reader takes: the same checks both ways.
bool ContentsValid(const FilterFileContents& c, std::string& error)
{
    // The filters come first, then the lengths, then the scan of the texts, so that an overlong
    // text is refused without being scanned.
    if (!hb_filter_set_valid(c.filters)) {
        error = "a filter tap is not finite or a filter's gain is beyond what a head gives";
        return false;
    }
    if (c.source.size() > kMaxSourceBytes || c.report.size() > kMaxReportBytes) {
        error = "the source name or the cue report is too long";
        return false;
    }
    if (!IsText(c.source) || !IsText(c.report)) {
        error = "the source name or the cue report is not UTF-8 text";
        return false;
    }
    return true;
}

std::string Named(const std::filesystem::path& path, const std::string& reason)
{
    // Taken as UTF-8 and copied byte by byte, so the message does not depend on the platform's
    // narrow encoding of paths.
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end()) + ": " + reason;
}

}  // namespace

bool ParseFilterFile(const uint8_t* bytes, size_t size, FilterFileContents& out, std::string& error)
{
    // A null pointer with size 0 passes here and is refused by the next test, whose size
    // comparison comes before memcmp touches the bytes.
    if (bytes == nullptr && size != 0) {
        error = "no data";
        return false;
    }
    if (size < sizeof kFilterFileMagic || std::memcmp(bytes, kFilterFileMagic, sizeof kFilterFileMagic) != 0) {
        error = "not an Orvane filter file";
        return false;
    }
    // From here on the header fields and the checksum can be read without further bounds checks.
    if (size < kHeaderBytes + kChecksumBytes) {
        error = "truncated: " + std::to_string(size) + " bytes, shorter than the header";
        return false;
    }
    // Tested ahead of lengths and checksum, so that a file of another version is reported as that
    // and not as damaged.
    const uint32_t version = ReadU32(bytes + 4);
    if (version != kVersion) {
        error = "version " + std::to_string(version) + ", this program reads version " +
                std::to_string(kVersion);
        return false;
    }
    const uint32_t sourceBytes = ReadU32(bytes + kHeaderBytes - 8);
    const uint32_t reportBytes = ReadU32(bytes + kHeaderBytes - 4);
    // Bounded before they are added up below, so the sum cannot overflow even a 32-bit size_t.
    if (sourceBytes > kMaxSourceBytes || reportBytes > kMaxReportBytes) {
        error = "the header gives a text longer than any writer writes";
        return false;
    }
    const size_t expected =
        kHeaderBytes + 4 * TotalTaps() + sourceBytes + reportBytes + kChecksumBytes;
    // An exact match is what keeps the later reads of taps and texts inside the buffer, and it
    // fixes where the checksum lies.
    if (size != expected) {
        error = (size < expected ? "truncated: " : "trailing data: ") + std::to_string(size) +
                " bytes where the header gives " + std::to_string(expected);
        return false;
    }
    if (Crc32(bytes, size - kChecksumBytes) != ReadU32(bytes + size - kChecksumBytes)) {
        error = "checksum mismatch: the file is damaged";
        return false;
    }
    // Past the checksum, a mismatch is a writer's fault, not damage.
    if (ReadU32(bytes + 8) != HB_FILTER_SET_CONFIGS) {
        error = "the file holds another number of sample rates than this program plays";
        return false;
    }
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i) {
        // The rates start at offset 12 and the tap counts follow them, at 32 with five
        // configurations. Both must equal the engine's own tables, because the loop below takes
        // its tap counts from the engine and not from the file.
        const uint32_t rate = ReadU32(bytes + 12 + 4 * i);
        const uint32_t taps = ReadU32(bytes + 12 + 4 * HB_FILTER_SET_CONFIGS + 4 * i);
        if (rate != hb_filter_set_rates[i] || taps != static_cast<uint32_t>(hb_filter_set_tap_count(i))) {
            error = "the filters of entry " + std::to_string(i) + " (" + std::to_string(rate) +
                    " Hz, " + std::to_string(taps) + " taps) are not the engine's";
            return false;
        }
    }

    // Filled apart from `out`, which is assigned only after the last check and so keeps its old
    // contents on failure.
    FilterFileContents parsed;
    const uint8_t* p = bytes + kHeaderBytes;
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i) {
        for (int t = 0; t < hb_filter_set_tap_count(i); ++t, p += 4) {
            const uint32_t bits = ReadU32(p);
            // Copies the bit pattern; a conversion would turn the integer's value into a float.
            // NaN and infinity get through here and are left to ContentsValid.
            std::memcpy(&parsed.filters.taps[i][t], &bits, sizeof bits);
        }
    }
    parsed.source.assign(reinterpret_cast<const char*>(p), sourceBytes);
    p += sourceBytes;
    parsed.report.assign(reinterpret_cast<const char*>(p), reportBytes);
    if (!ContentsValid(parsed, error))
        return false;
    out = std::move(parsed);
    return true;
}

bool ReadFilterFile(const std::filesystem::path& path, FilterFileContents& out, std::string& error)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // A missing file may set `ec` as well. It is let through so that the next test can report it
    // in plain words.
    if (ec && status.type() != std::filesystem::file_type::not_found) {
        error = Named(path, ec.message());
        return false;
    }
    if (!std::filesystem::exists(status)) {
        error = Named(path, "no such file");
        return false;
    }
    // Refuses folders and devices. status() follows symbolic links, so a link to a regular file is
    // accepted.
    if (!std::filesystem::is_regular_file(status)) {
        error = Named(path, "not a file");
        return false;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = Named(path, ec.message());
        return false;
    }
    if (size > kMaxFileBytes) {
        error = Named(path, "too large for a filter file (" + std::to_string(size) + " bytes)");
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // The file may change between the size query and the read: if it shrank, the read fails; if it
    // grew, peek finds another byte. An empty file passes and is refused by the parser for its
    // missing magic.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        error = Named(path, "cannot be read whole");
        return false;
    }
    std::string reason;
    if (!ParseFilterFile(bytes.data(), bytes.size(), out, reason)) {
        error = Named(path, reason);
        return false;
    }
    return true;
}

bool WriteFilterFile(const std::filesystem::path& path, const FilterFileContents& contents, std::string& error)
{
    std::string reason;
    // Checked before any file is created, so refused contents leave the disk as it was.
    if (!ContentsValid(contents, reason)) {
        error = Named(path, "not written: " + reason);
        return false;
    }
    // The fields must be appended in just the order in which ParseFilterFile reads them, since it
    // finds them by offset.
    std::vector<uint8_t> bytes(kFilterFileMagic, kFilterFileMagic + sizeof kFilterFileMagic);
    PutU32(bytes, kVersion);
    PutU32(bytes, HB_FILTER_SET_CONFIGS);
    for (uint32_t rate : hb_filter_set_rates)
        PutU32(bytes, rate);
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i)
        PutU32(bytes, static_cast<uint32_t>(hb_filter_set_tap_count(i)));
    PutU32(bytes, static_cast<uint32_t>(contents.source.size()));
    PutU32(bytes, static_cast<uint32_t>(contents.report.size()));
    for (int i = 0; i < HB_FILTER_SET_CONFIGS; ++i) {
        for (int t = 0; t < hb_filter_set_tap_count(i); ++t) {
            uint32_t bits;
            std::memcpy(&bits, &contents.filters.taps[i][t], sizeof bits);
            PutU32(bytes, bits);
        }
    }
    bytes.insert(bytes.end(), contents.source.begin(), contents.source.end());
    bytes.insert(bytes.end(), contents.report.begin(), contents.report.end());
    // The checksum is computed before PutU32 appends it, so it covers everything but itself.
    PutU32(bytes, Crc32(bytes.data(), bytes.size()));

    std::filesystem::path temporary = path;
    // Appended to the whole name (a.orvf becomes a.orvf.part), which keeps the temporary file in
    // the target's folder, where a rename need not copy data.
    temporary += ".part";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so it has to come before the test. The fail state
    // persists, so one test covers opening, writing and closing.
    file.close();
    if (file.fail()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        error = Named(path, "cannot be written");
        return false;
    }
    std::error_code ec;
    // Replaces an existing file in one step. If it fails, the old file stays and only the
    // temporary one is removed.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        error = Named(path, "cannot be written: " + ec.message());
        return false;
    }
    return true;
}
