#include "APO/effect/BypassMixerFactory.h"

#include "APO/effect/BypassMixers.h"
#include "APO/effect/ChannelMask.h"
#include "common/log/Logger.h"

std::shared_ptr<IMixer> CreateBypassMixer(uint32_t channelMask) noexcept
{
    switch (channelMask) {
    case MASK_MONO: return MakeSharedNoThrow<CBypassMonoMixer>();
    case MASK_STEREO: return MakeSharedNoThrow<CBypassStereoMixer>();
    case MASK_2POINT1: return MakeSharedNoThrow<CBypass2point1Mixer>();
    case MASK_3POINT0: return MakeSharedNoThrow<CBypass3point0Mixer>();
    case MASK_3POINT1: return MakeSharedNoThrow<CBypass3point1Mixer>();
    case MASK_QUAD: return MakeSharedNoThrow<CBypassQuadMixer>();
    case MASK_SURROUND: return MakeSharedNoThrow<CBypassSurroundMixer>();
    case MASK_4POINT1: return MakeSharedNoThrow<CBypass4point1Mixer>();
    case MASK_5POINT0: return MakeSharedNoThrow<CBypass5point0Mixer>();
    case MASK_5POINT1:
    case MASK_5POINT1_SIDE: return MakeSharedNoThrow<CBypass5point1Mixer>();
    case MASK_6POINT0: return MakeSharedNoThrow<CBypass6point0Mixer>();
    case MASK_6POINT1: return MakeSharedNoThrow<CBypass6point1Mixer>();
    case MASK_7POINT0:
    case MASK_7POINT0_SIDE: return MakeSharedNoThrow<CBypass7point0Mixer>();
    case MASK_7POINT1:
    case MASK_7POINT1_SIDE: return MakeSharedNoThrow<CBypass7point1Mixer>();
    default:
        LogWrite(LOG_ERROR, "OrvaneAPOLFX", 624, nullptr, L"ERROR: unsupported channel mask (0x%x)",
                 channelMask);
        return MakeSharedNoThrow<CBypassBaseMixer>();
    }
}
