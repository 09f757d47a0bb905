#include "core/capture/StreamCapture.h"

#include "core/capture/PathJoin.h"
#include "core/capture/WaveFile.h"
#include "common/log/Logger.h"

namespace {

constexpr char kSource[] = "OrvaneAPOLFX";

uint64_t PathHash(std::wstring_view path)
{
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const wchar_t c : path)
        hash = (hash ^ static_cast<uint64_t>(c)) * 1099511628211ull;
    return hash;
}

// Whether `line` for `path` is news: a failure other than the one logged last.
bool FailureChanged(CaptureFailure& failure, int line, std::wstring_view path)
{
    const uint64_t hash = PathHash(path);
    const bool changed = failure.line != line || failure.pathHash != hash;
    failure = {line, hash};
    return changed;
}

}  // namespace

void CaptureSamples(const void* owner, std::wstring_view folder, std::wstring_view fileName,
                    uint32_t channels, uint64_t byteCount, const float* samples,
                    const CaptureLogLines& lines, CaptureFailure& failure) noexcept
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
        if (FailureChanged(failure, lines.pathTooLong, folder))
            LogWrite(LOG_ERROR, kSource, lines.pathTooLong, owner, L"Error in PathAppend: (%s)", shown);
        return;
    }
    CWaveFile wf;
    if (!wf.Open(path, static_cast<uint16_t>(channels))) {
        if (FailureChanged(failure, lines.openFailed, path))
            LogWrite(LOG_ERROR, kSource, lines.openFailed, owner, L"Error in wf.Open: (%s)", path);
        return;
    }
    failure = {};
    wf.Write(byteCount, samples);
    wf.Close();
}
