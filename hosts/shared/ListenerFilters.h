// The head-related filters a listener names on a host's command line or in
// its settings: a filter file (.orvf) as it is, or a measured set (a SOFA
// file) fitted on the spot. Native only, as the fitter is.
#pragma once

#include "core/hrtf/FilterFile.h"
#include "core/hrtf/HeadFit.h"

#include <filesystem>
#include <string>

// Tells by the file's first bytes which of the two it is. A fit reports to
// `progress` (which may be empty) and names the set by its file name in the
// report. On failure `error` names the file and the reason, and `out` is
// unchanged.
bool LoadListenerFilters(const std::filesystem::path& path, const orvane::hrtf::FitProgress& progress,
                         FilterFileContents& out, std::string& error);
