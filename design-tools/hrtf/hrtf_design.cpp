// Designs the virtualizer's head-related FIR filters from the KEMAR set and
// writes them as core/hb/hb_fir_taps.cpp; optionally also the plot data of the
// fitted against the measured responses.
//
//   hrtf_design [--sofa FILE] [--out FILE] [--plot-data DIR]

#include "design-tools/hrtf/PlotData.h"
#include "design-tools/hrtf/TapsSource.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

using namespace orvane::hrtf;

namespace {

// An empty out sends the taps to standard output, and an empty plotDir means that no plot data is
// written.
struct Arguments {
    std::string sofa = kDefaultKemarPath;
    std::string out;
    std::string plotDir;
};

// Each option takes the argument after it as its value, and a repeated option overwrites the
// earlier value. On false, args may already hold the options read so far.
bool Parse(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        std::string* value = nullptr;
        if (std::strcmp(argv[i], "--sofa") == 0) {
            value = &args.sofa;
        } else if (std::strcmp(argv[i], "--out") == 0) {
            value = &args.out;
        } else if (std::strcmp(argv[i], "--plot-data") == 0) {
            value = &args.plotDir;
        }
        // Rejects an unknown option and an option that is the last argument, so the increment
        // below stays within the argument list.
        if (value == nullptr || i + 1 == argc) {
            return false;
        }
        *value = argv[++i];
    }
    return true;
}

// Opens the file, lets the callback fill the stream and throws if either opening or writing
// failed. The exception ends the run through the handler in main.
void WriteFile(const std::string& path, const auto& write)
{
    std::ofstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot create " + path);
    }
    write(file);
    // Closing flushes what is still buffered, so a late failure such as a full disk reaches the
    // check below. Left to the destructor, it would go unnoticed.
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: hrtf_design [--sofa FILE] [--out FILE] [--plot-data DIR]\n");
        return 2;
    }
    try {
        const Targets targets = TargetsFor(MeasuredSet::Load(args.sofa));
        const std::vector<ConfigDesign> designs = DesignAllConfigs(targets, FitOptions{});
        for (const ConfigDesign& design : designs) {
            // The summary goes to standard error because standard output may be carrying the
            // generated source.
            std::fprintf(stderr, "configuration %2d (%g Hz): gain %.4f, relative error %.4f\n", design.model->config,
                         design.model->sampleRate, design.gain, design.relativeMagnitudeError);
        }
        if (args.out.empty()) {
            WriteTapsSource(std::cout, designs);
        } else {
            WriteFile(args.out, [&](std::ostream& out) { WriteTapsSource(out, designs); });
        }
        // The folder must already exist, since opening a stream does not create one. Each
        // configuration gets a file named after its number, so configuration 3 becomes
        // config3.dat.
        if (!args.plotDir.empty()) {
            for (const ConfigDesign& design : designs) {
                WriteFile(args.plotDir + "/config" + std::to_string(design.model->config) + ".dat",
                          [&](std::ostream& out) { WritePlotData(out, design, targets); });
            }
        }
    } catch (const std::exception& e) {
        // Files finished before the exception stay on disk. A failure here exits with 1, a wrong
        // command line with 2.
        std::fprintf(stderr, "hrtf_design: %s\n", e.what());
        return 1;
    }
    return 0;
}
