// Windows only. Creates the settings key that both deliverables expect, in
// the 32-bit view, with read and write access for the Users group (the tray
// program runs with the user's rights) and for Local Service (the audio
// engine's account, whose logger asks for write access).
#pragma once

#include <string>

// Keeps an existing key and its values; sets the virtualizer switch to
// `switchOn` only where no switch is stored yet. Empty on success, otherwise
// what failed, in words.
std::wstring PrepareSettingsKey(bool switchOn);
