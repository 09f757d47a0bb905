#include "hosts/shared/FrameSource.h"

#include <sndfile.h>

#include <vector>

namespace {

// The speaker bit of a libsndfile channel position (0: none we know).
uint32_t SpeakerBit(int position)
{
    switch (position) {
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER: return 0x4;
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT: return 0x1;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT: return 0x2;
    case SF_CHANNEL_MAP_LFE: return 0x8;
    case SF_CHANNEL_MAP_REAR_LEFT: return 0x10;
    case SF_CHANNEL_MAP_REAR_RIGHT: return 0x20;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: return 0x40;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: return 0x80;
    case SF_CHANNEL_MAP_REAR_CENTER: return 0x100;
    case SF_CHANNEL_MAP_SIDE_LEFT: return 0x200;
    case SF_CHANNEL_MAP_SIDE_RIGHT: return 0x400;
    default: return 0;
    }
}

class CSoundFileSource final : public IFrameSource {
public:
    CSoundFileSource(SNDFILE* file, const SF_INFO& info, uint32_t mask)
        : file_(file), info_(info), mask_(mask) {}
    ~CSoundFileSource() override { sf_close(file_); }

    uint32_t Channels() const override { return static_cast<uint32_t>(info_.channels); }
    uint32_t ChannelMask() const override { return mask_; }
    uint32_t Rate() const override { return static_cast<uint32_t>(info_.samplerate); }
    uint64_t Frames() const override { return static_cast<uint64_t>(info_.frames); }
    // A pipe's header cannot be checked against its length: streaming
    // writers declare sizes they do not know.
    bool LengthKnown() const override { return info_.seekable != 0; }
    uint32_t Read(float* samples, uint32_t frames) override
    {
        const sf_count_t got = sf_readf_float(file_, samples, frames);
        return got > 0 ? static_cast<uint32_t>(got) : 0;
    }
    std::string ReadError() const override
    {
        return sf_error(file_) != SF_ERR_NO_ERROR ? sf_strerror(file_) : "";
    }

private:
    SNDFILE* file_;
    SF_INFO info_;
    uint32_t mask_;
};

}  // namespace

std::unique_ptr<IFrameSource> OpenSoundFile(const std::string& path, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // A channel map the engine could deliver has each position once, in
    // ascending order of its bit; anything else is played without a mask.
    uint32_t mask = 0;
    std::vector<int> map(static_cast<size_t>(info.channels));
    if (info.channels > 0 &&
        sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int))) == SF_TRUE) {
        uint32_t last = 0;
        for (int position : map) {
            const uint32_t bit = SpeakerBit(position);
            if (bit <= last) {
                error = "the channels of " + path +
                        " are not in the speaker order the audio engine delivers; use --layout";
                sf_close(file);
                return nullptr;
            }
            mask |= bit;
            last = bit;
        }
    }
    return std::make_unique<CSoundFileSource>(file, info, mask);
}
