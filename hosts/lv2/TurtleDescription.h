// The bundle's Turtle files, written from the port table the plugin runs by.
#pragma once

#include <string>

namespace orvane::lv2 {

inline constexpr const char* kBinaryName = "orvane-headphone.so";
inline constexpr const char* kDescriptionName = "orvane-headphone.ttl";

// manifest.ttl: the plugins, their binary and their description file.
std::string ManifestTurtle();
// orvane-headphone.ttl: every plugin with its features and ports.
std::string DescriptionTurtle();

}  // namespace orvane::lv2
