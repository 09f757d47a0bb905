// The interface of every processing stage of the effect, and the chain rule.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// A mixer turns a block of interleaved input frames into a block of output
// frames. Mixers are shared-owned (std::shared_ptr counts atomically, so a
// pointer may be copied on the real-time thread) and may be linked into a chain
// in which each one hands its output to the next.
//
// Slot order is part of the contract: destructor, AddMixer, Process,
// GetInputChannels, GetOutputChannels.
class IMixer {
public:
    virtual ~IMixer() = default;

    // Appends `mixer` at the end of the chain that starts here.
    virtual void AddMixer(std::shared_ptr<IMixer> mixer) = 0;

    // Real-time. Reads frameCount frames of inputChannels samples from input and
    // leaves in output the result of the chain that starts at this mixer.
    // Never allocates in steady state, never throws, takes no lock.
    virtual void Process(uint32_t inputChannels, uint32_t frameCount, const float* input,
                         float* output) = 0;

    virtual uint32_t GetInputChannels() = 0;
    virtual uint32_t GetOutputChannels() = 0;
};

// The chain rule shared by every mixer: a mixer that already has a next mixer
// passes an appended mixer on, otherwise the appended one becomes its next.
class CChainLink {
public:
    void Append(std::shared_ptr<IMixer> mixer)
    {
        if (next_)
            next_->AddMixer(std::move(mixer));
        else
            next_ = std::move(mixer);
    }

    IMixer* Next() const { return next_.get(); }

    // Real-time. Hands `frames` frames of `channels` samples in `samples` to the
    // next mixer, which writes into `output`; does nothing without one.
    void Forward(uint32_t channels, uint32_t frames, const float* samples, float* output) const
    {
        if (next_)
            next_->Process(channels, frames, samples, output);
    }

private:
    std::shared_ptr<IMixer> next_;
};

// Shared ownership without exceptions: the processing side must survive an
// allocation failure, so it gets an empty pointer instead of std::bad_alloc.
template <class T, class... Args>
std::shared_ptr<T> MakeSharedNoThrow(Args&&... args) noexcept
{
    try {
        return std::make_shared<T>(std::forward<Args>(args)...);
    } catch (...) {
        return {};
    }
}
