/*
 * Tests how a filter file is written, parsed, read from disk and told apart from other listener
 * files. The tests start from SampleFilterFile, turn it into bytes or a file, often spoil one
 * thing, and check the result, the error text and that contents already held stay as they were.
 * Different gains keep old and new contents distinguishable. Files are made in the working
 * directory under fixed names and removed at the end of each test.
 */
#include "core/hrtf/FilterFile.h"
#include "core/hrtf/ListenerFileKind.h"
#include "tests/core/hrtf/FilterFileTestData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Offsets of the fixed header fields, as a writer lays them out.
constexpr size_t kVersionAt = 4;
constexpr size_t kCountAt = 8;
// Five rates of four bytes each fill bytes 12 to 31, and five tap counts fill bytes 32 to 51.
constexpr size_t kRatesAt = 12;
constexpr size_t kTapCountsAt = 32;
constexpr size_t kSourceBytesAt = 52;
constexpr size_t kReportBytesAt = 56;
// The 831 taps of four bytes end at byte 3384, where the source text starts; the report follows
// directly, and the checksum is the last four bytes.
constexpr size_t kTapsAt = 60;

// Overwrites four bytes in place, lowest byte first: 22050, or 0x5622, becomes 22 56 00 00. The
// vector must already reach to at + 4.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The filters are compared as raw bytes, so a tap that came back as -0.0 instead of 0.0 would
// count as a change.
bool SameContents(const FilterFileContents& a, const FilterFileContents& b)
{
    return std::memcmp(&a.filters, &b.filters, sizeof a.filters) == 0 && a.source == b.source &&
           a.report == b.report;
}

// Bypasses WriteFilterFile and its checks, so that a test can put damaged or foreign bytes on
// disk.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(FilterFile, WhatIsWrittenReadsBackExactly)
{
    const FilterFileContents written = SampleFilterFile();
    const fs::path path = "round-trip.orvf";
    std::string error;
    ASSERT_TRUE(WriteFilterFile(path, written, error)) << error;
    // A finished write must not leave its .part file behind.
    EXPECT_FALSE(fs::exists("round-trip.orvf.part"));
    FilterFileContents read;
    ASSERT_TRUE(ReadFilterFile(path, read, error)) << error;
    EXPECT_TRUE(SameContents(read, written));

    // A second write replaces the first whole.
    FilterFileContents shorter = SampleFilterFile(0.5f);
    // Empty texts are allowed. They make this file 79 bytes shorter than the first, so a leftover
    // tail of the old file would show up as trailing data.
    shorter.report = "";
    shorter.source = "";
    ASSERT_TRUE(WriteFilterFile(path, shorter, error)) << error;
    // `read` still holds the first file's texts, so this also checks that empty ones replace them.
    ASSERT_TRUE(ReadFilterFile(path, read, error)) << error;
    EXPECT_TRUE(SameContents(read, shorter));
    fs::remove(path);
}

TEST(FilterFile, TheBytesAreTheDocumentedLayout)
{
    const FilterFileContents c = SampleFilterFile();
    const std::vector<uint8_t> bytes = FilterFileBytes(c);
    // 60 + 3324 + 16 + 63 + 4 makes 3467 bytes for the sample.
    ASSERT_EQ(bytes.size(), kTapsAt + 4 * 831 + c.source.size() + c.report.size() + 4);
    EXPECT_EQ(std::memcmp(bytes.data(), "ORVF\x01\x00\x00\x00\x05\x00\x00\x00", 12), 0);
    EXPECT_EQ(bytes[kRatesAt], 0x80);  // 48000 = 0xBB80
    EXPECT_EQ(bytes[kRatesAt + 1], 0xBB);
    EXPECT_EQ(bytes[kTapCountsAt], 124);
    float first;
    std::memcpy(&first, bytes.data() + kTapsAt, 4);
    EXPECT_EQ(first, c.filters.taps[0][0]);
    // The sample's source name is 16 bytes long and is stored without a terminator; only the
    // length in the header says where it ends.
    EXPECT_EQ(std::string(bytes.begin() + kTapsAt + 4 * 831, bytes.begin() + kTapsAt + 4 * 831 + 16),
              c.source);
}

// One way to spoil a good file: `apply` edits the bytes in place and may change their number.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* reason;  // a part of the error
};

