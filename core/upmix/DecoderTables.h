// Constant tables of the matrix decoder: per-rate filters and time constants,
// the steering matrices, and the layout, dimension and center width tables.
#pragma once

#include "core/upmix/Filters.h"

#include <cstdint>

namespace upmix {

inline constexpr int kRateCount = 8;

struct RateCoefficients {
    BiquadCoefficients surroundLowPass;   // unity at DC, -3 dB at 7 kHz
    BiquadCoefficients detectorLowPass;   // 0.5 at DC, 3 dB lower at about 13.5 kHz
    BiquadCoefficients detectorEmphasis;  // high-pass emphasis, -3 dB at about 1.6 kHz
    OnePoleCoefficients shelf;            // unity at DC, -4.77 dB at half the rate
    double envelopeInput, envelopeKeep;   // 0.8 s at the frame rate
    double smoothingInput, smoothingKeep; // 2.5 ms at the block rate
    double autobalanceStep;               // 10 s from 0.707 to the bound
    int32_t holdBlocks;                   // 60 s
    int16_t delay;                        // 5 ms, in interleaved L/R ring values
};

// Frame rates of the rate indices 0..7.
extern const uint32_t kRateFrequencies[kRateCount];
extern const RateCoefficients kRateTable[kRateCount];

// Each table: pairs (left-input weight, right-input weight) for L, C, R, Ls, Rs.
inline constexpr int kCoefCount = 10;
struct SteeringTableSet {
    double base[kCoefCount];
    double cancelL[kCoefCount];
    double cancelR[kCoefCount];
    double cancelC[kCoefCount];
    double cancelS[kCoefCount];
    double steerX[kCoefCount];
    double steerY[kCoefCount];
};

inline constexpr int kTableSetCount = 4;
// 0 mode 0 (mono surround), 1 standard, 2 panorama, 3 inverted matrix.
extern const SteeringTableSet kSteeringTableSets[kTableSetCount];

// By output configuration: bit 15-k set means slot k is written.
extern const uint16_t kOutputLayoutWords[16];

struct DimensionRotation {
    double c, s;
};
inline constexpr int kNeutralDimensionIndex = 3;
extern const DimensionRotation kDimensionTable[7];

// Sine of the spread angle of each center width setting.
extern const double kCenterWidthTable[8];

}  // namespace upmix
