// What a file a listener names is, by its first bytes: a filter file, a
// measured set (a SOFA file is an HDF5 file), or neither. Only the filter
// file is read anywhere; a measured set needs the fitter.
#pragma once

#include <filesystem>

enum class ListenerFileKind { kFilterFile, kMeasuredSet, kOther, kMissing };

ListenerFileKind KindOfListenerFile(const std::filesystem::path& path);
