/*
 * Sets up a private PipeWire daemon from configuration files written into one folder, and drives
 * it through command-line tools such as pw-cli, pw-link and pw-metadata. The constructor starts
 * the processes in order of dependence (D-Bus, daemon, session manager) and polls until each one
 * answers before it goes on. All of them, and every client, get environment_, which points their
 * runtime and configuration folders into the private one. A recording passes through
 * StartRecorder, StartPlayer, Link and FinishRecording, after which EqualAtWholeQuanta can compare
 * the files.
 */
#include "tests/hosts/support/PrivatePipeWire.h"

#include "tests/hosts/support/SoundFiles.h"

#include <fstream>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kCommandLimit = 10s;
// WaitFor looks at the clock only between polls, so a poll that begins just before 15 s and runs a
// command for its full 10 s can end at about 25 s.
constexpr auto kAppearLimit = 15s;

// Access (without it clients hang), the factories a client and a filter
// need, and one driver to clock whatever gets linked.
constexpr const char* kDaemonConfiguration = R"(
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.quantum = 1024
    default.clock.min-quantum = 1024
    default.clock.max-quantum = 1024
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } }
]
)";

// What a session manager needs beside, and the sound card it finds.
constexpr const char* kDesktopConfiguration = R"(
context.modules = [
    { name = libpipewire-module-spa-device-factory }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = test_headphones
               node.description = "Test headphones" media.class = Audio/Sink
               audio.position = [ FL FR ] priority.session = 1000 } }
]
)";

// What a client process loads (pw-cli, pw-play, a JACK program through
// pw-jack, a filter-chain, whose own module comes from its drop-in folder).
constexpr const char* kClientConfiguration = R"(
context.properties = { core.daemon = false }
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-session-manager }
]
)";

// An error counts as 0 bytes, so a file that does not exist yet looks empty to a caller that polls
// for growth.
size_t FileBytes(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<size_t>(size);
}

bool WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}

}  // namespace

// An empty Desktop has no drop-ins, and that is what leaves the session manager out.
CPrivatePipeWire::CPrivatePipeWire(const fs::path& folder) : CPrivatePipeWire(folder, Desktop{}) {}

CPrivatePipeWire::CPrivatePipeWire(const fs::path& folder, const Desktop& desktop) : folder_(folder)
{
    // The drop-ins alone decide this: without any, the scripts, policies and environment in
    // `desktop` are not used either.
    const bool withSessionManager = !desktop.dropIns.empty();
    std::error_code ignored;
    // Whatever `folder` held is deleted, so it must be one that nothing else uses. Sockets, logs
    // and drop-ins of an earlier run would otherwise mix with this one.
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_ / "run");
    fs::create_directories(folder_ / "config");
    // PIPEWIRE_REMOTE has to match core.name in the daemon's configuration. Together with the
    // runtime folder it leads clients to this daemon and not to the one of the user's session.
    environment_ = {{"XDG_RUNTIME_DIR", (folder_ / "run").string()},
                    {"PIPEWIRE_RUNTIME_DIR", (folder_ / "run").string()},
                    {"PIPEWIRE_CONFIG_DIR", (folder_ / "config").string()},
                    {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                    {"XDG_STATE_HOME", (folder_ / "state").string()},
                    {"PIPEWIRE_REMOTE", "pipewire-0"},
                    {"PIPEWIRE_DEBUG", "1"}};
    // The clients' own configurations live in the same folder as the daemon's.
    for (const char* client : {"client.conf", "client-rt.conf", "jack.conf"})
        if (!WriteText(folder_ / "config" / client, kClientConfiguration))
            return;
    const fs::path dropInFolder = folder_ / "config" / "pipewire.conf.d";
    fs::create_directories(dropInFolder);
    if (!WriteText(folder_ / "config" / "pipewire.conf", kDaemonConfiguration))
        return;
    // The desktop parts are added as drop-ins, so the daemon's main configuration is the same in
    // both modes.
    if (withSessionManager) {
        if (!WriteText(dropInFolder / "00-desktop.conf", kDesktopConfiguration))
            return;
        for (const fs::path& dropIn : desktop.dropIns)
            fs::copy_file(dropIn, dropInFolder / dropIn.filename(), fs::copy_options::overwrite_existing);
        // Files keep only their own name in the target folder, so of two with the same name the
        // later one replaces the earlier.
        const auto copyInto = [&](const std::vector<fs::path>& files, const fs::path& folder) {
            fs::create_directories(folder);
            for (const fs::path& file : files)
                fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
        };
        copyInto(desktop.wireplumberScripts, folder_ / "config" / "wireplumber" / "scripts");
        copyInto(desktop.wireplumberPolicies, folder_ / "config" / "wireplumber" / "policy.lua.d");
        // Filled in before the first process starts, so that all of them inherit it. These values
        // can replace the defaults above, but not the bus address, which is set afterwards.
        for (const auto& [name, value] : desktop.environment)
            environment_[name] = value;
        const std::string bus = (folder_ / "run" / "bus").string();
        environment_["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus;
        bus_ = std::make_unique<CBackgroundProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus},
            environment_, (folder_ / "dbus.log").string());
        // The socket file appears once dbus-daemon listens. If it never does, ready_ stays false
        // and no daemon is started.
        if (!WaitFor([&] { return fs::exists(bus); }, kAppearLimit))
            return;
    }
    daemon_ = std::make_unique<CBackgroundProcess>(std::vector<std::string>{"pipewire", "-c", "pipewire.conf"},
                                                   environment_, (folder_ / "daemon.log").string());
    // Object 0 is the daemon's core, so a successful answer shows that it accepts clients, which a
    // running process alone would not.
    ready_ = WaitFor([&] { return Run({"pw-cli", "info", "0"}); }, kAppearLimit);
    if (ready_ && withSessionManager) {
        sessionManager_ = std::make_unique<CBackgroundProcess>(std::vector<std::string>{"wireplumber"}, environment_,
                                                               (folder_ / "wireplumber.log").string());
        // The session manager chooses the default sink. Once that is kDevice, it has connected,
        // found the sink and written the metadata.
        ready_ = WaitFor([&] { return DefaultNode("default.audio.sink") == kDevice; }, kAppearLimit);
    }
}

