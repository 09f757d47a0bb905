// Appends interleaved 32-bit float samples to a RIFF/WAVE file whose 44-byte
// header is rewritten after every append, so the file is complete and playable
// between any two calls.
#pragma once

#include "core/capture/CaptureFile.h"

#include <cstdint>
#include <memory>

// The canonical 44-byte header: RIFF chunk, a 16-byte "fmt " chunk, "data".
// Held as the bytes found in (or written to) the file, so that an existing
// header is kept byte for byte and only its two sizes ever change.
struct WaveHeader {
    static constexpr uint32_t kBytes = 44;

    uint8_t bytes[kBytes];

    // A header for an empty capture of 32-bit float samples. The rate is always
    // 48000, whatever the stream's.
    static WaveHeader ForNewCapture(uint16_t channels);

    uint32_t RiffSize() const { return Get32(4); }   // bytes after the first 8
    uint32_t DataSize() const { return Get32(40); }  // sample bytes
    // Grows both sizes by an append of `byteCount` bytes.
    void AddData(uint32_t byteCount);

private:
    uint32_t Get32(uint32_t offset) const;
    void Put32(uint32_t offset, uint32_t value);
    void Put16(uint32_t offset, uint16_t value);
};

class CWaveFile {
public:
    CWaveFile() = default;
    ~CWaveFile() { Close(); }
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Opens the file, or creates it with a fresh header for `channels`
    // channels. An existing header is kept unchanged; a file too short to hold
    // one gets a fresh header over its first bytes.
    bool Open(const wchar_t* path, uint16_t channels);

    // Appends `byteCount` bytes and rewrites the header; an append that fails
    // part of the way is cut off again, so the file stays as it was. Refuses
    // (and logs) an append that would take the file or its 32-bit sizes past
    // 4 GiB, since the sizes would wrap and leave a header that lies about
    // its data.
    bool Write(uint64_t byteCount, const void* samples);

    void Close();

private:
    bool ReadHeader(WaveHeader& header);
    bool WriteHeader(const WaveHeader& header);

    std::unique_ptr<WaveHeader> header_;
    CCaptureFile file_;
};
