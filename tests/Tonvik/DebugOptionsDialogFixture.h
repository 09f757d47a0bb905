// Windows only. Each dialog test starts from a known registry (the settings
// key of the test prefix, created or not by the test) and a logger as a fresh
// process has it, and can read what the dialog's lines put into a log file of
// its own.
#pragma once

#include "common/log/Logger.h"
#include "tests/Tonvik/DebugOptionsDialogSessionWin32.h"
#include "tests/common/log/LogLineCheck.h"
#include "tests/common/settings/SettingsKeyFixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The test display has no window manager. Wine would wait for one each time
// a window it leaves to the manager is hidden (two seconds per dialog); this
// program's windows are placed by Wine itself instead. Set before the first
// window, for this program only.
class UnmanagedWindows : public testing::Environment {
public:
    void SetUp() override
    {
        wchar_t program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        const std::wstring key = L"Software\\Wine\\AppDefaults\\" +
                                 std::filesystem::path(program).filename().wstring() + L"\\X11 Driver";
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Managed", REG_SZ, L"N", 2 * sizeof(wchar_t));
    }
};
inline testing::Environment* const g_unmanagedWindows = testing::AddGlobalTestEnvironment(new UnmanagedWindows);

class DebugOptionsDialogFixture : public SettingsKeyFixture {
protected:
    // Stored by StoreLogToFile: level "Debug" to the log file, so that every
    // line of the dialog's controls reaches the file.
    static constexpr DWORD kDebugToFile = 0x19;

    void SetUp() override
    {
        SettingsKeyFixture::SetUp();
        LogSetLevel(LOG_FATAL);
        LogSetOutput(LOG_TO_DEBUGGER);
        logFolder_ = std::filesystem::temp_directory_path() / L"orvane-dialog-test";
        std::filesystem::remove_all(logFolder_);
        std::filesystem::create_directories(logFolder_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(logFolder_);
        SettingsKeyFixture::TearDown();
    }

    // Creates the key and has the logger write to this test's folder.
    void StoreLogToFile(DWORD debugWord = kDebugToFile)
    {
        CreateKey();
        StoreDword(kDebugModeValue, debugWord);
        StoreString(kDebugOutputPathValue, logFolder_.wstring());
    }

    // The lines of the log file in this test's folder, or in `folder`, without
    // their line ends; from `first` on.
    std::vector<std::string> LogLines(std::size_t first = 0) const { return LogLinesIn(logFolder_, first); }
    static std::vector<std::string> LogLinesIn(const std::filesystem::path& folder, std::size_t first = 0)
    {
        std::ifstream in(folder / L"OrvaneAPO.log", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
        }
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())));
        return lines;
    }

    // The line the dialog of `session` writes from `line` with `message`.
    static std::string Rest(const DialogSession& session, int line, const std::string& message)
    {
        return session.ObjectText() + " (DebugOptionsDialog:" + std::to_string(line) + "): " + message;
    }

    // Expects exactly `expected` (line number, message) among the lines of
    // `folder`'s log file from `first` on, all from the dialog of `session`.
    using Logged = std::vector<std::pair<int, std::string>>;
    static void ExpectLogged(const DialogSession& session, const std::filesystem::path& folder, std::size_t first,
                             const Logged& expected)
    {
        const std::vector<std::string> lines = LogLinesIn(folder, first);
        ASSERT_EQ(lines.size(), expected.size()) << (lines.empty() ? std::string() : lines.front());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(IsLogLine(lines[i], Rest(session, expected[i].first, expected[i].second)));
        }
    }
    void ExpectLogged(const DialogSession& session, std::size_t first, const Logged& expected) const
    {
        ExpectLogged(session, logFolder_, first, expected);
    }

    static DWORD Stored(const wchar_t* name) { return Load(name).dword; }
    static bool IsStored(const wchar_t* name) { return Load(name).exists; }

    std::filesystem::path logFolder_;
};
