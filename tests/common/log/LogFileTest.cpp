// The log file rules shared by every build: UTF-8 with CR LF, the size limit,
// open-append-close per line.
#include "common/log/LogFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Encode(const wchar_t* line)
{
    char bytes[kLogEncodedLineCapacity];
    // LogEncodeLine returns the number of bytes it wrote, and that length bounds the string, so
    // the buffer needs no terminating zero.
    return std::string(bytes, LogEncodeLine(line, bytes));
}

TEST(LogEncodeLine, WritesUtf8WithCrLfNewlines)
{
    const struct {
        const wchar_t* line;
        std::string bytes;
    } cases[] = {
        {L"plain", "plain\r\n"},
        {L"", "\r\n"},
        {L"a\nb", "a\r\nb\r\n"},
        {L"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC\r\n"},
        {L"\U0001F3A7", "\xF0\x9F\x8E\xA7\r\n"},  // a surrogate pair on Windows, one character elsewhere
    };
    for (const auto& c : cases) {
        // The message names the input, since each case fails on this same line.
        EXPECT_EQ(Encode(c.line), c.bytes) << testing::PrintToString(std::wstring(c.line));
    }
}

TEST(LogEncodeLine, ReplacesWhatIsNoCharacter)
{
    // 0xD800 is the first half of a surrogate pair, and the b after it cannot complete it.
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    // EF BF BD is U+FFFD in UTF-8. The literal is split because b is a hex digit and would
    // otherwise be read as part of the \xBD escape.
    EXPECT_EQ(Encode(lone), "a\xEF\xBF\xBD" "b\r\n");
}

TEST(LogEncodeLine, TheLongestWorstCaseLineFits)
{
    // The euro sign takes three bytes in UTF-8. The capacity counts the terminator, so capacity -
    // 1 characters survive the cut, and CR LF adds the last 2 bytes.
    std::wstring line(kLogLineCapacity + 10, L'\x20AC');
    const std::string bytes = Encode(line.c_str());
    EXPECT_EQ(bytes.size(), 3 * (kLogLineCapacity - 1) + 2);  // cut at the line length
    std::wstring newlines(kLogLineCapacity - 1, L'\n');
    EXPECT_EQ(Encode(newlines.c_str()).size(), 2 * (kLogLineCapacity - 1) + 2);
}

class LogFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so the tests of this fixture do not share a folder.
        folder_ = fs::temp_directory_path() /
                  ("orvane-logfile-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was aborted before TearDown can leave a log behind, and appending to it would
        // spoil the exact comparisons.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / "OrvaneAPO.log";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Contents() const
    {
        // Binary mode keeps Windows from turning CR LF into LF, which would hide the line ends
        // under test.
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Fill(std::size_t size) const
    {
        std::ofstream out(file_, std::ios::binary);
        out << std::string(size, 'x');
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(LogFileTest, AppendsEachLineWithCrLf)
{
    LogAppendToFile(file_.c_str(), L"first");
    LogAppendToFile(file_.c_str(), L"second \u00E9");
    EXPECT_EQ(Contents(), "first\r\nsecond \xC3\xA9\r\n");
}

TEST_F(LogFileTest, DeletesTheFileOnlyOncePastTheLimit)
{
    // A file exactly at the limit is still appended to: "kept" and CR LF add 6 bytes. Only the
    // next call finds it past the limit and starts afresh.
    Fill(kLogFileSizeLimit);
    LogAppendToFile(file_.c_str(), L"kept");
    EXPECT_EQ(fs::file_size(file_), kLogFileSizeLimit + 6u);

    LogAppendToFile(file_.c_str(), L"alone");
    EXPECT_EQ(Contents(), "alone\r\n");
}

// The effect and the tray program append to one file at once, each through
// its own handle; threads with a handle each meet the same way.
TEST_F(LogFileTest, WritersAppendingAtOnceLoseNoLine)
{
    constexpr int kWriters = 4;
    constexpr int kLinesPerWriter = 5000;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, w] {
            for (int i = 0; i < kLinesPerWriter; ++i) {
                const std::wstring line = L"writer " + std::to_wstring(w) + L" line " + std::to_wstring(i);
                LogAppendToFile(file_.c_str(), line.c_str());
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    std::set<std::string> seen;
    std::istringstream lines(Contents());
    // getline removes the LF but leaves the CR, so a whole line ends in CR here and in the lookup
    // below.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.size() > 1 && line.back() == '\r') << "a torn line: " << line;
        seen.insert(line);
    }
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kLinesPerWriter; ++i) {
            const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(i) + "\r";
            EXPECT_EQ(seen.count(line), 1u) << "lost: " << line;
        }
    }
}

TEST_F(LogFileTest, MissingFolderOrEmptyPathWritesNothing)
{
    const fs::path missing = folder_ / "missing" / "OrvaneAPO.log";
    LogAppendToFile(missing.c_str(), L"lost");
    // Logging must not create the folder it is pointed at.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    const LogPathChar empty[] = {0};
    LogAppendToFile(empty, L"lost");
    EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
