// A PipeWire daemon of the test's own, in a temporary runtime folder: no
// session manager, so the test gives every node its ports and links them
// itself. Quantum 1024 at 48 kHz, the size at which no frame slips.
#pragma once

#include "tests/linux/support/ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class CPrivatePipeWire {
public:
    static constexpr uint32_t kQuantum = 1024;
    static constexpr uint32_t kRate = 48000;

    // Starts the daemon in `folder` (created, and removed on destruction);
    // Ready() tells whether it came up.
    explicit CPrivatePipeWire(const std::filesystem::path& folder);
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
    // After a player ended: waits until `recording` has grown by a few more
    // quanta, so that what was still on its way through the graph is in it.
    static bool WaitForTail(const std::filesystem::path& recording);
    // A line per port of the daemon, as pw-link lists them.
    std::string Ports();

private:
    bool Run(const std::vector<std::string>& argv, std::string* output = nullptr);

    std::filesystem::path folder_;
    Environment environment_;
    std::unique_ptr<CBackgroundProcess> daemon_;
    bool ready_ = false;
};

}  // namespace orvane::test
