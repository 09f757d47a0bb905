#include "core/capture/StreamCapture.h"

#include "core/capture/PathJoin.h"
#include "core/capture/WaveFile.h"
#include "common/log/Logger.h"

namespace {
constexpr char kSource[] = "OrvaneAPOLFX";
}  // namespace

void CaptureSamples(const void* owner, std::wstring_view folder, std::wstring_view fileName,
                    uint32_t channels, uint64_t byteCount, const float* samples,
                    const CaptureLogLines& lines) noexcept
{
    if (folder.empty()) {
        LogWrite(LOG_DEBUG, kSource, lines.pathNotSet, owner, L"Output path is not set");
        return;
    }
    wchar_t path[kMaxJoinedPath];
    if (!JoinPath(folder, fileName, path, kMaxJoinedPath)) {
        // The folder is a counted view, not necessarily terminated: log the
        // part that fits, which is all of it whenever it is shorter than a path.
        wchar_t shown[kMaxJoinedPath];
        const size_t length = folder.copy(shown, kMaxJoinedPath - 1);
        shown[length] = L'\0';
        LogWrite(LOG_ERROR, kSource, lines.pathTooLong, owner, L"Error in PathAppend: (%s)", shown);
        return;
    }
    CWaveFile wf;
    if (!wf.Open(path, static_cast<uint16_t>(channels))) {
        LogWrite(LOG_ERROR, kSource, lines.openFailed, owner, L"Error in wf.Open: (%s)", path);
        return;
    }
    wf.Write(byteCount, samples);
    wf.Close();
}
