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

// The failure a capture direction last logged. A folder that is missing stays
// missing for period after period; its failure is logged when it begins, and
// again only once the capture has worked or fails another way (another line,
// or another path).
struct CaptureFailure {
    int line = 0;           // 0: the last capture worked
    uint64_t pathHash = 0;  // of the path that failed
};

// Real-time thread, capture on: opens `fileName` in `folder`, appends
// `byteCount` bytes of `samples` and closes it. Every failure is logged for
// `owner` (an error once per change of `failure`) and leaves the audio alone;
// a joined path that does not fit is not opened.
void CaptureSamples(const void* owner, std::wstring_view folder, std::wstring_view fileName,
                    uint32_t channels, uint64_t byteCount, const float* samples,
                    const CaptureLogLines& lines, CaptureFailure& failure) noexcept;
