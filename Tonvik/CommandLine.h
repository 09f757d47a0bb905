// The tray program's one argument. Portable.
#pragma once

// True when the argument text (what follows the program name) begins with
// "-show" in any mix of cases; "-SHOW" and "-showing" ask for it too.
bool AsksToShow(const wchar_t* arguments) noexcept;
