// The bundle's binary through LV2's C interface, loaded as a host loads it:
// its descriptors, the host's log used only at instantiation, and the
// features it takes from the host.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "tests/core/hrtf/FilterFileTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The stereo plugins' ports as a host finds them in the bundle's description:
// two inputs, two outputs, the switch, latency and output gain, then the
// upmix mode; the file parameter's atom input after the ten controls.
constexpr uint32_t kStereoUpmixModePort = 7, kStereoFilterPort = 14;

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
        mapPath_ = {this, &CTestHost::AbstractPath, &CTestHost::AbsolutePath};
        freePath_ = {this, [](LV2_State_Free_Path_Handle self, char* path) {
                         ++static_cast<CTestHost*>(self)->freedPaths;
                         std::free(path);
                     }};
        mapPathFeature_ = {LV2_STATE__mapPath, &mapPath_};
        freePathFeature_ = {LV2_STATE__freePath, &freePath_};
    }

    // A session folder: the host then gives state:mapPath, keeping the paths
    // inside it relative to it, as a host does that moves its sessions.
    std::string session;
    int freedPaths = 0;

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
        if (!session.empty()) {
            features.push_back(&mapPathFeature_);
            features.push_back(&freePathFeature_);
        }
        features.push_back(nullptr);
        return features;
    }

    const LV2_URID_Map* MapFeature() const { return &map_; }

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

    static char* AbstractPath(LV2_State_Map_Path_Handle self, const char* absolute)
    {
        const std::string& session = static_cast<CTestHost*>(self)->session;
        std::string path = absolute;
        if (path.rfind(session + "/", 0) == 0)
            path.erase(0, session.size() + 1);
        return strdup(path.c_str());
    }
    static char* AbsolutePath(LV2_State_Map_Path_Handle self, const char* abstract)
    {
        const std::string& session = static_cast<CTestHost*>(self)->session;
        return strdup(abstract[0] == '/' ? abstract : (session + "/" + abstract).c_str());
    }

    std::map<std::string, LV2_URID> uris_;
    LV2_URID_Map map_{};
    LV2_Log_Log log_{};
    LV2_State_Map_Path mapPath_{};
    LV2_State_Free_Path freePath_{};
    LV2_Feature mapFeature_{};
    LV2_Feature logFeature_{};
    LV2_Feature mapPathFeature_{};
    LV2_Feature freePathFeature_{};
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

