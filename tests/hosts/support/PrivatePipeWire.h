// A PipeWire daemon of the test's own, in a temporary runtime folder: no
// session manager, so the test gives every node its ports and links them
// itself. Quantum 1024 at 48 kHz, the size at which no frame slips.
#pragma once

#include "tests/hosts/support/ChildProcess.h"
#include "tests/hosts/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

inline const std::vector<std::string> kStereoPositions = {"FL", "FR"};
inline const std::vector<std::string> k51Positions = {"FL", "FR", "FC", "LFE", "RL", "RR"};
inline const std::vector<std::string> k71Positions = {"FL", "FR", "FC", "LFE", "RL", "RR", "SL", "SR"};

class CPrivatePipeWire {
public:
    static constexpr uint32_t kQuantum = 1024;
    static constexpr uint32_t kRate = 48000;

    // With a session manager, as on a desktop: WirePlumber on a private
    // D-Bus, a null sink "test_headphones" as the sound card, `dropIns` in
    // the daemon's pipewire.conf.d and the WirePlumber files in the user's
    // wireplumber/scripts and policy.lua.d, where a user's install puts them.
    // `environment` adds to the clients' environment (LV2_PATH, say).
    struct Desktop {
        std::vector<std::filesystem::path> dropIns;
        std::vector<std::filesystem::path> wireplumberScripts;
        std::vector<std::filesystem::path> wireplumberPolicies;
        Environment environment;
    };
    static constexpr const char* kDevice = "test_headphones";

    // Starts the daemon in `folder` (created, and removed on destruction);
    // Ready() tells whether it came up.
    explicit CPrivatePipeWire(const std::filesystem::path& folder);
    CPrivatePipeWire(const std::filesystem::path& folder, const Desktop& desktop);
    ~CPrivatePipeWire();

    bool Ready() const { return ready_; }
    // What every client of this daemon needs in its environment.
    const Environment& ClientEnvironment() const { return environment_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // Runs a separate `pipewire -c` process with `dropIn` as its only
    // module configuration (how a filter-chain runs beside the daemon).
    std::unique_ptr<CBackgroundProcess> StartConfiguration(const std::string& name,
                                                           const std::filesystem::path& dropIn);
    // A client program left running, its output logged in the folder.
    std::unique_ptr<CBackgroundProcess> Start(const std::string& logName, const std::vector<std::string>& argv,
                                              bool holdInput = false);

    // Waits for a node of that name to appear.
    bool WaitForNode(const std::string& node);
    // Gives the node DSP ports, one per channel position ("FL", "FR", ...).
    bool ConfigurePorts(const std::string& node, bool output, const std::vector<std::string>& positions);
    // Waits for `port` ("node:port") to exist, then links it to `target`.
    bool Link(const std::string& port, const std::string& target);
    // One second of noise to play, with 1.5 s of silence on each side: the
    // player runs from its first link on, before the links of its other
    // channels exist (one pw-link each, slow on a loaded machine), and it
    // drops its last partial block.
    static Sound PlayableNoise(int channels) { return PaddedNoise(channels, kRate, 72000, kRate); }

    // pw-record into a stereo float WAV, its node (kRecorder) given ports
    // input_FL and input_FR; null when its ports do not appear.
    static constexpr const char* kRecorder = "orvane_test_rec";
    std::unique_ptr<CBackgroundProcess> StartRecorder(const std::filesystem::path& file);
    // pw-play of `file` with its channels at `positions`, node kPlayer with
    // ports output_<position>; null when its ports do not appear.
    static constexpr const char* kPlayer = "orvane_test_play";
    std::unique_ptr<CBackgroundProcess> StartPlayer(const std::filesystem::path& file,
                                                    const std::vector<std::string>& positions);
    // Waits for the player to end and for what was still on its way through
    // the graph to reach the recording, then stops the recorder. False with
    // the reason in `why` when any step fails.
    bool FinishRecording(CBackgroundProcess& player, CBackgroundProcess& recorder,
                         const std::filesystem::path& recording, std::string& why);
    // The node named in the "default" metadata's value for `key`
    // ("default.audio.sink"), or empty.
    std::string DefaultNode(const std::string& key);
    // Whether output port `from` ("node:port") is linked to input port `to`.
    bool Linked(const std::string& from, const std::string& to);
    // A line per port of the daemon, as pw-link lists them.
    std::string Ports();

private:
    bool Run(const std::vector<std::string>& argv, std::string* output = nullptr);

    std::filesystem::path folder_;
    Environment environment_;
    std::unique_ptr<CBackgroundProcess> bus_;
    std::unique_ptr<CBackgroundProcess> daemon_;
    std::unique_ptr<CBackgroundProcess> sessionManager_;
    bool ready_ = false;
};

// Whether the two sound files are sample for sample equal once `recording`
// is shifted by some whole number of quanta (where in the recording the sound
// starts changes from run to run).
testing::AssertionResult EqualAtWholeQuanta(const std::filesystem::path& expected,
                                            const std::filesystem::path& recording);

}  // namespace orvane::test
