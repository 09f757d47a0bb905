/*
 * Parses a RIFF/WAVE file and turns its samples into floats. Open walks the chunks, has
 * ReadFormatChunk check and store the format, and stops at the first byte of the sample data. Each
 * Read then continues from that file position, and Convert decodes the bytes it got. Open must
 * succeed before Read is called, since the frame size and the number of frames left come from it.
 */
#include "hosts/apo-host/WavReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr uint32_t kBaseFormatBytes = 16;
constexpr uint32_t kExtensibleFormatBytes = 40;
// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE are the format tag followed
// by these 14 bytes.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The scale factors are powers of two, so integer samples land on the same
// floats as any tool that divides by the full scale (libsndfile included).
float Scaled(int32_t value, float fullScale) { return static_cast<float>(value) * (1.0f / fullScale); }

}  // namespace

bool CWavReader::Open(const std::filesystem::path& path, std::string& error)
{
    const std::string name = path.string();
    file_.open(path, std::ios::binary);
    if (!file_) {
        error = "cannot open " + name;
        return false;
    }
    file_.seekg(0, std::ios::end);
    // The real file size, used below to limit a data chunk that claims more than the file holds.
    const uint64_t fileBytes = static_cast<uint64_t>(file_.tellg());
    file_.seekg(0);

    uint8_t riff[12];
    if (!file_.read(reinterpret_cast<char*>(riff), sizeof riff) ||
        (std::memcmp(riff, "RIFF", 4) != 0 && std::memcmp(riff, "RF64", 4) != 0) ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = name + " is not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    if (std::memcmp(riff, "RF64", 4) == 0) {
        error = name + " is an RF64 file; only RIFF WAV files up to 4 GiB are read";
        return false;
    }

    bool haveFormat = false;
    // Goes from chunk to chunk until the data chunk is found. Unknown chunks are skipped, and
    // running out of headers is an error whose message depends on whether a format was seen.
    for (;;) {
        uint8_t header[8];
        if (!file_.read(reinterpret_cast<char*>(header), sizeof header)) {
            error = name + (haveFormat ? " has no data chunk" : " has no fmt chunk");
            return false;
        }
        const uint32_t size = Get32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!ReadFormatChunk(size, error)) {
                error = name + ": " + error;
                return false;
            }
            haveFormat = true;
            continue;
        }
        if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                error = name + " has its data chunk before its fmt chunk";
                return false;
            }
            // A writer that was stopped before it set the sizes leaves them
            // too large (or 0xFFFFFFFF): the data is what the file holds.
            const uint64_t start = static_cast<uint64_t>(file_.tellg());
            // With 1044 bytes in the file and the data starting at 44, a size of 0xFFFFFFFF is cut
            // to 1000. At 4 bytes per frame that makes 250 frames; the division drops an
            // incomplete last frame.
            const uint64_t bytes = std::min<uint64_t>(size, fileBytes - start);
            const uint32_t blockAlign = channels_ * bytesPerSample_;
            frames_ = bytes / blockAlign;
            framesLeft_ = frames_;
            return true;
        }
        // Chunks are padded to an even size.
        file_.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
}

