#include "core/hb/VirtualizerMixer.h"

#include "core/mixer/FiniteSample.h"
#include "core/mixer/FlushDenormals.h"
#include "core/hb/hb_lanes.h"
#include "common/log/Logger.h"

#include <climits>
#include <cstring>
#include <new>
#include <array>
#include <utility>

namespace {

constexpr const char* kSource = "VirtualizerMixer";
constexpr const wchar_t* kNoMemory =
    L"ERROR: Insufficient memory for headphone virtualizer processing";

constexpr uint32_t kLfeBit = 0x8;

// One engine input position: the input position it reads (-1: stays zero),
// the LFE position folded into it (-1: none) and its gain.
struct Route {
    int8_t source;
    int8_t lfe;
    float gain;
};
constexpr Route kZero = {-1, -1, 1.0f};
constexpr Route Take(int8_t source, float gain = 1.0f)
{
    return {source, -1, gain};
}
constexpr Route Fold(int8_t source, int8_t lfe)
{
    return {source, lfe, 1.0f};
}

struct Layout {
    uint32_t mask;
    uint32_t engineChannels;
    Route route[HB_MAX_CHANNELS];
};

// Engine positions: 0 front left, 1 centre, 2 front right, then with five
// channels the rear pair, with seven the side pair and the rear pair, with four
// one channel for both rear roles.
constexpr Layout kLayouts[] = {
    {0x3, 2, {Take(0), Take(1)}},
    {0x4, 3, {kZero, Take(0), kZero}},
    {0x7, 3, {Take(0), Take(2), Take(1)}},
    {0xB, 2, {Fold(0, 2), Fold(1, 2)}},
    {0xF, 3, {Fold(0, 3), Take(2), Fold(1, 3)}},
    {0x33, 5, {Take(0), kZero, Take(1), Take(2), Take(3)}},
    // Read as FL FR BL BR LFE, like the 4.1 bypass mixer; the LFE is unused.
    {0x3B, 5, {Take(0), kZero, Take(1), Take(2), Take(3)}},
    {0x37, 5, {Take(0), Take(2), Take(1), Take(3), Take(4)}},
    {0x3F, 5, {Fold(0, 3), Take(2), Fold(1, 3), Take(4), Take(5)}},
    {0x60F, 5, {Fold(0, 3), Take(2), Fold(1, 3), Take(4), Take(5)}},
    {0x107, 4, {Take(0), Take(2), Take(1), Take(3)}},
    {0x707, 7, {Take(0), Take(2), Take(1), Take(4), Take(5), Take(3, 0.707f), Take(3, 0.707f)}},
    {0x70F, 7,
     {Fold(0, 3), Take(2), Fold(1, 3), Take(5), Take(6), Take(4, 0.707f), Take(4, 0.707f)}},
    {0xF7, 7, {Take(0), Take(2), Take(1), Take(5), Take(6), Take(3, 0.75f), Take(4, 0.75f)}},
    {0x637, 7, {Take(0), Take(2), Take(1), Take(5), Take(6), Take(3, 0.75f), Take(4, 0.75f)}},
    {0xFF, 7, {Fold(0, 3), Take(2), Fold(1, 3), Take(6), Take(7), Take(4, 0.75f), Take(5, 0.75f)}},
    {0x63F, 7, {Fold(0, 3), Take(2), Fold(1, 3), Take(6), Take(7), Take(4, 0.75f), Take(5, 0.75f)}},
};

constexpr int kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];

int FindLayout(uint32_t mask)
{
    for (int i = 0; i < kLayoutCount; ++i)
        if (kLayouts[i].mask == mask)
            return i;
    return -1;
}

// The number of input positions a layout reads.
constexpr uint32_t PositionsRead(const Layout& layout)
{
    int last = -1;
    for (uint32_t p = 0; p < layout.engineChannels; ++p) {
        last = layout.route[p].source > last ? layout.route[p].source : last;
        last = layout.route[p].lfe > last ? layout.route[p].lfe : last;
    }
    return static_cast<uint32_t>(last + 1);
}

