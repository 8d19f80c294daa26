/*
 * Checks the base panel from its defaults through placing, fading, hover, action signals and
 * captions to the host calls it draws with. Tests create panels through the viewport and attach
 * them to its widget or to another panel. They then either run whole frames, which update and
 * paint the tree, or call one paint method directly to see its calls alone. The recording host
 * lists those calls as text, so an expected string fixes order, coordinates and colours together.
 * Time passes only through the step given to runFrame, which makes each fade exact.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cPanel.h"
#include "cViewport.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;

namespace {

class Panel : public testhost::WdgFixture {
protected:
    // The viewport is fetched after the base set-up has run. A test that calls start() again has
    // to fetch it again too, since this pointer belongs to the earlier start.
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        viewport = wdg_getViewport();
    }
    IViewport* viewport = nullptr;

    // Without a parent the panel becomes top-level under the viewport. The cast gives access to
    // members used below, such as paintBackground(), on the concrete class.
    cPanel* make(int flags, int x, int y, int w, int h, IWidget* parent = nullptr)
    {
        IPanel* panel = viewport->createPanel(flags, x, y, w, h);
        panel->getWidget()->setParent(parent ? parent : viewport->getWidget());
        return dynamic_cast<cPanel*>(panel);
    }
};

TEST_F(Panel, NewPanelDefaults)
{
    cPanel* p = make(0, 1, 2, 30, 40);
    EXPECT_EQ(p->getX(), 1);
    EXPECT_EQ(p->getY(), 2);
    EXPECT_EQ(p->getWidth(), 30);
    EXPECT_EQ(p->getHeight(), 40);
    EXPECT_TRUE(p->isShowing());
    EXPECT_EQ(p->getShowState(), cPanel::SHOWN);
    EXPECT_EQ(p->getAlpha(), 1.0f);
    EXPECT_EQ(p->getFadeSpeed(), 1.0f);
    EXPECT_FALSE(p->isHovered());
    EXPECT_EQ(p->getTabIndex(), -1);
    EXPECT_FALSE(p->isTabStop());
    EXPECT_TRUE(p->getBackgroundColor().isEmpty());
    EXPECT_EQ(p->getBackgroundSchemeColor(), SC_NONE);
    EXPECT_EQ(p->getForegroundSchemeColor(), SC_FOREGROUND);
    EXPECT_EQ(p->getBorderSchemeColor(), SC_BORDER);
    EXPECT_EQ(p->getCaptionSchemeColor(), SC_CAPTION);
    EXPECT_EQ(p->getTabModeSchemeColor(), SC_TABMODE);
    for (Color c : {p->getForegroundColor(), p->getBorderColor(), p->getCaptionColor()})
        EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255);
    EXPECT_EQ(p->getTabModeColor().a, 128);
    // The value for the default screen, which the next test scales.
    EXPECT_EQ(p->getCaptionHeight(), 20);
    EXPECT_EQ(p->getCaption(), nullptr);
    EXPECT_EQ(p->getCloseButton(), nullptr);
    EXPECT_EQ(p->getUserValue(), 0);
    EXPECT_FALSE(p->getTexture().isValid());
    EXPECT_FALSE(p->getFont().isValid());
    EXPECT_TRUE(p->acceptsInput());
    EXPECT_FALSE(p->consumesClicks());
}

TEST_F(Panel, CaptionHeightScalesWithTheScreen)
{
    ASSERT_TRUE(start(1024, 768));
    viewport = wdg_getViewport();
    // 1024 x 768 is 1.28 times the 800 x 600 base, and 20 x 1.28 = 25.6 is rounded to 26.
    EXPECT_EQ(make(0, 0, 0, 10, 10)->getCaptionHeight(), 26);
}

TEST_F(Panel, AbsolutePositionCountsTheParentsCaption)
{
    cPanel* outer = make(WDG_PANEL_CAPTION, 50, 100, 200, 200);
    cPanel* child = make(0, 5, 10, 20, 20, outer->getWidget());
    // The outer panel's y of 100, its caption of 20 and the child's own 10 add up to 130.
    EXPECT_EQ(child->getAbsoluteY(), 130);
    EXPECT_EQ(child->getAbsoluteX(), 55);
    EXPECT_EQ(outer->getAbsoluteY(), 100);  // its own caption does not move it
    // Dropping the caption flag moves the child at once to 100 + 10, so the caption must be looked
    // up at each call and not stored when the child is attached.
    outer->setFlags(0);
    EXPECT_EQ(child->getAbsoluteY(), 110);
}

TEST_F(Panel, FadesOverFrames)
{
    cPanel* p = make(0, 0, 0, 10, 10);
    p->setFadeSpeed(2.0f);
    p->fadeOut();
    // The panel stops counting as showing or interactive as soon as the fade starts, although its
    // widget stays visible until alpha reaches 0.
    EXPECT_FALSE(p->isShowing());
    EXPECT_FALSE(p->isInteractive());
    // Alpha changes by speed times step: 2 x 0.25 takes it from 1 to 0.5, and the next equal step
    // to 0, where the widget is hidden.
    viewport->runFrame(1.0f, 0.25f);
    EXPECT_FLOAT_EQ(p->getAlpha(), 0.5f);
    EXPECT_TRUE(p->getWidget()->isVisible());
    viewport->runFrame(1.25f, 0.25f);
    EXPECT_EQ(p->getAlpha(), 0.0f);
    EXPECT_FALSE(p->getWidget()->isVisible());
    EXPECT_EQ(p->getShowState(), cPanel::HIDDEN);

    // A hidden panel is still updated, so a fade-in from hidden runs from alpha 0.
    p->fadeIn();
    EXPECT_TRUE(p->isShowing());
    viewport->runFrame(1.5f, 0.25f);
    EXPECT_FLOAT_EQ(p->getAlpha(), 0.5f);
    EXPECT_EQ(p->getShowState(), cPanel::FADING_IN);
    // This step would add 0.6 to 0.5. Alpha stops at 1 and the state becomes SHOWN.
    viewport->runFrame(1.75f, 0.3f);
    EXPECT_EQ(p->getAlpha(), 1.0f);
    EXPECT_EQ(p->getShowState(), cPanel::SHOWN);

    // Without speed a fade never ends.
    p->setFadeSpeed(0.0f);
    // Speed 0 times a step of 10 s is still no change, so the state stays FADING_OUT.
    p->fadeOut();
    viewport->runFrame(2.0f, 10.0f);
    EXPECT_EQ(p->getShowState(), cPanel::FADING_OUT);
}

// A panel that counts the pointer leaving it.
class LeaveCounter : public cPanel {
public:
    LeaveCounter() : cPanel(0, 0, 0, 10, 10) {}
    // Replaces the base handler without calling it, so the test sees only how often the update
    // reports the loss of hover.
    void onMouseLeft() override { ++left; }
    int left = 0;
};

TEST_F(Panel, HiddenHoveredPanelLosesHoverOnUpdate)
{
    LeaveCounter* p = new LeaveCounter;
    p->setParent(viewport->getWidget());
    // Hover is set directly, with no pointer involved, so that only the update can take it away.
    p->setHovered(true);
    viewport->runFrame(0.0f, 0.1f);
    EXPECT_EQ(p->left, 0);
    p->setVisible(false);
    viewport->runFrame(0.1f, 0.1f);
    // A second frame while hidden shows that the leave is reported once and not on each update.
    viewport->runFrame(0.2f, 0.1f);
    EXPECT_EQ(p->left, 1);
    EXPECT_FALSE(p->isHovered());
}

// The callbacks are plain functions with no object to write to, so they share this list. A test
// clears it before it reads what was fired.
std::vector<std::string> fired;
// Returning 0 leaves the event unhandled, so the next signal gets its turn.
int answerNo(int event, int value)
{
    fired.push_back("no " + std::to_string(event) + "," + std::to_string(value));
    return 0;
}
// Returning 1 marks the event as handled and ends the round.
int answerYes(int event, int value)
{
    fired.push_back("yes " + std::to_string(event) + "," + std::to_string(value));
    return 1;
}

TEST_F(Panel, SignalsFireInAttachmentOrderUntilHandled)
{
    cPanel* p = make(0, 0, 0, 10, 10);
    IActionSignal* no = viewport->createActionSignal(answerNo);
    IActionSignal* yes = viewport->createActionSignal(answerYes);
    fired.clear();
    // With no signal attached nothing can handle the event, so the answer is false.
    EXPECT_FALSE(p->fireActionSignals(178));
    EXPECT_TRUE(p->addActionSignal(no));
    EXPECT_TRUE(p->addActionSignal(yes));
    EXPECT_TRUE(p->fireActionSignals(178));
    EXPECT_THAT(fired, ElementsAre("no 178,0", "yes 178,0"));

    fired.clear();
    // Removing and adding again puts this signal behind the other. The other one now handles event
    // 179 first, and this one is not reached.
    p->removeActionSignal(no);
    p->addActionSignal(no);
    EXPECT_TRUE(p->fireActionSignals(179));
    EXPECT_THAT(fired, ElementsAre("yes 179,0"));
    EXPECT_TRUE(p->removeActionSignal(yes));
    make(0, 0, 0, 10, 10)->addActionSignal(yes);  // owned, and freed, by another panel
}

// A signal the host made itself: a panel detaches it but never deletes it.
class HostSignal : public IActionSignal {
public:
    ActionCallback getCallback() override { return nullptr; }
    void setCallback(ActionCallback) override {}
    bool fire(IPanel*, int, int) override { return false; }
};

TEST_F(Panel, DestroyingDeletesOwnSignalsOnly)
{
    // Lives on the stack, so a panel that tried to delete it would corrupt memory. It is declared
    // before the panel is made and outlives it.
    HostSignal hostSignal;
    cPanel* p = make(0, 0, 0, 10, 10);
    p->addActionSignal(&hostSignal);
    // A null callback is enough, as the signal is never fired and only its deletion matters.
    p->addActionSignal(viewport->createActionSignal(nullptr));
    viewport->destroyPanel(p);  // the ledger check at the end finds no leak
}

}  // namespace

namespace {

TEST_F(Panel, BackgroundFillAndTextureTransforms)
{
    cPanel* p = make(0, 10, 20, 100, 50);
    p->setBackgroundColor(Color(255, 0, 0, 255));
    // A step of 0 paints without moving any fade.
    viewport->runFrame(0.0f, 0.0f);
    EXPECT_THAT(host.callsOf({"R_"}),
                ElementsAre("R_SetBlendMode(1)", "R_SetColor(1,0,0,1)", "R_DrawFill(10,20,100,50)"));

    struct Case {
        float scaleU, scaleV, offsetU, offsetV;
        const char* draw;
    };
    // Scale 1 and offset 0 use the plain image call, and so does an offset of 0.0005. From a
    // difference of 0.001 on, in scale or offset, the region call with its four transform values
    // is used.
    const Case cases[] = {
        {1, 1, 0, 0, "R_DrawImage(10,20,100,50,0,0,7)"},
        {1, 1, 0.0005f, 0, "R_DrawImage(10,20,100,50,0,0,7)"},
        {1, 1, 0.001f, 0, "R_DrawImageRegion(10,20,100,50,1,1,0.001,0,7)"},
        {1.001f, 1, 0, 0, "R_DrawImageRegion(10,20,100,50,1.001,1,0,0,7)"},
        {2, 0.5f, 0.25f, -1, "R_DrawImageRegion(10,20,100,50,2,0.5,0.25,-1,7)"},
    };
    p->setTexture(Texture(7, static_cast<re_blendmode_e>(3)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        p->setTextureScale(c.scaleU, c.scaleV);
        p->setTextureOffset(c.offsetU, c.offsetV);
        host.calls.clear();
        // Painted outside a frame, so the blend mode calls seen belong to the panel: the texture's
        // mode before the image and mode 1 again after it. The texture takes the place of the
        // fill.
        p->paintBackground();
        EXPECT_THAT(host.callsOf({"R_"}),
                    ElementsAre("R_SetColor(1,0,0,1)", "R_SetBlendMode(3)", c.draw, "R_SetBlendMode(1)"));
    }
}

TEST_F(Panel, SchemeColourIsResolvedAtEachDraw)
{
    cPanel* p = make(0, 0, 0, 10, 10);
    p->setBackgroundColor(Color(255, 0, 0, 255));
    // The scheme colour wins over the red set above: 70 / 255 = 0.27451 and 200 / 255 = 0.784314.
    p->setBackgroundSchemeColor(SC_BACKGROUND);  // the built-in scheme's (70, 70, 70, 200)
    p->paintBackground();
    EXPECT_THAT(host.callsOf({"R_SetColor"}),
                ElementsAre(testing::StartsWith("R_SetColor(0.27451,0.27451,0.27451,0.784314")));
}

TEST_F(Panel, NearlyTransparentPanelDrawsNothingNotEvenChildren)
{
    cPanel* outer = make(WDG_PANEL_FRAME | WDG_PANEL_CAPTION | WDG_PANEL_OUTLINE, 0, 0, 100, 100);
    make(0, 0, 0, 10, 10, outer->getWidget());
    // Fading in from hidden starts at alpha 0, and speed 1 over 0.0005 s leaves 0.0005. The one
    // call that remains is the blend mode set by the frame itself.
    outer->setVisible(false);
    outer->fadeIn();
    viewport->runFrame(0.0f, 0.0005f);  // alpha 0.0005
    EXPECT_THAT(host.callsOf({"R_"}), ElementsAre("R_SetBlendMode(1)"));
}

TEST_F(Panel, PaintOrderOfATree)
{
    // Two top-level panels, the first with a child: all of the first's backgrounds and
    // foregrounds come before the second's.
    cPanel* a = make(WDG_PANEL_OUTLINE, 0, 0, 100, 100);
    make(0, 10, 10, 20, 20, a->getWidget());
    make(0, 200, 0, 30, 30);
    viewport->runFrame(0.0f, 0.0f);
    // These panels have no background colour set and still issue their fill, which makes the order
    // visible. The outline of a 100 pixel panel is 102 long, one pixel more at each end.
    EXPECT_THAT(host.callsOf({"R_DrawFill"}),
                ElementsAre("R_DrawFill(0,0,100,100)", "R_DrawFill(10,10,20,20)",
                            // a's outline, one pixel outside it
                            "R_DrawFill(-1,-1,102,1)", "R_DrawFill(-1,-1,1,102)", "R_DrawFill(-1,100,102,1)",
                            "R_DrawFill(100,-1,1,102)", "R_DrawFill(200,0,30,30)"));
}

TEST_F(Panel, CaptionIsATranslatedCopy)
{
    cPanel* p = make(0, 0, 0, 10, 10);
    // The test host's translation puts a tilde before the text, so each pass through setCaption
    // adds one more.
    p->setCaption("Options");
    EXPECT_STREQ(p->getCaption(), "~Options");
    p->setCaption(p->getCaption());  // its own text: copied before the old copy goes
    EXPECT_STREQ(p->getCaption(), "~~Options");
    p->setCaption(nullptr);
    EXPECT_EQ(p->getCaption(), nullptr);
    p->setCaption("Video");  // freed with the panel
}

TEST_F(Panel, CaptionTextAndFrame)
{
    cPanel* p = make(WDG_PANEL_FRAME | WDG_PANEL_CAPTION, 100, 200, 200, 150);
    p->setCaption("Title");
    viewport->runFrame(0.0f, 0.0f);
    EXPECT_TRUE(host.callsOf({"R_DrawString"}).empty()) << "no font: no caption text";
    EXPECT_EQ(host.callsOf({"R_DrawImageQuad"}).size(), 1u + 13u) << "caption bar and captioned frame";

    Font font;
    font.handle = 3;
    p->setFont(font);
    host.calls.clear();
    // With a width of 200 the box is 172. The text lands at 100 + 8 = 108 and 200 + 4 = 204.
    p->paintForeground();
    // Measured in a box of width - sx(28); drawn at x0 + sx(8), y0 + (20 - 10) * 0.4.
    EXPECT_THAT(host.callsOf({"R_MeasureStringInBox", "R_DrawString"}),
                ElementsAre("R_MeasureStringInBox(\"~Title\",0,172,0x3)", "R_DrawString(108,204,\"~Title\",0x3,108,0)"));
}

}  // namespace
