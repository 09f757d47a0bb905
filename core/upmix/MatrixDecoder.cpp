// Command dispatch and configuration of the matrix decoder.
#include "core/upmix/MatrixDecoder.h"

#include "core/upmix/BlockKernels.h"

namespace upmix {

// The kernel is chosen once per decoder, and later commands call it through the pointer without
// testing the processor again.
MatrixDecoder::MatrixDecoder() : runBlocks_(FastestBlockKernel()) {}

// Can be called between commands, since both kernels work on the same state record and give the
// same bits.
void MatrixDecoder::UseBaselineKernel() { runBlocks_ = RunBlocksBaseline; }

void MatrixDecoder::Execute(const DecoderCommand& command, DecoderResult& result) noexcept
{
    result.reserved = nullptr;
    if (command.code == DECODER_PROCESS && command.config != nullptr) {
        // Runs on every process command and must come before the kernel, which gets only the state
        // and a block count. New settings therefore take effect even when blockCount is zero or
        // negative.
        Configure(*command.config);
        runBlocks_(s_, command.config->blockCount);
        result.status = kDecoderProcessed;
    } else if (command.code == DECODER_RESET) {
        // Only the marker is cleared here. The signal state and the last configuration stay
        // readable until the next process command, whose Configure sees the mismatch and runs
        // FullReset.
        s_.initMarker = 0;
        result.status = kDecoderResetRequested;
    } else {
        result.status = kDecoderUnknownCommand;
    }
}

// Called from Configure before any parameter is stored, so whatever it sets can still be
// overridden by the mode being configured.
void MatrixDecoder::FullReset()
{
    s_.initMarker = kInitialisedMarker;
    s_.cancelL = s_.cancelR = s_.cancelC = s_.cancelS = 0.0707106781;
    s_.steerX = s_.steerY = 0.0;
    s_.backAmount = s_.backSideGain = s_.backRearGain = 0.0;
    s_.leftLowPass = s_.leftEmphasis = s_.rightLowPass = s_.rightEmphasis = BiquadState{};
    s_.surroundLowPass = BiquadState{};
    for (OnePoleState& shelf : s_.shelf)
        shelf = OnePoleState{};
    s_.envL = s_.envR = s_.envC = s_.envS = 0.0;
    s_.lrControl = s_.csControl = 0.0;
    s_.holdCounter = 0;
    for (double& v : s_.delayRing)
        v = 0.0;
    s_.delayPos = 0;
    s_.inputGainL = s_.inputGainR = kInputGainRest;
    for (int i = 0; i < kCoefCount; ++i)
        s_.coef[i] = s_.coefStep[i] = 0.0;
    // Modes 6 and 11..15 keep these from the previous configuration; right
    // after a reset they start as the standard matrix with autobalance and no
    // surround filter, the plain decoder of mode 1.
    SetMatrixChoice(0, 0, 1);
}

void MatrixDecoder::SetMatrixChoice(int16_t autobalanceOff, int16_t surroundFilter, int16_t tableSet)
{
    s_.autobalanceOff = autobalanceOff;
    s_.surroundFilter = surroundFilter;
    s_.tableSet = tableSet;
}

// Relies on Configure having just restored the per-call defaults, so each case sets only what
// differs from them.
void MatrixDecoder::ApplyModeTable(uint16_t flags)
{
    const auto flag = [flags](uint16_t bit) { return static_cast<int16_t>((flags & bit) ? 1 : 0); };
    // Masking before shifting keeps the result in 0..7, the size of the center width table: flags
    // of 0x0050 give 5.
    const auto centerWidth = static_cast<int16_t>((flags & kFlagCenterWidthMask) >> kFlagCenterWidthShift);
    const auto dimension = static_cast<int16_t>((flags & kFlagDimensionMask) >> kFlagDimensionShift);

    switch (s_.mode) {
    case 0:  // mono surround, back channels never steered
        SetMatrixChoice(0, 2, 0);
        break;
    case 1:
        SetMatrixChoice(0, 0, 1);
        break;
    case 2:  // music
        SetMatrixChoice(1, 1, 1);
        s_.panorama = flag(kFlagPanorama);
        s_.centerWidth = centerWidth;
        s_.dimension = dimension;
        s_.invertedMatrix = flag(kFlagInvertedMatrix);
        break;
    case 3:  // movie / standard
        SetMatrixChoice(0, 0, 1);
        s_.invertedMatrix = flag(kFlagInvertedMatrix);
        s_.rearPolarity = 1;
        break;
    case 4:  // fixed matrix
        SetMatrixChoice(1, 1, 1);
        // Does not build up over calls, because Configure reloads outputGain from the caller's
        // gain first.
        s_.outputGain *= 0.79;
        break;
    case 5:
        SetMatrixChoice(1, 0, 1);
        s_.outputConfig = 3;
        break;
    case 7:  // custom
        s_.autobalanceOff = flag(kFlagAutobalanceOff);
        s_.surroundFilter = flag(kFlagShelf);
        s_.tableSet = 1;
        s_.rearPolarity = flag(kFlagRearPolarity);
        s_.panorama = flag(kFlagPanorama);
        s_.centerWidth = centerWidth;
        s_.dimension = dimension;
        break;
    case 8:
        s_.outputConfig = 3;
        // The matrix choice is left out here because the inverted-matrix override in Configure
        // sets all three of its values.
        s_.invertedMatrix = 1;
        break;
    case 9:
        SetMatrixChoice(1, 0, 1);
        s_.outputConfig = 6;
        break;
    case 10:
        s_.outputConfig = 7;
        s_.invertedMatrix = 1;
        break;
    default:  // 6, 11..15: the previous filter, table and autobalance choice
        break;
    }
}

// 4..10 rotate the input; 0..3 rotate back toward neutral while fading toward
// the surrounds, 11..15 while fading toward the front.
void MatrixDecoder::ApplyDimension()
{
    const int16_t d = s_.dimension;
    if (d < 4) {
        // Dimension 0 gives row 3 with fade 0, and 3 gives row 0 with fade 0.75.
        s_.dimensionIndex = static_cast<int16_t>(3 - d);
        s_.surroundFilter = 0;
        s_.fadeWeight = 0.25 * d;
    } else if (d > 10) {
        s_.fadeWeight = 0.25 * (d - 10);
        // Dimension 11 gives row 6 with fade 0.25, and 14 gives the neutral row 3 with fade 1.
        s_.dimensionIndex = static_cast<int16_t>(17 - d);
    } else {
        s_.dimensionIndex = static_cast<int16_t>(d - 4);
    }
}

// The order matters: reset, defaults, mode table, inverted-matrix override, dimension, then the
// values derived from them.
void MatrixDecoder::Configure(const MatrixDecoderConfig& config)
{
    if (s_.initMarker != kInitialisedMarker)
        FullReset();

    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        s_.input[slot] = config.inputChannels[slot];
        s_.inputStride[slot] = config.inputStrides[slot];
        s_.output[slot] = config.outputChannels[slot];
        s_.outputStride[slot] = config.outputStrides[slot];
    }

