#include "core/capture/WaveFile.h"

#include "common/log/Logger.h"

#include <cstring>
#include <new>

namespace {

constexpr char kSource[] = "WaveFile";
constexpr uint16_t kIeeeFloat = 3;
constexpr uint16_t kBitsPerSample = 32;
constexpr uint32_t kCaptureRate = 48000;
constexpr uint32_t kFormatChunkBytes = 16;
// RIFF size of a file with no samples: "WAVE", the fmt chunk and the data
// chunk's own header.
constexpr uint32_t kEmptyRiffSize = WaveHeader::kBytes - 8;
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;

}  // namespace

WaveHeader WaveHeader::ForNewCapture(uint16_t channels)
{
    const uint16_t blockAlign = static_cast<uint16_t>(channels * (kBitsPerSample / 8));
    WaveHeader header{};
    std::memcpy(header.bytes + 0, "RIFF", 4);
    header.Put32(4, kEmptyRiffSize);
    std::memcpy(header.bytes + 8, "WAVE", 4);
    std::memcpy(header.bytes + 12, "fmt ", 4);
    header.Put32(16, kFormatChunkBytes);
    header.Put16(20, kIeeeFloat);
    header.Put16(22, channels);
    header.Put32(24, kCaptureRate);
    header.Put32(28, kCaptureRate * blockAlign);
    header.Put16(32, blockAlign);
    header.Put16(34, kBitsPerSample);
    std::memcpy(header.bytes + 36, "data", 4);
    header.Put32(40, 0);
    return header;
}

void WaveHeader::AddData(uint32_t byteCount)
{
    Put32(4, RiffSize() + byteCount);
    Put32(40, DataSize() + byteCount);
}

uint32_t WaveHeader::Get32(uint32_t offset) const
{
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

void WaveHeader::Put32(uint32_t offset, uint32_t value)
{
    for (uint32_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void WaveHeader::Put16(uint32_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool CWaveFile::Open(const wchar_t* path, uint16_t channels)
{
    Close();
    if (!file_.Open(path))
        return false;

    header_.reset(new (std::nothrow) WaveHeader{});
    if (!header_) {
        file_.Close();
        return false;
    }
    if (ReadHeader(*header_))
        return true;

    *header_ = WaveHeader::ForNewCapture(channels);
    return WriteHeader(*header_);
}

bool CWaveFile::Write(uint64_t byteCount, const void* samples)
{
    uint64_t end = 0;
    if (!header_ || !file_.Size(end))
        return false;
    if (end + byteCount > kMaxFileBytes || header_->RiffSize() + byteCount > kMaxFileBytes ||
        header_->DataSize() + byteCount > kMaxFileBytes) {
        LogWrite(LOG_ERROR, kSource, 118, this, L"Capture file would pass 4 GiB, append skipped");
        return false;
    }

    uint32_t written = 0;
    if (!file_.WriteAt(end, samples, static_cast<uint32_t>(byteCount), written)) {
        // A full disk may take part of the samples. Left there, that part
        // would be counted into the data by the next append and put every
        // later frame out of step by a fraction of a frame.
        file_.Truncate(end);
        return false;
    }
    header_->AddData(static_cast<uint32_t>(byteCount));
    return WriteHeader(*header_);
}

void CWaveFile::Close()
{
    file_.Close();
    header_.reset();
}

bool CWaveFile::ReadHeader(WaveHeader& header)
{
    uint32_t read = 0;
    if (!file_.ReadAt(0, header.bytes, WaveHeader::kBytes, read) || read != WaveHeader::kBytes) {
        LogWrite(LOG_ERROR, kSource, 101, this, L"Error in ReadHeader, bytes read = (%d)",
                 static_cast<int>(read));
        return false;
    }
    return true;
}

bool CWaveFile::WriteHeader(const WaveHeader& header)
{
    uint32_t written = 0;
    if (!file_.WriteAt(0, header.bytes, WaveHeader::kBytes, written)) {
        LogWrite(LOG_ERROR, kSource, 88, this, L"Error in WriteHeader, bytes written = (%d)",
                 static_cast<int>(written));
        return false;
    }
    return true;
}
