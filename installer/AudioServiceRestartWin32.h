// Windows only. Restarts the Windows Audio service (audiosrv), so that the
// engine reads the endpoints' effects again.
#pragma once

#include <string>

// Empty on success, otherwise what failed, in words.
std::wstring RestartAudioService();
