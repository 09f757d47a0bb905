/*
 * Builds complete BMP and ICO files in memory and writes each one in a single call. The integer
 * helpers append to a byte vector, and both formats share the info header. Pixels go out as blue,
 * green, red with the bottom row first. Sizes and offsets are computed before the data they
 * describe is appended, so a change of layout has to be made in both places.
 */
#include "ImageFiles.h"

#include <cstdint>
#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first, whatever the host's byte order, and drops the bits above 16: 0x1234
// becomes 34 12.
void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// BITMAPINFOHEADER.
void PutInfoHeader(Bytes& out, int width, int height, int bits, std::uint32_t imageBytes)
{
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    // A positive height declares the rows bottom-up, which is why the pixel loops count y
    // downwards.
    Put32(out, static_cast<std::uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, 0);  // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
}

// If the file cannot be opened, the write does nothing and the result is false.
bool Save(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// Lays out one icon image as header, colour rows with alpha, then mask rows. The width serves as
// the height too, so the raster must be square.
Bytes IconImage(const Raster& raster)
{
    const int size = raster.Width();
    // One bit per pixel, padded to whole groups of 4 bytes: 16 pixels take 4 bytes, 48 take 8.
    const std::uint32_t maskStride = static_cast<std::uint32_t>(((size + 31) / 32) * 4);
    Bytes out;
    // The icon format counts colour and mask rows together, hence the doubled height. For 16
    // pixels the data is 1024 + 64 = 1088 bytes.
    PutInfoHeader(out, size, 2 * size, 32, static_cast<std::uint32_t>(size * size * 4) + maskStride * size);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const Colour c = raster.At(x, y);
            out.push_back(Channel(c.b));
            out.push_back(Channel(c.g));
            out.push_back(Channel(c.r));
            out.push_back(Channel(raster.AlphaAt(x, y) * 255));
        }
    }
    // The AND mask, for readers without alpha: transparent where alpha is 0.
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            // Tests the rounded byte, so the mask agrees with the alpha written above.
            if (Channel(raster.AlphaAt(x, y) * 255) == 0) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

bool WriteBitmapFile(const std::string& path, const Raster& raster)
{
    // Rows are padded to a multiple of 4 bytes: 326 pixels need 978 and take 980.
    const int stride = (raster.Width() * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(stride * raster.Height());
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    // The pixels start after the 14-byte file header and the 40-byte info header.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    PutInfoHeader(out, raster.Width(), raster.Height(), 24, imageBytes);
    for (int y = raster.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < raster.Width(); ++x) {
            const Colour c = raster.At(x, y);
            out.push_back(Channel(c.b));
            out.push_back(Channel(c.g));
            out.push_back(Channel(c.r));
        }
        out.resize(out.size() + static_cast<std::size_t>(stride - raster.Width() * 3), 0);
    }
    return Save(path, out);
}

// The directory entries come before all image data, so the finished images wait in bodies until
// the directory is complete.
bool WriteIconFile(const std::string& path, const std::vector<Raster>& images)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, static_cast<std::uint32_t>(images.size()));
    std::vector<Bytes> bodies;
    // The first image follows the 6-byte header and one 16-byte entry per image, at 54 for three
    // images.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Raster& image : images) {
        bodies.push_back(IconImage(image));
        // A byte cannot hold 256, and the format uses 0 for it.
        out.push_back(static_cast<std::uint8_t>(image.Width() >= 256 ? 0 : image.Width()));
        out.push_back(static_cast<std::uint8_t>(image.Height() >= 256 ? 0 : image.Height()));
        out.push_back(0);  // no palette
        out.push_back(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, static_cast<std::uint32_t>(bodies.back().size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(bodies.back().size());
    }
    for (const Bytes& body : bodies) {
        out.insert(out.end(), body.begin(), body.end());
    }
    return Save(path, out);
}
