// Drives a MatrixDecoder the way the mixer does, but with separate input and
// output buffers, so that a test sees exactly which slots were written.
#pragma once

#include "core/upmix/MatrixDecoder.h"

#include <cmath>
#include <vector>

namespace upmix_test {

using namespace upmix;

// Written into every output position before a call; a slot still holding it
// afterwards was not written.
inline constexpr double kUnwritten = 7.0;

inline constexpr uint16_t ModeWord(int outputConfig, int mode, int rateIndex)
{
    return static_cast<uint16_t>(outputConfig | (mode << 5) | (rateIndex << 12));
}

class DecoderHarness {
public:
    explicit DecoderHarness(uint16_t modeWord, uint16_t flagsWord = 0)
    {
        config_.modeWord = modeWord;
        config_.flagsWord = flagsWord;
        config_.gain = 1.0;
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            inStrides_[slot] = 2;
            outStrides_[slot] = SLOT_COUNT;
        }
        config_.inputStrides = inStrides_;
        config_.outputStrides = outStrides_;
    }

    // Runs the engine over interleaved (l, r) frames, a whole number of blocks,
    // and returns frames of 8 slot values.
    // `blocks` overrides the block count handed to the engine.
    static constexpr int kWholeInput = -32768;
    std::vector<double> Run(const std::vector<double>& stereo, int blocks = kWholeInput)
    {
        const size_t frames = stereo.size() / 2;
        output_.assign(frames * SLOT_COUNT, kUnwritten);
        input_ = stereo;
        const double* in[SLOT_COUNT];
        double* out[SLOT_COUNT];
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            in[slot] = input_.data() + (slot == SLOT_R ? 1 : 0);
            out[slot] = output_.data() + slot;
        }
        config_.inputChannels = in;
        config_.outputChannels = out;
        config_.blockCount = static_cast<int16_t>(blocks != kWholeInput ? blocks : static_cast<int>(frames / kBlockFrames));
        DecoderResult result{};
        decoder.Execute(DecoderCommand{DECODER_PROCESS, &config_}, result);
        lastStatus = result.status;
        return output_;
    }

    // Feeds `blocks` blocks of generated frames in calls of 60 blocks.
    template <class Generator>
    std::vector<double> Feed(int blocks, Generator&& frameAt)
    {
        std::vector<double> last;
        for (int done = 0; done < blocks;) {
            const int n = blocks - done < 60 ? blocks - done : 60;
            std::vector<double> stereo(static_cast<size_t>(n) * kBlockFrames * 2);
            for (int k = 0; k < n * kBlockFrames; ++k) {
                const auto [l, r] = frameAt(done * kBlockFrames + k);
                stereo[2 * k] = l;
                stereo[2 * k + 1] = r;
            }
            last = Run(stereo);
            done += n;
        }
        return last;
    }

    void RequestReset()
    {
        DecoderResult result{};
        decoder.Execute(DecoderCommand{DECODER_RESET, nullptr}, result);
    }

    const MatrixDecoderState& State() const { return decoder.State(); }
    MatrixDecoderConfig& Config() { return config_; }

    MatrixDecoder decoder;
    int32_t lastStatus = 0;

private:
    MatrixDecoderConfig config_{};
    int16_t inStrides_[SLOT_COUNT];
    int16_t outStrides_[SLOT_COUNT];
    std::vector<double> input_;
    std::vector<double> output_;
};

// Deterministic noise in [-1, 1), identical to the reference model's.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double Next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_;
};

// Root-mean-square of one slot over frames [from, to) of a Run result.
inline double SlotRms(const std::vector<double>& frames, int slot, size_t from = 0)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t k = from; k < frames.size() / SLOT_COUNT; ++k, ++count)
        sum += frames[k * SLOT_COUNT + slot] * frames[k * SLOT_COUNT + slot];
    return count ? std::sqrt(sum / count) : 0.0;
}

}  // namespace upmix_test
