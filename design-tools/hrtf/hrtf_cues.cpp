// Prints the interaural time and level differences of every role of every
// configuration, rendered through the engine with its compiled-in taps,
// beside KEMAR's. Exits with 1 when a target is missed.
//
//   hrtf_cues [--sofa FILE]

#include "core/hrtf/CueReport.h"
#include "core/hrtf/EngineRender.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>

using namespace orvane::hrtf;

int main(int argc, char** argv)
{
    const char* sofa = kDefaultKemarPath;
    if (argc == 3 && std::strcmp(argv[1], "--sofa") == 0) {
        sofa = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: hrtf_cues [--sofa FILE]\n");
        return 2;
    }
    try {
        const std::vector<RoleCues> cues =
            MeasureAllRoles(TargetsFor(MeasuredSet::Load(sofa)), [](const ConfigModel& model, Role role, int frames) {
                return RenderImpulse(model.config, role, frames);
            });
        WriteCueTable(std::cout, cues, "KEMAR");
        return TargetsMet(WorstOf(cues)) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hrtf_cues: %s\n", e.what());
        return 1;
    }
}
