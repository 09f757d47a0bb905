/*
 * Streams a WAV file, or two demo signals, through the effect's DLL and writes the result as
 * two-channel float sound. RunHost brackets the run with COM set-up and clean-up, while Run checks
 * the sources, registers the DLL and stores the settings before it creates the effect. CStream
 * then plays the sources in turn: each period waits on the clock, applies the settings changes
 * that are due, reads, processes and writes. The sound goes to a temporary file, which takes the
 * output's name only after the effect is released and its DLL reports that it can unload.
 */
#include "hosts/apo-host/HostRunWin32.h"

#include "core/mixer/MaskRepair.h"
#include "core/capture/WaveFile.h"
#include "common/settings/SettingsKeyWin32.h"
#include "hosts/apo-host/EffectHostWin32.h"
#include "hosts/apo-host/HostMediaTypeWin32.h"
#include "hosts/apo-host/PeriodClockWin32.h"
#include "hosts/apo-host/SettingsChangerWin32.h"
#include "hosts/apo-host/SystemProgramWin32.h"
#include "hosts/apo-host/WavReader.h"
#include "hosts/shared/DemoSignal.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kMinRate = 10;
constexpr uint32_t kMaxRate = 384000;
constexpr uint32_t kOutputChannels = 2;
// CWaveFile's header always says 48000, the rate of a capture.
constexpr uint32_t kCaptureHeaderRate = 48000;

// One input of the run and the speaker mask it is played with. OpenSources settles the mask, which
// may differ from the one the frames report.
struct Source {
    std::unique_ptr<IFrameSource> frames;
    uint32_t mask = 0;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "apo-host: %s\n", message.c_str());
    return 1;
}

std::wstring DllPath(const HostOptions& options)
{
    if (!options.dll.empty())
        return WideFromUtf8(AbsoluteFolder(options.dll));
    wchar_t exe[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring path = exe;
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"OrvaneAPO.dll";
}

bool Register(const std::wstring& dll, std::string& error)
{
    // Checked first so that a wrong path gets its own message instead of a bare regsvr32 exit
    // code. The /s below keeps regsvr32 from showing dialogs that would hold up the run.
    if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "no DLL at " + Utf8FromWide(dll) + " (see --dll)";
        return false;
    }
    DWORD exitCode = 0;
    if (!RunSystemProgram(L"regsvr32.exe", {L"/s", dll}, exitCode, error))
        return false;
    if (exitCode != 0) {
        error = "regsvr32 could not register " + Utf8FromWide(dll) + " (exit code " +
                std::to_string(exitCode) + "); run as administrator";
        return false;
    }
    return true;
}

// Fills `sources` with at least one entry on success, and Run relies on that when it calls
// front(). The checks also give Play a rate and a frame count that are not zero.
bool OpenSources(const HostOptions& options, std::vector<Source>& sources, std::string& error)
{
    const std::string name = options.demo ? "the demo" : options.input;
    if (options.demo) {
        sources.push_back({DemoSpeakerTour()});
        sources.push_back({DemoStereoPassage()});
    } else {
        auto reader = std::make_unique<CWavReader>();
        if (!reader->Open(std::filesystem::path(WideFromUtf8(options.input)), error))
            return false;
        sources.push_back({std::move(reader)});
    }
    for (Source& source : sources) {
        const IFrameSource& frames = *source.frames;
        if (frames.Frames() == 0) {
            error = name + " has no audio frames";
            return false;
        }
        if (frames.Rate() < kMinRate || frames.Rate() > kMaxRate) {
            error = name + ": sample rate " + std::to_string(frames.Rate()) +
                    " Hz is outside what the audio engine runs (10 to 384000 Hz)";
            return false;
        }
        // The layout given in the options wins over the mask the source reports. Only when the
        // result is 0 is a mask derived from the channel count.
        source.mask = options.layout ? *options.layout : frames.ChannelMask();
        if (source.mask == 0)
            source.mask = RepairedChannelMask(frames.Channels());
        // A mask must have one bit per channel: 0x3f has six bits and fits six channels, but not
        // two. A mask that is still 0 fails here too and gets the message that points to --layout.
        if (static_cast<uint32_t>(__builtin_popcount(source.mask)) != frames.Channels()) {
            char text[64];
            std::snprintf(text, sizeof text, "layout 0x%x", static_cast<unsigned>(source.mask));
            error = name + " has " + std::to_string(frames.Channels()) + " channels, which " +
                    (source.mask ? std::string(text) + " does not have" : "no layout has; use --layout");
            return false;
        }
    }
    return true;
}

