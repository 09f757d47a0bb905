// The listener's filter file (.orvf): a fitted filter set with the cue
// report of its fit, small, versioned and checksummed. It is the only form in
// which the effect DLL takes a listener's filters: it never parses a SOFA
// file inside the audio engine's process, and it checks this one strictly.
#pragma once

#include "core/hb/hb_filter_set.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The first four bytes of every filter file.
constexpr char kFilterFileMagic[4] = {'O', 'R', 'V', 'F'};

struct FilterFileContents {
    hb_filter_set filters{};
    std::string source;  // UTF-8: the measured set it was fitted from (a file name)
    std::string report;  // UTF-8: the cue report of the fit, as `orvane-hrtf show` prints it
};

// Strict: any size, version, checksum, count or value that is not exactly
// what a writer writes is refused, with `error` saying why; `out` is then
// unchanged. Never reads outside `bytes`.
bool ParseFilterFile(const uint8_t* bytes, size_t size, FilterFileContents& out, std::string& error);

// The whole file, parsed. `error` names the file and the reason.
bool ReadFilterFile(const std::filesystem::path& path, FilterFileContents& out, std::string& error);

// Writes through a temporary file in the same folder, so that a reader never
// sees half a file. Refuses, like the reader, a set that hb_filter_set_valid
// refuses, a source over 4 KiB, a report over 256 KiB, and texts that are not
// UTF-8 or hold a NUL.
bool WriteFilterFile(const std::filesystem::path& path, const FilterFileContents& contents, std::string& error);
