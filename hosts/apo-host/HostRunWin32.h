// Windows only. One run of apo-host: register, create, check, initialise,
// stream every source through the effect into the output file, release.
#pragma once

#include "hosts/apo-host/HostOptions.h"

// The process exit code: 0 when the output was written and the effect let
// its DLL go; 1 with a message on standard error otherwise, and no output
// file left behind (an existing one is kept as it was).
int RunHost(const HostOptions& options);
