/*
 * Builds a WAV header in memory and sends it, then the sample bytes, to a file descriptor. Open
 * comes first: it stores the format, notes where the header starts if it can be rewritten, and
 * writes a first header. Write appends bytes as given, and Finish builds the header again with the
 * final frame count and lays it over the first. That fits exactly because the header's length
 * depends on the stored format, not on the frame count.
 */
#include "hosts/orvane-render/WavStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

bool WriteAll(int fd, const char* data, size_t size, std::string& error)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped; a
        // result of zero counts as failure, or the loop could spin forever.
        if (written <= 0) {
            error = std::string("cannot write to standard output: ") + std::strerror(errno);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool CWavStream::Open(int fd, uint32_t channels, uint32_t channelMask, uint32_t rate,
                      SampleCoding coding, std::optional<uint64_t> frames, std::string& error)
{
    fd_ = fd;
    channels_ = channels;
    channelMask_ = channelMask;
    rate_ = rate;
    isFloat_ = coding != SampleCoding::kInt16 && coding != SampleCoding::kInt24;
    bytesPerSample_ = coding == SampleCoding::kInt16 ? 2 : coding == SampleCoding::kInt24 ? 3 : 4;
    // Only a file that is not appended to can have its header corrected.
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    // Taken before the header is written, since writing moves the position. It is the current
    // offset rather than 0 because the descriptor may already stand past earlier output. A failed
    // lseek also gives -1, which turns Finish into a no-op.
    headerOffset_ = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 && !(flags & O_APPEND)
                        ? lseek(fd, 0, SEEK_CUR)
                        : -1;
    const std::string header = Header(frames);
    return WriteAll(fd_, header.data(), header.size(), error);
}

std::string CWavStream::Header(std::optional<uint64_t> frames) const
{
    const uint32_t blockAlign = channels_ * bytesPerSample_;
    const uint32_t fmtSize = channelMask_ ? 40 : isFloat_ ? 18 : 16;
    // What the RIFF size counts besides samples: "WAVE", the fmt chunk's 8-byte head and body, and
    // the data chunk's head. For 16-bit stereo without a mask this is 36, so 100 frames declare
    // 400 data bytes and a RIFF size of 436.
    const uint64_t fixed = 4 + 8 + fmtSize + 8;
    const uint64_t data = frames ? *frames * blockAlign : 0;
    const bool fits = frames && fixed + data <= kUnknownSize;

    std::string out;
    out += "RIFF";
    Put32(out, fits ? static_cast<uint32_t>(fixed + data) : kUnknownSize);
    out += "WAVEfmt ";
    Put32(out, fmtSize);
    Put16(out, channelMask_ ? kFormatExtensible : isFloat_ ? kFormatFloat : kFormatPcm);
    Put16(out, channels_);
    Put32(out, rate_);
    Put32(out, rate_ * blockAlign);
    Put16(out, blockAlign);
    Put16(out, bytesPerSample_ * 8);
    if (channelMask_) {
        Put16(out, 22);
        Put16(out, bytesPerSample_ * 8);
        Put32(out, channelMask_);
        // The sub-format GUID {0000000X-0000-0010-8000-00AA00389B71}.
        static const unsigned char kGuidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        Put16(out, isFloat_ ? kFormatFloat : kFormatPcm);
        out.append(reinterpret_cast<const char*>(kGuidTail), sizeof kGuidTail);
    } else if (isFloat_) {
        // A float header's 18-byte fmt body ends with an extension size, here zero.
        Put16(out, 0);
    }
    out += "data";
    Put32(out, fits ? static_cast<uint32_t>(data) : kUnknownSize);
    return out;
}

bool CWavStream::Write(const void* bytes, size_t size, std::string& error)
{
    return WriteAll(fd_, static_cast<const char*>(bytes), size, error);
}

bool CWavStream::Finish(uint64_t frames, std::string& error)
{
    if (headerOffset_ < 0)
        return true;
    const std::string header = Header(frames);
    // pwrite leaves the file position at the end of the samples; a short count is a failure too.
    if (pwrite(fd_, header.data(), header.size(), headerOffset_) !=
        static_cast<ssize_t>(header.size())) {
        error = std::string("cannot write to standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}
