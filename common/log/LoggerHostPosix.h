// POSIX only. For the Linux hosts, which have no registry: the host sets
// level and output with LogSetLevel / LogSetOutput and names the log file
// itself.
#pragma once

// Makes `path` (a file name as the system takes it, UTF-8) the log file for
// LOG_TO_FILE output. Returns false, changing nothing, for a null path or one
// of 4096 bytes or more. Until a path is set, file output writes nothing.
bool LogSetFilePath(const char* path) noexcept;
