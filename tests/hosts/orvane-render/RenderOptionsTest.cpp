// The command line read strictly, and the conversion of rendered floats to
// integer samples.
#include "hosts/orvane-render/RenderOptions.h"
#include "hosts/orvane-render/SampleQuantizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at whitespace as a simple command line would, without a program name in front. Runs of
// blanks collapse, so the result can never hold an empty word or a word with a blank in it; tests
// that need such arguments must build the vector themselves.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

TEST(RenderOptionsTest, NumbersAreDecimalOrHexAndNothingElse)
{
    struct Case {
        const char* line;
        bool accepted;
        uint32_t upmixWord;
    };
    // The two values around 4294967295 pin the 32-bit limit: the largest is accepted, and one more
    // must be refused rather than wrap to 0. The number in a refused row is only a filler, since
    // it is not compared.
    const Case cases[] = {
        {"--upmix-word 010 in.wav out.wav", true, 10},  // decimal, not octal
        {"--upmix-word 0x10 in.wav out.wav", true, 16},
        {"--upmix-word 0X37390041 in.wav out.wav", true, 0x37390041},
        {"--upmix-word 4294967295 in.wav out.wav", true, 0xFFFFFFFF},
        {"--upmix-word 4294967296 in.wav out.wav", false, 0},
        {"--upmix-word 0x0x3 in.wav out.wav", false, 0},
        {"--upmix-word -1 in.wav out.wav", false, 0},
        {"--upmix-word 1e3 in.wav out.wav", false, 0},
        {"--upmix-word 0x in.wav out.wav", false, 0},
        {"--upmix-word 12abc in.wav out.wav", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Fresh options for each row, so a value parsed for one line cannot make the next one
        // pass.
        RenderOptions options;
        std::string error;
        EXPECT_EQ(ParseRenderOptions(Words(c.line), options, error), c.accepted) << error;
        if (c.accepted) {
            EXPECT_EQ(options.upmixWord, c.upmixWord);
        }
    }
}

// What no line split at blanks can hold: a blank around a number, and a
// list that ends in a comma, refused as apo-host refuses them for the same
// options.
TEST(RenderOptionsTest, BlanksAndEmptyTimesAreRefused)
{
    const struct {
        const char* option;
        const char* value;
    } cases[] = {
        {"--upmix-word", " 5"}, {"--upmix-word", "5 "}, {"--period", " 5"},
        {"--toggle-at", " 5"},  {"--toggle-at", "1, 2"}, {"--toggle-at", "1,"},
        {"--gain", " -3"},      {"--tail", "2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " '" + c.value + "'");
        RenderOptions options;
        std::string error;
        // The braces hand over each value as one argument with its blank intact, which Words()
        // could not do.
        EXPECT_FALSE(ParseRenderOptions({c.option, c.value, "in.wav", "out.wav"}, options, error));
        // The message must name the option at fault, so a refusal for some other reason, such as a
        // missing file name, does not count as a pass.
        EXPECT_NE(error.find(std::string("for ") + c.option), std::string::npos) << error;
    }
    RenderOptions options;
    std::string error;
    // The counterpart that must be accepted. It stops the test on failure because the checks below
    // read the parsed options.
    ASSERT_TRUE(ParseRenderOptions({"--period", "010", "--toggle-at", "2,010", "--toggle-at", "1", "--gain", "-4.5",
                                    "--tail", "1.5", "in.wav", "out.wav"},
                                   options, error))
        << error;
    EXPECT_EQ(options.period, 10u);
    // Repeated --toggle-at lists add up and come out in ascending order: "2,010" followed by "1"
    // gives 1, 2, 10, with 010 again read as decimal.
    EXPECT_EQ(options.toggleAt, (std::vector<double>{1, 2, 10}));
    // Exact comparison is sound here because -4.5 and 1.5 have exact binary representations.
    EXPECT_EQ(options.gainDb, -4.5f);
    EXPECT_EQ(options.tailSeconds, 1.5);
}

TEST(RenderOptionsTest, RangesLayoutsAndCombinationsAreChecked)
{
    struct Case {
        const char* line;
        const char* error;  // empty: accepted
    };
    // The number rules differ by option: --layout needs the 0x prefix, while --period refuses it.
    // Both ends of the gain range are accepted, as is 60 for the tail, so the limits are
    // inclusive. Giving --gain more than once is allowed.
    const Case cases[] = {
        {"--layout 0x3 in.wav out.wav", ""},
        {"--layout 0X63F in.wav out.wav", ""},
        {"--layout 0x0x3 in.wav out.wav", "bad value '0x0x3' for --layout"},
        {"--layout 3 in.wav out.wav", "bad value '3' for --layout"},
        {"--dimension +7 in.wav out.wav", ""},
        {"--dimension 07 in.wav out.wav", ""},
        {"--dimension 8 in.wav out.wav", "bad value '8' for --dimension"},
        {"--period 0x10 in.wav out.wav", "bad value '0x10' for --period"},
        {"--bits 24 in.wav out.wav", ""},
        {"--bits 32 in.wav out.wav", "bad value '32' for --bits"},
        {"--gain -60 --gain +12 --gain -4.5 in.wav out.wav", ""},
        {"--gain 12.5 in.wav out.wav", "bad value '12.5' for --gain (expected -60 to +12 dB)"},
        {"--gain nan in.wav out.wav", "bad value 'nan' for --gain"},
        {"--gain 3dB in.wav out.wav", "bad value '3dB' for --gain"},
        {"--tail 60 in.wav out.wav", ""},
        {"--tail -1 in.wav out.wav", "bad value '-1' for --tail (expected 0 to 60 seconds)"},
        {"--upmix-only --upmix off in.wav out.wav", "cannot be switched off"},
        {"--upmix-only --upmix-word 0x2 in.wav out.wav", "cannot be switched off"},
        {"--upmix-only --upmix music in.wav out.wav", ""},
        {"in.wav -", ""},
        {"- -", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RenderOptions options;
        std::string error;
        const bool accepted = ParseRenderOptions(Words(c.line), options, error);
        // An empty expected text stands for acceptance. This check must stay apart from the search
        // below, because searching for an empty string always succeeds and would hide an
        // unexpected refusal.
        EXPECT_EQ(accepted, *c.error == '\0') << error;
        if (!accepted) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(SampleQuantizerTest, TwentyFourBitsRoundToTheNearestStepAndClipAtFullScale)
{
    // One 24-bit step is 1/2^23. Being a power of two, it is exact in a float, so the quarter and
    // three-quarter steps below carry no rounding error of their own.
    const float step = 1.0f / 8388608;
    const float in[] = {0.0f, 0.25f * step, 0.75f * step, -0.75f * step, 1.0f, -1.0f, 2.0f,
                        -2.0f, NAN, INFINITY, 0.5f};
    // Full scale is not symmetric: -1.0 maps exactly to -8388608, while 1.0 would need 8388608 and
    // is held at 8388607. NaN and infinity become 0 rather than full scale.
    const int32_t expected[] = {0, 0, 1, -1, 8388607, -8388608, 8388607, -8388608, 0, 0, 4194304};
    CSampleQuantizer quantizer(24);
    int32_t out[11];
    quantizer.Quantize(in, 11, out);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(out[i], expected[i]) << "sample " << i;
    // 1.0 itself lies one step beyond the top; the infinity is not a sample.
    EXPECT_EQ(quantizer.Clipped(), 3u);
}

TEST(SampleQuantizerTest, SixteenBitsAreDitheredWithoutBiasAndReproducibly)
{
    // A level a quarter step above zero: plain rounding would give silence.
    std::vector<float> in(48000, 0.25f / 32768);
    std::vector<int32_t> first(in.size()), second(in.size());
    // A new quantizer for each run, so both start from the same initial state; equal output then
    // shows that the dither does not vary between instances.
    CSampleQuantizer(16).Quantize(in.data(), in.size(), first.data());
    CSampleQuantizer(16).Quantize(in.data(), in.size(), second.data());
    EXPECT_EQ(first, second);
    double sum = 0.0;
    for (int32_t v : first) {
        // With the input at a quarter step, dither may move a sample to -1, 0 or 1 but no further.
        // ASSERT ends the test at the first bad sample instead of reporting up to 48000 of them.
        ASSERT_GE(v, -1);
        ASSERT_LE(v, 1);
        sum += v;
    }
    // The mean must keep the level that single samples cannot show: 0.25 over 48000 samples is a
    // sum of about 12000, and the tolerance allows 960 either way. Undithered rounding would give
    // a mean of 0 and fail.
    EXPECT_NEAR(sum / static_cast<double>(first.size()), 0.25, 0.02);
}

}  // namespace