// A not-a-number or an infinity would circulate in the reverberation lines
// until the next reset, so it enters the engine as silence; the engine's own
// limit keeps two samples multiplied in the LFE fold finite.
inline float EngineSample(float x)
{
    x = FiniteOrZero(x);
    x = x > HB_INPUT_LIMIT ? HB_INPUT_LIMIT : x;
    return x < -HB_INPUT_LIMIT ? -HB_INPUT_LIMIT : x;
}

// The same for four samples at once, lane by lane.
inline f4 EngineSamples(f4 x)
{
    i4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    const i4 exponent = i4{} + 0x7F800000;
    x = (bits & exponent) == exponent ? f4{} : x;
    const f4 top = hb_splat<f4>(HB_INPUT_LIMIT);
    return hb_min(top, hb_max(-top, x));
}

template <typename T>
inline T Folded(T x, T lfe)
{
    return x + lfe - x * lfe;
}

// Engine position `p` of layout `I` from its samples `x` by input position.
// Layouts are named by their index, not by a reference to their table entry:
// not every compiler takes a subobject as a template argument.
template <int I, uint32_t p, typename T>
inline T Position(const T* x)
{
    constexpr auto r = kLayouts[I].route[p];
    if constexpr (r.source < 0)
        return T{};
    else if constexpr (r.lfe >= 0)
        return Folded(x[r.source], x[r.lfe]);
    else if constexpr (r.gain == 1.0f)
        return x[r.source];
    else
        return r.gain * x[r.source];
}

template <int I, typename T, uint32_t... p>
inline void RouteAll(const T* x, T* e, std::integer_sequence<uint32_t, p...>)
{
    ((e[p] = Position<I, p>(x)), ...);
}

// The rearrangement of one layout whose frames carry every position it reads,
// with its routes known when it is compiled: four frames at a time, their
// input positions turned into vectors of four frames and the engine positions
// back into frames. A frame's vector load may read on into the next frame and
// its store write on into the next frame's positions, which that frame's own
// store then replaces; the last frame is never handled so.
template <int I>
void RearrangeLayout(const float* input, uint32_t channels, float* engineInput, uint32_t frames)
{
    constexpr const Layout& L = kLayouts[I];
    constexpr uint32_t E = L.engineChannels;
    constexpr uint32_t P = PositionsRead(L);
    constexpr uint32_t loaded = P <= 4 ? 4 : 8;   // floats read from each frame
    constexpr uint32_t stored = E <= 4 ? 4 : 8;   // floats written to each frame
    constexpr auto positions = std::make_integer_sequence<uint32_t, E>();
    const uint64_t inputEnd = uint64_t{frames} * channels;
    const uint64_t engineEnd = uint64_t{frames} * E;
    uint32_t n = 0;
    for (; n + 4 <= frames && (n + 3) * uint64_t{channels} + loaded <= inputEnd &&
           (n + 3) * uint64_t{E} + stored <= engineEnd;
         n += 4) {
        f4 x[8];
        hb_load_frames<loaded / 4>(input, channels, x);
#pragma GCC unroll 8
        for (uint32_t k = 0; k < P; ++k)
            x[k] = EngineSamples(x[k]);
        f4 e[8] = {};
        RouteAll<I>(x, e, positions);
#pragma GCC unroll 2
        for (uint32_t half = 0; half < stored / 4; ++half) {
            f4* v = e + 4 * half;
            hb_transpose(v[0], v[1], v[2], v[3]);
        }
#pragma GCC unroll 4
        for (uint32_t f = 0; f < 4; ++f)
#pragma GCC unroll 2
            for (uint32_t half = 0; half < stored / 4; ++half)
                hb_store(engineInput + f * E + 4 * half, e[f + 4 * half]);
        input += 4 * channels;
        engineInput += 4 * E;
    }
    for (; n < frames; ++n) {
        float x[P];
#pragma GCC unroll 8
        for (uint32_t k = 0; k < P; ++k)
            x[k] = EngineSample(input[k]);
        RouteAll<I>(x, engineInput, positions);
        input += channels;
        engineInput += E;
    }
}

typedef void (*Rearranger)(const float*, uint32_t, float*, uint32_t);

template <int... Index>
constexpr auto MakeRearrangers(std::integer_sequence<int, Index...>)
{
    return std::array<Rearranger, sizeof...(Index)>{&RearrangeLayout<Index>...};
}
constexpr auto kRearrangers = MakeRearrangers(std::make_integer_sequence<int, kLayoutCount>());

