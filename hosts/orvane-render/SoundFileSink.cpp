/*
 * Takes blocks of rendered floats, quantizes them if the encoding is an integer one, and passes
 * them to libsndfile or to a WAV stream on standard output. Open comes first, then a Write for
 * each block, then Commit. A file grows under a temporary name and gets its final one in Commit; a
 * sink destroyed before that removes it.
 */
#include "hosts/orvane-render/SoundFileSink.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

int ChannelPosition(uint32_t bit)
{
    switch (bit) {
    case 0x1: return SF_CHANNEL_MAP_LEFT;
    case 0x2: return SF_CHANNEL_MAP_RIGHT;
    case 0x4: return SF_CHANNEL_MAP_CENTER;
    case 0x8: return SF_CHANNEL_MAP_LFE;
    case 0x10: return SF_CHANNEL_MAP_REAR_LEFT;
    case 0x20: return SF_CHANNEL_MAP_REAR_RIGHT;
    case 0x40: return SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER;
    case 0x80: return SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER;
    case 0x100: return SF_CHANNEL_MAP_REAR_CENTER;
    case 0x200: return SF_CHANNEL_MAP_SIDE_LEFT;
    case 0x400: return SF_CHANNEL_MAP_SIDE_RIGHT;
    default: return SF_CHANNEL_MAP_INVALID;
    }
}

// 0 for float and codec output, which then gets no quantizer.
int IntegerBits(SampleCoding coding)
{
    return coding == SampleCoding::kInt16 ? 16 : coding == SampleCoding::kInt24 ? 24 : 0;
}

}  // namespace

CSoundFileSink::~CSoundFileSink() { Discard(); }

bool CSoundFileSink::Open(const std::string& path, const OutputEncoding& encoding,
                          uint32_t channels, uint32_t channelMask, uint32_t rate,
                          std::optional<uint64_t> frames, std::string& error)
{
    encoding_ = encoding;
    path_ = path;
    channels_ = channels;
    if (const int bits = IntegerBits(encoding.coding))
        quantizer_ = std::make_unique<CSampleQuantizer>(bits);
    if (encoding.standardOutput)
        return stream_.Open(STDOUT_FILENO, channels, channelMask, rate, encoding.coding, frames,
                            error);

    // In the same folder as the final name, so the rename stays within one file system; the
    // process id keeps simultaneous runs apart.
    temporary_ = path + ".partial-" + std::to_string(getpid());
    SF_INFO info{};
    info.channels = static_cast<int>(channels);
    info.samplerate = static_cast<int>(rate);
    info.format = encoding.sndfileFormat;
    // WAV names its speakers only in its extensible form.
    if (channelMask && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
        info.format = SF_FORMAT_WAVEX | (info.format & SF_FORMAT_SUBMASK);
    file_ = sf_open(temporary_.c_str(), SFM_WRITE, &info);
    if (!file_) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Channels are listed in ascending order of their mask bits: 0x7 gives left, right, centre.
    // The test for a zero `bit` ends the loop once the top bit has been shifted out. The command's
    // result is ignored, since a format without room for a map is still written.
    if (channelMask) {
        std::vector<int> map;
        for (uint32_t bit = 1; bit && bit <= channelMask; bit <<= 1)
            if (channelMask & bit)
                map.push_back(ChannelPosition(bit));
        sf_command(file_, SFC_SET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int)));
    }
    return true;
}

bool CSoundFileSink::Write(const float* samples, uint32_t frames, std::string& error)
{
    const size_t count = static_cast<size_t>(frames) * channels_;
    if (quantizer_) {
        integers_.resize(count);
        quantizer_->Quantize(samples, count, integers_.data());
    }
    framesWritten_ += frames;
    if (encoding_.standardOutput)
        return WriteStream(samples, count, error);

    sf_count_t written = 0;
    if (quantizer_) {
        // libsndfile takes integers at full 32-bit scale and keeps their top bits.
        const int shift = 32 - IntegerBits(encoding_.coding);
        // At 24 bits the shift is 8, so -1 becomes 0xFFFFFF00. It is done unsigned because
        // shifting a negative value left is not defined in older C++ standards.
        for (int32_t& sample : integers_)
            sample = static_cast<int32_t>(static_cast<uint32_t>(sample) << shift);
        written = sf_writef_int(file_, integers_.data(), frames);
    } else {
        written = sf_writef_float(file_, samples, frames);
    }
    if (written != frames) {
        error = "cannot write " + path_ + ": " + sf_strerror(file_);
        return false;
    }
    return true;
}

bool CSoundFileSink::WriteStream(const float* samples, size_t count, std::string& error)
{
    const uint32_t width = stream_.BytesPerSample();
    bytes_.resize(count * width);
    unsigned char* out = bytes_.data();
    for (size_t i = 0; i < count; ++i) {
        // Holds the sample's bit pattern, integer or float, and is sent lowest byte first as WAV
        // needs: a 24-bit -2 goes out as FE FF FF.
        uint32_t bits;
        if (quantizer_)
            bits = static_cast<uint32_t>(integers_[i]);
        else
            std::memcpy(&bits, &samples[i], sizeof bits);
        for (uint32_t b = 0; b < width; ++b)
            *out++ = static_cast<unsigned char>(bits >> (8 * b));
    }
    return stream_.Write(bytes_.data(), bytes_.size(), error);
}

bool CSoundFileSink::Commit(std::string& error)
{
    if (encoding_.standardOutput)
        return stream_.Finish(framesWritten_, error);
    // Closing completes the file, so it must come before the rename. Clearing the handle keeps
    // Discard from closing it twice.
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = "cannot write " + path_;
        std::remove(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
}

// Each step checks its own state, so this does nothing after a Commit or for a stream.
void CSoundFileSink::Discard()
{
    if (file_) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
}
