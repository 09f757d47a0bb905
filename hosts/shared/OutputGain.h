// The listener's level on a host's output, after the effect's own gain
// stages: the file renderer's --gain and the plugin's gain control compute it
// the same way, so that the two stay bit-identical at every setting.
#pragma once

#include <cstddef>

// The factor of a gain in dB, taken as a float as a plugin's control holds it.
float OutputGainFactor(float decibels);

// Scales `count` samples in place; a factor of exactly 1 leaves them as they are.
void ApplyOutputGain(float* samples, size_t count, float factor);
