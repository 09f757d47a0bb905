// The 17 speaker layouts by the names the command line uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The mask of a layout name ("5.1", "7.1-side", ...) or of a hex mask naming
// one of the 17 layouts ("0x63F"); nothing for anything else.
std::optional<uint32_t> ParseLayout(const std::string& text);

// "5.1 (0x3f)"; a mask outside the 17 as "0x5".
std::string LayoutName(uint32_t mask);

// All layout names, for --help.
std::string LayoutNames();
