/*
 * Keeps colour and coverage in two parallel arrays, indexed row by row, and does all its work in
 * floating point until Channel rounds for output. Fill turns shapes into per-pixel coverage and
 * hands it to Blend, which is the only drawing step that mixes and clips. Set, and with it Crop
 * and Paste, replaces pixels without checking bounds.
 */
#include "Raster.h"

// t is not clamped: 0 gives a, 1 gives b, and values outside that range overshoot.
Colour Mix(Colour a, Colour b, double t)
{
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Lighter(Colour c, double amount)
{
    return Mix(c, Colour{255, 255, 255}, amount);
}

// Starts out black and fully transparent.
Raster::Raster(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)),
      alpha_(static_cast<std::size_t>(width * height), 0.0)
{
}

Colour Raster::At(int x, int y) const
{
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

double Raster::AlphaAt(int x, int y) const
{
    return alpha_[static_cast<std::size_t>(y * width_ + x)];
}

void Raster::Set(int x, int y, Colour c, double alpha)
{
    pixels_[static_cast<std::size_t>(y * width_ + x)] = c;
    alpha_[static_cast<std::size_t>(y * width_ + x)] = alpha;
}

void Raster::Blend(int x, int y, Colour c, double alpha)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(y * width_ + x);
    const double below = alpha_[i];
    // Combined coverage: 0.5 over 0.5 gives 0.75. The colours then weigh 0.5 and 0.25, and
    // dividing by 0.75 makes that two thirds and one third.
    const double out = alpha + below * (1 - alpha);
    if (out <= 0) {
        return;
    }
    // Straight (not premultiplied) colour, so the icon's transparent edges
    // keep their hue.
    const Colour& under = pixels_[i];
    pixels_[i] = Colour{(c.r * alpha + under.r * below * (1 - alpha)) / out,
                        (c.g * alpha + under.g * below * (1 - alpha)) / out,
                        (c.b * alpha + under.b * below * (1 - alpha)) / out};
    alpha_[i] = out;
}

void Raster::Fill(const std::function<bool(double, double)>& inside, const std::function<Colour(double, double)>& paint,
                  double opacity)
{
    constexpr int kSamples = 4;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The samples sit at 0.125, 0.375, 0.625 and 0.875 in each direction.
                    hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
                }
            }
            if (hits > 0) {
                // The share of hits becomes the alpha, so 4 of 16 blend at a quarter of the
                // opacity. The paint is asked once, at the pixel's centre.
                Blend(x, y, paint(x + 0.5, y + 0.5), opacity * hits / (kSamples * kSamples));
            }
        }
    }
}

// The rectangle must lie wholly inside this raster.
Raster Raster::Crop(int x, int y, int width, int height) const
{
    Raster part(width, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            part.Set(column, row, At(x + column, y + row), AlphaAt(x + column, y + row));
        }
    }
    return part;
}

// Copies alpha along with colour, so transparent pixels also replace what was there.
void Raster::Paste(const Raster& other, int x, int y)
{
    for (int row = 0; row < other.Height(); ++row) {
        for (int column = 0; column < other.Width(); ++column) {
            Set(x + column, y + row, other.At(column, row), other.AlphaAt(column, row));
        }
    }
}

std::uint8_t Channel(double value)
{
    // Clamping comes first because converting an out-of-range double to a byte is undefined. In
    // between, 127.5 becomes 128.
    if (value <= 0) {
        return 0;
    }
    if (value >= 255) {
        return 255;
    }
    return static_cast<std::uint8_t>(value + 0.5);
}
