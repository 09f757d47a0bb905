// The logger on the Linux hosts: the host sets level, output and file; the
// shared format, level test and file rules apply unchanged.
#include "common/log/Logger.h"
#include "common/log/LoggerHostPosix.h"
#include "tests/common/log/LogLineCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fixed address that is only printed, so the expected text is known in advance: 0x13A2F40
// appears padded to sixteen digits as 00000000013A2F40.
const void* const kObject = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x13A2F40));

class LoggerPosixTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time in separate folders, and
        // the removal clears what an earlier process with the same id may have left.
        folder_ = fs::temp_directory_path() / ("orvane-logger-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / "OrvaneAPO.log";
        ASSERT_TRUE(LogSetFilePath(file_.c_str()));
    }
    void TearDown() override
    {
        // Level and output belong to the whole process, so they are put back before the folder
        // goes. The file path is not reset; the next SetUp names it again.
        LogSetLevel(LOG_FATAL);
        LogSetOutput(LOG_TO_DEBUGGER);
        fs::remove_all(folder_);
    }

    std::string Contents() const
    {
        // A file that was never written gives an empty string. Binary mode keeps the "\r\n" that
        // the tests compare.
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(LoggerPosixTest, WritesTheExactLineToTheFile)
{
    LogSetLevel(LOG_TRACE);
    LogSetOutput(LOG_TO_FILE);
    LogWrite(LOG_INFO, "APOProperties", 109, kObject, L"Change has occurred.");
    // %s takes a wide string and %S a narrow one. The single byte E9 must reach the file as the
    // UTF-8 pair C3 A9, and the null object as sixteen zeros.
    LogWrite(LOG_DEBUG, "UpmixMixer", 7, nullptr, L"%s=%d %S", L"mode", 3, "\xE9");
    const std::string contents = Contents();
    // Steps past the first line end, so each half holds one complete line including its "\r\n".
    const std::size_t split = contents.find("\r\n") + 2;
    EXPECT_TRUE(IsLogLine(contents.substr(0, split), "00000000013A2F40 (APOProperties:109): Change has occurred.\r\n"));
    EXPECT_TRUE(IsLogLine(contents.substr(split), "0000000000000000 (UpmixMixer:7): mode=3 \xC3\xA9\r\n"));
}

TEST_F(LoggerPosixTest, LevelTestFiltersBeforeWriting)
{
    // A line is written when its level is not negative and not above the threshold. A threshold of
    // -1 therefore stops even LOG_FATAL, while 99 still lets LOG_TRACE through.
    const struct {
        int threshold;
        int level;
        bool written;
    } cases[] = {
        {LOG_FATAL, LOG_FATAL, true}, {LOG_FATAL, LOG_ERROR, false}, {LOG_INFO, LOG_INFO, true},
        {LOG_INFO, LOG_DEBUG, false}, {LOG_TRACE, LOG_TRACE, true},  {LOG_TRACE, 6, false},
        {LOG_TRACE, -1, false},       {-1, LOG_FATAL, false},         {99, LOG_TRACE, true},
    };
    LogSetOutput(LOG_TO_FILE);
    for (const auto& c : cases) {
        // Without this, a file left by the previous case would make a filtered line look written.
        fs::remove(file_);
        LogSetLevel(c.threshold);
        LogWrite(c.level, "Test", 1, nullptr, L"x");
        EXPECT_EQ(fs::exists(file_), c.written) << "threshold " << c.threshold << ", level " << c.level;
    }
}

TEST_F(LoggerPosixTest, LongMessageLeavesA1023CharacterLine)
{
    LogSetLevel(LOG_TRACE);
    LogSetOutput(LOG_TO_FILE);
    const std::wstring message(3000, L'm');
    LogWrite(LOG_ERROR, "Test", 1, nullptr, L"%s", message.c_str());
    const std::string contents = Contents();
    // The cut counts the time stamp and prefix too, and the line end is added after it: 1023 + 2 =
    // 1025 bytes. Index 1022 is the last character kept, still an "m".
    EXPECT_EQ(contents.size(), 1023u + 2);
    EXPECT_EQ(contents.substr(1022), "m\r\n");
}

TEST_F(LoggerPosixTest, DebuggerOutputGoesToStandardError)
{
    LogSetLevel(LOG_TRACE);
    LogSetOutput(LOG_TO_DEBUGGER);
    const fs::path captured = folder_ / "stderr.txt";
    std::fflush(stderr);
    // freopen closes the stream's descriptor, so a duplicate is kept to bring the real standard
    // error back. The flush before dup2 makes the captured text land in the file and not in the
    // restored stream.
    const int saved = dup(fileno(stderr));
    ASSERT_NE(std::freopen(captured.c_str(), "wb", stderr), nullptr);
    LogWrite(LOG_WARN, "Test", 12, kObject, L"to the debugger");
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);

    std::ifstream in(captured, std::ios::binary);
    EXPECT_TRUE(IsLogLine(std::string(std::istreambuf_iterator<char>(in), {}),
                          "00000000013A2F40 (Test:12): to the debugger\r\n"));
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(LoggerPosixTest, FilePathsTooLongAreRefusedAndChangeNothing)
{
    // Both refusals must leave the path from SetUp in force, which the line written afterwards
    // proves by arriving in that file.
    EXPECT_FALSE(LogSetFilePath(std::string(4096, 'a').c_str()));
    EXPECT_FALSE(LogSetFilePath(nullptr));
    LogSetLevel(LOG_TRACE);
    LogSetOutput(LOG_TO_FILE);
    LogWrite(LOG_ERROR, "Test", 1, nullptr, L"still here");
    EXPECT_NE(Contents().find("still here"), std::string::npos);
}

}  // namespace
