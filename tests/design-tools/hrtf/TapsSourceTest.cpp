// The generated source's literals.
#include "design-tools/hrtf/TapsSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace orvane::hrtf {
namespace {

TEST(TapsSource, LiteralsReadBackAsTheSameFloat)
{
    // Besides ordinary values the list holds extremes: 3.4e38f lies just below the largest float,
    // and denorm_min is the smallest positive one.
    const float values[] = {0.0f, 1.0f, -2.0f, 0.14974976f, -0.0005493164f, 1e-20f, 3.4e38f,
                            std::numeric_limits<float>::denorm_min()};
    for (float v : values) {
        const std::string literal = FloatLiteral(v);
        ASSERT_EQ(literal.back(), 'f') << literal;
        // Either character is enough, so 1e-20f could pass on its exponent alone.
        EXPECT_NE(literal.find_first_of(".e"), std::string::npos) << literal;  // a float literal, not "0f"
        EXPECT_EQ(std::strtof(literal.c_str(), nullptr), v) << literal;
    }
}

}  // namespace
}  // namespace orvane::hrtf
