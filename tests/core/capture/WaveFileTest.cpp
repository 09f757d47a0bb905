/*
 * Writes capture files with CWaveFile and checks the bytes on disk, the two size fields of the
 * 44-byte header and the logged lines. AppendOnce does a full open, write and close, so calling it
 * again on the same path acts like a restarted stream. Logged lines are kept outside the fixture,
 * so SetUp empties them, and a test clears them again where earlier steps would disturb its count.
 */
#include "core/capture/WaveFile.h"

#include "tests/core/capture/CaptureTestFiles.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Rises evenly from -0.5 to just below 0.5, so neighbouring samples differ and a shifted or
// misplaced block shows up: 8 samples go from -0.5 to 0.375.
std::vector<float> Ramp(size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(i) / static_cast<float>(count) - 0.5f;
    return samples;
}

bool AppendOnce(const std::wstring& path, uint16_t channels, const std::vector<float>& samples)
{
    CWaveFile wf;
    if (!wf.Open(path.c_str(), channels))
        return false;
    const bool written = wf.Write(samples.size() * sizeof(float), samples.data());
    wf.Close();
    return written;
}

class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLoggedLines(); }
    // Named after the running test, so the tests here do not share files.
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(WaveFileTest, NewStereoCaptureOfOnePeriodHasTheCanonicalHeader)
{
    const std::vector<float> samples = Ramp(480 * 2);
    ASSERT_TRUE(AppendOnce(folder.File("sound_in.wav"), 2, samples));

    const std::vector<uint8_t> file = ReadAll(folder.Path() / "sound_in.wav");
    // 480 frames of 2 channels and 4 bytes are 3840 data bytes; the header adds 44. The RIFF size
    // leaves out the first 8 bytes of the file: 3884 - 8 = 3876.
    ASSERT_EQ(file.size(), 3884u);
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    EXPECT_EQ(Le32(file, 4), 3876u);
    EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(file, 16), 16u);
    EXPECT_EQ(Le16(file, 20), 3u);  // IEEE float
    EXPECT_EQ(Le16(file, 22), 2u);
    EXPECT_EQ(Le32(file, 24), 48000u);
    // A frame is 2 * 4 = 8 bytes, and 48000 frames a second make 384000 bytes.
    EXPECT_EQ(Le32(file, 28), 384000u);
    EXPECT_EQ(Le16(file, 32), 8u);
    EXPECT_EQ(Le16(file, 34), 32u);
    EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
    EXPECT_EQ(Le32(file, 40), 3840u);
    EXPECT_EQ(std::memcmp(file.data() + 44, samples.data(), 3840), 0);

    // A new file has no header to read: that is logged once, with 0 bytes.
    ASSERT_EQ(CountLogged("WaveFile", 101), 1);
    EXPECT_EQ(LoggedLines()[0].text, L"Error in ReadHeader, bytes read = (0)");
    EXPECT_EQ(LoggedLines()[0].level, 1);
}

TEST_F(WaveFileTest, CaptureContinuesAcrossRestartsAndKeepsTheFirstHeader)
{
    // Written by a 6-channel stream, then appended to by a 2-channel one (and
    // by a later run of the effect): the header keeps 6 channels, sizes grow.
    const std::wstring path = folder.File("sound_out.wav");
    const std::vector<float> six = Ramp(480 * 6);
    const std::vector<float> two = Ramp(480 * 2);
    ASSERT_TRUE(AppendOnce(path, 6, six));
    // Drops the line logged for the new file, so the last check covers the two appends alone.
    ClearLoggedLines();
    ASSERT_TRUE(AppendOnce(path, 2, two));
    ASSERT_TRUE(AppendOnce(path, 2, two));

    const std::vector<uint8_t> file = ReadAll(folder.Path() / "sound_out.wav");
    // 11520 bytes from the six-channel stream plus twice 3840 from the two-channel one, 19200 in
    // all.
    const uint32_t data = 480 * 6 * 4 + 2 * 480 * 2 * 4;
    ASSERT_EQ(file.size(), 44u + data);
    EXPECT_EQ(Le16(file, 22), 6u);
    EXPECT_EQ(Le16(file, 32), 24u);
    EXPECT_EQ(Le32(file, 40), data);
    EXPECT_EQ(Le32(file, 4), data + 36);
    EXPECT_EQ(std::memcmp(file.data() + 44 + six.size() * 4, two.data(), two.size() * 4), 0);
    EXPECT_TRUE(LoggedLines().empty());
}

TEST_F(WaveFileTest, ExistingHeaderIsKeptByteForByteWhateverItSays)
{
    // A header no capture would write (rate 44100, odd fmt size): only the
    // two sizes change.
    std::vector<uint8_t> header(44, 0xA5);
    std::memcpy(header.data(), "RIFX", 4);
    std::memset(header.data() + 4, 0, 4);
    std::memset(header.data() + 40, 0, 4);
    WriteAll(folder.Path() / "odd.wav", header);

    ASSERT_TRUE(AppendOnce(folder.File("odd.wav"), 2, Ramp(8)));
    std::vector<uint8_t> file = ReadAll(folder.Path() / "odd.wav");
    ASSERT_EQ(file.size(), 44u + 32u);
    // The old size 0 grows by the 32 bytes added. Deriving it from the file length would give 76 -
    // 8 = 68 instead.
    EXPECT_EQ(Le32(file, 4), 32u);
    EXPECT_EQ(Le32(file, 40), 32u);
    // With both sizes zeroed again, the rest can be compared with the original as a whole.
    std::memset(file.data() + 4, 0, 4);
    std::memset(file.data() + 40, 0, 4);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
}

