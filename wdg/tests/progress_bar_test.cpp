/*
 * Checks how the progress bar turns a value into a fill, how it lays out its blocks, and how it
 * places the percentage text. Most tests set up a bar, paint its foreground directly and pick the
 * fill quads out of the recorded host calls by their picture in the atlas, which separates them
 * from the frame's quads. The percentage string is formed while painting, so it is read after a
 * paint. Style 0 draws separate blocks, style 1 one continuous fill, and the other styles tried
 * draw no bar at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "atlas_quads.h"
#include "cProgressBar.h"
#include "cViewport.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The bar's fill picture in the atlas (left, top, right, bottom in atlas pixels).
const int FILL_PICTURE[4] = {99, 0, 110, 32};

// The fill quads drawn, as "left,top,right,bottom" on the screen.
std::vector<std::string> fills(const std::vector<std::string>& calls)
{
    // Keeps drawing order, so the first and last entries are the first and last blocks drawn.
    // Calls that are no image quad, or that show another picture, are skipped.
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        wdgtest::ImageQuad quad;
        if (!wdgtest::readImageQuad(call, quad) || !wdgtest::showsPicture(quad, FILL_PICTURE))
            continue;
        char text[64];
        // Entries 0 and 1 are the first corner and entries 4 and 5 the one opposite. The %g format
        // prints whole coordinates without decimals, so they can be compared with short strings.
        std::snprintf(text, sizeof text, "%g,%g,%g,%g", quad.xy[0], quad.xy[1], quad.xy[4], quad.xy[5]);
        out.push_back(text);
    }
    return out;
}

class ProgressBar : public testhost::WdgFixture {
protected:
    cProgressBar* make(int style, int x, int y, int w, int h)
    {
        IProgressBar* bar = g_viewport->createProgressBar(style, x, y, w, h);
        bar->getWidget()->setParent(g_viewport->getWidget());
        return dynamic_cast<cProgressBar*>(bar);
    }
    // Clears the record first, so both the returned copy and later callsOf() queries cover this
    // paint alone.
    std::vector<std::string> paint(cProgressBar* bar)
    {
        host.calls.clear();
        bar->paintForeground();
        return host.calls;
    }
    // A non-zero handle that makes the font valid. It shows up as 0x5 in the expected text calls.
    static Font font()
    {
        Font f;
        f.handle = 5;
        return f;
    }
};

TEST_F(ProgressBar, DefaultsAndSettersThatStoreAnyValue)
{
    IProgressBar* bar = g_viewport->createProgressBar(1, 10, 20, 200, 30);
    ASSERT_NE(bar, nullptr);
    cProgressBar* panel = dynamic_cast<cProgressBar*>(bar);
    EXPECT_TRUE(g_viewport->registry().contains(static_cast<cPanel*>(panel)));
    EXPECT_EQ(bar->getPanel()->getFlags(), WDG_PANEL_FRAME);
    EXPECT_EQ(bar->getPanel()->getX(), 10);
    EXPECT_EQ(bar->getPanel()->getHeight(), 30);
    EXPECT_EQ(bar->getWidget(), panel->getPanel()->getWidget());
    EXPECT_FALSE(panel->isTabStop());
    EXPECT_FALSE(panel->consumesClicks());
    EXPECT_EQ(bar->getMinimum(), 0);
    EXPECT_EQ(bar->getMaximum(), 100);
    EXPECT_EQ(bar->getValue(), 0);
    EXPECT_EQ(bar->getStyle(), 1);
    EXPECT_FALSE(bar->isPercentageShown());
    Color text = bar->getTextColor();
    // No channel exceeds 255, so this sum is reached only by opaque white.
    EXPECT_EQ(text.r + text.g + text.b + text.a, 4 * 255);
    EXPECT_EQ(bar->getTextSchemeColor(), SC_TEXT);
    EXPECT_EQ(bar->getHorizontalAlignment(), 2);
    EXPECT_EQ(bar->getVerticalAlignment(), 1);
    EXPECT_EQ(bar->getPadding(), 4);

    // The setters neither clamp nor compare: a minimum above the maximum and a value outside both
    // are stored as given. Making sense of them is left to painting.
    bar->setMinimum(500);
    bar->setMaximum(-3);
    bar->setValue(-70000);
    bar->setStyle(2);
    bar->setPercentageShown(true);
    bar->setTextColor(Color(1, 2, 3, 4));
    bar->setTextSchemeColor(static_cast<eSchemeColor>(40));
    bar->setHorizontalAlignment(9);
    bar->setVerticalAlignment(-1);
    bar->setPadding(-6);
    EXPECT_EQ(bar->getMinimum(), 500);
    EXPECT_EQ(bar->getMaximum(), -3);
    EXPECT_EQ(bar->getValue(), -70000);
    EXPECT_EQ(bar->getStyle(), 2);
    EXPECT_TRUE(bar->isPercentageShown());
    EXPECT_EQ(bar->getTextColor().g, 2);
    EXPECT_EQ(bar->getTextSchemeColor(), 40);
    EXPECT_EQ(bar->getHorizontalAlignment(), 9);
    EXPECT_EQ(bar->getVerticalAlignment(), -1);
    EXPECT_EQ(bar->getPadding(), -6);
}

TEST_F(ProgressBar, PaddingScalesWithTheScreen)
{
    ASSERT_TRUE(start(1024, 768));
    // 4 x 1.28 = 5.12, which becomes 5.
    EXPECT_EQ(g_viewport->createProgressBar(0, 0, 0, 100, 10)->getPadding(), 5);
}

TEST_F(ProgressBar, ContinuousFillFollowsTheFraction)
{
    // The fill is value minus minimum over maximum minus minimum, held between 0 and 1. On this
    // bar, 200 wide from x = 10, the case 50..150 at 100 gives a half and ends at 10 + 100 = 110.
    // A third of 200 is 66.7, cut to 66, so the edge is 76 and the text 33%.
    struct Case {
        int minimum, maximum, value;
        const char* fill;
        const char* percentage;
    };
    const Case cases[] = {
        {0, 100, 50, "10,20,110,50", "50%"},
        {50, 150, 100, "10,20,110,50", "50%"},
        {0, 100, -5, "10,20,10,50", "0%"},
        {0, 100, 250, "10,20,210,50", "100%"},
        {0, 400, 100, "10,20,60,50", "25%"},
        {0, 3, 1, "10,20,76,50", "33%"},
        // Ranges of no width: full once the value reaches them.
        {50, 50, 50, "10,20,210,50", "100%"},
        {50, 50, 49, "10,20,10,50", "0%"},
        {50, 50, 51, "10,20,210,50", "100%"},
        // The whole int range, without overflow.
        {INT_MIN, INT_MAX, 0, "10,20,110,50", "50%"},
        {INT_MIN, INT_MAX, INT_MAX, "10,20,210,50", "100%"},
        // A reversed range counts down from its minimum.
        {100, 0, 25, "10,20,160,50", "75%"},
    };
    cProgressBar* bar = make(1, 10, 20, 200, 30);
    bar->setFont(font());
    // Shown here so that each case checks the fill and the text against the same fraction.
    bar->setPercentageShown(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum) + " at " + std::to_string(c.value));
        bar->setMinimum(c.minimum);
        bar->setMaximum(c.maximum);
        bar->setValue(c.value);
        // Exactly one quad is expected even at 0%, where its left and right edges coincide.
        EXPECT_THAT(fills(paint(bar)), ElementsAre(c.fill));
        // Read after the paint above, which is what brings the text up to date.
        EXPECT_STREQ(bar->percentageText(), c.percentage);
    }
}

TEST_F(ProgressBar, BlocksLightTheShareOfTheBlocksThatFit)
{
    // 202 wide: blocks 8 wide with gaps of 2, twenty of them exactly.
    cProgressBar* bar = make(0, 0, 5, 202, 12);
    struct Case {
        int value;
        size_t lit;
    };
    // The lit count is rounded up, so any progress lights a block: 1% of 20 is 0.2 and lights 1,
    // 51% is 10.2 and lights 11, and 99% already lights all 20. Values outside the range stop at 0
    // or 20.
    for (Case c : {Case{0, 0}, Case{-1, 0}, Case{1, 1}, Case{50, 10}, Case{51, 11}, Case{99, 20}, Case{100, 20},
                   Case{1000, 20}}) {
        SCOPED_TRACE(c.value);
        bar->setValue(c.value);
        std::vector<std::string> drawn = fills(paint(bar));
        // Stops the test on a wrong count, because the entries are indexed next.
        ASSERT_EQ(drawn.size(), c.lit);
        if (c.lit > 0) {
            EXPECT_EQ(drawn[0], "2,5,10,17");
            EXPECT_EQ(drawn.back(), std::to_string(2 + 10 * (c.lit - 1)) + ",5," +
                                        std::to_string(10 + 10 * (c.lit - 1)) + ",17");
        }
    }

    // 167 wide: 16.5 blocks fit, and the half block's width is shared out (each 8.25 wide).
    bar->setWidth(167);
    bar->setValue(100);
    std::vector<std::string> drawn = fills(paint(bar));
    ASSERT_EQ(drawn.size(), 16u);
    EXPECT_EQ(drawn[0], "2,5,10,17");
    EXPECT_EQ(drawn[1], "12,5,20,17");
    EXPECT_EQ(drawn[15], "155,5,164,17");

    // Narrow bars leave room for no block of any width, down to none at all.
    for (int w : {22, 21, 10, 2, 1, 0, -40}) {
        SCOPED_TRACE(w);
        bar->setWidth(w);
        EXPECT_THAT(fills(paint(bar)), IsEmpty());
    }
}

TEST_F(ProgressBar, BlockSizesScaleWithTheScreen)
{
    // Twice the base screen, so a block and its gap take 20 pixels: (404 - 4) / 20 = 20, and the
    // last block starts at 4 + 19 x 20 = 384.
    ASSERT_TRUE(start(1600, 1200));
    // Gaps of 4 and blocks of 16: 404 wide holds twenty.
    cProgressBar* bar = make(0, 0, 0, 404, 20);
    bar->setValue(100);
    std::vector<std::string> drawn = fills(paint(bar));
    ASSERT_EQ(drawn.size(), 20u);
    EXPECT_EQ(drawn[0], "4,0,20,20");
    EXPECT_EQ(drawn[19], "384,0,400,20");
}

TEST_F(ProgressBar, OtherStylesDrawNoBarButTheText)
{
    cProgressBar* bar = make(2, 0, 0, 100, 20);
    bar->setFont(font());
    bar->setPercentageShown(true);
    bar->setValue(40);
    std::vector<std::string> calls = paint(bar);
    EXPECT_THAT(fills(calls), IsEmpty());
    EXPECT_STREQ(bar->percentageText(), "40%");
    // A negative style counts as one of the others and must not fall back to a known one.
    bar->setStyle(-1);
    EXPECT_THAT(fills(paint(bar)), IsEmpty());
}

TEST_F(ProgressBar, PercentageTextPlacedByItsAlignment)
{
    cProgressBar* bar = make(1, 10, 20, 200, 30);
    bar->setFont(font());
    bar->setPercentageShown(true);
    bar->setValue(50);
    // With the scheme colours off, the bar's own colours apply. Text, foreground and border each
    // get a different primary, so a recorded colour tells which of them was used.
    bar->setTextSchemeColor(SC_NONE);
    bar->setTextColor(Color(255, 0, 0, 255));
    bar->setForegroundSchemeColor(SC_NONE);
    bar->setForegroundColor(Color(0, 255, 0, 255));
    bar->setBorderSchemeColor(SC_NONE);
    bar->setBorderColor(Color(0, 0, 255, 255));

    // The text (10 high) in a box of 200 - 2 x 4, centred by default.
    std::vector<std::string> calls = paint(bar);
    EXPECT_THAT(host.callsOf({"R_MeasureStringInBox"}),
                ElementsAre("R_MeasureStringInBox(\"50%\",0,192,0x5)"));
    // The box starts at 10 + 4 and is 200 - 8 = 192 wide. The 10 high text is centred in 30, which
    // gives y = 20 + 10. The prefix picks out the red of the text.
    EXPECT_THAT(host.callsOf({"R_DrawStringInBox", "R_SetColor(1"}),
                ElementsAre("R_SetColor(1,0,0,1)", "R_DrawStringInBox(14,30,192,\"50%\",2,-1,0x5,14,0)"));
    EXPECT_THAT(host.callsOf({"R_SetColor(0,1"}), ElementsAre("R_SetColor(0,1,0,1)")) << "the fill's colour";

    struct Case {
        int vertical, horizontal, padding;
        const char* draw;
    };
    // Vertical 0 is the top, 20 + 4 = 24, and 2 the bottom, 20 + 30 - 10 - 4 = 36. The unknown
    // value 7 is centred. The horizontal value is passed on to the host, and padding 0 gives the
    // text the full width.
    const Case cases[] = {
        {0, 0, 4, "R_DrawStringInBox(14,24,192,\"50%\",0,-1,0x5,14,0)"},
        {2, 1, 4, "R_DrawStringInBox(14,36,192,\"50%\",1,-1,0x5,14,0)"},
        {7, 2, 4, "R_DrawStringInBox(14,30,192,\"50%\",2,-1,0x5,14,0)"},
        {2, 2, 0, "R_DrawStringInBox(10,40,200,\"50%\",2,-1,0x5,10,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        bar->setVerticalAlignment(c.vertical);
        bar->setHorizontalAlignment(c.horizontal);
        bar->setPadding(c.padding);
        paint(bar);
        EXPECT_THAT(host.callsOf({"R_DrawStringInBox"}), ElementsAre(c.draw));
    }
}

TEST_F(ProgressBar, PercentageNeedsTheFlagAndAFont)
{
    cProgressBar* bar = make(1, 0, 0, 100, 20);
    bar->setValue(30);
    paint(bar);
    // The prefixes also match the InBox variants, so neither measuring nor drawing of any kind
    // gets through.
    EXPECT_THAT(host.callsOf({"R_DrawString", "R_MeasureString"}), IsEmpty()) << "not shown";
    bar->setPercentageShown(true);
    paint(bar);
    EXPECT_THAT(host.callsOf({"R_DrawString", "R_MeasureString"}), IsEmpty()) << "no font";
    // The text stays empty until a paint has both the flag and a font.
    EXPECT_STREQ(bar->percentageText(), "");
    bar->setFont(font());
    paint(bar);
    EXPECT_EQ(host.callsOf({"R_DrawStringInBox"}).size(), 1u);
    EXPECT_STREQ(bar->percentageText(), "30%");
}

TEST_F(ProgressBar, FrameAndChildrenLieOverTheBar)
{
    cProgressBar* bar = make(1, 0, 0, 100, 20);
    bar->setValue(100);
    bar->setFont(font());
    bar->setPercentageShown(true);
    IPanel* child = g_viewport->createPanel(WDG_PANEL_OUTLINE, 0, 0, 5, 5);
    child->getWidget()->setParent(bar->getWidget());
    std::vector<std::string> calls = paint(bar);
    // Gives the index of the first call that starts with the prefix, or the number of calls if
    // there is none. Callers must check for that before indexing.
    auto first = [&](const char* prefix) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0)
                return i;
        return calls.size();
    };
    size_t fill = first("R_DrawImageQuad");
    size_t text = first("R_DrawStringInBox");
    ASSERT_LT(fill, calls.size());
    // The frame uses image quads too, so the first one is confirmed to show the fill picture
    // before its position is compared.
    ASSERT_EQ(fills({calls[fill]}).size(), 1u) << "the fill comes first";
    ASSERT_LT(text, calls.size());
    EXPECT_LT(fill, text);
    // After the text: the frame's quads (corners and edges), then the child's outline.
    size_t frame = text + 1;
    // The search starts behind the text because the fill is an image quad as well and would be
    // found first.
    while (frame < calls.size() && calls[frame].rfind("R_DrawImageQuad", 0) != 0)
        ++frame;
    ASSERT_LT(frame, calls.size()) << "the frame follows the text";
    EXPECT_LT(frame, first("R_DrawFill"));
    // Only the foreground is painted here, so the child adds its four outline edges and no
    // background fill.
    EXPECT_EQ(host.callsOf({"R_DrawFill"}).size(), 4u) << "the child's outline";
}

TEST_F(ProgressBar, InvisibleBarDrawsNothing)
{
    cProgressBar* bar = make(0, 0, 0, 202, 20);
    bar->setValue(100);
    bar->setFont(font());
    bar->setPercentageShown(true);
    bar->setVisible(false);
    EXPECT_THAT(paint(bar), IsEmpty());
    bar->fadeIn();
    // Speed 1 from alpha 0 gives 0.0005, too little to draw anything. The later step of 0.5 s
    // raises it far enough for all 20 blocks.
    g_viewport->runFrame(0.0f, 0.0005f);  // alpha 0.0005
    EXPECT_THAT(paint(bar), IsEmpty());
    g_viewport->runFrame(0.0f, 0.5f);
    EXPECT_EQ(fills(paint(bar)).size(), 20u);
}

TEST_F(ProgressBar, AHugeBarDrawsNoBlocksPastTheScreen)
{
    // At 10 pixels each, about 100000 blocks would fit this width. The layout has to stop near the
    // screen's edge, or each paint would send them all to the host.
    cProgressBar* bar = make(0, 0, 0, 1000000, 20);
    bar->setValue(100);
    const size_t drawn = fills(paint(bar)).size();
    EXPECT_GT(drawn, 0u);
    // A loose bound: the 800 pixel screen divided by the gap of 2 allows 400, well above the 80 or
    // so blocks that cover it.
    EXPECT_LE(drawn, 800u / 2u) << "at most a screen of blocks";
}

}  // namespace
