// The words are constexpr in SettingsWords.h; this unit checks the layout
// examples at compile time and gives the library a body on every platform.
#include "common/settings/SettingsWords.h"

static_assert(DebugModeWord::Compose(0, false).value == 0x01);
static_assert(DebugModeWord::Compose(5, true).value == 0x1B);
static_assert(DebugModeWord{0x0F}.Level() == 5 && DebugModeWord{0x0F}.Output() == 0);
static_assert(DebugModeWord{0x21}.Level() == 0 && DebugModeWord{0x21}.Output() == 1);
