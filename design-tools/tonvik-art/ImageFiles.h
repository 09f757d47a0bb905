// Windows bitmap and icon files, as windres takes them.
#pragma once

#include "Raster.h"

#include <string>
#include <vector>

// A 24-bit bottom-up BMP of the raster's colours; alpha is dropped.
bool WriteBitmapFile(const std::string& path, const Raster& raster);
// An icon file with one 32-bit image (colour, alpha and mask) per raster.
bool WriteIconFile(const std::string& path, const std::vector<Raster>& images);
