/*
 * Draws the window's background, the button frames and the icon from geometric tests and gradients
 * passed to Raster::Fill. The background comes first: the button strips crop their frames out of
 * it and paint over the copies, so button and background coordinates must agree. Later shapes
 * cover earlier ones, which makes the order of the drawing calls part of the picture. The icon
 * instead starts from a transparent raster and needs no background.
 */
#include "Artwork.h"

#include "PixelFont.h"

#include <cmath>

namespace {

constexpr Colour kBackgroundTop{30, 34, 41};
constexpr Colour kBackgroundBottom{14, 16, 20};
constexpr Colour kBorder{58, 66, 78};
constexpr Colour kTitle{228, 232, 238};
constexpr Colour kAccent{31, 143, 224};
constexpr Colour kCaption{128, 138, 152};
constexpr Colour kGlow{56, 184, 255};

// The round button's disc, in frame coordinates; the window's hit test is
// the same disc.
constexpr double kDiscCentre = 45.0;
// The disc covers 10 to 80 of the 90-pixel frame, which leaves room for the 9-pixel glow around
// it.
constexpr double kDiscRadius = 35.0;

double Distance(double x0, double y0, double x1, double y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

// Distance from (x, y) to the segment (x0, y0)-(x1, y1).
double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // Position of the nearest point along the segment, 0 at its start and 1 at its end. The clamp
    // below makes points past an end measure to that end: from (10, 0) to the segment (0, 0)-(4,
    // 0), t is 2.5, becomes 1 and gives 6. The endpoints must differ, or this divides by zero.
    double t = ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return Distance(x, y, x0 + t * dx, y0 + t * dy);
}

// The power sign: a ring open at the top and a bar through the opening.
bool InPowerSign(double x, double y, double cx, double cy, double radius, double stroke)
{
    const double dx = x - cx;
    const double dy = y - cy;
    // y grows downwards, so a negative dy is above the centre. The gap is a wedge that widens with
    // height: 10 pixels up it reaches 7 to either side.
    const bool inGap = dy < 0 && std::fabs(dx) < 0.7 * -dy;
    const bool onRing = std::fabs(Distance(x, y, cx, cy) - radius) <= stroke / 2 && !inGap;
    // Measuring to a segment gives the bar round ends. With radius 14 its axis runs from 16.8 to
    // 3.5 above the centre.
    const bool onBar = SegmentDistance(x, y, cx, cy - radius * 1.2, cx, cy - radius * 0.25) <= stroke / 2;
    return onRing || onBar;
}

// Rows above y0 take the top colour and rows below y1 the bottom one; y0 and y1 must differ.
Colour VerticalGradient(Colour top, Colour bottom, double y, double y0, double y1)
{
    double t = (y - y0) / (y1 - y0);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return Mix(top, bottom, t);
}

struct ButtonLook {
    bool on;
    bool hovered;
};

// Paints glow, disc, rim and sign in that order over a frame that already holds the background.
void DrawRoundButton(Raster& frame, ButtonLook look)
{
    const double c = kDiscCentre;
    if (look.on) {
        // The lit ring around the disc.
        const double strength = look.hovered ? 0.75 : 0.55;
        for (int y = 0; y < frame.Height(); ++y) {
            for (int x = 0; x < frame.Width(); ++x) {
                const double r = Distance(x + 0.5, y + 0.5, c, c);
                // The glow falls off with the square of the distance left to its outer edge.
                // Halfway out, at r = 39.5, t is 0.5 and a strength of 0.55 gives an alpha of
                // 0.1375.
                if (r > kDiscRadius && r < kDiscRadius + 9) {
                    const double t = 1 - (r - kDiscRadius) / 9;
                    frame.Blend(x, y, kGlow, strength * t * t);
                }
            }
        }
    }
    Colour top = look.on ? Colour{30, 146, 230} : Colour{60, 67, 77};
    Colour bottom = look.on ? Colour{10, 84, 164} : Colour{34, 38, 45};
    Colour rim = look.on ? Colour{120, 206, 255} : Colour{86, 96, 110};
    Colour sign = look.on ? Colour{236, 248, 255} : Colour{126, 136, 150};
    if (look.hovered) {
        top = Lighter(top, 0.16);
        bottom = Lighter(bottom, 0.12);
        rim = Lighter(rim, 0.25);
        sign = Lighter(sign, look.on ? 0.6 : 0.45);
    }
    frame.Fill([&](double x, double y) { return Distance(x, y, c, c) <= kDiscRadius; },
               [&](double, double y) { return VerticalGradient(top, bottom, y, c - kDiscRadius, c + kDiscRadius); });
    // The rim is a band from 33.5 to 35, so it stays within the disc's edge.
    frame.Fill([&](double x, double y) { return std::fabs(Distance(x, y, c, c) - (kDiscRadius - 0.75)) <= 0.75; },
               [&](double, double) { return rim; });
    // The bar rises above the ring, so the sign reaches 18.9 above its centre but only 16.1 below.
    // Moving it down by 1.5 roughly centres it on the disc.
    frame.Fill([&](double x, double y) { return InPowerSign(x, y, c, c + 1.5, 14.0, 4.2); },
               [&](double, double) { return sign; });
}

void DrawCross(Raster& frame, Colour colour)
{
    // Both strokes cross at (10, 9), the middle of the 20 x 18 frame.
    frame.Fill(
        [](double x, double y) {
            return SegmentDistance(x, y, 6, 5, 14, 13) <= 1.1 || SegmentDistance(x, y, 14, 5, 6, 13) <= 1.1;
        },
        [&](double, double) { return colour; });
}

void DrawPlate(Raster& frame, Colour colour)
{
    // A rounded square behind the cross.
    frame.Fill(
        [](double x, double y) {
            // dx and dy tell how far the point lies outside a core of 13 x 11 pixels. Allowing 2.5
            // around that core rounds the corners and leaves a one-pixel margin in the frame.
            const double dx = std::fabs(x - 10) - 6.5;
            const double dy = std::fabs(y - 9) - 5.5;
            const double ox = dx > 0 ? dx : 0;
            const double oy = dy > 0 ? dy : 0;
            return std::sqrt(ox * ox + oy * oy) <= 2.5;
        },
        [&](double, double) { return colour; });
}

}  // namespace

