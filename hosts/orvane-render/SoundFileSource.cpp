#include "hosts/orvane-render/SoundFileSource.h"

#include <sndfile.h>

#include <cstring>
#include <fstream>
#include <optional>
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

uint32_t LittleEndian32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// What a RIFF WAV file's header says, read apart from libsndfile: it quietly
// cuts a data chunk that claims more than the file holds to what is there (a
// file cut short would render as if it were whole), and names no field when
// it refuses a header.
struct WavHeader {
    uint32_t rate = 0;
    std::optional<uint64_t> frames;  // none for the sizes (0, or all ones) of a writer that did not know its length
};

std::optional<WavHeader> ReadWavHeader(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[12];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavHeader found;
    uint32_t blockAlign = 0;
    unsigned char chunk[8];
    while (file.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        const uint32_t size = LittleEndian32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (blockAlign != 0 && size != 0 && size != UINT32_MAX)
                found.frames = size / blockAlign;
            return found;
        }
        uint32_t skip = size + (size & 1);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char format[16];
            if (!file.read(reinterpret_cast<char*>(format), sizeof format))
                return std::nullopt;
            found.rate = LittleEndian32(format + 4);
            blockAlign = format[12] | format[13] << 8;
            skip -= 16;
        }
        file.seekg(static_cast<std::streamoff>(skip), std::ios::cur);
    }
    return found;
}

// FLAC's own channel order, which a FLAC file without a channel map has
// (FL FR FC LFE, then the rears or the sides): 0 where no listed layout has it.
uint32_t FlacChannelMask(int channels)
{
    constexpr uint32_t kByCount[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    return channels > 0 && channels <= 8 ? kByCount[channels] : 0;
}

class CSoundFileSource final : public IFrameSource {
public:
    CSoundFileSource(SNDFILE* file, const SF_INFO& info, uint32_t mask, uint64_t frames)
        : file_(file), info_(info), mask_(mask), frames_(frames) {}
    ~CSoundFileSource() override { sf_close(file_); }

    uint32_t Channels() const override { return static_cast<uint32_t>(info_.channels); }
    uint32_t ChannelMask() const override { return mask_; }
    uint32_t Rate() const override { return static_cast<uint32_t>(info_.samplerate); }
    uint64_t Frames() const override { return frames_; }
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
    uint64_t frames_;  // declared
};

}  // namespace

std::unique_ptr<IFrameSource> OpenSoundFile(const std::string& path, std::string& error)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // "-" is standard input, which libsndfile reads itself: not a file of
    // that name in the working folder.
    const std::optional<WavHeader> wav = path == "-" ? std::nullopt : ReadWavHeader(path);
    if (!file) {
        error = "cannot read " + path + ": " +
                (wav && wav->rate == 0 ? std::string("its header gives a sample rate of 0 Hz") : sf_strerror(nullptr));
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
    if (mask == 0 && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        mask = FlacChannelMask(info.channels);
    auto frames = static_cast<uint64_t>(info.frames);
    if (info.seekable != 0 && wav && wav->frames && *wav->frames > frames)
        frames = *wav->frames;
    return std::make_unique<CSoundFileSource>(file, info, mask, frames);
}
