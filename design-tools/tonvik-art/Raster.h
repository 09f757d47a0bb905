// A small RGBA raster with antialiased shape filling, for drawing the tray
// program's artwork. Only exact arithmetic and square roots, so that every
// machine draws the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Colour {
    double r = 0, g = 0, b = 0;  // 0 to 255
};

Colour Mix(Colour a, Colour b, double t);
Colour Lighter(Colour c, double amount);  // amount 0 to 1 towards white

class Raster {
public:
    Raster(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Colour At(int x, int y) const;
    double AlphaAt(int x, int y) const;
    void Set(int x, int y, Colour c, double alpha = 1.0);

    // Covers every pixel of the raster's area where `inside` holds, sampled
    // 4 x 4 times per pixel, with the colour `paint` gives for the pixel.
    // `inside` and `paint` take raster coordinates (pixel centres at +0.5).
    void Fill(const std::function<bool(double x, double y)>& inside,
              const std::function<Colour(double x, double y)>& paint, double opacity = 1.0);
    // Blends `c` over pixel (x, y) with `alpha`.
    void Blend(int x, int y, Colour c, double alpha);

    // The part of this raster at (x, y) of the given size.
    Raster Crop(int x, int y, int width, int height) const;
    // Puts `other` at (x, y).
    void Paste(const Raster& other, int x, int y);

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
    std::vector<double> alpha_;
};

// 8-bit channels, rounded to nearest.
std::uint8_t Channel(double value);