// The stream's own rate in the header that CWaveFile wrote.
bool SetHeaderRate(const std::wstring& path, uint32_t rate)
{
    if (rate == kCaptureHeaderRate)
        return true;
    FILE* file = _wfopen(path.c_str(), L"r+b");
    if (!file)
        return false;
    const uint32_t bytesPerSecond = rate * kOutputChannels * sizeof(float);
    // Both fields are stored low byte first. For 44100 Hz the rate becomes 44 AC 00 00, and 44100
    // * 2 * 4 = 352800 bytes per second becomes 20 62 05 00.
    uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(rate >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(bytesPerSecond >> (8 * i));
    }
    const bool written = std::fseek(file, 24, SEEK_SET) == 0 && std::fwrite(bytes, 1, 8, file) == 8;
    // fclose comes first in the condition so that the file is closed even when the write failed.
    // Its result counts because buffered bytes may reach the disk only at this point.
    return std::fclose(file) == 0 && written;
}

// Plays sources one after another as a single timeline. The position in the schedule, the seconds
// already played and the stop request carry over from one source to the next; the buffers and the
// clock start afresh.
class CStream {
public:
    CStream(const HostOptions& options, CEffectHost& effect, CWaveFile& output, CPeriodClock& clock)
        : options_(options), effect_(effect), output_(output), clock_(clock),
          schedule_(SettingsSchedule(options)) {}

    bool Play(Source& source, std::string& error)
    {
        // After a stop request the remaining sources are skipped as successes, so the sound
        // written so far is still finished and kept.
        if (stopped_)
            return true;
        IFrameSource& frames = *source.frames;
        const uint32_t channels = frames.Channels();
        const uint32_t rate = frames.Rate();
        // The default period is 10 ms: 480 frames at 48000 Hz, 441 at 44100 Hz. Below 100 Hz the
        // division gives 0, hence the minimum of one frame.
        const uint32_t period = options_.period ? *options_.period : std::max(rate / 100, 1u);
        const size_t inputSamples = static_cast<size_t>(period) * channels;
        const size_t outputSamples = static_cast<size_t>(period) * kOutputChannels;
        // In place, one buffer holds both the input and the two-channel output, so it needs the
        // larger size. Mono with 480 frames reads 480 samples but writes 960.
        input_.assign(options_.inPlace ? std::max(inputSamples, outputSamples) : inputSamples, 0.0f);
        output_samples_.assign(options_.inPlace ? 0 : outputSamples, 0.0f);
        float* out = options_.inPlace ? input_.data() : output_samples_.data();

        // The effect gets the buffer addresses here, while Process passes only a frame count. Both
        // vectors must therefore be sized before this call and not be resized while the source
        // plays.
        if (!effect_.Start(FloatStreamFormat(channels, source.mask, rate), period, input_.data(),
                           out, error))
            return false;
        uint64_t sourceFrames = 0;
        clock_.Start(rate);
        for (;;) {
            if (!clock_.WaitForPeriod(sourceFrames)) {
                stopped_ = true;
                break;
            }
            // Time on the whole run's timeline: 24000 frames into a 48000 Hz source that follows
            // 10 seconds of sound gives 10.5.
            const double now = secondsBefore_ + static_cast<double>(sourceFrames) / rate;
            // Changes take effect at period starts: with 10 ms periods, one set for 0.013 s is
            // made before the period at 0.02 s. The loop stops at the first change that is not yet
            // due, so the schedule has to be in ascending order.
            for (; next_ < schedule_.size() && schedule_[next_].seconds <= now; ++next_)
                if (!changer_.Apply(schedule_[next_], error))
                    return false;
            // Zero ends the loop both at the end of the data and after a read failure. ReadError()
            // tells the two apart below.
            const uint32_t count = frames.Read(input_.data(), period);
            if (count == 0)
                break;
            // Clears the previous period's output so that it cannot be written out again as if it
            // were new. In place this must not happen, as the buffer holds the input just read.
            if (!options_.inPlace)
                std::fill(output_samples_.begin(), output_samples_.end(), 0.0f);
            if (!effect_.Process(count, error))
                return false;
            // Writes only the frames that were read, so a short last period is not padded: 100
            // frames give 100 * 2 * 4 = 800 bytes.
            if (!output_.Write(static_cast<uint64_t>(count) * kOutputChannels * sizeof(float), out)) {
                error = "cannot write " + options_.output;
                return false;
            }
            sourceFrames += count;
        }
        if (!frames.ReadError().empty()) {
            error = "cannot read " + options_.input + " after frame " + std::to_string(sourceFrames);
            return false;
        }
        secondsBefore_ += static_cast<double>(sourceFrames) / rate;
        framesPlayed_ += sourceFrames;
        return effect_.Stop(error);
    }

