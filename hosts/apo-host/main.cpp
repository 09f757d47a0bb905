// apo-host: the Windows audio engine's part, played for OrvaneAPO.dll over a
// WAV file (or the built-in demo).
#include "hosts/apo-host/HostOptions.h"
#include "hosts/apo-host/HostRunWin32.h"
#include "hosts/apo-host/SystemProgramWin32.h"

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8FromWide(argv[i]));
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(args, options, error)) {
        std::fprintf(stderr, "apo-host: %s\nTry 'apo-host --help'.\n", error.c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(HostUsage().c_str(), stdout);
        return 0;
    }
    return RunHost(options);
}
