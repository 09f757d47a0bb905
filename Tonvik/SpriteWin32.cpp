/*
 * Loads a strip of frames from a bitmap resource, and Draw copies the selected frame out of it
 * through the caller's memory context.
 */
#include "Tonvik/SpriteWin32.h"

Sprite::Sprite(HINSTANCE instance, int bitmapId, int frameCount) noexcept
    : bitmap_(static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0)))
{
    BITMAP info = {};
    if (bitmap_ != nullptr && GetObjectW(bitmap_, sizeof(info), &info) == sizeof(info)) {
        strip_ = SpriteStrip::Over(info.bmWidth, info.bmHeight, frameCount);
    } else {
        // Without a bitmap the strip is empty but still counts at least one frame, so the modulo
        // in Select never divides by zero.
        strip_ = SpriteStrip::Over(0, 0, frameCount);
    }
}

Sprite::~Sprite()
{
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
    }
}

void Sprite::Draw(HDC target, HDC memory, ClientPoint at) const noexcept
{
    if (bitmap_ == nullptr || memory == nullptr) {
        return;
    }
    const HGDIOBJ previous = SelectObject(memory, bitmap_);
    BitBlt(target, at.x, at.y, strip_.frameWidth, strip_.frameHeight, memory, strip_.SourceX(), 0, SRCCOPY);
    // DeleteObject fails on a bitmap still selected into a context, so the old one goes back.
    SelectObject(memory, previous);
}