TEST(FilterFile, EveryDamageIsRefusedWithItsReasonAndLeavesTheOutputAlone)
{
    // Wraps a change so that the checksum is put right after it; otherwise the checksum error
    // could hide the reason under test. `change` is captured by copy because the returned function
    // outlives the argument.
    const auto resealed = [](std::function<void(std::vector<uint8_t>&)> change) {
        return [change](std::vector<uint8_t>& b) {
            change(b);
            ResealFilterFile(b);
        };
    };
    // The cases also pin the order of the checks. Wrong versions, wrong sizes and overlong texts
    // are not resealed, yet must be reported by their own reasons and not as a checksum error. A
    // source length of 0xFFFFFFF0 must be refused as too long before it counts towards the file's
    // size. Offsets pick single entries: kRatesAt + 8 is the third rate, entry 2, and b.size() - 5
    // is the report's last byte, just before the checksum.
    const Damage damages[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "not an Orvane filter file"},
        {"three bytes", [](std::vector<uint8_t>& b) { b.resize(3); }, "not an Orvane filter file"},
        {"another magic", [](std::vector<uint8_t>& b) { b[0] = 'R'; }, "not an Orvane filter file"},
        {"a header cut short", [](std::vector<uint8_t>& b) { b.resize(kTapsAt - 1); }, "truncated"},
        {"cut within the taps", [](std::vector<uint8_t>& b) { b.resize(kTapsAt + 100); }, "truncated"},
        {"the last byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }, "truncated"},
        {"a byte appended", [](std::vector<uint8_t>& b) { b.push_back(0); }, "trailing data"},
        {"version 2", [](std::vector<uint8_t>& b) { PutU32(b, kVersionAt, 2); }, "version 2"},
        {"version 0", [](std::vector<uint8_t>& b) { PutU32(b, kVersionAt, 0); }, "version 0"},
        {"a flipped tap bit", [](std::vector<uint8_t>& b) { b[kTapsAt + 7] ^= 0x10; }, "checksum"},
        {"a flipped checksum bit", [](std::vector<uint8_t>& b) { b.back() ^= 0x80; }, "checksum"},
        {"a huge source length", [](std::vector<uint8_t>& b) { PutU32(b, kSourceBytesAt, 0xFFFFFFF0u); },
         "text longer"},
        {"a huge report length", [](std::vector<uint8_t>& b) { PutU32(b, kReportBytesAt, 1u << 30); },
         "text longer"},
        {"a report length one short", resealed([](std::vector<uint8_t>& b) {
             // With the length one short, the report's last byte belongs to nothing, so the file
             // is one byte longer than its header says.
             PutU32(b, kReportBytesAt, static_cast<uint32_t>(SampleFilterFile().report.size() - 1));
         }),
         "trailing data"},
        {"four rates", resealed([](std::vector<uint8_t>& b) { PutU32(b, kCountAt, 4); }),
         "number of sample rates"},
        {"another rate", resealed([](std::vector<uint8_t>& b) { PutU32(b, kRatesAt + 8, 22050); }),
         "entry 2 (22050 Hz"},
        {"another tap count", resealed([](std::vector<uint8_t>& b) { PutU32(b, kTapCountsAt + 12, 261); }),
         "261 taps"},
        {"a NaN tap", resealed([](std::vector<uint8_t>& b) { PutU32(b, kTapsAt + 40, 0x7FC00000u); }),
         "not finite"},
        {"an infinite tap", resealed([](std::vector<uint8_t>& b) { PutU32(b, kTapsAt, 0xFF800000u); }),
         "not finite"},
        {"an absurd gain", resealed([](std::vector<uint8_t>& b) { PutU32(b, kTapsAt, 0x4B000000u); }),
         "gain"},
        {"a source that is not UTF-8", resealed([](std::vector<uint8_t>& b) { b[kTapsAt + 4 * 831] = 0xFF; }),
         "UTF-8"},
        {"a NUL in the report",
         resealed([](std::vector<uint8_t>& b) { b[kTapsAt + 4 * 831 + 16 + 3] = 0; }), "UTF-8"},
        {"a cut UTF-8 sequence at the report's end",
         resealed([](std::vector<uint8_t>& b) { b[b.size() - 5] = 0xC2; }), "UTF-8"},
    };
    const std::vector<uint8_t> good = FilterFileBytes(SampleFilterFile());
    ASSERT_FALSE(good.empty());
    // Differs from the good file in both taps and source, so that even a partly filled output
    // would be noticed.
    FilterFileContents untouched = SampleFilterFile(0.25f);
    untouched.source = "before";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each case spoils a fresh copy, so damages do not add up.
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        FilterFileContents out = untouched;
        std::string error;
        EXPECT_FALSE(ParseFilterFile(bytes.data(), bytes.size(), out, error));
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        EXPECT_TRUE(SameContents(out, untouched));
    }
}

