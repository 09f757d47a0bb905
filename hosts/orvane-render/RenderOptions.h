// The command line of orvane-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sample format of OUT; kDefault: what suits OUT's file format.
enum class OutputBits { kDefault, kInt16, kInt24, kFloat32 };

struct RenderOptions {
    std::string input;   // empty: the built-in demo
    std::string output = "orvane-demo.wav";  // "-": a WAV stream on standard output
    OutputBits bits = OutputBits::kDefault;
    std::optional<uint32_t> layout;  // channel mask forced by --layout
    bool switchOn = true;
    std::vector<double> toggleAt;  // seconds, ascending
    uint32_t upmixWord = 0;        // 0: the decoder's built-in settings
    bool upmixOnly = false;
    std::optional<uint32_t> period;  // frames; default 10 ms
    std::string captureDir;
    std::string hrtf;  // empty: the built-in head-related filters
    int logLevel = 1;  // "Error"
    std::string logFile;
    bool help = false;
};

// Fills `options` from the arguments after the program name; on a bad
// argument gives false with a message for the user in `error`.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);

// What --help prints.
std::string RenderUsage();
