// The matrix upmix decoder: two inputs to L, C, R, Ls, Rs and up to two back
// channels, re-steered after every block of 8 frames.
#pragma once

#include "core/upmix/DecoderRecords.h"
#include "core/upmix/DecoderTables.h"
#include "core/upmix/Filters.h"

#include <cstdint>

namespace upmix {

inline constexpr int kBlockFrames = 8;
inline constexpr int kDelayRingSize = 2048;
// initMarker once the full reset has been done.
inline constexpr int16_t kInitialisedMarker = 2097;
// The steering gain at rest, 2 to the power -3.84.
inline constexpr double kRestGain = 0.06961370028;
inline constexpr double kInputGainRest = 0.707106781;

// The whole engine state, fixed in size. Readable as a whole for tests and
// diagnostics through MatrixDecoder::State().
struct MatrixDecoderState {
    // Parameters, set by every configuration.
    int16_t initMarker;
    int16_t rateIndex;
    int16_t autobalanceOff;
    int16_t mode;
    int16_t outputConfig;
    int16_t centerWidth;
    int16_t dimensionIndex;  // row of the dimension table; 3 is no rotation
    int16_t dimension;       // 0..15, 7 neutral
    int16_t panorama;
    int16_t surroundFilter;  // 0 none, 1 shelf, 2 7 kHz low-pass with a mono surround
    int16_t rearPolarity;
    int16_t tableSet;
    double outputGain;
    int16_t invertedMatrix;
    int16_t outputClass;  // 6 no back channels, 7 Lb only, 8 Lb and Rb
    // The slots the output configuration writes, in slot order.
    int16_t writtenSlots[SLOT_COUNT];
    int16_t writtenSlotCount;
    // All seven slots written, every one with the same stride.
    bool uniformOutput;
    const double* input[SLOT_COUNT];
    int16_t inputStride[SLOT_COUNT];
    double* output[SLOT_COUNT];
    int16_t outputStride[SLOT_COUNT];

    // Signal state, carried from call to call.
    double delayRing[kDelayRingSize];  // interleaved L/R
    int16_t delayPos;
    double inputGainL, inputGainR;
    double cancelL, cancelR, cancelC, cancelS;  // steering and detector cancellation gains
    double steerX, steerY;
    double backAmount, backSideGain, backRearGain;
    double coef[kCoefCount];      // pairs (left weight, right weight) for L, C, R, Ls, Rs
    double coefStep[kCoefCount];  // per-frame increments toward the targets
    BiquadState leftLowPass, leftEmphasis, rightLowPass, rightEmphasis;
    BiquadState surroundLowPass;
    OnePoleState shelf[4];  // Ls, Rs, Lb, Rb
    double envL, envR, envC, envS;
    double lrControl, csControl;
    double fadeWeight;
    double centerSpread, centerKeep;
    int32_t holdCounter;

    // Rate-dependent coefficients and the selected steering tables.
    RateCoefficients rate;
    const SteeringTableSet* tables;

};

using BlockKernelFunction = void (*)(MatrixDecoderState&, int blocks);

class MatrixDecoder {
public:
    // Picks the widest block kernel the machine runs.
    MatrixDecoder();

    // Real-time: allocates nothing, never throws, takes no lock. Code 10
    // configures and processes the command's blocks (status 512), code 0
    // requests a full reset at the next configuration (status 1); anything
    // else, or code 10 without a configuration, only reports status -1.
    void Execute(const DecoderCommand& command, DecoderResult& result) noexcept;

    const MatrixDecoderState& State() const { return s_; }

    // For tests: run the SSE2 block kernel even where a wider one would run.
    void UseBaselineKernel();

    // Whether the current configuration writes `slot`.
    bool WritesSlot(int slot) const { return (kOutputLayoutWords[s_.outputConfig] & (0x8000u >> slot)) != 0; }

private:
    void Configure(const MatrixDecoderConfig& config);
    void FullReset();
    void SetMatrixChoice(int16_t autobalanceOff, int16_t surroundFilter, int16_t tableSet);
    void ApplyModeTable(uint16_t flags);
    void ApplyDimension();

    MatrixDecoderState s_{};  // initMarker 0: the first configuration resets fully
    BlockKernelFunction runBlocks_;
};

}  // namespace upmix
