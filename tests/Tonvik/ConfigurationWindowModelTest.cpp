/*
 * Drives the configuration window's logic without a real window: plain points go in, and the tests
 * read back button states and flags for repainting, moving, toggling and closing. The layout tests
 * fix the pixel edges of both buttons and the unpacking of mouse coordinates, on which the model
 * tests' points rely. Each model first gets the stored switch, then pointer moves, presses and
 * releases in the order a user would cause them. A drag begun by a press changes what later moves,
 * leaving and release report, until the release or a lost capture ends it.
 */
#include "Tonvik/ConfigurationWindowModel.h"
#include "Tonvik/WindowLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowLayoutTest, HitAreasOfTheTwoButtons)
{
    struct Case {
        ClientPoint p;
        bool roundButton;
        bool closeButton;
    };
    const Case cases[] = {
        {{164, 134}, true, false},   // the disc's centre
        {{164, 168}, true, false},   // 34^2 = 1156 <= 1224
        {{164, 169}, false, false},  // 35^2 = 1225: the rim is outside
        {{164, 100}, true, false},   {{130, 134}, true, false}, {{129, 134}, false, false},
        {{188, 158}, true, false},   // 24^2 + 24^2 = 1152
        {{189, 159}, false, false},  // 25^2 + 25^2 = 1250
        {{163, 135}, true, false},   // the drawn frame's centre is inside too
        {{296, 12}, false, true},    {{315, 29}, false, true}, {{300, 20}, false, true},
        {{316, 20}, false, false},   {{300, 30}, false, false}, {{295, 20}, false, false}, {{300, 11}, false, false},
        {{10, 10}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsInsideRoundButton(c.p), c.roundButton) << c.p.x << "," << c.p.y;
        // The close area takes x from 296 to 315 and y from 12 to 29. Its left and top edges
        // belong to it, while 316 and 30 are already outside.
        EXPECT_EQ(IsInsideCloseButton(c.p), c.closeButton) << c.p.x << "," << c.p.y;
    }
}

TEST(WindowLayoutTest, MousePointsAreSigned16BitWords)
{
    struct Case {
        std::uint32_t parameter;
        int x, y;
    };
    // The low word is x and the high word is y: 0x00860094 gives x 148 and y 134. Both must be
    // sign-extended, since a point left of or above the window is negative: 0xFFF6FFFF is (-1,
    // -10), not (65535, 65526).
    const Case cases[] = {
        {0x00860094, 0x94, 0x86}, {0xFFF6FFFF, -1, -10}, {0x7FFF8000, -32768, 32767}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        const ClientPoint p = PointFromMouseParameter(c.parameter);
        EXPECT_EQ(p.x, c.x) << std::hex << c.parameter;
        EXPECT_EQ(p.y, c.y) << std::hex << c.parameter;
    }
}

TEST(ConfigurationWindowModelTest, OpeningShowsTheStoredSwitch)
{
    ConfigurationWindowModel off;
    // -1 stands for no picture shown yet, so the first ShowStoredSwitch reports a change even when
    // the switch is off.
    EXPECT_EQ(off.ButtonState(), -1);
    EXPECT_TRUE(off.ShowStoredSwitch(false));  // from -1: the picture changes
    EXPECT_EQ(off.ButtonState(), 0);
    EXPECT_EQ(off.CloseHover(), 0);
    EXPECT_FALSE(off.ShowStoredSwitch(false));

    ConfigurationWindowModel on;
    EXPECT_TRUE(on.ShowStoredSwitch(true));
    EXPECT_EQ(on.ButtonState(), 2);
}

TEST(ConfigurationWindowModelTest, HoverFramesFollowThePointer)
{
    struct Step {
        ClientPoint p;
        int buttonState;
        int closeHover;
        bool repaint;
    };
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        ConfigurationWindowModel model;
        model.ShowStoredSwitch(on);
        // The state is a frame number made of two bits: 2 for switched on, 1 for the pointer over
        // the disc. An unlit switch is thus 0 or 2, and hovering makes it 1 or 3.
        const int lit = on ? 2 : 0;
        const Step steps[] = {
            {{10, 10}, lit, 0, false},      {{164, 134}, lit | 1, 0, true}, {{150, 140}, lit | 1, 0, false},
            {{164, 169}, lit, 0, true},     {{300, 20}, lit, 1, true},      {{301, 21}, lit, 1, false},
            {{164, 134}, lit | 1, 0, true}, {{-5, -5}, lit, 0, true},
        };
        // The steps share one model, so their order matters: repaint is expected only where a
        // step's frames differ from those of the step before. Moving from (300, 20) to (301, 21)
        // stays on the close button and repaints nothing.
        for (const Step& step : steps) {
            const auto result = model.PointerMoved(step.p);
            EXPECT_FALSE(result.moveWindow);
            EXPECT_EQ(result.repaint, step.repaint) << step.p.x << "," << step.p.y;
            EXPECT_EQ(model.ButtonState(), step.buttonState) << step.p.x << "," << step.p.y;
            EXPECT_EQ(model.CloseHover(), step.closeHover) << step.p.x << "," << step.p.y;
        }
    }
}