// The engine configuration of each rate that has its own; every other rate
// plays with configuration 0.
struct RateConfiguration {
    uint32_t rate;
    int config;
};
constexpr RateConfiguration kRateConfigurations[] = {
    {32000, 2}, {44100, 1}, {48000, 0}, {88200, 17}, {96000, 16},
};

const RateConfiguration* FindRate(uint32_t rate)
{
    for (const RateConfiguration& entry : kRateConfigurations)
        if (entry.rate == rate)
            return &entry;
    return nullptr;
}

int EngineConfiguration(float framesPerSecond)
{
    // Out of range (or not a number) counts as a rate the table does not list.
    if (!(framesPerSecond >= 0.0f && framesPerSecond < 4294967296.0f))
        return 0;
    const RateConfiguration* entry = FindRate(static_cast<uint32_t>(framesPerSecond));
    return entry != nullptr ? entry->config : 0;
}

}  // namespace

bool VirtualizerListsRate(uint32_t rate) { return FindRate(rate) != nullptr; }

uint32_t VirtualizerEngineChannels(uint32_t channels, uint32_t mask)
{
    // A listed layout names its engine channels, whatever the width of the
    // frames that carry it.
    const int layout = FindLayout(mask);
    if (layout >= 0)
        return kLayouts[layout].engineChannels;
    if ((mask & kLfeBit) != 0 && channels > 0)
        return channels - 1;
    return channels;
}

void VirtualizerRearrange(uint32_t mask, const float* input, uint32_t channels, float* engineInput,
                          uint32_t engineChannels, uint32_t frames)
{
    const int index = FindLayout(mask);
    if (index >= 0 && kLayouts[index].engineChannels == engineChannels &&
        channels >= PositionsRead(kLayouts[index])) {
        kRearrangers[static_cast<size_t>(index)](input, channels, engineInput, frames);
        return;
    }

    std::memset(engineInput, 0, sizeof(float) * engineChannels * size_t{frames});
    if (index < 0)
        return;
    // Frames narrower than their layout, or an engine width of the caller's:
    // the routes that write something, settled once for the call. A missing
    // source reads 0, and a fold with a missing LFE is the plain source.
    const Layout* layout = &kLayouts[index];
    struct Step {
        uint32_t target;
        uint32_t source;
        uint32_t lfe;
        float gain;
        bool fold;
    };
    Step steps[HB_MAX_CHANNELS];
    uint32_t stepCount = 0;
    const uint32_t positions =
        layout->engineChannels < engineChannels ? layout->engineChannels : engineChannels;
    for (uint32_t p = 0; p < positions; ++p) {
        const Route& r = layout->route[p];
        const bool haveSource = r.source >= 0 && static_cast<uint32_t>(r.source) < channels;
        const bool haveLfe = r.lfe >= 0 && static_cast<uint32_t>(r.lfe) < channels;
        if (haveLfe && !haveSource)  // 0 + LFE - 0 * LFE
            steps[stepCount++] = {p, static_cast<uint32_t>(r.lfe), 0, 1.0f, false};
        else if (haveSource)
            steps[stepCount++] = {p, static_cast<uint32_t>(r.source), static_cast<uint32_t>(r.lfe),
                                  r.gain, haveLfe};
    }
    for (uint32_t n = 0; n < frames; ++n) {
        for (uint32_t i = 0; i < stepCount; ++i) {
            const Step& step = steps[i];
            const float x = EngineSample(input[step.source]);
            if (step.fold)
                engineInput[step.target] = Folded(x, EngineSample(input[step.lfe]));
            else
                engineInput[step.target] = step.gain * x;
        }
        input += channels;
        engineInput += engineChannels;
    }
}