TEST(FilterFile, ReadingNamesTheFileAndTheReason)
{
    const fs::path folder = "filter-file-read";
    fs::create_directories(folder);
    std::vector<uint8_t> damaged = FilterFileBytes(SampleFilterFile());
    // Half of 3467 is 1733 bytes, which keeps the header whole and cuts the file within the taps.
    damaged.resize(damaged.size() / 2);
    WriteBytes(folder / "half.orvf", damaged);
    // A mebibyte of 'O' has no valid magic either, but the expected reason is the size, so that
    // has to be checked first.
    WriteBytes(folder / "big.orvf", std::vector<uint8_t>(1 << 20, 'O'));
    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {folder / "absent.orvf", "no such file"},
        {folder, "not a file"},
        {folder / "half.orvf", "truncated"},
        {folder / "big.orvf", "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        FilterFileContents out = SampleFilterFile();
        std::string error;
        EXPECT_FALSE(ReadFilterFile(c.path, out, error));
        // rfind with position 0 matches only at the start, so the message must begin with the
        // path.
        EXPECT_EQ(error.rfind(c.path.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(SameContents(out, SampleFilterFile()));
    }
    fs::remove_all(folder);
}

// A listener's file is told apart by its first bytes; one of which not a
// byte can be read goes to the filter file's reader, which names the reason,
// rather than being called neither kind.
TEST(FilterFile, AListenersFileIsToldApartByItsFirstBytes)
{
    const fs::path folder = "listener-file-kind";
    fs::create_directories(folder);
    WriteBytes(folder / "filters.orvf", FilterFileBytes(SampleFilterFile()));
    // The four magic bytes alone are enough to be called a filter file, though this one could not
    // be parsed.
    WriteBytes(folder / "short.orvf", {'O', 'R', 'V', 'F'});
    // The eight-byte signature that opens an HDF5 file, the container of SOFA sets.
    std::vector<uint8_t> hdf5 = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
    hdf5.resize(100, 0);
    WriteBytes(folder / "set.sofa", hdf5);
    WriteBytes(folder / "text.sofa", {'h', 'e', 'l', 'l', 'o'});
    WriteBytes(folder / "empty.orvf", {});
    fs::create_directories(folder / "folder.orvf");
    // The extension does not decide: text.sofa is neither kind. A path that does not exist is told
    // apart from one that exists but yields no byte, such as an empty file or a folder.
    const struct {
        const char* name;
        ListenerFileKind kind;
    } cases[] = {
        {"filters.orvf", ListenerFileKind::kFilterFile}, {"short.orvf", ListenerFileKind::kFilterFile},
        {"set.sofa", ListenerFileKind::kMeasuredSet},    {"text.sofa", ListenerFileKind::kOther},
        {"absent.orvf", ListenerFileKind::kMissing},     {"empty.orvf", ListenerFileKind::kUnreadable},
        {"folder.orvf", ListenerFileKind::kUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindOfListenerFile(folder / c.name), c.kind);
    }
    fs::remove_all(folder);
}

TEST(FilterFile, AWriteThatCannotSucceedLeavesTheOldFileWhole)
{
    const fs::path path = "kept.orvf";
    std::string error;
    ASSERT_TRUE(WriteFilterFile(path, SampleFilterFile(), error)) << error;
    // The bytes C0 80 are an overlong form of NUL, which UTF-8 forbids.
    const struct {
        const char* name;
        void (*spoil)(FilterFileContents&);
    } cases[] = {
        {"a NaN tap", [](FilterFileContents& c) { c.filters.taps[3][5] = std::numeric_limits<float>::quiet_NaN(); }},
        {"a report that is not UTF-8", [](FilterFileContents& c) { c.report = "\xC0\x80"; }},
        {"a source too long", [](FilterFileContents& c) { c.source.assign(5000, 'a'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gain of 0.5 against the kept file's 0.75 makes any tap that reached the disk visible
        // in the comparison below.
        FilterFileContents bad = SampleFilterFile(0.5f);
        c.spoil(bad);
        EXPECT_FALSE(WriteFilterFile(path, bad, error));
        EXPECT_EQ(error.rfind("kept.orvf: not written: ", 0), 0u) << error;
        FilterFileContents read;
        ASSERT_TRUE(ReadFilterFile(path, read, error)) << error;
        EXPECT_TRUE(SameContents(read, SampleFilterFile()));
    }
    // The writer must fail when the parent folder is absent, not create it.
    EXPECT_FALSE(WriteFilterFile(fs::path("no-such-folder") / "x.orvf", SampleFilterFile(), error));
    EXPECT_NE(error.find("x.orvf: cannot be written"), std::string::npos) << error;
    fs::remove(path);
}

}  // namespace
