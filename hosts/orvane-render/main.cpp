// orvane-render: the Linux host of the effect's processing call. Renders a
// sound file (or the built-in demo) to headphone audio.
#include "core/hb/VirtualizerMixer.h"
#include "core/mixer/MaskRepair.h"
#include "core/upmix/UpmixMixer.h"
#include "core/upmix/UpmixWord.h"
#include "common/log/Logger.h"
#include "common/log/LoggerHostPosix.h"
#include "hosts/shared/DemoSignal.h"
#include "hosts/shared/ListenerFilters.h"
#include "hosts/orvane-render/Layouts.h"
#include "hosts/orvane-render/OutputEncoding.h"
#include "hosts/orvane-render/Render.h"
#include "hosts/orvane-render/SoundFileSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kMinRate = 10;
constexpr uint32_t kMaxRate = 384000;
// Files shorter than this render too quickly for a progress bar to help.
constexpr double kProgressSeconds = 30.0;

// The output's temporary file while it is written. A signal that ends the
// render (Ctrl-C, a closed terminal, a kill) removes it on the way out, so
// that no half-written file is left beside the one asked for.
char gPartialFile[4096];

void RemovePartialFileAndEnd(int signal)
{
    unlink(gPartialFile);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveOnSignals(const std::string& partialFile)
{
    if (partialFile.empty() || partialFile.size() >= sizeof gPartialFile)
        return;
    std::memcpy(gPartialFile, partialFile.c_str(), partialFile.size() + 1);
    for (const int signal : {SIGINT, SIGHUP, SIGTERM})
        std::signal(signal, RemovePartialFileAndEnd);
}

bool CanAppendTo(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

std::string EncodingName(const OutputEncoding& encoding)
{
    switch (encoding.coding) {
    case SampleCoding::kInt16: return encoding.formatName + " 16-bit";
    case SampleCoding::kInt24: return encoding.formatName + " 24-bit";
    case SampleCoding::kFloat32: return encoding.formatName + " 32-bit float";
    default: return encoding.formatName;
    }
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "orvane-render: %s\n", message.c_str());
    return 1;
}

// Checks a source and settles its layout; false with `error` if it cannot play.
bool SettleLayout(const IFrameSource& source, const RenderOptions& options, const std::string& name,
                  uint32_t& mask, std::string& error)
{
    const uint32_t channels = source.Channels();
    if (source.Frames() == 0) {
        error = name + " has no audio frames";
        return false;
    }
    if (source.Rate() < kMinRate || source.Rate() > kMaxRate) {
        error = name + ": sample rate " + std::to_string(source.Rate()) +
                " Hz is outside what the audio engine runs (10 to 384000 Hz)";
        return false;
    }
    mask = options.layout ? *options.layout : source.ChannelMask();
    if (mask == 0)
        mask = RepairedChannelMask(channels);
    if (mask == 0) {
        error = name + " has " + std::to_string(channels) +
                " channels; the effect plays 1 to 8 (use --layout for a known layout)";
        return false;
    }
    if (LayoutName(mask).find(' ') == std::string::npos) {
        error = name + ": channel mask " + LayoutName(mask) + " is not one of the 17 layouts (" +
                LayoutNames() + ")";
        return false;
    }
    if (static_cast<uint32_t>(__builtin_popcount(mask)) != channels) {
        error = name + " has " + std::to_string(channels) + " channels but layout " +
                LayoutName(mask) + " has " + std::to_string(__builtin_popcount(mask));
        return false;
    }
    if (options.upmixOnly && !(channels == 2 || mask == 0x33 || mask == 0x3F || mask == 0x60F)) {
        error = "--upmix-only decodes stereo, quad and 5.1 input, not " + LayoutName(mask);
        return false;
    }
    if (options.upmixOnly && upmix::DecoderRateIndex(source.Rate()) < 0) {
        error = "--upmix-only: the upmix decoder does not run at " +
                std::to_string(source.Rate()) + " Hz";
        return false;
    }
    return true;
}

// What the summary says of samples beyond full scale: an integer format
// clipped them, a float one keeps them for a device to clip. Either way the
// user learns the option and the figure that keep the output below it.
std::string OversNote(const CRenderer& renderer, const CSoundFileSink& sink, const OutputEncoding& encoding)
{
    const bool integer = encoding.coding == SampleCoding::kInt16 || encoding.coding == SampleCoding::kInt24;
    const uint64_t count = integer ? sink.ClippedSamples() : renderer.SamplesOverFullScale();
    if (count == 0)
        return "";
    const double peakDb = 20.0 * std::log10(static_cast<double>(renderer.Peak()));
    // Rounded up to a tenth of a dB, so that the gain named keeps every sample below.
    const double lower = std::max(0.1, std::ceil(peakDb * 10.0) / 10.0);
    char advice[160];
    std::snprintf(advice, sizeof advice, " (peak %+.1f dBFS; --gain -%.1f renders below full scale)",
                  peakDb, lower);
    return "; " + std::to_string(count) +
           (integer ? " samples clipped at full scale" : " samples over full scale, which a device clips") +
           advice;
}

class CProgressBar {
public:
    CProgressBar(uint64_t total, uint32_t rate)
        : total_(total), shown_(isatty(2) && total > kProgressSeconds * rate) {}
    ~CProgressBar() { Finish(); }
    // Ends the bar's line, so that what follows starts on a line of its own.
    void Finish()
    {
        if (shown_ && drawn_ >= 0)
            std::fprintf(stderr, "\n");
        shown_ = false;
    }
    void Update(uint64_t done)
    {
        if (!shown_)
            return;
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent == drawn_)
            return;
        drawn_ = percent;
        const int width = 40;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                     width - filled, "", percent);
        std::fflush(stderr);
    }

