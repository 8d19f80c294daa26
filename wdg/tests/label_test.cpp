/*
 * Builds labels on a live viewport and checks them through their getters and through the host
 * calls that painting leaves in the log. Setters change a label, frames advance its reveal, and
 * paintForeground is called directly to record the drawing. The host's translation puts a ~ before
 * a text, so expected strings carry it and lengths count it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cLabel.h"
#include "cViewport.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;

namespace {

class Label : public testhost::WdgFixture {
protected:
    cLabel* make(int x, int y, int w, int h)
    {
        ILabel* label = g_viewport->createLabel(x, y, w, h);
        label->getWidget()->setParent(g_viewport->getWidget());
        return dynamic_cast<cLabel*>(label);
    }
    static Font font()
    {
        Font f;
        f.handle = 5;
        return f;
    }
};

TEST_F(Label, TextIsATranslatedCopyAndEmptyClears)
{
    cLabel* label = make(0, 0, 100, 20);
    EXPECT_EQ(label->getText(), nullptr);
    EXPECT_EQ(label->getPadding(), 4);
    EXPECT_EQ(label->getVerticalAlignment(), 1);
    EXPECT_EQ(label->getTextSchemeColor(), SC_TEXT);
    label->setText("Play");
    EXPECT_STREQ(label->getText(), "~Play");
    // The argument is the label's own buffer, so the setter has to finish reading it before it
    // lets go of the old text. Translating again adds a second marker.
    label->setText(label->getText());  // its own text
    EXPECT_STREQ(label->getText(), "~~Play");
    label->setText("");
    EXPECT_EQ(label->getText(), nullptr);
    label->setText("Quit");
    label->setText(nullptr);
    EXPECT_EQ(label->getText(), nullptr);
    label->setText("kept until shut-down");
}

TEST_F(Label, RefusedCopiesLeaveTheOldTextAndCaption)
{
    cLabel* label = make(0, 0, 100, 20);
    label->setText("Play");
    label->setCaption("Menu");
    // Refusal starts at the next allocation, so the two copies above stand and both setters below
    // get no memory.
    host.refuseFrom = host.allocationsMade;
    host.refuseCount = -1;
    label->setText("Quit");
    label->setCaption("Other");
    host.refuseFrom = -1;
    EXPECT_STREQ(label->getText(), "~Play");
    EXPECT_STREQ(label->getCaption(), "~Menu");
    // Clearing needs no copy.
    label->setText(nullptr);
    label->setCaption(nullptr);
    EXPECT_EQ(label->getText(), nullptr);
    EXPECT_EQ(label->getCaption(), nullptr);
}

TEST_F(Label, RevealCountsUpThenShowsAll)
{
    cLabel* label = make(0, 0, 400, 20);
    label->setFont(font());
    label->setText("abcdefghijklmnopqrstuvwx");  // 25 printable characters with the marker
    label->setRevealSpeed(10.0f);
    // Clears the log first, so the draw returned is from this paint. With no draw it returns an
    // empty string, which fails the match instead of indexing an empty vector.
    auto drawnChars = [&] {
        host.calls.clear();
        label->paintForeground();
        std::vector<std::string> draws = host.callsOf({"R_DrawStringInBox"});
        return draws.empty() ? std::string() : draws[0];
    };
    // Four frames of 0.25 s at 10 characters a second reveal 10 characters.
    for (int i = 0; i < 4; ++i)
        g_viewport->runFrame(0.0f, 0.25f);
    EXPECT_THAT(drawnChars(), testing::HasSubstr(",0,10,0x5,"));  // left aligned, 10 characters
    for (int i = 0; i < 6; ++i)
        g_viewport->runFrame(0.0f, 0.25f);
    EXPECT_THAT(drawnChars(), testing::HasSubstr(",0,-1,0x5,"));  // 25 reached: all for good

    // Hidden, the reveal starts over.
    label->setVisible(false);
    // This frame runs while the label is hidden; the 0.1 s after it reveals 1 character, so
    // nothing of the earlier count is left.
    g_viewport->runFrame(0.0f, 0.25f);
    label->setVisible(true);
    g_viewport->runFrame(0.0f, 0.1f);
    EXPECT_THAT(drawnChars(), testing::HasSubstr(",0,1,0x5,"));

    // No speed: the first update shows everything.
    label->setRevealSpeed(0.001f);
    label->setText("new");
    g_viewport->runFrame(0.0f, 0.0f);
    EXPECT_THAT(drawnChars(), testing::HasSubstr(",0,-1,0x5,"));
}

TEST_F(Label, VerticalAlignmentPlacesTheText)
{
    // Top is 20 + 4 = 24, bottom is 20 + 40 - 4 - 10 = 46 and centre is 20 + (40 - 10) / 2 = 35.
    // The unknown value 5 falls back to centre.
    struct Case {
        int alignment;
        const char* draw;
    };
    // A 100 x 40 label at (10, 20), padding 4, text 10 high: box 92 wide.
    const Case cases[] = {
        {0, "R_DrawStringInBox(14,24,92,\"~Hi\",2,-1,0x5,14,0)"},
        {2, "R_DrawStringInBox(14,46,92,\"~Hi\",2,-1,0x5,14,0)"},
        {1, "R_DrawStringInBox(14,35,92,\"~Hi\",2,-1,0x5,14,0)"},
        {5, "R_DrawStringInBox(14,35,92,\"~Hi\",2,-1,0x5,14,0)"},
    };
    cLabel* label = make(10, 20, 100, 40);
    label->setFont(font());
    label->setText("Hi");
    label->setHorizontalAlignment(cLabel::ALIGN_CENTER);
    g_viewport->runFrame(0.0f, 0.0f);
    for (const Case& c : cases) {
        label->setVerticalAlignment(c.alignment);
        host.calls.clear();
        label->paintForeground();
        EXPECT_THAT(host.callsOf({"R_MeasureStringInBox", "R_SetColor", "R_DrawStringInBox"}),
                    ElementsAre("R_MeasureStringInBox(\"~Hi\",0,92,0x5)", "R_SetColor(1,1,1,1)", c.draw));
    }
}

TEST_F(Label, NoFontOrNoAlphaDrawsNoText)
{
    cLabel* label = make(0, 0, 100, 20);
    label->setText("Hi");
    label->getPanel()->setFlags(WDG_PANEL_OUTLINE);
    g_viewport->runFrame(0.0f, 0.0f);
    EXPECT_TRUE(host.callsOf({"R_DrawStringInBox"}).empty());
    // One fill for the background and four for the outline's edges.
    EXPECT_EQ(host.callsOf({"R_DrawFill"}).size(), 1u + 4u) << "background and outline still drawn";
}

}  // namespace
