// A 5 x 7 capital-letter font for the artwork's few words.
#pragma once

#include "Raster.h"

#include <string_view>

// Width in pixels of `text` at `scale`, one column of space between letters.
int TextWidth(std::string_view text, int scale);
// Draws `text` with its top-left corner at (x, y); letters it does not know
// are drawn as spaces.
void DrawText(Raster& raster, std::string_view text, int x, int y, int scale, Colour colour);
