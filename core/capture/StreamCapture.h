// One capture step of the processing call: append a block of samples to a
// WAV file in the capture folder.
#pragma once

#include <cstdint>
#include <string_view>

// The fixed log lines of one capture direction.
struct CaptureLogLines {
    int pathNotSet;
    int pathTooLong;
    int openFailed;
};

inline constexpr CaptureLogLines kIncomingCaptureLines{178, 172, 169};
inline constexpr CaptureLogLines kOutgoingCaptureLines{272, 266, 263};

// Real-time thread, capture on: opens `fileName` in `folder`, appends
// `byteCount` bytes of `samples` and closes it. Every failure is logged for
// `owner` and leaves the audio alone; a joined path that does not fit is not
// opened.
void CaptureSamples(const void* owner, std::wstring_view folder, std::wstring_view fileName,
                    uint32_t channels, uint64_t byteCount, const float* samples,
                    const CaptureLogLines& lines) noexcept;
