#include "hosts/shared/ListenerFilters.h"

#include "core/hrtf/ListenerFileKind.h"

bool LoadListenerFilters(const std::filesystem::path& path, const orvane::hrtf::FitProgress& progress,
                         FilterFileContents& out, std::string& error)
{
    switch (KindOfListenerFile(path)) {
    case ListenerFileKind::kMeasuredSet:
        break;
    case ListenerFileKind::kOther:
        error = path.string() + ": neither a filter file (.orvf) nor a SOFA file";
        return false;
    default:
        // A filter file, or no file: the reader says which and why.
        return ReadFilterFile(path, out, error);
    }
    orvane::hrtf::HeadFit fit;
    if (!orvane::hrtf::FitHead(path.string(), progress, fit, error))
        return false;
    out = orvane::hrtf::FilterFileOfFit(path.filename().string(), fit);
    return true;
}
