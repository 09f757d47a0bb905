// The logger on Windows, configured from the real (Wine) registry: level test
// before configuration, debugger output, the default and a configured folder.
#include "common/log/Logger.h"
#include "common/settings/SettingsKeyWin32.h"
#include "tests/common/log/LogLineCheck.h"
#include "tests/common/settings/SettingsKeyFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// OutputDebugString raises an exception that a debugger would receive; a
// vectored handler sees it first and keeps the text.
std::vector<std::wstring> g_debuggerLines;

// Parameter 1 of both exceptions is the address of the text. Continuing execution marks the
// exception as handled, so the call that raised it returns normally; it also keeps a wide call
// from falling back to the narrow exception, which would record the same line twice.
LONG CALLBACK CaptureDebuggerOutput(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C && record->NumberParameters >= 2) {
        g_debuggerLines.emplace_back(reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
        const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
        // Widens byte by byte, which is right for ASCII text only.
        g_debuggerLines.emplace_back(text, text + std::strlen(text));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    // Other exceptions go on to the handlers that would have received them anyway.
    return EXCEPTION_CONTINUE_SEARCH;
}

const void* const kObject = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x13A2F40));
// The logger prints two hex digits per pointer byte, so the expected text depends on whether the
// test is built for 64 or 32 bits.
const std::string kObjectText = sizeof(void*) == 8 ? "00000000013A2F40" : "013A2F40";
// Used when no output path is configured. The fixture deletes this folder with all its contents
// before and after each test, so its mere existence shows that the logger fell back to it.
const fs::path kDefaultFolder = L"C:\\HalvikLogs";
const fs::path kDefaultFile = L"C:\\HalvikLogs\\OrvaneAPO.log";

// Cuts each wide character down to one char, so it suits only ASCII lines such as those compared
// here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts the process-wide logger and both possible log folders into a known state around each test.
// The base fixture is set up first and torn down last, so the tests' registry helpers work within
// its lifetime.
class LoggerWin32Test : public SettingsKeyFixture {
protected:
    void SetUp() override
    {
        SettingsKeyFixture::SetUp();
        // The 1 puts the handler at the front of the chain, ahead of vectored handlers registered
        // earlier.
        handler_ = AddVectoredExceptionHandler(1, CaptureDebuggerOutput);
        g_debuggerLines.clear();
        fs::remove_all(kDefaultFolder);
        folder_ = fs::temp_directory_path() / L"orvane-logger-test";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // As a fresh process: level 0 to the debugger, not configured.
        LogSetLevel(LOG_FATAL);
        LogSetOutput(LOG_TO_DEBUGGER);
    }
    void TearDown() override
    {
        RemoveVectoredExceptionHandler(handler_);
        fs::remove_all(kDefaultFolder);
        fs::remove_all(folder_);
        SettingsKeyFixture::TearDown();
    }

    // Returned by the registration and needed to remove the handler again; left in place, it would
    // go on capturing in later tests.
    void* handler_ = nullptr;
    fs::path folder_;
};

TEST_F(LoggerWin32Test, FreshProcessWritesOnlyLevelZeroToTheDebugger)
{
    LogWrite(LOG_ERROR, "OrvaneAPOLFX", 10, kObject, L"filtered");
    LogWrite(LOG_FATAL, "OrvaneAPOLFX", 11, kObject, L"%s %d%%", L"kept", 100);
    ASSERT_EQ(g_debuggerLines.size(), 1u);
    // Passed on unchanged, with no newline added.
    EXPECT_TRUE(IsLogLine(Narrow(g_debuggerLines[0]), kObjectText + " (OrvaneAPOLFX:11): kept 100%"));
    EXPECT_FALSE(fs::exists(kDefaultFolder));
}

TEST_F(LoggerWin32Test, FilteredLineDoesNotConfigure)
{
    CreateKey();
    StoreDword(kDebugModeValue, 0x1B);
    LogWrite(LOG_ERROR, "Test", 1, nullptr, L"filtered");
    // Had the filtered line read the registry, the next one would go to the file.
    StoreDword(kDebugModeValue, 0x0B);
    // This line passes the level test, so it is the one that reads the registry, and it finds
    // 0x0B, which selects the debugger.
    LogWrite(LOG_FATAL, "Test", 2, nullptr, L"configured now");
    EXPECT_EQ(g_debuggerLines.size(), 1u);
    EXPECT_FALSE(fs::exists(kDefaultFolder));
}

TEST_F(LoggerWin32Test, DefaultFolderIsCreatedForTheLogFile)
{
    // No output path is stored, so the default folder applies. SetUp has removed it, which means
    // the logger itself must create it.
    CreateKey();
    StoreDword(kDebugModeValue, 0x1B);
    LogSetLevel(LOG_TRACE);
    LogSetOutput(LOG_TO_FILE);
    LogWrite(LOG_INFO, "APOProperties", 109, kObject, L"Change has occurred.");
    LogWrite(LOG_TRACE, "APOProperties", 130, nullptr, L"--> %S", "CAPOProperties::RegisterNotificationCallback");
    const std::string contents = Contents(kDefaultFile);
    const std::size_t split = contents.find("\r\n") + 2;
    EXPECT_TRUE(IsLogLine(contents.substr(0, split), kObjectText + " (APOProperties:109): Change has occurred.\r\n"));
    EXPECT_TRUE(IsLogLine(contents.substr(split), std::string(2 * sizeof(void*), '0') +
                                                      " (APOProperties:130): --> "
                                                      "CAPOProperties::RegisterNotificationCallback\r\n"));
    EXPECT_TRUE(g_debuggerLines.empty());
}

