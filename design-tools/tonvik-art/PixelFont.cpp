/*
 * Draws text from a table of letter patterns, one raster block per inked cell. Letters advance by
 * a fixed 6 cells, 5 for the pattern and 1 for the space; TextWidth and DrawText both rely on this
 * and must change together.
 */
#include "PixelFont.h"

namespace {

// The rows run from top to bottom with five characters each, '#' marking ink.
struct Glyph {
    char letter;
    const char* rows[7];
};

// Holds just the letters that the artwork's texts use, so new wording may need new glyphs.
constexpr Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
};

// Returns null for a character without a pattern, which includes lowercase letters and the space.
const Glyph* Find(char letter)
{
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.letter == letter) {
            return &glyph;
        }
    }
    return nullptr;
}

}  // namespace

int TextWidth(std::string_view text, int scale)
{
    // The space after the last letter is taken off again. Empty text is handled apart, as the
    // formula would give a negative width.
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

void DrawText(Raster& raster, std::string_view text, int x, int y, int scale, Colour colour)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = Find(text[i]);
        if (glyph == nullptr) {
            // The position comes from the index, so a skipped character still leaves its gap.
            continue;
        }
        const int left = x + static_cast<int>(i) * 6 * scale;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                if (glyph->rows[row][column] != '#') {
                    continue;
                }
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        // Blend ignores pixels outside the raster, so text running over the edge
                        // is clipped.
                        raster.Blend(left + column * scale + dx, y + row * scale + dy, colour, 1.0);
                    }
                }
            }
        }
    }
}
