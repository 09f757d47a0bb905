#include "Tonvik/SpriteStrip.h"

#include <gtest/gtest.h>

namespace {

TEST(SpriteStripTest, FramesOfTheTrayProgramsStrips)
{
    struct Case {
        int width, height, count, state;
        int frameWidth, sourceX;
    };
    const Case cases[] = {
        {360, 90, 4, 0, 90, 0},    {360, 90, 4, 3, 90, 270},  // round button: off .. on hovered
        {360, 90, 4, 5, 90, 90},   {360, 90, 4, -1, 90, 270}, // states wrap around the frames
        {60, 18, 3, 1, 20, 20},    {326, 224, 1, 0, 326, 0},  // close button hovered; background
        {61, 18, 3, 2, 20, 40},                               // a width that does not divide evenly
    };
    for (const Case& c : cases) {
        SpriteStrip strip = SpriteStrip::Over(c.width, c.height, c.count);
        strip.Select(c.state);
        EXPECT_EQ(strip.frameWidth, c.frameWidth) << c.width << "/" << c.count;
        EXPECT_EQ(strip.frameHeight, c.height);
        EXPECT_EQ(strip.SourceX(), c.sourceX) << "state " << c.state;
    }
}

TEST(SpriteStripTest, AStripWithoutFramesDrawsOneFrameOfTheWholeBitmap)
{
    SpriteStrip strip = SpriteStrip::Over(40, 10, 0);
    strip.Select(3);
    EXPECT_EQ(strip.frameWidth, 40);
    EXPECT_EQ(strip.SourceX(), 0);
}

}  // namespace