namespace {

// A 20 ms period at 192 kHz of the engine's widest layout.
constexpr uint32_t kReservedEngineFloats = 3840 * 7;

bool AllZero(const float* samples, uint64_t count)
{
    // Either zero: a reset engine renders both as silence.
    for (uint64_t i = 0; i < count; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}

}  // namespace

namespace {

bool AllocateEngine(hb_state*& state, float*& buffer)
{
    const size_t stateBytes = static_cast<size_t>(hb_state_size());
    state = static_cast<hb_state*>(::operator new(stateBytes, std::nothrow));
    if (state == nullptr)
        return false;
    std::memset(state, 0, stateBytes);
    buffer = new (std::nothrow) float[static_cast<size_t>(hb_buffer_size()) / sizeof(float)]();
    return buffer != nullptr;
}

}  // namespace

CVirtualizerMixer::CVirtualizerMixer()
{
    Engine& engine = engines_[playing_];
    if (!AllocateEngine(engine.state, engine.buffer)) {
        LogWrite(LOG_ERROR, kSource, engine.state == nullptr ? 22 : 31, this, kNoMemory);
        ::operator delete(engine.state);
        engine.state = nullptr;
        return;
    }
    hb_init(engine.state, engine.buffer);
    engineReady_ = true;
    // Room for every usual period from the start, so that the first period
    // the headphone path plays (after a stream began on the bypass path, say)
    // does not allocate on the audio thread. Without it, Process makes room
    // when it first needs it, and logs if it cannot.
    engineInput_ = new (std::nothrow) float[kReservedEngineFloats]();
    engineInputSize_ = engineInput_ ? kReservedEngineFloats * sizeof(float) : 0;
    // A listener's filters need a second engine to fade to; without one the
    // built-in filters play on and SetFilters says so.
    Engine& next = engines_[1 - playing_];
    filtersReady_ = filters_.Allocate() && AllocateEngine(next.state, next.buffer);
}

CVirtualizerMixer::~CVirtualizerMixer()
{
    delete[] engineInput_;
    for (Engine& engine : engines_) {
        delete[] engine.buffer;
        ::operator delete(engine.state);
    }
}

bool CVirtualizerMixer::SetFilters(const hb_filter_set& set)
{
    if (!filtersReady_) {
        if (engines_[playing_].state != nullptr)
            LogWrite(LOG_ERROR, kSource, 140, this, kNoMemory);
        return false;
    }
    return filters_.Offer(set);
}

void CVirtualizerMixer::Setup(const UNCOMPRESSEDAUDIOFORMAT& format)
{
    inputChannels_ = format.dwSamplesPerFrame;
    channelMask_ = format.dwChannelMask;
    configuration_ = EngineConfiguration(format.fFramesPerSecond);
    const float fade = format.fFramesPerSecond / 100.0f;
    fadeFrames_ = fade >= 4800.0f ? 4800u : fade >= 32.0f ? static_cast<uint32_t>(fade) : 32u;
    for (Engine& engine : engines_)
        if (engine.state != nullptr)
            hb_set(engine.state, HB_PARAM_CONFIG, configuration_);
}

void CVirtualizerMixer::StartEngine()
{
    // A fresh engine has nothing to fade from: a waiting or half-faded set
    // plays at once.
    if (filtersReady_) {
        if (fading_)
            filters_.Settle();
        fading_ = false;
        if (filters_.Take() != nullptr)
            filters_.Settle();
    }
    Engine& engine = engines_[playing_];
    hb_init(engine.state, engine.buffer);
    if (filtersReady_)
        hb_use_table(engine.state, filters_.Playing().slots);
    rendered_ = false;
}

void CVirtualizerMixer::TakeOfferedFilters()
{
    if (!filtersReady_ || fading_)
        return;
    const hb_filter_table* next = filters_.Take();
    if (next == nullptr)
        return;
    Engine& from = engines_[playing_];
    if (!rendered_) {
        filters_.Settle();
        hb_use_table(from.state, next->slots);
        return;
    }
    // The engine fading in starts from the playing one's whole memory, so
    // that only the filters differ between the two.
    Engine& to = engines_[1 - playing_];
    *to.state = *from.state;
    to.state->buf = to.buffer;
    to.state->cursor = to.buffer + (from.state->cursor - from.state->buf);
    std::memcpy(to.buffer, from.buffer, sizeof(float) * static_cast<size_t>(from.state->length));
    hb_use_table(to.state, next->slots);
    fading_ = true;
    fadeDone_ = 0;
}

void CVirtualizerMixer::RenderFading(uint32_t engineChannels, uint32_t frameCount, float* output)
{
    uint32_t done = 0;
    while (done < frameCount && fading_) {
        // A Setup at another rate may shorten a running fade below what it
        // has rendered: it then ends at once.
        const uint32_t left = fadeFrames_ > fadeDone_ ? fadeFrames_ - fadeDone_ : 0;
        uint32_t n = frameCount - done;
        n = n < kFadeChunk ? n : kFadeChunk;
        n = n < left ? n : left;
        const float* in = engineInput_ + size_t{done} * engineChannels;
        float* out = output + 2 * size_t{done};
        if (n > 0) {
            hb_process(engines_[playing_].state, in, out, static_cast<int>(n));
            hb_process(engines_[1 - playing_].state, in, fadeOutput_, static_cast<int>(n));
        }
        for (uint32_t k = 0; k < n; ++k) {
            const float g = static_cast<float>(fadeDone_ + k + 1) / static_cast<float>(fadeFrames_);
            for (int ear = 0; ear < 2; ++ear)
                out[2 * k + ear] += g * (fadeOutput_[2 * k + ear] - out[2 * k + ear]);
        }
        fadeDone_ += n;
        done += n;
        if (fadeDone_ >= fadeFrames_) {
            playing_ = 1 - playing_;
            filters_.Settle();
            fading_ = false;
        }
    }
    if (done < frameCount)
        hb_process(engines_[playing_].state, engineInput_ + size_t{done} * engineChannels,
                   output + 2 * size_t{done}, static_cast<int>(frameCount - done));
}

void CVirtualizerMixer::Process(uint32_t channels, uint32_t frameCount, const float* input,
                                float* output)
{
    if (engines_[playing_].state == nullptr)
        return;
    // The reverberation of a stream that falls silent decays towards the
    // subnormal range, where every operation on it would cost many times more.
    const CFlushDenormals flushDenormals;
    if (channels == 8)
        channelMask_ = 0xFF;
    const uint32_t engineChannels = VirtualizerEngineChannels(channels, channelMask_);

    const uint64_t bytes = uint64_t{frameCount} * engineChannels * sizeof(float);
    // The engine counts frames in an int and the size is kept in 32 bits: a
    // call beyond either cannot be rendered and fails like an allocation.
    const bool renderable = bytes <= UINT32_MAX && frameCount <= INT_MAX;
    // The rearrangement writes every float the engine reads, zeros included.
    // Room is made at a longer period's first call, silent or not.
    if (!renderable || engineInput_ == nullptr || engineInputSize_ < bytes) {
        delete[] engineInput_;
        engineInput_ = nullptr;
        engineInputSize_ = 0;
        if (renderable)
            engineInput_ = new (std::nothrow) float[bytes / sizeof(float)]();
        if (engineInput_ == nullptr) {
            LogWrite(LOG_ERROR, kSource, 121, this, kNoMemory);
            return;
        }
        engineInputSize_ = static_cast<uint32_t>(bytes);
    }

    if (!engineReady_) {
        // A reset engine handed exact zeros renders exact zeros and stays as
        // it is, so a paused stream costs a scan instead of a clear of the
        // reverberation lines and a rendering of nothing, period after period.
        if (AllZero(input, uint64_t{frameCount} * channels)) {
            std::memset(output, 0, uint64_t{frameCount} * GetOutputChannels() * sizeof(float));
            chain_.Forward(GetOutputChannels(), frameCount, output, output);
            zerosSinceReset_ = true;
            return;
        }
        StartEngine();
        engineReady_ = true;
        // Rendered, those zeros would have left the fresh engine to take up the
        // configuration asked for since, as it does now.
        if (zerosSinceReset_)
            hb_set(engines_[playing_].state, HB_PARAM_CONFIG, configuration_);
        zerosSinceReset_ = false;
    }
    TakeOfferedFilters();
    for (int e = 0; e < (fading_ ? 2 : 1); ++e)
        hb_set(engines_[e == 0 ? playing_ : 1 - playing_].state, HB_PARAM_CHANNELS,
               engineChannels > INT_MAX ? INT_MAX : static_cast<int>(engineChannels));

    VirtualizerRearrange(channelMask_, input, channels, engineInput_, engineChannels, frameCount);
    if (fading_)
        RenderFading(engineChannels, frameCount, output);
    else
        hb_process(engines_[playing_].state, engineInput_, output, static_cast<int>(frameCount));
    rendered_ = true;
    chain_.Forward(GetOutputChannels(), frameCount, output, output);
}