CPrivatePipeWire::~CPrivatePipeWire()
{
    // Stopped in the reverse order of starting, clients before the servers they use. The folder
    // goes last because the processes keep their sockets and logs in it.
    sessionManager_.reset();
    daemon_.reset();
    bus_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::unique_ptr<CBackgroundProcess> CPrivatePipeWire::StartConfiguration(const std::string& name,
                                                                        const fs::path& dropIn)
{
    // For a name "fx" this writes fx.conf and puts the drop-in in fx.conf.d, where PipeWire looks
    // for additions to that file. The client configuration keeps the new process from acting as a
    // second daemon.
    const fs::path config = folder_ / "config";
    fs::create_directories(config / (name + ".conf.d"));
    WriteText(config / (name + ".conf"), kClientConfiguration);
    fs::copy_file(dropIn, config / (name + ".conf.d") / dropIn.filename(), fs::copy_options::overwrite_existing);
    return Start(name, {"pipewire", "-c", name + ".conf"});
}

std::unique_ptr<CBackgroundProcess> CPrivatePipeWire::Start(const std::string& logName,
                                                           const std::vector<std::string>& argv, bool holdInput)
{
    return std::make_unique<CBackgroundProcess>(argv, environment_, (folder_ / (logName + ".log")).string(),
                                                holdInput);
}

bool CPrivatePipeWire::Run(const std::vector<std::string>& argv, std::string* output)
{
    // A non-zero exit, a death by signal and a timeout all come out as false. The output is handed
    // over in each case, so callers must check the result before they trust the text.
    const ProcessResult result = RunProcess(argv, kCommandLimit, environment_);
    if (output != nullptr)
        *output = result.output;
    return result.exitCode == 0;
}

bool CPrivatePipeWire::WaitForNode(const std::string& node)
{
    // The closing quote makes the whole name count: "rec" does not match a node called "rec2".
    const std::string quoted = "node.name = \"" + node + "\"";
    return WaitFor(
        [&] {
            std::string nodes;
            return Run({"pw-cli", "ls", "Node"}, &nodes) && nodes.find(quoted) != std::string::npos;
        },
        kAppearLimit);
}

bool CPrivatePipeWire::ConfigurePorts(const std::string& node, bool output,
                                      const std::vector<std::string>& positions)
{
    // Turns {"FL", "FR"} into "FL", "FR" with the quotes kept, ready to go between the brackets of
    // the JSON array.
    std::string list;
    for (const std::string& position : positions)
        list += (list.empty() ? "\"" : ", \"") + position + "\"";
    // In dsp mode each channel becomes a mono float port of its own, which can then be linked by
    // itself. The channel count is taken from `positions`, so it always agrees with the list.
    const std::string config = std::string("{ \"direction\": \"") + (output ? "Output" : "Input") +
                               "\", \"mode\": \"dsp\", \"monitor\": false, \"control\": false, "
                               "\"format\": { \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", "
                               "\"format\": \"F32P\", \"rate\": 48000, \"channels\": " +
                               std::to_string(positions.size()) + ", \"position\": [ " + list + " ] } }";
    // The node must exist before a parameter can be set on it, and its process may have been
    // started only a moment ago.
    return WaitForNode(node) && Run({"pw-cli", "set-param", node, "PortConfig", config});
}

std::unique_ptr<CBackgroundProcess> CPrivatePipeWire::StartRecorder(const fs::path& file)
{
    // Target 0 tells pw-record not to connect by itself, so only explicit links feed it. The fixed
    // node name is how ConfigurePorts finds it.
    auto recorder = Start("recorder", {"pw-record", "--target", "0", "-P", std::string("{ node.name = ") + kRecorder + " }",
                                       "--rate", std::to_string(kRate), "--channels", "2", "--channel-map", "FL,FR",
                                       "--format", "f32", file.string()});
    // Returning null destroys `recorder`, and its destructor kills the process.
    if (!ConfigurePorts(kRecorder, false, {"FL", "FR"}))
        return nullptr;
    return recorder;
}

std::unique_ptr<CBackgroundProcess> CPrivatePipeWire::StartPlayer(const fs::path& file,
                                                                 const std::vector<std::string>& positions)
{
    // {"FL", "FR"} becomes "FL,FR", the form that --channel-map takes.
    std::string map;
    for (const std::string& position : positions)
        map += (map.empty() ? "" : ",") + position;
    // Also started unconnected, so that the caller decides where each channel goes.
    auto player = Start("player", {"pw-play", "--target", "0", "-P", std::string("{ node.name = ") + kPlayer + " }",
                                   "--channel-map", map, file.string()});
    if (!ConfigurePorts(kPlayer, true, positions))
        return nullptr;
    return player;
}

bool CPrivatePipeWire::FinishRecording(CBackgroundProcess& player, CBackgroundProcess& recorder,
                                       const fs::path& recording, std::string& why)
{
    // Anything but 0 counts as failure, including the -1 of a player killed after 60 s.
    if (player.Wait(60s) != 0) {
        why = "the player did not finish";
        return false;
    }
    // Stereo float frames; the graph holds at most two or three quanta.
    const size_t target = FileBytes(recording) + 4 * kQuantum * 2 * sizeof(float);
    // Four quanta of stereo floats are 4 * 1024 * 2 * 4 = 32768 bytes, about 85 ms at 48 kHz. They
    // are added to the size measured after the player ended, so reaching the target means that its
    // last blocks have had time to arrive.
    if (!WaitFor([&] { return FileBytes(recording) >= target; }, kAppearLimit)) {
        why = "the recording stopped growing";
        return false;
    }
    // An interrupt lets pw-record close the WAV file itself; a kill would leave it no chance to
    // complete the header.
    recorder.Interrupt();
    // pw-record exits with 1 when interrupted; -1 means it had to be killed.
    if (recorder.Wait(10s) == -1) {
        why = "the recorder did not stop";
        return false;
    }
    return true;
}

std::string CPrivatePipeWire::DefaultNode(const std::string& key)
{
    std::string listing;
    if (!Run({"pw-metadata", "0", key}, &listing))
        return {};
    // The value is JSON inside single quotes. From key:'default.audio.sink'
    // value:'{"name":"test_headphones"}' the text after the marker up to the next double quote is
    // test_headphones.
    const std::string marker = "key:'" + key + "' value:'{\"name\":\"";
    const size_t start = listing.find(marker);
    if (start == std::string::npos)
        return {};
    const size_t first = start + marker.size();
    return listing.substr(first, listing.find('"', first) - first);
}

bool CPrivatePipeWire::Linked(const std::string& from, const std::string& to)
{
    std::string links;
    // pw-link prints an output port on one line and its peer indented below it. The newline at the
    // end keeps a port "in_1" from matching "in_10".
    return Run({"pw-link", "-l", "-o"}, &links) &&
           links.find(from + "\n  |-> " + to + "\n") != std::string::npos;
}

std::string CPrivatePipeWire::Ports()
{
    std::string ports;
    Run({"pw-link", "-io"}, &ports);
    return ports;
}

bool CPrivatePipeWire::Link(const std::string& port, const std::string& target)
{
    // Names are compared up to the end of the line, so "node:input_F" is not taken for
    // "node:input_FL".
    const auto listed = [&](const std::string& name) {
        return Ports().find(name + "\n") != std::string::npos;
    };
    // Both ends are awaited, since the two ports can belong to processes that start at different
    // speeds.
    return WaitFor([&] { return listed(port) && listed(target); }, kAppearLimit) &&
           Run({"pw-link", port, target});
}

testing::AssertionResult EqualAtWholeQuanta(const fs::path& expectedPath, const fs::path& recordingPath)
{
    const Sound expected = ReadSound(expectedPath.string());
    const Sound recording = ReadSound(recordingPath.string());
    if (recording.channels != 2 || expected.channels != 2)
        return testing::AssertionFailure() << "not two stereo files";
    // Silence would equal any silent stretch of the recording and prove nothing. The bound is a
    // tenth of the 0.05 amplitude that PaddedNoise uses.
    if (Peak(expected) < 0.005f)
        return testing::AssertionFailure() << "nothing to compare: the expected sound is silent";
    // The result counts quanta, not frames: 3 means that the sound starts at frame 3072.
    const long offset = WholeBlockOffset(expected, recording, CPrivatePipeWire::kQuantum);
    if (offset < 0)
        return testing::AssertionFailure() << "recorded " << recording.Frames()
                                           << " frames; no whole-quantum offset makes them equal";
    return testing::AssertionSuccess() << "equal " << offset << " quanta in";
}

}  // namespace orvane::test