private:
    uint64_t total_;
    bool shown_;
    int drawn_ = -1;
};

// Loads the listener's filters (fitting a measured set, with a progress line
// on a terminal) and hands them to the renderer.
bool UseListenerFilters(const std::string& path, CRenderer& renderer, std::string& error)
{
    const bool shown = isatty(2);
    int drawn = -1;
    const auto progress = [&](double fraction, const std::string& stage) {
        const int percent = static_cast<int>(fraction * 100.0 + 0.5);
        if (!shown || percent == drawn)
            return;
        drawn = percent;
        std::fprintf(stderr, "\rFitting %s: %3d%% %-40.40s", path.c_str(), percent, stage.c_str());
        std::fflush(stderr);
    };
    FilterFileContents filters;
    const bool loaded = LoadListenerFilters(path, progress, filters, error);
    if (drawn >= 0)
        std::fprintf(stderr, "\n");
    if (!loaded)
        return false;
    if (!renderer.UseFilters(filters.filters)) {
        error = "the virtualizer cannot take the filters of " + path;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return Fail(error + "\nTry 'orvane-render --help'.");
    if (options.help) {
        std::fputs(RenderUsage().c_str(), stdout);
        return 0;
    }

    // A reader of standard output that stops early must not kill the render
    // unannounced: the failed write says so and the exit status tells it.
    std::signal(SIGPIPE, SIG_IGN);

    LogSetLevel(options.logLevel);
    LogSetOutput(options.logFile.empty() ? LOG_TO_DEBUGGER : LOG_TO_FILE);
    if (!options.logFile.empty()) {
        // The logger drops a line it cannot write, as the effect must; a user
        // who asked for a log is told now instead of finding none.
        if (!CanAppendTo(options.logFile))
            return Fail("cannot write the log file " + options.logFile + ": " +
                        std::strerror(errno));
        if (!LogSetFilePath(options.logFile.c_str()))
            return Fail("cannot use log file " + options.logFile);
    }

    const bool demo = options.input.empty();
    std::vector<std::unique_ptr<IFrameSource>> sources;
    if (demo) {
        // The decoder takes stereo only, so its demo is the stereo passage.
        if (!options.upmixOnly)
            sources.push_back(DemoSpeakerTour());
        sources.push_back(DemoStereoPassage());
    } else {
        sources.push_back(OpenSoundFile(options.input, error));
        if (!sources.back())
            return Fail(error);
    }

    const std::string sourceName =
        demo ? "the demo" : options.input == "-" ? "standard input" : options.input;
    std::vector<uint32_t> masks;
    uint64_t totalFrames = 0;
    for (const auto& source : sources) {
        uint32_t mask = 0;
        if (!SettleLayout(*source, options, sourceName, mask, error))
            return Fail(error);
        // Beyond stereo a count of channels alone does not tell the layout.
        if (!options.layout && source->ChannelMask() == 0 && source->Channels() > 2)
            std::fprintf(stderr,
                         "orvane-render: note: %s names no speaker layout; its %u channels play as %s, as "
                         "the audio engine takes them (--layout chooses another)\n",
                         sourceName.c_str(), source->Channels(), LayoutName(mask).c_str());
        masks.push_back(mask);
        totalFrames += source->Frames();
    }

    const uint32_t rate = sources.front()->Rate();
    const uint32_t outputChannels = RenderOutputChannels(options);
    OutputEncoding encoding;
    if (!ChooseOutputEncoding(options.output, options.bits, outputChannels, rate, encoding, error))
        return Fail(error);
    std::optional<uint64_t> declaredFrames = totalFrames + static_cast<uint64_t>(std::llround(options.tailSeconds * rate));
    for (const auto& source : sources)
        if (!source->LengthKnown())
            declaredFrames.reset();
    CSoundFileSink sink;
    if (!sink.Open(options.output, encoding, outputChannels, RenderOutputMask(options), rate,
                   declaredFrames, error))
        return Fail(error);
    RemoveOnSignals(sink.TemporaryPath());

    CRenderer renderer(options);
    if (!options.hrtf.empty() && !UseListenerFilters(options.hrtf, renderer, error))
        return Fail(error);
    CProgressBar bar(totalFrames, rate);
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!renderer.Render(*sources[i], sourceName, masks[i], sink,
                             [&](uint64_t done) { bar.Update(done); }, error)) {
            bar.Finish();
            return Fail(error);
        }
    }
    if (!renderer.RenderTail(sink, error)) {
        bar.Finish();
        return Fail(error);
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bar.Finish();
    if (!sink.Commit(error))
        return Fail(error);

    const double seconds = static_cast<double>(renderer.FramesRendered()) / rate;
    std::string layouts;
    for (uint32_t mask : masks)
        layouts += (layouts.empty() ? "" : " then ") + LayoutName(mask);
    const std::string target = encoding.standardOutput ? "standard output" : options.output;
    const std::string clipped = OversNote(renderer, sink, encoding);
    std::fprintf(stderr, "orvane-render: %llu frames of %s at %u Hz -> %s, %s (%.1fx real time)%s\n",
                 static_cast<unsigned long long>(renderer.FramesRendered()), layouts.c_str(), rate,
                 target.c_str(), EncodingName(encoding).c_str(),
                 elapsed > 0 ? seconds / elapsed : 0.0, clipped.c_str());
    // A flip comes at the first period that starts at or after its time.
    for (size_t i = renderer.TogglesMade(); i < options.toggleAt.size(); ++i)
        std::fprintf(stderr, "orvane-render: note: --toggle-at %g comes after the last period of %s and changed nothing\n",
                     options.toggleAt[i], sourceName.c_str());
    if (!VirtualizerListsRate(rate) && !options.upmixOnly)
        std::fprintf(stderr,
                     "orvane-render: note: the virtualizer has no configuration for %u Hz and "
                     "used its 48000 Hz one\n",
                     rate);
    if (upmix::DecoderRateIndex(rate) < 0)
        std::fprintf(stderr,
                     "orvane-render: note: the upmix decoder does not run at %u Hz; the "
                     "virtualizer played alone\n",
                     rate);
    if (demo) {
        const bool plain = !options.switchOn && options.toggleAt.empty();
        std::fputs(DemoListeningGuide(options.upmixOnly ? DemoRendering::kUpmixOnly
                                      : plain           ? DemoRendering::kPlainDownmix
                                                        : DemoRendering::kHeadphones),
                   stderr);
        if (!options.upmixOnly && options.toggleAt.empty())
            std::fprintf(stderr, plain ? "Compare with the headphone rendering: %s --demo headphones.wav\n"
                                       : "Compare with the plain downmix: %s --switch off --demo plain.wav\n",
                         argv[0]);
    }
    return 0;
}
