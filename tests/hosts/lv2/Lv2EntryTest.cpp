// The bundle's binary through LV2's C interface, loaded as a host loads it:
// its descriptors, the host's log used only at instantiation, and the
// features it takes from the host.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

namespace {

// A host's URID map and log, keeping every message.
class CTestHost {
public:
    CTestHost()
    {
        map_ = {this, [](LV2_URID_Map_Handle self, const char* uri) {
                    return static_cast<CTestHost*>(self)->Map(uri);
                }};
        log_ = {this, &CTestHost::Printf, &CTestHost::VPrintf};
        mapFeature_ = {LV2_URID__map, &map_};
        logFeature_ = {LV2_LOG__log, &log_};
    }

    LV2_URID Map(const char* uri)
    {
        const auto [it, added] = uris_.emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
        return it->second;
    }

    std::vector<const LV2_Feature*> Features(const LV2_Feature* extra = nullptr)
    {
        std::vector<const LV2_Feature*> features = {&mapFeature_, &logFeature_};
        if (extra != nullptr)
            features.push_back(extra);
        features.push_back(nullptr);
        return features;
    }

    std::vector<std::pair<LV2_URID, std::string>> messages;

private:
    static int Printf(LV2_Log_Handle self, LV2_URID type, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        const int length = VPrintf(self, type, format, args);
        va_end(args);
        return length;
    }
    static int VPrintf(LV2_Log_Handle self, LV2_URID type, const char* format, va_list args)
    {
        char text[512];
        const int length = std::vsnprintf(text, sizeof text, format, args);
        static_cast<CTestHost*>(self)->messages.emplace_back(type, text);
        return length;
    }

    std::map<std::string, LV2_URID> uris_;
    LV2_URID_Map map_{};
    LV2_Log_Log log_{};
    LV2_Feature mapFeature_{};
    LV2_Feature logFeature_{};
};

class Lv2Entry : public testing::Test {
protected:
    void SetUp() override
    {
        library_ = dlopen(ORVANE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        entry_ = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library_, "lv2_descriptor"));
        ASSERT_NE(entry_, nullptr);
    }
    void TearDown() override
    {
        if (library_ != nullptr)
            dlclose(library_);
    }

    const LV2_Descriptor* Descriptor(const std::string& fragment)
    {
        for (uint32_t i = 0; const LV2_Descriptor* d = entry_(i); ++i)
            if (std::string(d->URI) == "https://orvane.com/lv2/headphone#" + fragment)
                return d;
        return nullptr;
    }

    void* library_ = nullptr;
    LV2_Descriptor_Function entry_ = nullptr;
};

TEST_F(Lv2Entry, OffersTheThreePluginsAndNothingBeyond)
{
    EXPECT_NE(Descriptor("stereo"), nullptr);
    EXPECT_NE(Descriptor("surround51"), nullptr);
    EXPECT_NE(Descriptor("surround71"), nullptr);
    EXPECT_EQ(entry_(3), nullptr);
    EXPECT_EQ(entry_(UINT32_MAX), nullptr);
    // Only the entry point leaves the library: the logger's state and the
    // mixers stay private to it inside a host.
    EXPECT_EQ(dlsym(library_, "LogWrite"), nullptr);
    EXPECT_EQ(dlsym(library_, "LogSetLevel"), nullptr);
}

struct RateCase {
    double rate;
    bool instantiates;
    std::vector<std::string> logged;  // a word of each message, in order
};

class Lv2EntryRates : public Lv2Entry, public testing::WithParamInterface<RateCase> {};

// What the host's log hears at instantiation, and that run() adds nothing.
TEST_P(Lv2EntryRates, TellsTheHostsLogAboutTheRateOnlyAtInstantiation)
{
    const RateCase& c = GetParam();
    CTestHost host;
    const LV2_Descriptor* descriptor = Descriptor("stereo");
    ASSERT_NE(descriptor, nullptr);
    const auto features = host.Features();
    LV2_Handle instance = descriptor->instantiate(descriptor, c.rate, ORVANE_LV2_BUNDLE, features.data());
    ASSERT_EQ(instance != nullptr, c.instantiates);
    ASSERT_EQ(host.messages.size(), c.logged.size());
    for (size_t i = 0; i < c.logged.size(); ++i)
        EXPECT_NE(host.messages[i].second.find(c.logged[i]), std::string::npos) << host.messages[i].second;
    if (instance == nullptr)
        return;

    std::vector<float> in(256, 0.1f), out(256);
    float controls[9] = {1, 0, 1, 0, 3, 0, 0, 0, 1};
    descriptor->connect_port(instance, 0, in.data());
    descriptor->connect_port(instance, 1, in.data());
    descriptor->connect_port(instance, 2, out.data());
    descriptor->connect_port(instance, 3, out.data());  // in place is allowed
    for (uint32_t port = 4; port < 13; ++port)
        descriptor->connect_port(instance, port, &controls[port - 4]);
    descriptor->activate(instance);
    for (int i = 0; i < 20; ++i) {
        controls[2] = static_cast<float>(i % 4);
        descriptor->run(instance, 256);
    }
    descriptor->cleanup(instance);
    EXPECT_EQ(host.messages.size(), c.logged.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Lv2EntryRates,
    testing::Values(RateCase{48000, true, {}},
                    RateCase{64000, true, {"48000 Hz"}},
                    RateCase{22050, true, {"48000 Hz", "upmix decoder does not run at 22050"}},
                    RateCase{5, false, {"outside the rates"}},
                    RateCase{1.0e6, false, {"outside the rates"}}));

// The host's maximum block length sizes the buffers, and longer runs play
// in parts of it. Seen through the silence scan: a run whose first 64 frames
// are zeros restarts the virtualizer only when those frames are a call of
// their own.
TEST_F(Lv2Entry, TakesTheHostsMaximumBlockLength)
{
    CTestHost host;
    const LV2_Descriptor* descriptor = Descriptor("stereo");
    int32_t maxBlock = 64;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, host.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
         host.Map(LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature optionsFeature = {LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};

    std::vector<float> input(100 * 30, 0.0f);
    uint32_t noise = 7;
    for (size_t i = 0; i < input.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        if (i % 100 >= 64)
            input[i] = 0.05f * static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f;
    }
    // Every 100 frames of `input`, in runs of the given lengths.
    const auto render = [&](const LV2_Feature* extra, std::vector<uint32_t> runs) {
        const auto features = host.Features(extra);
        LV2_Handle instance = descriptor->instantiate(descriptor, 48000, ORVANE_LV2_BUNDLE, features.data());
        std::vector<float> left(100), right(100), output;
        float upmixOff = 0;  // the virtualizer alone, so that nothing is delayed
        descriptor->connect_port(instance, 2, left.data());
        descriptor->connect_port(instance, 3, right.data());
        descriptor->connect_port(instance, 6, &upmixOff);
        descriptor->activate(instance);
        for (size_t first = 0; first < input.size(); first += 100) {
            uint32_t done = 0;
            for (const uint32_t frames : runs) {
                descriptor->connect_port(instance, 0, &input[first + done]);
                descriptor->connect_port(instance, 1, &input[first + done]);
                descriptor->run(instance, frames);
                output.insert(output.end(), left.begin(), left.begin() + frames);
                done += frames;
            }
        }
        descriptor->cleanup(instance);
        return output;
    };
    const std::vector<float> bounded = render(&optionsFeature, {100});
    EXPECT_EQ(bounded, render(nullptr, {64, 36}));
    EXPECT_NE(bounded, render(nullptr, {100}));
}

}  // namespace
