// The service dialog and the effect together, as a technician meets them: while
// apo-host (the 64-bit audio engine's stand-in) plays a stream through
// OrvaneAPO.dll, the 32-bit dialog picks a folder, sends the log to a file at
// "Trace" and ticks both captures; the running effect takes each change up
// between two periods. Both processes share one WoW64 prefix, so they meet in
// its 32-bit registry view and in the chosen folder.
#include "Tonvik/DebugOptionsDialogIds.h"
#include "tests/Tonvik/DebugOptionsDialogFixture.h"
#include "tests/Tonvik/FakeFolderPickerWin32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// apo-host plays at the engine's pace and ends the stream when the test sets
// its stop event: two minutes of sound outlast by far what the dialog's
// changes take on a slow machine, and the test needs only those.
constexpr uint32_t kRate = 48000;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kSeconds = 120;
constexpr DWORD kHostExitTimeoutMs = 30000;

void Put(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>(value >> (8 * i)));
    }
}

// A 16-bit stereo tone, a different pitch in each ear, so that the capture
// holds audible sound rather than the silence the effect passes over.
void WriteTone(const fs::path& path)
{
    const uint32_t frames = kRate * kSeconds;
    const uint32_t dataBytes = frames * kChannels * 2;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    Put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, kChannels, 2);
    Put(out, kRate, 4);
    Put(out, kRate * kChannels * 2, 4);
    Put(out, kChannels * 2, 2);
    Put(out, 16, 2);
    out.write("data", 4);
    Put(out, dataBytes, 4);
    // One second repeated: 440 Hz and 660 Hz fit it in whole cycles.
    std::vector<char> second(kRate * kChannels * 2);
    for (uint32_t i = 0; i < kRate; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const int16_t left = static_cast<int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
        const int16_t right = static_cast<int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * 660.0 * t));
        char* frame = &second[i * 4];
        frame[0] = static_cast<char>(left);
        frame[1] = static_cast<char>(left >> 8);
        frame[2] = static_cast<char>(right);
        frame[3] = static_cast<char>(right >> 8);
    }
    for (uint32_t s = 0; s < kSeconds; ++s) {
        out.write(second.data(), static_cast<std::streamsize>(second.size()));
    }
    ASSERT_TRUE(out.good()) << "cannot write " << path.string();
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t SizeOf(const fs::path& path)
{
    std::error_code error;
    const uint64_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// apo-host as its own process, its messages in a file; ended at the latest
// when the test is, so that no stream outlives a failed test.
class HostProcess {
public:
    HostProcess(const std::wstring& commandLine, const fs::path& messages) : messages_(messages)
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE file = CreateFileW(messages.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = file;
        startup.hStdError = file;
        std::wstring line = commandLine;
        started_ = file != INVALID_HANDLE_VALUE &&
                   CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info_);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    ~HostProcess()
    {
        if (!started_) {
            return;
        }
        if (Running()) {
            TerminateProcess(info_.hProcess, 1);
            WaitForSingleObject(info_.hProcess, 10000);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Started() const { return started_; }
    DWORD Id() const { return info_.dwProcessId; }
    bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code once it ended within `timeoutMs`, else -1.
    long Wait(DWORD timeoutMs) const
    {
        DWORD code = 0;
        if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(info_.hProcess, &code)) {
            return -1;
        }
        return static_cast<long>(code);
    }
    std::string Messages() const { return ReadAll(messages_); }

private:
    fs::path messages_;
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

bool AnyLineEndsWith(const std::vector<std::string>& lines, const std::string& end)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    });
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

class DebugOptionsHeardByEffectTest : public DebugOptionsDialogFixture {
protected:
    void SetUp() override
    {
        DebugOptionsDialogFixture::SetUp();
        streamFolder_ = fs::temp_directory_path() / L"orvane-heard-stream";
        fs::remove_all(streamFolder_);
        fs::create_directories(streamFolder_);
    }
    void TearDown() override
    {
        fs::remove_all(streamFolder_);
        DebugOptionsDialogFixture::TearDown();
    }

    fs::path streamFolder_;
};

TEST_F(DebugOptionsHeardByEffectTest, CaptureAndTraceLogChosenInTheDialogAreTakenUpByThePlayingEffect)
{
    const fs::path input = streamFolder_ / L"tone.wav";
    const fs::path output = streamFolder_ / L"played.wav";
    ASSERT_NO_FATAL_FAILURE(WriteTone(input));

    // The dialog opens first, as it is the slow part under Wine, and acts only
    // once the stream runs: apo-host writes its start settings (no debug mode,
    // no capture) before the stream starts, creating the key the dialog writes.
    PickerScript script;
    script.result = logFolder_.wstring();
    script.folder = logFolder_.wstring();
    FakeFolderPickerFactory factory(script);
    DialogSession session(&factory);
    ASSERT_NE(session.Window(), nullptr);

    const std::wstring stopName = L"orvane-heard-stop-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
    ASSERT_NE(stop, nullptr) << "cannot create the stop event: error " << GetLastError();
    const std::unique_ptr<void, decltype(&CloseHandle)> stopOwner(stop, &CloseHandle);
    const std::wstring commandLine = L"\"" APO_HOST_EXE L"\" --real-time --stop-event " + stopName +
                                     L" --dll \"" ORVANE_APO_DLL L"\" \"" + input.wstring() + L"\" \"" +
                                     output.wstring() + L"\"";
    HostProcess host(commandLine, streamFolder_ / L"apo-host.txt");
    ASSERT_TRUE(host.Started()) << "cannot start apo-host: error " << GetLastError();
    const fs::path playing = output.wstring() + L".partial-" + std::to_wstring(host.Id());
    ASSERT_TRUE(PollUntil([&] { return SizeOf(playing) > 44 || !host.Running(); }, 60.0));
    ASSERT_TRUE(host.Running()) << "apo-host ended before its stream was seen:\n" << host.Messages();

    session.Click(IDC_BROWSE_OUTPUT_PATH);
    session.Click(IDC_LOG_TO_FILE);
    session.Select(IDC_LOG_LEVEL, LOG_TRACE);
    session.Click(IDC_INCOMING_CAPTURE);

    // The input capture shows that the effect has read the settings since the
    // capture was ticked, the log word and folder with them; the next change
    // is then logged by an effect that logs at "Trace" to that folder.
    const fs::path soundIn = logFolder_ / L"sound_in.wav";
    const fs::path soundOut = logFolder_ / L"sound_out.wav";
    EXPECT_TRUE(PollUntil([&] { return SizeOf(soundIn) > 44 || !host.Running(); }, 30.0));
    ASSERT_TRUE(host.Running()) << "the stream ended before the input capture was taken up:\n" << host.Messages();
    EXPECT_EQ(SizeOf(soundOut), 0u) << "the output capture started before it was ticked";

    session.Click(IDC_OUTGOING_CAPTURE);
    EXPECT_TRUE(PollUntil([&] { return SizeOf(soundOut) > 44 || !host.Running(); }, 30.0));
    const uint64_t inBefore = SizeOf(soundIn);
    const uint64_t outBefore = SizeOf(soundOut);
    EXPECT_TRUE(PollUntil([&] { return (SizeOf(soundIn) > inBefore && SizeOf(soundOut) > outBefore) || !host.Running(); },
                          30.0));
    EXPECT_GT(SizeOf(soundIn), inBefore) << "the input capture does not grow";
    EXPECT_GT(SizeOf(soundOut), outBefore) << "the output capture does not grow";
    ASSERT_TRUE(host.Running()) << "the stream ended before both captures were seen to grow:\n" << host.Messages();
    session.Click(IDC_INCOMING_CAPTURE);
    session.Click(IDC_OUTGOING_CAPTURE);
    EXPECT_EQ(session.Close(), 0);

    // The player closes its stream; the effect's last lines, at "Trace", are
    // in the same file.
    ASSERT_TRUE(SetEvent(stop));
    EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0) << host.Messages();
    const uint64_t fullStreamBytes = 44 + uint64_t{kRate} * kSeconds * 2 * sizeof(float);
    EXPECT_GT(SizeOf(output), 44u) << "what was played before the stop is lost";
    EXPECT_LT(SizeOf(output), fullStreamBytes) << "the stream did not stop when asked";
    const std::vector<std::string> lines = LogLines();
    const std::string all = Joined(lines);
    EXPECT_TRUE(AnyLineEndsWith(lines, " (APOProperties:109): Change has occurred.")) << all;
    EXPECT_TRUE(AnyLineEndsWith(lines, " (APOProperties:157): --> CAPOProperties::UnregisterNotificationCallback"))
        << all;
    EXPECT_TRUE(AnyLineEndsWith(lines, " (APOProperties:167): <-- CAPOProperties::UnregisterNotificationCallback"))
        << all;
    // Both processes append to the file at once, the effect at every period:
    // none of the dialog's lines may be lost among the effect's.
    const std::vector<std::pair<int, std::string>> dialogLines = {
        {184, "Incoming capture option set to : ENABLED"},
        {192, "Outgoing capture option set to : ENABLED"},
        {184, "Incoming capture option set to : DISABLED"},
        {192, "Outgoing capture option set to : DISABLED"},
    };
    for (const auto& [line, message] : dialogLines) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return IsLogLine(l, Rest(session, line, message)); }))
            << message << "\n"
            << all;
    }
}

}  // namespace
