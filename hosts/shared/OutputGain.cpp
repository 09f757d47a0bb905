#include "hosts/shared/OutputGain.h"

#include <cmath>

float OutputGainFactor(float decibels)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(decibels) / 20.0));
}

void ApplyOutputGain(float* samples, size_t count, float factor)
{
    if (factor == 1.0f)
        return;
    for (size_t i = 0; i < count; ++i)
        samples[i] *= factor;
}
