/*
 * Turns a channel mask into a small class number, and that number into a mixer that folds the
 * layout to stereo. CreateBypassMixer takes both steps for a new mixer. CBypassMixerSet takes the
 * second step for every number at construction, so a later lookup needs only the first. The
 * numbers tie both switches and the array together and must change in step.
 */
#include "core/pipeline/BypassMixerFactory.h"

#include "core/mixer/BypassMixers.h"
#include "core/mixer/ChannelMask.h"
#include "common/log/Logger.h"

namespace {

// The bypass class of a layout: 0 the base, then one per fold.
int BypassClassOf(uint32_t channelMask) noexcept
{
    switch (channelMask) {
    case MASK_MONO: return 1;
    case MASK_STEREO: return 2;
    case MASK_2POINT1: return 3;
    case MASK_3POINT0: return 4;
    case MASK_3POINT1: return 5;
    case MASK_QUAD: return 6;
    case MASK_SURROUND: return 7;
    case MASK_4POINT1: return 8;
    case MASK_5POINT0: return 9;
    // A mixer is never told the mask, so back and side variants share one fold: 0x3F and 0x60F
    // both give 10.
    case MASK_5POINT1:
    case MASK_5POINT1_SIDE: return 10;
    case MASK_6POINT0: return 11;
    case MASK_6POINT1: return 12;
    case MASK_7POINT0:
    case MASK_7POINT0_SIDE: return 13;
    case MASK_7POINT1:
    case MASK_7POINT1_SIDE: return 14;
    default:
        LogWrite(LOG_ERROR, "OrvaneAPOLFX", 624, nullptr, L"ERROR: unsupported channel mask (0x%x)",
                 channelMask);
        return 0;
    }
}

std::shared_ptr<IMixer> MakeBypassMixer(int bypassClass) noexcept
{
    switch (bypassClass) {
    case 1: return MakeSharedNoThrow<CBypassMonoMixer>();
    case 2: return MakeSharedNoThrow<CBypassStereoMixer>();
    case 3: return MakeSharedNoThrow<CBypass2point1Mixer>();
    case 4: return MakeSharedNoThrow<CBypass3point0Mixer>();
    case 5: return MakeSharedNoThrow<CBypass3point1Mixer>();
    case 6: return MakeSharedNoThrow<CBypassQuadMixer>();
    case 7: return MakeSharedNoThrow<CBypassSurroundMixer>();
    case 8: return MakeSharedNoThrow<CBypass4point1Mixer>();
    case 9: return MakeSharedNoThrow<CBypass5point0Mixer>();
    case 10: return MakeSharedNoThrow<CBypass5point1Mixer>();
    case 11: return MakeSharedNoThrow<CBypass6point0Mixer>();
    case 12: return MakeSharedNoThrow<CBypass6point1Mixer>();
    case 13: return MakeSharedNoThrow<CBypass7point0Mixer>();
    case 14: return MakeSharedNoThrow<CBypass7point1Mixer>();
    default: return MakeSharedNoThrow<CBypassBaseMixer>();
    }
}

}  // namespace

std::shared_ptr<IMixer> CreateBypassMixer(uint32_t channelMask) noexcept
{
    return MakeBypassMixer(BypassClassOf(channelMask));
}

CBypassMixerSet::CBypassMixerSet() noexcept
{
    // Slot c must hold class c, because For indexes by class; a failed allocation leaves its slot
    // empty for IsComplete to find.
    for (int c = 0; c < kClasses; ++c)
        mixers_[c] = MakeBypassMixer(c);
}

bool CBypassMixerSet::IsComplete() const noexcept
{
    for (const std::shared_ptr<IMixer>& mixer : mixers_)
        if (!mixer)
            return false;
    return true;
}

const std::shared_ptr<IMixer>& CBypassMixerSet::For(uint32_t channelMask) const noexcept
{
    // In bounds for any mask: the class runs from 0 to 14, and an unsupported mask lands on the
    // base mixer in slot 0.
    return mixers_[BypassClassOf(channelMask)];
}
