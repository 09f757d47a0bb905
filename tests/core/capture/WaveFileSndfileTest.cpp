/*
 * Appends three blocks to one capture file, opening it anew each time, and reads the result with
 * libsndfile, so that the header and samples are judged by an independent reader.
 */
#include "core/capture/WaveFile.h"

#include "tests/core/capture/CaptureTestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

namespace {

TEST(WaveFileSndfileTest, CaptureFilesReadBackThroughLibsndfile)
{
    ScratchFolder folder("sndfile");
    const std::wstring path = folder.File("sound_out.wav");
    std::vector<float> samples(480 * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    for (int call = 0; call < 3; ++call) {
        // Destroyed at the end of each turn, which has to release the file for the next Open.
        CWaveFile wf;
        ASSERT_TRUE(wf.Open(path.c_str(), 2));
        ASSERT_TRUE(wf.Write(samples.size() * sizeof(float), samples.data()));
    }

    // Zeroed because sf_open expects format to be 0 when reading anything but raw files.
    SF_INFO info{};
    SNDFILE* file = sf_open((folder.Path() / "sound_out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(info.frames, 3 * 480);
    std::vector<float> read(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(file, read.data(), info.frames);
    sf_close(file);
    for (int call = 0; call < 3; ++call)
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), read.begin() + call * samples.size()));
}

}  // namespace
