// A filter file's contents unlike the built-in set, and its bytes, for the
// tests of the file and of everything that loads one.
#pragma once

#include "core/hrtf/FilterFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The built-in taps scaled by `gain`, from a named source, with a report
// that is not plain ASCII.
FilterFileContents SampleFilterFile(float gain = 0.75f);

// The bytes WriteFilterFile writes for `contents`.
std::vector<uint8_t> FilterFileBytes(const FilterFileContents& contents);

// Puts the right checksum back after a change to `bytes`, so that a test
// reaches the checks behind it.
void ResealFilterFile(std::vector<uint8_t>& bytes);
