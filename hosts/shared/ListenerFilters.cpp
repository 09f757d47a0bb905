#include "hosts/shared/ListenerFilters.h"

#include <cstring>
#include <fstream>

namespace {

// A SOFA file is an HDF5 file, which starts with this signature.
constexpr char kHdf5Signature[8] = {'\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n'};
constexpr char kFilterFileMagic[4] = {'O', 'R', 'V', 'F'};

}  // namespace

bool LoadListenerFilters(const std::filesystem::path& path, const orvane::hrtf::FitProgress& progress,
                         FilterFileContents& out, std::string& error)
{
    char head[sizeof kHdf5Signature] = {};
    {
        std::ifstream in(path, std::ios::binary);
        in.read(head, sizeof head);
    }
    if (std::memcmp(head, kHdf5Signature, sizeof kHdf5Signature) != 0) {
        // Anything else, a missing file included, gets the filter file's
        // own reason.
        if (std::memcmp(head, kFilterFileMagic, sizeof kFilterFileMagic) == 0 ||
            !std::filesystem::exists(path)) {
            return ReadFilterFile(path, out, error);
        }
        error = path.string() + ": neither a filter file (.orvf) nor a SOFA file";
        return false;
    }
    orvane::hrtf::HeadFit fit;
    if (!orvane::hrtf::FitHead(path.string(), progress, fit, error))
        return false;
    FilterFileContents fitted;
    fitted.filters = fit.filters;
    fitted.source = path.filename().string();
    fitted.report = orvane::hrtf::HeadFitReport(fitted.source, fit);
    out = std::move(fitted);
    return true;
}
