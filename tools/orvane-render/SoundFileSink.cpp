/*
 * Streams float frames into a temporary file and renames it to the requested path once it is
 * closed without error. Open must succeed before Write or Commit, which use file_ unchecked. file_
 * and temporary_ record what is left to clean up: Commit empties both, so the destructor's Discard
 * removes only uncommitted output.
 */
#include "tools/orvane-render/SoundFileSink.h"

#include <sndfile.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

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

}  // namespace

CSoundFileSink::~CSoundFileSink() { Discard(); }

bool CSoundFileSink::Open(const std::string& path, uint32_t channels, uint32_t channelMask,
                          uint32_t rate, std::string& error)
{
    path_ = path;
    // Staying in the target's directory keeps the rename within one file system, and the process
    // id keeps concurrent runs apart: out.wav becomes out.wav.partial-41 for process 41.
    temporary_ = path + ".partial-" + std::to_string(getpid());
    channels_ = channels;
    SF_INFO info{};
    info.channels = static_cast<int>(channels);
    info.samplerate = static_cast<int>(rate);
    info.format = (channelMask ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    file_ = sf_open(temporary_.c_str(), SFM_WRITE, &info);
    if (!file_) {
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (channelMask) {
        std::vector<int> map;
        // Positions must follow ascending mask bits: 0x60f gives left, right, center, LFE, side
        // left, side right. Testing `bit` ends the loop when the shift overflows to 0.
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
    if (sf_writef_float(file_, samples, frames) != frames) {
        error = "cannot write " + path_ + ": " + sf_strerror(file_);
        return false;
    }
    return true;
}

bool CSoundFileSink::Commit(std::string& error)
{
    // Closing finishes the header, so it comes before the rename. The handle is gone even on
    // error, and nulling file_ keeps Discard from closing it twice.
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