bool CWavReader::ReadFormatChunk(uint32_t size, std::string& error)
{
    if (size < kBaseFormatBytes) {
        error = "fmt chunk of " + std::to_string(size) + " bytes is too short";
        return false;
    }
    uint8_t fmt[kExtensibleFormatBytes] = {};
    // Keeps at most the 40 bytes that are interpreted; the rest of a longer chunk is skipped
    // together with its padding byte. A size of 17 keeps 17 and skips 1, which leaves the file at
    // the next chunk header.
    const uint32_t kept = std::min(size, kExtensibleFormatBytes);
    if (!file_.read(reinterpret_cast<char*>(fmt), kept)) {
        error = "fmt chunk is cut short";
        return false;
    }
    const uint32_t skipped = size - kept + (size & 1);
    file_.seekg(skipped, std::ios::cur);

    uint16_t tag = Get16(fmt);
    const uint32_t channels = Get16(fmt + 2);
    const uint32_t rate = Get32(fmt + 4);
    const uint32_t blockAlign = Get16(fmt + 12);
    const uint32_t bits = Get16(fmt + 14);
    uint32_t mask = 0;
    if (tag == kTagExtensible) {
        // The extensible form needs all 40 bytes, and its extension size at offset 16 must cover
        // the 40 - 18 = 22 bytes that follow that field.
        if (size < kExtensibleFormatBytes || Get16(fmt + 16) < kExtensibleFormatBytes - 18) {
            error = "WAVE_FORMAT_EXTENSIBLE fmt chunk is too short";
            return false;
        }
        mask = Get32(fmt + 20);
        // The first two bytes of the sub-format replace the tag, so the choice of encoding below
        // serves plain and extensible files alike.
        tag = Get16(fmt + 24);
        if (std::memcmp(fmt + 26, kSubFormatTail, sizeof kSubFormatTail) != 0) {
            error = "sub-format is neither PCM nor IEEE float";
            return false;
        }
    }

    if (tag == kTagPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        encoding_ = bits == 8    ? Encoding::kUnsigned8
                    : bits == 16 ? Encoding::kSigned16
                    : bits == 24 ? Encoding::kSigned24
                                 : Encoding::kSigned32;
    } else if (tag == kTagFloat && (bits == 32 || bits == 64)) {
        encoding_ = bits == 32 ? Encoding::kFloat32 : Encoding::kFloat64;
    } else {
        error = "format " + std::to_string(tag) + " with " + std::to_string(bits) +
                " bits per sample is not integer PCM (8 to 32 bits) or IEEE float (32, 64 bits)";
        return false;
    }
    if (channels == 0 || rate == 0) {
        error = "fmt chunk gives " + std::to_string(channels) + " channels at " +
                std::to_string(rate) + " Hz";
        return false;
    }
    bytesPerSample_ = bits / 8;
    // Samples must be packed without gaps: 24-bit stereo needs a block align of 6, and 8 is
    // refused. As channels and bits are not zero here, the frame size that Open and Read divide by
    // is not zero either.
    if (blockAlign != channels * bytesPerSample_) {
        error = "block align " + std::to_string(blockAlign) + " does not fit " +
                std::to_string(channels) + " channels of " + std::to_string(bits) + " bits";
        return false;
    }
    channels_ = channels;
    rate_ = rate;
    channelMask_ = mask;
    return true;
}

uint32_t CWavReader::Read(float* samples, uint32_t frames)
{
    // Limited to the frames left in the data chunk, so that chunks after it are not read as sound.
    const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(frames, framesLeft_));
    const uint64_t blockAlign = static_cast<uint64_t>(channels_) * bytesPerSample_;
    if (wanted == 0 || failed_)
        return 0;
    bytes_.resize(static_cast<size_t>(wanted * blockAlign));
    file_.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    // Only whole frames count, and a cut one is dropped. A short read sets failed_ for good: the
    // frames obtained are still returned, and later calls give 0.
    const uint32_t got = static_cast<uint32_t>(static_cast<uint64_t>(file_.gcount()) / blockAlign);
    if (got < wanted)
        failed_ = true;
    Convert(bytes_.data(), static_cast<uint64_t>(got) * channels_, samples);
    framesLeft_ -= got;
    return got;
}

// `count` is in samples, not frames: 480 stereo frames are 960. Values are put together byte by
// byte from low to high, so the result does not depend on the machine's byte order or on
// alignment.
void CWavReader::Convert(const uint8_t* bytes, uint64_t count, float* samples) const
{
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + i * bytesPerSample_;
        switch (encoding_) {
        case Encoding::kUnsigned8:
            // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0, 128 becomes 0.0 and
            // 255 becomes 0.9921875.
            samples[i] = Scaled(static_cast<int32_t>(p[0]) - 128, 128.0f);
            break;
        case Encoding::kSigned16:
            // The cast to int16_t restores the sign: 0x8000 becomes -32768 and so -1.0.
            samples[i] = Scaled(static_cast<int16_t>(Get16(p)), 32768.0f);
            break;
        case Encoding::kSigned24: {
            // Three bytes placed in the top of 32 bits, which keeps the sign.
            const uint32_t top = (static_cast<uint32_t>(p[0]) << 8) |
                                 (static_cast<uint32_t>(p[1]) << 16) |
                                 (static_cast<uint32_t>(p[2]) << 24);
            // The value is 256 times the 24-bit sample, hence the 32-bit full scale. The bytes 00
            // 00 80 give 0x80000000, which is -1.0.
            samples[i] = Scaled(static_cast<int32_t>(top), 2147483648.0f);
            break;
        }
        case Encoding::kSigned32:
            samples[i] = Scaled(static_cast<int32_t>(Get32(p)), 2147483648.0f);
            break;
        case Encoding::kFloat32: {
            // Float samples keep their exact bits, so values beyond -1.0 to 1.0 are not clipped.
            const uint32_t bits = Get32(p);
            std::memcpy(&samples[i], &bits, sizeof bits);
            break;
        }
        case Encoding::kFloat64: {
            const uint64_t bits = Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            samples[i] = static_cast<float>(value);
            break;
        }
        }
    }
}