TEST_F(Lv2Entry, OffersTheSixPluginsAndNothingBeyond)
{
    for (const char* layout : {"stereo", "surround51", "surround71"}) {
        EXPECT_NE(Descriptor(layout), nullptr) << layout;
        EXPECT_NE(Descriptor(std::string(layout) + "-listener"), nullptr) << layout;
    }
    EXPECT_EQ(entry_(6), nullptr);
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
        descriptor->connect_port(instance, kStereoUpmixModePort, &upmixOff);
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

// A host's worker: it keeps what the plugin schedules in run() and does the
// work when the test says, as a worker thread would after the run.
class CTestWorker {
public:
    CTestWorker()
    {
        schedule_ = {this, [](LV2_Worker_Schedule_Handle self, uint32_t size, const void* data) {
                         auto* worker = static_cast<CTestWorker*>(self);
                         const auto* bytes = static_cast<const uint8_t*>(data);
                         worker->jobs_.emplace_back(bytes, bytes + size);
                         return LV2_WORKER_SUCCESS;
                     }};
        feature_ = {LV2_WORKER__schedule, &schedule_};
    }
    const LV2_Feature* Feature() { return &feature_; }

    // Runs every job scheduled so far; the count it ran.
    size_t Work(const LV2_Descriptor* descriptor, LV2_Handle instance)
    {
        const auto* worker =
            static_cast<const LV2_Worker_Interface*>(descriptor->extension_data(LV2_WORKER__interface));
        EXPECT_NE(worker, nullptr);
        const size_t count = jobs_.size();
        for (const auto& job : jobs_)
            worker->work(instance, nullptr, nullptr, static_cast<uint32_t>(job.size()), job.data());
        jobs_.clear();
        return count;
    }

private:
    LV2_Worker_Schedule schedule_{};
    LV2_Feature feature_{};
    std::vector<std::vector<uint8_t>> jobs_;
};

// The stereo plugins over noise in runs of 256 frames with the virtualizer
// alone, the filter files the tests name, and a host's state as a map. The
// files are in a folder of the fixture's own, and so is the desktop's
// configuration, empty unless a test puts a filter file there: the plugins
// never see the listener's own.
class Lv2Listener : public Lv2Entry {
protected:
    static constexpr uint32_t kRun = 256, kRuns = 40;

    void SetUp() override
    {
        Lv2Entry::SetUp();
        std::string folder = (std::filesystem::temp_directory_path() / "orvane-lv2-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr) << folder;
        folder_ = folder;
        config_ = folder_ + "/config";
        std::filesystem::create_directories(config_);
        if (const char* previous = std::getenv("XDG_CONFIG_HOME"))
            previousConfig_ = previous;
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);

        std::string error;
        ASSERT_TRUE(WriteFilterFile(File("lv2-builtin.orvf"), SampleFilterFile(1.0f), error)) << error;
        ASSERT_TRUE(WriteFilterFile(File("lv2-other.orvf"), SampleFilterFile(0.5f), error)) << error;
        std::vector<uint8_t> damaged = FilterFileBytes(SampleFilterFile(0.5f));
        damaged.resize(damaged.size() - 1);
        FILE* file = std::fopen(File("lv2-damaged.orvf").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(damaged.data(), 1, damaged.size(), file);
        std::fclose(file);
        uint32_t noise = 3;
        for (float& s : input_) {
            noise = noise * 1664525u + 1013904223u;
            s = 0.1f * static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f;
        }
    }

    void TearDown() override
    {
        if (previousConfig_)
            setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
        Lv2Entry::TearDown();
    }

    const std::string& Folder() const { return folder_; }
    // A file in the fixture's folder, by its absolute path.
    std::string File(const std::string& name) const { return folder_ + "/" + name; }
    // The desktop's configuration folder the plugins see ($XDG_CONFIG_HOME).
    const std::string& Config() const { return config_; }

    struct Play {
        const char* plugin = "stereo-listener";
        const char* message = nullptr;  // the path a patch:Set names
        uint32_t messageRun = 10;       // sent in this run, loaded by the worker right after it
        bool silentFirstRun = false;
        const std::vector<uint8_t>* restore = nullptr;  // the path a restored state holds
        std::vector<uint8_t>* saved = nullptr;           // the path of the state saved at the end
    };

    // Left and right of every run.
    std::vector<float> Render(CTestHost& host, const Play& play)
    {
        CTestWorker worker;
        const auto features = host.Features(worker.Feature());
        const LV2_Descriptor* descriptor = Descriptor(play.plugin);
        LV2_Handle instance = descriptor->instantiate(descriptor, 48000, ORVANE_LV2_BUNDLE, features.data());
        const auto* state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        std::vector<float> left(kRun), right(kRun), in(2 * kRun), output;
        std::vector<uint8_t> sequence(4096);
        float upmixOff = 0;
        descriptor->connect_port(instance, 0, in.data());
        descriptor->connect_port(instance, 1, in.data() + kRun);
        descriptor->connect_port(instance, 2, left.data());
        descriptor->connect_port(instance, 3, right.data());
        descriptor->connect_port(instance, kStereoUpmixModePort, &upmixOff);
        if (std::string(play.plugin) == "stereo-listener")
            descriptor->connect_port(instance, kStereoFilterPort, sequence.data());
        if (play.restore != nullptr) {
            restoring_ = play.restore;
            restoreHost_ = &host;
            EXPECT_EQ(state->restore(instance, &Lv2Listener::Retrieve, this, 0, features.data()), LV2_STATE_SUCCESS);
        }
        descriptor->activate(instance);
        for (uint32_t r = 0; r < kRuns; ++r) {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(host.MapFeature()));
            lv2_atom_forge_set_buffer(&forge, sequence.data(), sequence.size());
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_sequence_head(&forge, &frame, 0);
            const bool send = r == play.messageRun && play.message != nullptr;
            if (send) {
                lv2_atom_forge_frame_time(&forge, 0);
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object(&forge, &object, 0, host.Map(LV2_PATCH__Set));
                lv2_atom_forge_key(&forge, host.Map(LV2_PATCH__property));
                lv2_atom_forge_urid(&forge, host.Map(kParameter));
                lv2_atom_forge_key(&forge, host.Map(LV2_PATCH__value));
                lv2_atom_forge_path(&forge, play.message, static_cast<uint32_t>(std::strlen(play.message)));
                lv2_atom_forge_pop(&forge, &object);
            }
            lv2_atom_forge_pop(&forge, &frame);
            const bool silent = r == 0 && play.silentFirstRun;
            for (uint32_t n = 0; n < kRun; ++n) {
                in[n] = silent ? 0.0f : input_[2 * (r * kRun + n)];
                in[kRun + n] = silent ? 0.0f : input_[2 * (r * kRun + n) + 1];
            }
            descriptor->run(instance, kRun);
            output.insert(output.end(), left.begin(), left.end());
            output.insert(output.end(), right.begin(), right.end());
            EXPECT_EQ(worker.Work(descriptor, instance), send ? 1u : 0u) << r;
        }
        if (play.saved != nullptr) {
            saving_ = play.saved;
            saveHost_ = &host;
            EXPECT_EQ(state->save(instance, &Lv2Listener::Store, this, 0, features.data()), LV2_STATE_SUCCESS);
        }
        descriptor->cleanup(instance);
        return output;
    }

    static constexpr const char* kParameter = "https://orvane.com/lv2/headphone#hrtf";

private:
    static LV2_State_Status Store(LV2_State_Handle self, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t)
    {
        auto* test = static_cast<Lv2Listener*>(self);
        EXPECT_EQ(key, test->saveHost_->Map(kParameter));
        EXPECT_EQ(type, test->saveHost_->Map(LV2_ATOM__Path));
        const auto* bytes = static_cast<const uint8_t*>(value);
        test->saving_->assign(bytes, bytes + size);
        return LV2_STATE_SUCCESS;
    }
    static const void* Retrieve(LV2_State_Handle self, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto* test = static_cast<Lv2Listener*>(self);
        if (key != test->restoreHost_->Map(kParameter) || test->restoring_->empty())
            return nullptr;
        *size = test->restoring_->size();
        *type = test->restoreHost_->Map(LV2_ATOM__Path);
        *flags = LV2_STATE_IS_POD;
        return test->restoring_->data();
    }

    std::vector<float> input_ = std::vector<float>(2 * kRun * kRuns);
    std::string folder_, config_;
    std::optional<std::string> previousConfig_;
    const std::vector<uint8_t>* restoring_ = nullptr;
    std::vector<uint8_t>* saving_ = nullptr;
    CTestHost* restoreHost_ = nullptr;
    CTestHost* saveHost_ = nullptr;
};

// patch:Set messages naming filter files, sent to the plugin with the file
// parameter while it plays noise: what plays, and what the log hears.
TEST_F(Lv2Listener, APatchSetOfTheFileParameterPlaysTheNamedFiltersFromTheWorker)
{
    CTestHost quiet;
    const std::vector<float> plain = Render(quiet, {.plugin = "stereo"});
    EXPECT_EQ(Render(quiet, {}), plain);
    EXPECT_TRUE(quiet.messages.empty());

    const size_t change = 2 * kRun * 11;  // the run after the message's
    const struct {
        std::string path;
        bool changes;
        std::string logged;
    } cases[] = {
        {File("lv2-builtin.orvf"), false, "head-related filters: " + File("lv2-builtin.orvf")},
        {File("lv2-other.orvf"), true, "head-related filters: " + File("lv2-other.orvf")},
        {"", false, "head-related filters: built-in"},
        {File("lv2-damaged.orvf"), false, File("lv2-damaged.orvf") + ": truncated"},
        {File("lv2-missing.orvf"), false, File("lv2-missing.orvf") + ": no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CTestHost host;
        const std::vector<float> out = Render(host, {.message = c.path.c_str()});
        ASSERT_EQ(out.size(), plain.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + change, plain.begin()));
        EXPECT_EQ(std::equal(out.begin() + change, out.end(), plain.begin() + change), !c.changes);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].second.find(c.logged), std::string::npos) << host.messages[0].second;
    }
}

