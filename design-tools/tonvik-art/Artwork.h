// The tray program's artwork: the window's background, the round button's
// four frames (off, off hovered, on, on hovered), the close button's three
// frames (normal, hovered, pressed) and the program icon.
#pragma once

#include "Raster.h"

inline constexpr int kBackgroundWidth = 326;
inline constexpr int kBackgroundHeight = 224;
inline constexpr int kRoundButtonLeft = 118;  // where the window draws the frames
inline constexpr int kRoundButtonTop = 90;
inline constexpr int kRoundButtonSize = 90;
inline constexpr int kCloseButtonLeft = 296;
inline constexpr int kCloseButtonTop = 12;
inline constexpr int kCloseButtonWidth = 20;
inline constexpr int kCloseButtonHeight = 18;

Raster DrawBackground();
// The frames sit on the background's pixels under them, so that they blend in.
Raster DrawRoundButtonStrip(const Raster& background);
Raster DrawCloseButtonStrip(const Raster& background);
// A square icon image with transparency.
Raster DrawIcon(int size);
