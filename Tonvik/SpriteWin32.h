// Windows only. A strip of equally wide frames in one bitmap resource, drawn
// one frame at a time.
#pragma once

#include "Tonvik/SpriteStrip.h"
#include "Tonvik/WindowLayout.h"

#include <windows.h>

class Sprite {
public:
    Sprite(HINSTANCE instance, int bitmapId, int frameCount) noexcept;
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Selects frame `state` modulo the frame count.
    void Select(int state) noexcept { strip_.Select(state); }
    // Copies the current frame to `at` on `target`, through `memory`, a
    // memory device context compatible with it.
    void Draw(HDC target, HDC memory, ClientPoint at) const noexcept;

private:
    HBITMAP bitmap_ = nullptr;
    SpriteStrip strip_;
};
