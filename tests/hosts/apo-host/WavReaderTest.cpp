/*
 * Tests CWavReader on files made byte by byte. CWavBytes strings chunks together and adds the RIFF
 * header, while Fmt, FmtExtensible, Floats, Le and Cat make the chunk bodies; the fixture's Write
 * then puts the bytes in a temporary file for the reader to open. The tests cover decoding of each
 * sample format, reading in pieces, chunk sizes that do not match the file, and the messages for
 * files that are refused. Samples are compared for exact equality, which works because the integer
 * cases scale by powers of two.
 */
#include "hosts/apo-host/WavReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

int ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

namespace fs = std::filesystem;

// A WAV file built chunk by chunk, so that a test can say exactly which bytes
// it reads.
class CWavBytes {
public:
    // `declared` changes only the size written in the header, not the body, so a chunk can claim
    // more than it has. It returns the object itself, so calls chain in file order.
    CWavBytes& Chunk(const char* id, const std::vector<uint8_t>& body, std::optional<uint32_t> declared = {})
    {
        Append(id);
        Put32(declared.value_or(static_cast<uint32_t>(body.size())));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        // Chunks start at even offsets. The pad byte is not part of the size: a body of 3 bytes is
        // declared as 3 and takes up 4.
        if (body.size() & 1)
            bytes_.push_back(0);
        return *this;
    }
    // Leaves the collected chunks as they are and gives a new vector. Another `riff` makes a file
    // with the same layout but a different first mark.
    std::vector<uint8_t> File(const char* riff = "RIFF") const
    {
        std::vector<uint8_t> file;
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(riff[i]));
        // The size counts what follows it, so the 4 bytes of "WAVE" are added. A single chunk with
        // a 4-byte body gives 12 + 4 = 16, in a file of 24 bytes.
        const uint32_t size = static_cast<uint32_t>(bytes_.size() + 4);
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(size >> (8 * i)));
        for (char c : std::string("WAVE"))
            file.push_back(static_cast<uint8_t>(c));
        file.insert(file.end(), bytes_.begin(), bytes_.end());
        return file;
    }

private:
    // Copies exactly four characters, so a shorter name needs its blank, as in "fmt ".
    void Append(const char* id) { bytes_.insert(bytes_.end(), id, id + 4); }
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

// Lowest byte first, whatever the machine's own order; bits above `bytes` are dropped. Le(0x8000,
// 2) gives 00 80.
std::vector<uint8_t> Le(uint64_t value, int bytes)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The 16-byte body of a plain fmt chunk, with fields that agree with each other: 2 channels of 32
// bits give a block align of 8 and 48000 * 8 = 384000 bytes a second. A test that needs fields at
// odds writes them out with Cat.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t rate = 48000)
{
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return Cat({Le(tag, 2), Le(channels, 2), Le(rate, 4), Le(rate * align, 4), Le(align, 2), Le(bits, 2)});
}

// WAVE_FORMAT_EXTENSIBLE around `subTag` (1 PCM, 3 float).
std::vector<uint8_t> FmtExtensible(uint16_t subTag, uint16_t channels, uint16_t bits, uint32_t mask)
{
    // The last 14 bytes of the 16-byte sub-format GUID; `subTag` supplies the first two.
    const std::vector<uint8_t> tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    std::vector<uint8_t> base = Fmt(0xFFFE, channels, bits);
    // 22 is the number of bytes after that field: 2 for the valid bits, 4 for the mask and 16 for
    // the GUID.
    return Cat({base, Le(22, 2), Le(bits, 2), Le(mask, 4), Le(subTag, 2), tail});
}

std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> out;
    for (float v : values) {
        uint32_t bits;
        // Copies the bit pattern; an assignment would convert the value to an integer instead.
        std::memcpy(&bits, &v, 4);
        const auto le = Le(bits, 4);
        out.insert(out.end(), le.begin(), le.end());
    }
    return out;
}

