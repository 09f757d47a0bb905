// orvane-render's input: anything libsndfile reads, "-" for standard input.
#pragma once

#include "hosts/shared/FrameSource.h"

#include <memory>
#include <string>

// Opens `path` with libsndfile; empty with a message in `error` when it cannot.
std::unique_ptr<IFrameSource> OpenSoundFile(const std::string& path, std::string& error);
