// What a file a listener names is, by its first bytes: a filter file, a
// measured set (a SOFA file is an HDF5 file), or neither. Only the filter
// file is read anywhere; a measured set needs the fitter.
#pragma once

#include <filesystem>

// kUnreadable: there, but not one byte of it can be read (a folder, a file
// without permission, an empty file); the filter file's reader says why.
enum class ListenerFileKind { kFilterFile, kMeasuredSet, kOther, kMissing, kUnreadable };

ListenerFileKind KindOfListenerFile(const std::filesystem::path& path);