// The host's state keeps the path of the filters playing, and a restored
// state plays them from the first frame, as a message before the sound does.
TEST_F(Lv2Listener, TheStateKeepsTheFiltersPlayingAndARestoredOnePlaysThemFromTheStart)
{
    CTestHost host;
    std::vector<uint8_t> saved;
    const std::string other = File("lv2-other.orvf");
    Render(host, {.message = other.c_str(), .saved = &saved});
    const std::string text(saved.begin(), saved.end());
    EXPECT_EQ(text, other + '\0');

    const std::vector<float> messaged = Render(host, {.message = other.c_str(), .messageRun = 0, .silentFirstRun = true});
    const std::vector<float> restored = Render(host, {.silentFirstRun = true, .restore = &saved});
    EXPECT_EQ(restored, messaged);
    EXPECT_NE(restored, Render(host, {.plugin = "stereo", .silentFirstRun = true}));

    // A state without the parameter is the built-in set, and saves none.
    std::vector<uint8_t> none, resaved = {1};
    const std::vector<float> builtin = Render(host, {.silentFirstRun = true, .restore = &none, .saved = &resaved});
    EXPECT_EQ(builtin, Render(host, {.plugin = "stereo", .silentFirstRun = true}));
    EXPECT_EQ(resaved, std::vector<uint8_t>{1});
}