TEST_F(LoggerWin32Test, ConfiguredFolderReceivesTheLines)
{
    CreateKey();
    StoreDword(kDebugModeValue, 0x1B);
    // A trailing backslash must make no difference: both spellings lead to the same file.
    for (const std::wstring& folder : {folder_.wstring(), folder_.wstring() + L"\\"}) {
        // The second round must find only its own line, because the check compares everything
        // after the time stamp.
        fs::remove(folder_ / L"OrvaneAPO.log");
        StoreString(kDebugOutputPathValue, folder);
        LogSetLevel(LOG_TRACE);  // forces the next line to re-read the registry
        // The "%d" inside the argument must come out unchanged, which shows that the finished
        // message is not used as a format again.
        LogWrite(LOG_DEBUG, "Test", 3, nullptr, L"path %s", L"C:\\%d\\x");
        EXPECT_TRUE(IsLogLine(Contents(folder_ / L"OrvaneAPO.log"), "00000000" + std::string(sizeof(void*) == 8 ? "00000000" : "") +
                                                                        " (Test:3): path C:\\%d\\x\r\n"));
    }
    EXPECT_FALSE(fs::exists(kDefaultFolder));
    EXPECT_TRUE(g_debuggerLines.empty());
}

TEST_F(LoggerWin32Test, MissingConfiguredFolderWritesNothingAnywhere)
{
    CreateKey();
    StoreDword(kDebugModeValue, 0x1B);
    const fs::path missing = folder_ / L"missing";
    StoreString(kDebugOutputPathValue, missing.wstring());
    LogSetLevel(LOG_TRACE);
    LogWrite(LOG_ERROR, "Test", 4, nullptr, L"lost");
    // Unlike the default folder, a configured one is not created, and the line goes neither to the
    // default folder nor to the debugger instead.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(folder_));
    EXPECT_FALSE(fs::exists(kDefaultFolder));
    EXPECT_TRUE(g_debuggerLines.empty());
}

TEST_F(LoggerWin32Test, FolderWithoutRoomForTheFileNameWritesNothing)
{
    CreateKey();
    StoreDword(kDebugModeValue, 0x1B);
    // A backslash and "OrvaneAPO.log" take 14 of the 259 characters a path may have.
    const struct {
        std::size_t folderLength;
        // 245 + 14 = 259 just fits, while 246 + 14 = 260 is one too many.
        bool written;
    } cases[] = {{245, true}, {246, false}};
    for (const auto& c : cases) {
        const std::wstring base = folder_.wstring() + L"\\";
        // Pads the last path component so that the whole folder path has exactly the wanted
        // length. With a base of 45 characters, separator included, 245 needs 200 times "f".
        const fs::path folder = base + std::wstring(c.folderLength - base.size(), L'f');
        ASSERT_TRUE(fs::create_directory(folder)) << c.folderLength;
        StoreString(kDebugOutputPathValue, folder.wstring());
        LogSetLevel(LOG_TRACE);
        LogWrite(LOG_ERROR, "Test", 4, nullptr, L"line");
        EXPECT_EQ(fs::exists(folder / L"OrvaneAPO.log"), c.written) << c.folderLength;
        // Counting the entries also rules out a file under a shortened name, which the check for
        // the full name would miss.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), c.written ? 1 : 0);
        fs::remove_all(folder);
    }
    EXPECT_TRUE(fs::is_empty(folder_));
    EXPECT_FALSE(fs::exists(kDefaultFolder));
    EXPECT_TRUE(g_debuggerLines.empty());
}

TEST_F(LoggerWin32Test, StoredWordOverridesTheSetters)
{
    CreateKey();
    StoreDword(kDebugModeValue, 0x0B);  // trace, debugger output
    LogSetOutput(LOG_TO_FILE);
    // The first line has to be LOG_FATAL: SetUp left the threshold there, and a filtered line does
    // not read the registry. Once this line has loaded the stored word, the trace line passes as
    // well, and the file output set above no longer counts.
    LogWrite(LOG_FATAL, "Test", 5, nullptr, L"to the debugger");
    LogWrite(LOG_TRACE, "Test", 6, nullptr, L"trace too");
    EXPECT_EQ(g_debuggerLines.size(), 2u);
    EXPECT_FALSE(fs::exists(kDefaultFolder));
}

TEST_F(LoggerWin32Test, MissingKeyKeepsTheSettersAndHasNoFile)
{
    // The test creates no key, so nothing overrides the level and output set here.
    LogSetLevel(LOG_TRACE);
    LogWrite(LOG_TRACE, "Test", 7, nullptr, L"debugger");
    EXPECT_EQ(g_debuggerLines.size(), 1u);
    LogSetOutput(LOG_TO_FILE);
    LogWrite(LOG_TRACE, "Test", 8, nullptr, L"no path");
    // With file output but no path the line is dropped; it does not fall back to the debugger, so
    // the count stays at 1.
    EXPECT_EQ(g_debuggerLines.size(), 1u);
    EXPECT_FALSE(fs::exists(kDefaultFolder));
}

TEST_F(LoggerWin32Test, LongMessageLeavesA1023CharacterLine)
{
    LogWrite(LOG_FATAL, "Test", 9, nullptr, L"%s", std::wstring(2000, L'm').c_str());
    ASSERT_EQ(g_debuggerLines.size(), 1u);
    // The limit covers the whole line with its time stamp and prefix. No line end is added for the
    // debugger, so the size is exactly 1023, where the file would hold two more.
    EXPECT_EQ(g_debuggerLines[0].size(), 1023u);
}

}  // namespace