// GoogleTest makes a new fixture for each test, so the counter starts at 0 each time and the
// test's name in the file name keeps the tests apart.
class WavReaderTest : public ::testing::Test {
protected:
    fs::path Write(const std::vector<uint8_t>& bytes)
    {
        // Named by process, since several builds may run this test at once.
        const fs::path path = fs::temp_directory_path() /
                              ("wav-reader-" + std::to_string(ProcessId()) + "-" + std::to_string(counter_++) +
                               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav");
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a reader opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        written_.push_back(path);
        return path;
    }
    ~WavReaderTest() override
    {
        for (const auto& path : written_)
            fs::remove(path);
    }

    std::vector<fs::path> written_;
    int counter_ = 0;
};

// One format with its raw bytes and the samples they must become, interleaved by channel. The mask
// is 0 for a plain fmt chunk, which has no field for one.
struct EncodingCase {
    const char* name;
    std::vector<uint8_t> fmt;
    std::vector<uint8_t> data;
    std::vector<float> expected;
    uint32_t mask;
};

TEST_F(WavReaderTest, EveryEncodingReadsAsTheFloatsOfItsFullScale)
{
    // Integers are divided by half their range: 0x4000 is 16384 / 32768 = 0.5, and 0xFFFF is -1 /
    // 32768. 8-bit samples are unsigned with 128 as silence, so 0x40 gives (64 - 128) / 128 =
    // -0.5. Float samples pass unclamped, as -3.5 shows.
    const EncodingCase cases[] = {
        {"unsigned 8-bit", Fmt(1, 1, 8), {0x00, 0x80, 0xFF, 0x40}, {-1.0f, 0.0f, 127 / 128.0f, -0.5f}, 0},
        {"16-bit", Fmt(1, 2, 16), Cat({Le(0x8000, 2), Le(0x7FFF, 2), Le(0x4000, 2), Le(0xFFFF, 2)}),
         {-1.0f, 32767 / 32768.0f, 0.5f, -1 / 32768.0f}, 0},
        {"24-bit", Fmt(1, 1, 24), Cat({Le(0x800000, 3), Le(0x400000, 3), Le(0xFFFFFF, 3)}),
         {-1.0f, 0.5f, -1 / 8388608.0f}, 0},
        {"32-bit", Fmt(1, 1, 32), Cat({Le(0x80000000u, 4), Le(0x40000000, 4)}), {-1.0f, 0.5f}, 0},
        {"float", Fmt(3, 2, 32), Floats({0.25f, -3.5f, 1e-30f, 2.0f}), {0.25f, -3.5f, 1e-30f, 2.0f}, 0},
        {"double", Fmt(3, 1, 64), Cat({Le(0x3FD0000000000000ull, 8), Le(0xC00C000000000000ull, 8)}),
         {0.25f, -3.5f}, 0},
        {"extensible float 5.1", FmtExtensible(3, 6, 32, 0x3F), Floats({1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6},
         0x3F},
        {"extensible 16-bit stereo", FmtExtensible(1, 2, 16, 0x3), Cat({Le(0x4000, 2), Le(0xC000, 2)}),
         {0.5f, -0.5f}, 0x3},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWavReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(Write(CWavBytes().Chunk("fmt ", c.fmt).Chunk("data", c.data).File()), error))
            << error;
        EXPECT_EQ(reader.ChannelMask(), c.mask);
        EXPECT_EQ(reader.Rate(), 48000u);
        // The loop below reads this many samples, so a wrong count has to stop the test.
        ASSERT_EQ(reader.Frames() * reader.Channels(), c.expected.size());
        // Four samples more than needed, filled with a value no case expects, so a write past the
        // end shows.
        std::vector<float> samples(c.expected.size() + 4, 99.0f);
        // Asks for far more frames than the file or the buffer holds: the reader has to stop at
        // the end of the data.
        EXPECT_EQ(reader.Read(samples.data(), 1000), reader.Frames());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(samples[i], c.expected[i]) << i;
        EXPECT_EQ(samples[c.expected.size()], 99.0f) << "wrote past the frames it read";
        // The end of the data is no error: the reader gives 0 frames and leaves the error text
        // empty.
        EXPECT_EQ(reader.Read(samples.data(), 1000), 0u);
        EXPECT_EQ(reader.ReadError(), "");
    }
}

TEST_F(WavReaderTest, SkipsOtherChunksWithTheirPaddingAndReadsInPieces)
{
    // If the pad byte after LIST were not skipped, each later chunk name would be read one byte
    // early and fmt would not be found.
    const fs::path path = Write(CWavBytes()
                                    .Chunk("LIST", {1, 2, 3})  // odd: one pad byte follows
                                    .Chunk("fmt ", Fmt(3, 2, 32))
                                    .Chunk("fact", Le(3, 4))
                                    .Chunk("data", Floats({1, 2, 3, 4, 5, 6}))
                                    .File());
    CWavReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    float samples[6] = {};
    EXPECT_EQ(reader.Read(samples, 2), 2u);
    // Read counts frames while the pointer counts samples: two stereo frames filled four samples,
    // so the next go at + 4. Only one of the two frames asked for is left.
    EXPECT_EQ(reader.Read(samples + 4, 2), 1u);
    EXPECT_EQ(std::vector<float>(samples, samples + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

// A writer stopped before it set the sizes leaves them too large: the data is
// what the file holds, in whole frames.
TEST_F(WavReaderTest, ADataSizePastTheEndOfTheFileMeansTheFramesTheFileHolds)
{
    // Five floats are 20 bytes and a stereo frame takes 8, so the file holds two whole frames and
    // the last 4 bytes are left out.
    std::vector<uint8_t> data = Floats({1, 2, 3, 4, 5});
    const fs::path path =
        Write(CWavBytes().Chunk("fmt ", Fmt(3, 2, 32)).Chunk("data", data, 0xFFFFFFFF).File());
    CWavReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    EXPECT_EQ(reader.Frames(), 2u);
    float samples[6] = {};
    EXPECT_EQ(reader.Read(samples, 3), 2u);
    EXPECT_EQ(reader.ReadError(), "");
}

TEST_F(WavReaderTest, WhatItCannotPlayGetsAMessageNamingTheFile)
{
    std::vector<uint8_t> extensibleOther = FmtExtensible(3, 2, 32, 0x3);
    extensibleOther.back() ^= 1;  // a sub-format GUID that is neither PCM nor float
    // An empty data chunk is enough where the format itself is refused. "short fmt" declares its
    // true 8 bytes, while "fmt cut" declares 16 and has 8, and the two get different messages. A
    // chunk that claims to run past the end of the file hides those after it, so they are reported
    // as absent. The block align case gives 6 where 2 * 32 / 8 = 8 is needed.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "is not a WAV file"},
        {"RF64", CWavBytes().Chunk("fmt ", Fmt(3, 2, 32)).File("RF64"), "is an RF64 file"},
        {"no fmt", CWavBytes().Chunk("LIST", {1, 2}).File(), "has no fmt chunk"},
        {"no data", CWavBytes().Chunk("fmt ", Fmt(3, 2, 32)).File(), "has no data chunk"},
        {"data first", CWavBytes().Chunk("data", Floats({1})).Chunk("fmt ", Fmt(3, 1, 32)).File(),
         "data chunk before its fmt chunk"},
        {"short fmt", CWavBytes().Chunk("fmt ", Le(3, 8)).Chunk("data", {}).File(), "fmt chunk of 8 bytes"},
        {"fmt cut by the end of the file", CWavBytes().Chunk("fmt ", Le(3, 8), 16).File(), "fmt chunk is cut short"},
        {"fmt longer than the file",
         CWavBytes().Chunk("fmt ", Fmt(3, 2, 32), 0xFFFFFFFF).Chunk("data", Floats({1, 2})).File(),
         "fmt chunk is cut short"},
        {"chunk before fmt longer than the file",
         CWavBytes().Chunk("LIST", {1, 2}, 0xFFFFFFFF).Chunk("fmt ", Fmt(3, 2, 32)).Chunk("data", Floats({1, 2})).File(),
         "has no fmt chunk"},
        {"chunk before data longer than the file",
         CWavBytes().Chunk("fmt ", Fmt(3, 2, 32)).Chunk("LIST", {1, 2}, 0x80000000).Chunk("data", Floats({1, 2})).File(),
         "has no data chunk"},
        {"ADPCM", CWavBytes().Chunk("fmt ", Fmt(2, 2, 4)).Chunk("data", {}).File(), "format 2 with 4 bits"},
        {"12-bit", CWavBytes().Chunk("fmt ", Fmt(1, 1, 12)).Chunk("data", {}).File(), "format 1 with 12 bits"},
        {"64-bit integers", CWavBytes().Chunk("fmt ", Fmt(1, 1, 64)).Chunk("data", {}).File(), "with 64 bits"},
        {"no channels", CWavBytes().Chunk("fmt ", Fmt(3, 0, 32)).Chunk("data", {}).File(), "0 channels at 48000 Hz"},
        {"no rate", CWavBytes().Chunk("fmt ", Fmt(3, 2, 32, 0)).Chunk("data", {}).File(), "2 channels at 0 Hz"},
        {"block align", CWavBytes().Chunk("fmt ", Cat({Le(3, 2), Le(2, 2), Le(48000, 4), Le(0, 4), Le(6, 2), Le(32, 2)}))
                            .Chunk("data", {}).File(), "block align 6 does not fit 2 channels of 32 bits"},
        {"extensible too short", CWavBytes().Chunk("fmt ", Fmt(0xFFFE, 2, 32)).Chunk("data", {}).File(),
         "WAVE_FORMAT_EXTENSIBLE fmt chunk is too short"},
        {"extensible other", CWavBytes().Chunk("fmt ", extensibleOther).Chunk("data", {}).File(),
         "neither PCM nor IEEE float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Write(c.bytes);
        CWavReader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(path, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The path has to be in the message as well as the reason, so a user with several files
        // can tell which was refused.
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
    CWavReader reader;
    std::string error;
    // A file that cannot be opened is refused by Open with a message too, rather than by an
    // exception.
    EXPECT_FALSE(reader.Open(fs::temp_directory_path() / "wav-reader-nothing-here.wav", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