    s_.outputConfig = static_cast<int16_t>(config.modeWord & kModeOutputConfigMask);
    s_.mode = static_cast<int16_t>((config.modeWord & kModeDecodingModeMask) >> kModeDecodingModeShift);
    s_.rateIndex = static_cast<int16_t>((config.modeWord & kModeRateIndexMask) >> kModeRateIndexShift);
    s_.dimensionIndex = kNeutralDimensionIndex;
    s_.dimension = 7;
    s_.rearPolarity = 0;
    s_.panorama = 0;
    s_.centerWidth = 0;
    s_.invertedMatrix = 0;
    s_.outputGain = config.gain;

    ApplyModeTable(config.flagsWord);

    // Overrides what the mode chose, including the rear polarity of mode 3. It precedes
    // ApplyDimension so that dimension 7 yields the neutral row.
    if (s_.invertedMatrix == 1) {
        s_.rearPolarity = 0;
        s_.tableSet = 3;
        s_.autobalanceOff = 1;
        s_.panorama = 0;
        s_.surroundFilter = 0;
        s_.dimension = 7;
    }

    ApplyDimension();

    s_.centerSpread = kCenterWidthTable[s_.centerWidth];
    // Reads the table from its other end: width 2 takes entry 2 for the spread and entry 5 for the
    // keep.
    s_.centerKeep = kCenterWidthTable[7 - s_.centerWidth];
    s_.outputClass = s_.outputConfig == 8 ? 7 : s_.outputConfig == 9 ? 8 : 6;
    s_.writtenSlotCount = 0;
    s_.uniformOutput = true;
    for (int16_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (kOutputLayoutWords[s_.outputConfig] & (0x8000u >> slot)) {
            s_.writtenSlots[s_.writtenSlotCount++] = slot;
            s_.uniformOutput = s_.uniformOutput && s_.outputStride[slot] == s_.outputStride[SLOT_L];
        }
    }
    // SLOT_LFE is never written, so seven is the full count. It also implies SLOT_L is written,
    // which makes its stride a valid reference.
    s_.uniformOutput = s_.uniformOutput && s_.writtenSlotCount == SLOT_COUNT - 1;

    if (s_.autobalanceOff == 1)
        s_.inputGainL = s_.inputGainR = kInputGainRest;
    // Must follow ApplyDimension, which can switch the filter off. Clearing the state while the
    // shelf is unused lets it start from silence when selected again.
    if (s_.surroundFilter != 1) {
        for (OnePoleState& shelf : s_.shelf)
            shelf = OnePoleState{};
    }
    if (s_.surroundFilter != 2)
        s_.surroundLowPass = BiquadState{};

    // Comes last so that panorama replaces the mode's table. The inverted matrix keeps table 3
    // because it has already cleared panorama.
    if (s_.panorama == 1)
        s_.tableSet = 2;
    s_.tables = &kSteeringTableSets[s_.tableSet];
    s_.rate = kRateTable[s_.rateIndex];
}

}  // namespace upmix
