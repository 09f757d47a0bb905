// Where things are in the configuration window, in client pixels, and the
// hit tests of its two buttons. Portable.
#pragma once

#include <cstdint>

struct ClientPoint {
    int x = 0;
    int y = 0;
};

inline constexpr int kWindowWidth = 326;
inline constexpr int kWindowHeight = 224;
inline constexpr ClientPoint kBackgroundPosition{0, 0};
inline constexpr ClientPoint kRoundButtonPosition{118, 90};
inline constexpr ClientPoint kCloseButtonPosition{296, 12};

// The round button's disc: centre (164, 134), radius 35 without its rim. The
// drawn frame is centred one pixel to the left and below, at (163, 135).
constexpr bool IsInsideRoundButton(ClientPoint p)
{
    const int dx = 164 - p.x;
    const int dy = 134 - p.y;
    return dx * dx + dy * dy <= 1224;
}

// The close button: left 296, top 12, right 316, bottom 30; the right and
// bottom edges are outside.
constexpr bool IsInsideCloseButton(ClientPoint p)
{
    return p.x >= 296 && p.x < 316 && p.y >= 12 && p.y < 30;
}

// A mouse message's point: signed 16-bit x in the low word, y in the high
// word, so that positions left of or above the window (while the mouse is
// captured) come out negative.
constexpr ClientPoint PointFromMouseParameter(std::uint32_t parameter)
{
    return ClientPoint{static_cast<std::int16_t>(parameter & 0xFFFF), static_cast<std::int16_t>(parameter >> 16)};
}
