// The frame arithmetic of a sprite: a strip of equally wide frames side by
// side in one bitmap. Portable; Sprite (Sprite.h) draws it.
#pragma once

struct SpriteStrip {
    int currentFrame = 0;
    int frameCount = 1;
    int frameWidth = 0;  // bitmap width / frame count, rounded down
    int frameHeight = 0;

    // A strip of `count` frames (at least 1) over a bitmap of the given size.
    static constexpr SpriteStrip Over(int bitmapWidth, int bitmapHeight, int count)
    {
        const int frames = count > 0 ? count : 1;
        return SpriteStrip{0, frames, bitmapWidth / frames, bitmapHeight};
    }

    // Chooses `state` modulo the frame count, so any state names a frame.
    constexpr void Select(int state)
    {
        const int frame = state % frameCount;
        currentFrame = frame < 0 ? frame + frameCount : frame;
    }

    // Left edge of the current frame in the bitmap.
    constexpr int SourceX() const { return frameWidth * currentFrame; }
};