Raster DrawBackground()
{
    Raster raster(kBackgroundWidth, kBackgroundHeight);
    raster.Fill([](double, double) { return true; },
                [](double, double y) { return VerticalGradient(kBackgroundTop, kBackgroundBottom, y, 0, kBackgroundHeight); });
    // The border replaces the gradient's pixels, so it has to follow the fill.
    for (int x = 0; x < kBackgroundWidth; ++x) {
        raster.Set(x, 0, kBorder);
        raster.Set(x, kBackgroundHeight - 1, kBorder);
    }
    for (int y = 0; y < kBackgroundHeight; ++y) {
        raster.Set(0, y, kBorder);
        raster.Set(kBackgroundWidth - 1, y, kBorder);
    }

    DrawText(raster, "ORVANE", 18, 16, 3, kTitle);
    // Underlines the title over its exact width, 105 pixels from x = 18 to 122; the second row is
    // at half strength.
    for (int x = 18; x < 18 + TextWidth("ORVANE", 3); ++x) {
        raster.Blend(x, 42, kAccent, 1.0);
        raster.Blend(x, 43, kAccent, 0.5);
    }
    DrawText(raster, "HALVIK SURROUND HEADSET", 18, 50, 1, kCaption);

    // The well the round button sits in.
    const double cx = kRoundButtonLeft + kDiscCentre;
    // The centre is (163, 135), the same point as the disc's centre in the cropped frames. Moving
    // one without the other would put the button off its well.
    const double cy = kRoundButtonTop + kDiscCentre;
    raster.Fill([&](double x, double y) { return Distance(x, y, cx, cy) <= 43.0; },
                [&](double, double y) {
                    return VerticalGradient(Colour{8, 9, 12}, Colour{18, 21, 26}, y, cy - 43, cy + 43);
                });
    // The edge runs from dark at the top to light at the bottom, which makes the well look sunken.
    raster.Fill([&](double x, double y) { return std::fabs(Distance(x, y, cx, cy) - 43.0) <= 0.8; },
                [&](double, double y) {
                    return VerticalGradient(Colour{10, 12, 15}, Colour{62, 70, 82}, y, cy - 43, cy + 43);
                });

    const char* label = "VIRTUALIZER";
    // The label is 65 pixels wide, so it starts at 163 - 32 = 131 and ends at 195, centred on the
    // well.
    DrawText(raster, label, static_cast<int>(cx) - TextWidth(label, 1) / 2, 192, 1, kCaption);
    return raster;
}

// Each frame starts from a fresh crop, so nothing of one state shows in the next. The background
// must be large enough to contain the button's rectangle, as cropping does not check it.
Raster DrawRoundButtonStrip(const Raster& background)
{
    Raster strip(4 * kRoundButtonSize, kRoundButtonSize);
    // The index of a frame is 2 for on plus 1 for hovered.
    const ButtonLook looks[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (int i = 0; i < 4; ++i) {
        Raster frame = background.Crop(kRoundButtonLeft, kRoundButtonTop, kRoundButtonSize, kRoundButtonSize);
        DrawRoundButton(frame, looks[i]);
        strip.Paste(frame, i * kRoundButtonSize, 0);
    }
    return strip;
}

Raster DrawCloseButtonStrip(const Raster& background)
{
    Raster strip(3 * kCloseButtonWidth, kCloseButtonHeight);
    for (int i = 0; i < 3; ++i) {
        Raster frame = background.Crop(kCloseButtonLeft, kCloseButtonTop, kCloseButtonWidth, kCloseButtonHeight);
        if (i == 0) {
            DrawCross(frame, Colour{140, 150, 162});
        } else {
            // The plate goes under the cross and must be drawn first; the normal frame has none.
            DrawPlate(frame, i == 1 ? Colour{196, 52, 52} : Colour{140, 34, 34});
            DrawCross(frame, i == 1 ? Colour{255, 255, 255} : Colour{220, 200, 200});
        }
        strip.Paste(frame, i * kCloseButtonWidth, 0);
    }
    return strip;
}

// Pixels that no shape touches keep alpha 0, which leaves the corners outside the disc
// transparent.
Raster DrawIcon(int size)
{
    Raster icon(size, size);
    const double c = size / 2.0;
    const double radius = size * 0.47;
    icon.Fill([&](double x, double y) { return Distance(x, y, c, c) <= radius; },
              [&](double, double y) {
                  return VerticalGradient(Colour{36, 156, 238}, Colour{8, 74, 150}, y, c - radius, c + radius);
              });
    // Proportional strokes get too thin in small icons: 16 pixels would give 1.36, so 1.8 is used,
    // while 32 gives 2.72.
    const double stroke = size < 24 ? 1.8 : size * 0.085;
    icon.Fill([&](double x, double y) { return InPowerSign(x, y, c, c + size * 0.03, size * 0.24, stroke); },
              [](double, double) { return Colour{246, 251, 255}; });
    return icon;
}
