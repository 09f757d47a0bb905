/*
 * Turns pointer events into state changes and tells the caller what must follow: a repaint, a
 * window move, a toggle or a close. The round button's state is also its frame number, and hover
 * changes keep its on bit. A press outside both buttons starts a drag, which suspends hover until
 * a release or a lost capture ends it.
 */
#include "Tonvik/ConfigurationWindowModel.h"

bool ConfigurationWindowModel::ShowStoredSwitch(bool on)
{
    const int state = on ? kVirtualizerOnBit : 0;
    // The initial -1 differs from both 0 and 2, so the first call reports a change.
    const bool changed = state != buttonState_;
    buttonState_ = state;
    closeHover_ = 0;
    return changed;
}

ConfigurationWindowModel::MoveStep ConfigurationWindowModel::PointerMoved(ClientPoint p)
{
    MoveStep step;
    if (dragging_) {
        step.moveWindow = true;
        return step;
    }
    const int on = buttonState_ & kVirtualizerOnBit;
    // With the switch on, entering the disc gives 2 | 1 = 3 and leaving it gives 2 again.
    const int state = IsInsideRoundButton(p) ? on | kPointerOverBit : on;
    if (state != buttonState_) {
        buttonState_ = state;
        step.repaint = true;
    }
    const int hover = IsInsideCloseButton(p) ? 1 : 0;
    if (hover != closeHover_) {
        closeHover_ = hover;
        step.repaint = true;
    }
    return step;
}

bool ConfigurationWindowModel::PointerLeft()
{
    if (dragging_) {
        return false;  // the window holds the mouse until the release
    }
    const int state = buttonState_ & kVirtualizerOnBit;
    const bool changed = state != buttonState_ || closeHover_ != 0;
    buttonState_ = state;
    closeHover_ = 0;
    return changed;
}

bool ConfigurationWindowModel::ButtonPressed(ClientPoint p)
{
    if (IsInsideRoundButton(p) || IsInsideCloseButton(p)) {
        return false;
    }
    dragging_ = true;
    grab_ = p;
    return true;
}

ConfigurationWindowModel::ReleaseStep ConfigurationWindowModel::ButtonReleased(ClientPoint p)
{
    ReleaseStep step;
    if (dragging_) {
        dragging_ = false;
        step.releaseCapture = true;
    }
    // Only the release point counts: a press on the close button that ends over the disc toggles.
    step.toggle = IsInsideRoundButton(p);
    step.close = IsInsideCloseButton(p);
    return step;
}

void ConfigurationWindowModel::CaptureLost() { dragging_ = false; }

bool ConfigurationWindowModel::ShowToggled(bool nowOn)
{
    const int state = nowOn ? kVirtualizerOnBit | kPointerOverBit : kPointerOverBit;
    bool changed = state != buttonState_;
    buttonState_ = state;
    if (closeHover_ != 0) {
        closeHover_ = 0;
        changed = true;
    }
    return changed;
}
