/*
 * Exercises Color, Texture, Font and ColorScheme through their constructors, fields and copies,
 * then the functions that scale a length to the screen size. The test host logs the calls that
 * loading an image or a font makes, so a test can tell a value that was merely built from one that
 * had to ask the host. The scaling cases use no host and run from a table of parameters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "metrics.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;

namespace {

// Copies the bytes out with memcpy, as reading a Color through an integer pointer would break the
// aliasing rules. Red ends up in the low byte and alpha in the high one: (70, 70, 70, 200) gives
// 0xC8464646.
uint32_t asNumber(const Color& c)
{
    uint32_t n;
    std::memcpy(&n, &c, sizeof n);
    return n;
}

class ValueTypes : public testhost::WdgFixture {};

TEST_F(ValueTypes, ColorBytesAndEmptiness)
{
    EXPECT_EQ(asNumber(Color(255, 255, 255, 255)), 0xFFFFFFFFu);
    EXPECT_EQ(asNumber(Color(70, 70, 70, 200)), 0xC8464646u);
    // Channels wrap to their low 8 bits instead of being clamped: 300 - 256 = 44, -1 becomes 255
    // and 256 becomes 0.
    Color wrapped(300, -1, 256, 0);
    EXPECT_EQ(wrapped.r, 44);
    EXPECT_EQ(wrapped.g, 255);
    EXPECT_EQ(wrapped.b, 0);
    EXPECT_TRUE(Color().isEmpty());
    EXPECT_FALSE(Color(0, 0, 0, 1).isEmpty());
    Color copy;
    copy = Color(1, 2, 3, 4);
    EXPECT_EQ(asNumber(copy), 0x04030201u);
}

TEST_F(ValueTypes, TextureHandlesAndBlendModes)
{
    Texture none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.handle, 0xFFFF);

    Texture byHandle(7);
    EXPECT_EQ(byHandle.handle, 7);
    EXPECT_EQ(byHandle.blendMode, RE_BLENDMODE_DEFAULT);
    Texture additive(7, static_cast<re_blendmode_e>(3));
    additive.assignHandle(9);
    EXPECT_EQ(additive.handle, 9);
    EXPECT_EQ(additive.blendMode, 3);

    host.missingImages.insert("gone");
    Texture loaded("menu/back", 2);
    Texture missing("gone", 0, static_cast<re_blendmode_e>(5));
    EXPECT_TRUE(loaded.isValid());
    EXPECT_EQ(loaded.blendMode, RE_BLENDMODE_DEFAULT);
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.blendMode, 5);
    // Just the two named textures reach the host; building from a handle and assignHandle make no
    // call.
    EXPECT_THAT(host.calls, ElementsAre("R_LoadImage(\"menu/back\",2)", "R_LoadImage(\"gone\",0)"));

    Texture assigned;
    assigned = additive;
    EXPECT_EQ(assigned.handle, 9);
    EXPECT_EQ(assigned.blendMode, 3);
}

TEST_F(ValueTypes, FontDefaultsAndLoading)
{
    Font none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.size, 10);

    Font styled("x", true);
    EXPECT_TRUE(styled.isValid());
    EXPECT_TRUE(styled.style);
    EXPECT_EQ(styled.sized, 0);
    EXPECT_EQ(styled.size, 10);
    EXPECT_THAT(host.calls, ElementsAre("R_LoadFont(\"x\")"));

    host.missingImages.insert("bad");
    EXPECT_FALSE(Font("bad").isValid());

    Font copy;
    styled.sized = 1;
    styled.size = 14;
    copy = styled;
    // Compares the whole object byte for byte, so the changed sized and size must be copied along
    // with the rest.
    EXPECT_EQ(std::memcmp(&copy, &styled, sizeof copy), 0);
}

TEST_F(ValueTypes, ColorSchemeIndexingAndSharedName)
{
    ColorScheme scheme;
    for (int i = 0; i < SC_COUNT; ++i)
        EXPECT_TRUE(scheme.get(static_cast<eSchemeColor>(i)).isEmpty());
    scheme.set(SC_HOVER, Color(1, 2, 3, 4));
    EXPECT_EQ(asNumber(scheme.get(SC_HOVER)), 0x04030201u);

    // Outside 0..12 nothing is read or written beyond the thirteen colours.
    scheme.set(static_cast<eSchemeColor>(13), Color(9, 9, 9, 9));
    scheme.set(static_cast<eSchemeColor>(-1), Color(9, 9, 9, 9));
    EXPECT_TRUE(scheme.get(static_cast<eSchemeColor>(13)).isEmpty());
    EXPECT_TRUE(scheme.get(static_cast<eSchemeColor>(-1)).isEmpty());
    EXPECT_EQ(scheme.name, nullptr);

    static const char name[] = "Blue";
    scheme.name = name;
    ColorScheme other;
    other = scheme;
    // Compares addresses, not text: a copied scheme shares the name pointer, so the string must
    // outlive both.
    EXPECT_EQ(other.name, name);
    EXPECT_EQ(asNumber(other.get(SC_HOVER)), 0x04030201u);
}

struct MetricCase {
    int width, height;
    float n;
    float sx, sy;
};

class ScreenMetrics : public testing::TestWithParam<MetricCase> {};

TEST_P(ScreenMetrics, ScaleAndRound)
{
    const MetricCase& c = GetParam();
    EXPECT_EQ(scaleX(c.width, c.n), c.sx);
    EXPECT_EQ(scaleY(c.height, c.n), c.sy);
}

// Lengths are given for an 800x600 screen and rounded to the nearest whole pixel: at 1024 wide, 8
// x 1.28 = 10.24 gives 10 and 20 x 1.28 = 25.6 gives 26. The 1280x720 case shows that each axis
// has its own factor: 5 x 1.6 = 8 across, 5 x 1.2 = 6 down.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenMetrics,
                         testing::Values(MetricCase{800, 600, 8, 8, 8}, MetricCase{800, 600, 20, 20, 20},
                                         MetricCase{1024, 768, 8, 10, 10}, MetricCase{1024, 768, 20, 26, 26},
                                         MetricCase{640, 480, 4, 3, 3}, MetricCase{1280, 720, 5, 8, 6},
                                         MetricCase{1920, 1080, 1, 2, 2}));

}  // namespace