TEST_F(WaveFileTest, FileShorterThanAHeaderGetsAFreshOne)
{
    WriteAll(folder.Path() / "short.wav", std::vector<uint8_t>(10, 0x11));
    const std::vector<float> samples = Ramp(4 * 2);
    ASSERT_TRUE(AppendOnce(folder.File("short.wav"), 2, samples));

    const std::vector<uint8_t> file = ReadAll(folder.Path() / "short.wav");
    // The 10 stray bytes are replaced, not kept: 44 + 32 is the whole file.
    ASSERT_EQ(file.size(), 44u + 32u);
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    EXPECT_EQ(Le32(file, 40), 32u);
    EXPECT_EQ(std::memcmp(file.data() + 44, samples.data(), 32), 0);
    ASSERT_EQ(CountLogged("WaveFile", 101), 1);
    EXPECT_EQ(LoggedLines()[0].text, L"Error in ReadHeader, bytes read = (10)");
}

TEST_F(WaveFileTest, OpenFailsInAMissingFolder)
{
    CWaveFile wf;
    EXPECT_FALSE(wf.Open((folder.Path() / "missing" / "sound_in.wav").wstring().c_str(), 2));
    // A write after a failed open must report failure.
    EXPECT_FALSE(wf.Write(4, "abcd"));
}

TEST_F(WaveFileTest, SecondWriterIsRefusedWhileReadersMayRead)
{
    // Two captures into one folder at once (two renders, say) would both
    // append at the same end and overwrite each other's samples.
    const std::wstring path = folder.File("sound_in.wav");
    const std::vector<float> first = Ramp(8 * 2);
    CWaveFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), 2));

    CWaveFile second;
    EXPECT_FALSE(second.Open(path.c_str(), 2));
    ASSERT_TRUE(writer.Write(first.size() * sizeof(float), first.data()));
    // Read while the writer is still open: readers are let in, and header and samples are already
    // in the file before Close.
    EXPECT_EQ(ReadAll(folder.Path() / "sound_in.wav").size(), 44u + 64u);
    writer.Close();

    // Works only because Close ended the first writer's hold on the file.
    ASSERT_TRUE(AppendOnce(path, 2, first));
    const std::vector<uint8_t> file = ReadAll(folder.Path() / "sound_in.wav");
    ASSERT_EQ(file.size(), 44u + 128u);
    EXPECT_EQ(Le32(file, 40), 128u);
}

#ifndef _WIN32
// A file size limit of the process stands in for a disk that fills up in the
// middle of an append: the write stops part of the way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that
        // the caller can handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered, since an unprivileged process could not raise a lowered
        // hard limit again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(WaveFileTest, AppendCutShortByAFullDiskLeavesNoPartOfItBehind)
{
    // Left behind, the part would be counted into the data by the next
    // append and shift every later frame by a fraction of a frame.
    const std::wstring path = folder.File("sound_out.wav");
    const std::vector<float> samples = Ramp(8 * 2);  // 64 bytes
    ASSERT_TRUE(AppendOnce(path, 2, samples));
    {
        // Room for 36 of the next 64 bytes, which is four and a half 8-byte frames, so the cut
        // falls inside a frame.
        const FileSizeLimit limit(44 + 64 + 36);
        EXPECT_FALSE(AppendOnce(path, 2, samples));
    }
    EXPECT_EQ(ReadAll(folder.Path() / "sound_out.wav").size(), 44u + 64u);
    ASSERT_TRUE(AppendOnce(path, 2, samples));

    const std::vector<uint8_t> file = ReadAll(folder.Path() / "sound_out.wav");
    ASSERT_EQ(file.size(), 44u + 128u);
    EXPECT_EQ(Le32(file, 40), 128u);
    EXPECT_EQ(std::memcmp(file.data() + 44 + 64, samples.data(), 64), 0);
}
#endif

TEST_F(WaveFileTest, AppendThatWouldWrapA32BitSizeIsRefusedAndLogged)
{
    struct Case {
        const char* name;
        uint32_t riffSize;
        uint32_t dataSize;
    };
    // Each case brings one field near its limit, so both sums have to be checked. Ramp(8) adds 32
    // bytes, and 0xFFFFFFF0 + 32 would wrap to 0x10.
    const Case cases[] = {
        {"riff", 0xFFFFFFF0u, 0},
        {"data", 36, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLoggedLines();
        std::vector<uint8_t> header(44, 0);
        std::memcpy(header.data(), "RIFF", 4);
        std::memcpy(header.data() + 4, &c.riffSize, 4);
        std::memcpy(header.data() + 40, &c.dataSize, 4);
        WriteAll(folder.Path() / "full.wav", header);

        EXPECT_FALSE(AppendOnce(folder.File("full.wav"), 2, Ramp(8)));
        // The refused append leaves header and length as they were.
        EXPECT_EQ(ReadAll(folder.Path() / "full.wav"), header);
        EXPECT_EQ(CountLogged("WaveFile", 118), 1);
    }
}

}  // namespace