    uint64_t FramesPlayed() const { return framesPlayed_; }

private:
    // The references are not owned. Run declares these objects before the stream, so they outlive
    // it.
    const HostOptions& options_;
    CEffectHost& effect_;
    CWaveFile& output_;
    CPeriodClock& clock_;
    std::vector<SettingsChange> schedule_;
    size_t next_ = 0;
    CSettingsChanger changer_;
    std::vector<float> input_;
    std::vector<float> output_samples_;
    double secondsBefore_ = 0.0;
    uint64_t framesPlayed_ = 0;
    bool stopped_ = false;
};

int Run(const HostOptions& given, const std::wstring& temporary)
{
    // With the settings kept, the flips of --toggle-at start from the switch
    // as it is stored.
    HostOptions options = given;
    if (options.keepSettings)
        options.switchOn =
            ReadSettingsDword(HKEY_LOCAL_MACHINE, KEY_READ, kVirtualizerEnabledValue) != 0;
    std::string error;
    std::vector<Source> sources;
    // The input is checked before the DLL is registered or a setting is written, so an unusable
    // file leaves the system as it was.
    if (!OpenSources(options, sources, error))
        return Fail(error);
    const std::wstring dll = DllPath(options);
    if (options.registerDll && !Register(dll, error))
        return Fail(error);
    if (!options.keepSettings && !WriteStartSettings(options, error))
        return Fail(error);

    CWaveFile output;
    // Removes a leftover of the same name. The result is ignored because there is usually nothing
    // to delete.
    DeleteFileW(temporary.c_str());
    if (!output.Open(temporary.c_str(), kOutputChannels))
        return Fail("cannot write " + options.output);

    CPeriodClock clock;
    if (!clock.Open(options.realTime, options.stopEvent, error))
        return Fail(error);
    CEffectHost effect;
    // The three steps run in this order, and the first failure skips the rest and leaves its
    // message in `error`.
    if (!effect.Create(error) || !effect.CheckRegistration(error) || !effect.Initialize(error))
        return Fail(error);
    CStream stream(options, effect, output, clock);
    for (Source& source : sources)
        if (!stream.Play(source, error))
            return Fail(error);
    // The file is closed before SetHeaderRate opens it again by name to change its header. The one
    // header takes the rate of the first source.
    output.Close();
    if (!SetHeaderRate(temporary, sources.front().frames->Rate()))
        return Fail("cannot write " + options.output);

    // Fetched while the effect is still alive, for the closing message after the release.
    const std::wstring loaded = effect.ModulePath();
    // S_FALSE means that the DLL is still in use, the only right answer while the effect exists.
    // After the release the answer has to turn to S_OK.
    if (effect.CanUnloadNow() != S_FALSE)
        return Fail("DllCanUnloadNow allowed unloading while the effect was alive");
    const HRESULT unload = effect.Release();
    if (unload != S_OK)
        return Fail("OrvaneAPO still holds references after the effect was released "
                    "(DllCanUnloadNow " + HresultText(unload) + ")");

    // The temporary name is the output's name with a suffix, so both lie in the same folder and
    // the move is a rename that replaces an older output.
    if (!MoveFileExW(temporary.c_str(), WideFromUtf8(options.output).c_str(), MOVEFILE_REPLACE_EXISTING))
        return Fail("cannot write " + options.output);
    std::fprintf(stderr, "apo-host: %llu frames at %u Hz through %s -> %s\n",
                 static_cast<unsigned long long>(stream.FramesPlayed()),
                 sources.front().frames->Rate(), Utf8FromWide(loaded).c_str(), options.output.c_str());
    return 0;
}

}  // namespace

int RunHost(const HostOptions& options)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return Fail("cannot initialise COM");
    const std::wstring temporary =
        WideFromUtf8(options.output) + L".partial-" + std::to_wstring(GetCurrentProcessId());
    // Run is a separate function so that its local objects, the effect among them, are destroyed
    // before CoUninitialize. The process id in the temporary name keeps simultaneous runs with the
    // same output apart.
    const int status = Run(options, temporary);
    if (status != 0)
        DeleteFileW(temporary.c_str());
    CoUninitialize();
    return status;
}