TEST(ConfigurationWindowModelTest, LeavingTheWindowLeavesNoHoverFrame)
{
    ConfigurationWindowModel model;
    model.ShowStoredSwitch(true);
    model.PointerMoved({164, 134});
    // True means that a lit frame was cleared: here the button falls from 3 to 2, and below the
    // close hover from 1 to 0. The third call finds nothing lit and returns false.
    EXPECT_TRUE(model.PointerLeft());
    EXPECT_EQ(model.ButtonState(), 2);
    model.PointerMoved({300, 20});
    EXPECT_TRUE(model.PointerLeft());
    EXPECT_EQ(model.CloseHover(), 0);
    EXPECT_FALSE(model.PointerLeft());

    // While dragging the window keeps the mouse: nothing to clear.
    model.ButtonPressed({20, 200});
    EXPECT_FALSE(model.PointerLeft());
    EXPECT_TRUE(model.Dragging());
}

TEST(ConfigurationWindowModelTest, PressAndReleaseDecideDragToggleAndClose)
{
    struct Case {
        ClientPoint press;
        ClientPoint release;
        bool drags;
        bool toggles;
        bool closes;
    };
    // The press decides only whether a drag starts, which happens outside both buttons. The
    // release point alone decides toggle and close, so a press on the close button that ends over
    // the disc toggles and does not close.
    const Case cases[] = {
        {{164, 134}, {164, 134}, false, true, false},
        {{164, 168}, {164, 168}, false, true, false},
        {{164, 169}, {164, 169}, true, false, false},  // just outside the disc: a drag, no toggle
        {{300, 20}, {300, 20}, false, false, true},
        {{20, 200}, {60, 210}, true, false, false},    // dragged by the background
        {{20, 200}, {164, 134}, true, true, false},    // a release over the disc toggles, drag or not
        {{164, 134}, {10, 10}, false, false, false},   // pressed on the disc, released elsewhere
        {{300, 20}, {164, 134}, false, true, false},
    };
    for (const Case& c : cases) {
        ConfigurationWindowModel model;
        model.ShowStoredSwitch(false);
        EXPECT_EQ(model.ButtonPressed(c.press), c.drags) << c.press.x << "," << c.press.y;
        EXPECT_EQ(model.Dragging(), c.drags);
        // The grab point is checked only for drags, where it must be the exact press position.
        if (c.drags) {
            EXPECT_EQ(model.GrabPoint().x, c.press.x);
            EXPECT_EQ(model.GrabPoint().y, c.press.y);
        }
        const auto step = model.ButtonReleased(c.release);
        // Capture is given back only if this press began a drag; a plain click on a button must
        // not ask for it.
        EXPECT_EQ(step.releaseCapture, c.drags);
        EXPECT_EQ(step.toggle, c.toggles) << c.release.x << "," << c.release.y;
        EXPECT_EQ(step.close, c.closes) << c.release.x << "," << c.release.y;
        EXPECT_FALSE(model.Dragging());
    }
}

TEST(ConfigurationWindowModelTest, WhileDraggingMovesOnlyMoveTheWindow)
{
    ConfigurationWindowModel model;
    model.ShowStoredSwitch(false);
    ASSERT_TRUE(model.ButtonPressed({20, 200}));
    // This point lights the disc in the hover test; during a drag it must only ask for the window
    // to be moved.
    const auto over = model.PointerMoved({164, 134});
    EXPECT_TRUE(over.moveWindow);
    EXPECT_FALSE(over.repaint);
    EXPECT_EQ(model.ButtonState(), 0);  // no hover frame while dragging
    // The release ends the drag, so the next move is ordinary again and leaves the window where it
    // is.
    model.ButtonReleased({20, 200});
    EXPECT_FALSE(model.PointerMoved({20, 201}).moveWindow);
}

TEST(ConfigurationWindowModelTest, ADragWhoseMouseIsTakenEndsThere)
{
    ConfigurationWindowModel model;
    model.ShowStoredSwitch(false);
    ASSERT_TRUE(model.ButtonPressed({20, 200}));
    // Losing the capture ends the drag as a release would; otherwise the window would go on
    // following a pointer it no longer holds.
    model.CaptureLost();
    EXPECT_FALSE(model.Dragging());
    EXPECT_FALSE(model.PointerMoved({60, 210}).moveWindow);
    // The release that may still come has no capture left to give back.
    EXPECT_FALSE(model.ButtonReleased({60, 210}).releaseCapture);
}

TEST(ConfigurationWindowModelTest, AToggleShowsTheWrittenValueUnderThePointer)
{
    ConfigurationWindowModel model;
    model.ShowStoredSwitch(true);  // e.g. a stored 7
    model.PointerMoved({300, 20});
    ASSERT_EQ(model.CloseHover(), 1);
    // No pointer move comes first: showing a toggled value itself puts the hover on the disc and
    // takes it off the close button. The state goes from 2 to 1 here, then to 3 with the next
    // call.
    EXPECT_TRUE(model.ShowToggled(false));
    EXPECT_EQ(model.ButtonState(), 1);  // off, hovered
    EXPECT_EQ(model.CloseHover(), 0);
    EXPECT_TRUE(model.ShowToggled(true));
    EXPECT_EQ(model.ButtonState(), 3);
    EXPECT_FALSE(model.ShowToggled(true));  // the value another writer already stored
}

}  // namespace
