// tonvik-art <folder>: draws the tray program's bitmaps and icon into
// <folder> (Background.bmp, RoundButton.bmp, CloseButton.bmp, Tonvik.ico).
// The committed copies in Tonvik/art are this program's output, byte for byte.
#include "Artwork.h"
#include "ImageFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tonvik-art <output folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const Raster background = DrawBackground();
    const bool written = WriteBitmapFile(folder + "Background.bmp", background) &&
                         WriteBitmapFile(folder + "RoundButton.bmp", DrawRoundButtonStrip(background)) &&
                         WriteBitmapFile(folder + "CloseButton.bmp", DrawCloseButtonStrip(background)) &&
                         WriteIconFile(folder + "Tonvik.ico", {DrawIcon(16), DrawIcon(32), DrawIcon(48)});
    if (!written) {
        std::fprintf(stderr, "tonvik-art: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
