// The built-in demo: every loudspeaker of 7.1 in turn, then a stereo passage
// for the upmix decoder.
#pragma once

#include "hosts/shared/FrameSource.h"

#include <memory>

inline constexpr uint32_t kDemoRate = 48000;

// The 7.1 part (mask 0x63F) and the stereo part (mask 0x3).
std::unique_ptr<IFrameSource> DemoSpeakerTour();
std::unique_ptr<IFrameSource> DemoStereoPassage();

// What to listen for, printed after the demo is rendered: in headphone audio,
// in the plain downmix of the switch turned off, or in the decoder's 7.1 of
// the stereo passage.
enum class DemoRendering { kHeadphones, kPlainDownmix, kUpmixOnly };
const char* DemoListeningGuide(DemoRendering rendering);
