// What the configuration window does with the pointer: hover frames, the drag
// by the background, and when a release toggles or closes. Portable; the
// window (ConfigurationWindow.h) carries out what each step asks for.
#pragma once

#include "Tonvik/WindowLayout.h"

class ConfigurationWindowModel {
public:
    static constexpr int kVirtualizerOnBit = 2;
    static constexpr int kPointerOverBit = 1;

    // -1 until the stored switch is shown; then bit 1 on, bit 0 hovered,
    // which is also the round button's frame.
    int ButtonState() const { return buttonState_; }
    // 1 while the pointer is over the close button: its frame.
    int CloseHover() const { return closeHover_; }
    bool Dragging() const { return dragging_; }
    ClientPoint GrabPoint() const { return grab_; }

    // At opening: shows the stored switch, not hovered. True if the picture
    // changed.
    bool ShowStoredSwitch(bool on);

    struct MoveStep {
        bool repaint = false;
        bool moveWindow = false;  // dragging: put GrabPoint() under the pointer
    };
    MoveStep PointerMoved(ClientPoint p);

    // The pointer left the window without a move over it (no hover frame
    // may stay behind). True if the picture changed.
    bool PointerLeft();

    // True when the press starts a drag (outside both buttons); the window
    // then captures the mouse.
    bool ButtonPressed(ClientPoint p);

    struct ReleaseStep {
        bool releaseCapture = false;  // a drag ended
        bool toggle = false;          // over the disc: flip the stored switch, then ShowToggled
        bool close = false;           // over the close button
    };
    ReleaseStep ButtonReleased(ClientPoint p);

    // Another window took the mouse (Alt+Tab, a message box): a drag ends
    // there, or the window would follow the pointer with no button held.
    void CaptureLost();

    // After a toggle wrote `nowOn`: the pointer is over the disc and not over
    // the close button. True if the picture changed.
    bool ShowToggled(bool nowOn);

private:
    int buttonState_ = -1;
    int closeHover_ = 0;
    bool dragging_ = false;
    ClientPoint grab_{};
};