// A host that gives state:mapPath keeps the path in its own form, here
// relative to its session, so that a session moved with its files still
// plays them; every path it handed out is given back to it.
TEST_F(Lv2Listener, AHostsMapPathKeepsTheFilterFileRelativeToItsSession)
{
    CTestHost plain;
    const std::string otherFile = File("lv2-other.orvf");
    const std::vector<float> other =
        Render(plain, {.message = otherFile.c_str(), .messageRun = 0, .silentFirstRun = true});

    CTestHost host;
    host.session = Folder();
    std::vector<uint8_t> saved;
    Render(host, {.message = otherFile.c_str(), .saved = &saved});
    EXPECT_EQ(std::string(saved.begin(), saved.end()), std::string("lv2-other.orvf") + '\0');
    EXPECT_EQ(host.freedPaths, 1);

    const std::string moved = File("moved");
    std::filesystem::create_directories(moved);
    std::filesystem::rename(otherFile, moved + "/lv2-other.orvf");
    CTestHost reopened;
    reopened.session = moved;
    EXPECT_EQ(Render(reopened, {.silentFirstRun = true, .restore = &saved}), other);
    EXPECT_EQ(reopened.freedPaths, 1);
}

// Hosts that set no file parameter (PipeWire's filter-chain) play the
// listener's desktop filter file from the first frame; the plain plugins
// never read it, and without it the listener's plugins play the built-in set.
TEST_F(Lv2Listener, TheDesktopFilterFilePlaysFromTheStartInTheListenersPlugins)
{
    CTestHost host;
    const std::vector<float> builtin = Render(host, {.plugin = "stereo", .silentFirstRun = true});
    const std::string otherFile = File("lv2-other.orvf");
    const std::vector<float> other =
        Render(host, {.message = otherFile.c_str(), .messageRun = 0, .silentFirstRun = true});

    const std::string desktopFile = Config() + "/orvane/head-filters.orvf";
    std::filesystem::create_directories(Config() + "/orvane");
    std::filesystem::copy_file(otherFile, desktopFile);
    CTestHost desktop;
    EXPECT_EQ(Render(desktop, {.silentFirstRun = true}), other);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].second.find("orvane/head-filters.orvf"), std::string::npos);
    EXPECT_EQ(Render(desktop, {.plugin = "stereo", .silentFirstRun = true}), builtin);

    std::filesystem::remove(desktopFile);
    EXPECT_EQ(Render(desktop, {.silentFirstRun = true}), builtin);
}

}  // namespace
