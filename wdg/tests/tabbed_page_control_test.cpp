/*
 * Exercises the tabbed page control, a strip of tabs above a stack of pages, through pointer and
 * key events, timed updates and direct paint calls. The fixture builds one control with a user
 * value and a recording action signal, and the tests add coloured pages to it, so that a fill
 * colour in the host's call log tells which page it belongs to. Besides switching pages, the tests
 * cover the per-tab hover flags and fades, how their arrays grow or fail to grow, the outline's
 * gaps, and a callback that destroys the control during its own click.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cTabbedPageControl.h"
#include "cViewport.h"
#include "host.h"
#include "input_fixture.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// Each fired signal as "event/value/current page index seen by the callback".
std::vector<std::string> signals;
// Set at the end of SetUp, and global because the callback below is a plain function with no
// object to carry it.
cTabbedPageControl* watched;

// Reads the current page at the moment of the call, which shows whether the signal came before or
// after the switch. "178/7/0" is event 178, the user value 7, and page 0 already current.
int record(int event, int value)
{
    signals.push_back(std::to_string(event) + "/" + std::to_string(value) + "/" +
                      std::to_string(watched ? watched->getCurrentPageIndex() : -99));
    return 1;
}

// The control sits at (10, 20), 300 x 200; at 800 x 600 its tabs are 64 wide and 20 high, so
// tab i spans x 10 + 64i .. 74 + 64i and y 20 .. 40.
class TabbedPageControl : public wdgtest::InputFixture {
protected:
    // The base set-up has to run first, since the code below it uses g_viewport. The signal list
    // is global and would otherwise carry entries over from the test before.
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        signals.clear();
        tabs = dynamic_cast<cTabbedPageControl*>(g_viewport->createTabbedPageControl(10, 20, 300, 200));
        tabs->setParent(g_viewport->getWidget());
        tabs->setUserValue(7);
        tabs->addActionSignal(g_viewport->createActionSignal(record));
        watched = tabs;
    }
    // A hidden page below the strip with a caption in font 5 and a plain background.
    IPanel* page(const char* caption, Color background = Color(0, 0, 0, 255))
    {
        // Placed 20 below the control's top and 180 high, so on screen it covers y 40 to 220,
        // right under the tabs.
        IPanel* p = g_viewport->createPanel(0, 0, 20, 300, 180);
        p->getWidget()->setParent(tabs->getWidget());
        p->getWidget()->setVisible(false);
        // An empty caption stays empty, as a host's translation leaves it.
        host.translate = *caption != 0;
        // With translation on, the host puts a "~" in front of a caption, which is why the labels
        // are expected as "~One" and "~Three".
        p->setCaption(caption);
        host.translate = true;
        Font f;
        f.handle = 5;
        p->setFont(f);
        p->setBackgroundSchemeColor(SC_NONE);
        p->setBackgroundColor(background);
        tabs->getPageControl()->addPage(p);
        return p;
    }
    // Red, green and blue pages in that order. The middle one has no caption, so it gets a tab but
    // no label.
    void addThree()
    {
        pages[0] = page("One", Color(255, 0, 0, 255));
        pages[1] = page("", Color(0, 255, 0, 255));
        pages[2] = page("Three", Color(0, 0, 255, 255));
    }
    // Label colours without the scheme: text blue, hover red, active green.
    void plainColours()
    {
        tabs->setTextSchemeColor(SC_NONE);
        tabs->setTextColor(Color(0, 0, 255, 255));
        tabs->setHoverTextSchemeColor(SC_NONE);
        tabs->setHoverTextColor(Color(255, 0, 0, 255));
        tabs->setActiveTextSchemeColor(SC_NONE);
        tabs->setActiveTextColor(Color(0, 255, 0, 255));
        tabs->setBorderSchemeColor(SC_NONE);
    }
    // Keeps just the drawing calls of one pass, since the log is emptied first and other host
    // calls are filtered out.
    std::vector<std::string> paintBackground()
    {
        host.calls.clear();
        tabs->paintBackground();
        return host.callsOf({"R_"});
    }
    std::vector<std::string> paintForeground()
    {
        host.calls.clear();
        tabs->paintForeground();
        return host.callsOf({"R_"});
    }

    cTabbedPageControl* tabs = nullptr;
    IPanel* pages[3] = {};
};

TEST_F(TabbedPageControl, ConstructionDefaults)
{
    EXPECT_EQ(tabs->getTabIndex(), 0);
    EXPECT_TRUE(tabs->isTabStop());
    EXPECT_EQ(tabs->getFlags(), WDG_PANEL_OUTLINE);
    EXPECT_EQ(tabs->getForegroundSchemeColor(), SC_NONE);
    EXPECT_EQ(tabs->getTabWidth(), 64);
    EXPECT_EQ(tabs->getCaptionHeight(), 20);
    Color text = tabs->getTextColor();
    Color active = tabs->getActiveTextColor();
    EXPECT_EQ((std::vector<int>{text.r, text.g, text.b, text.a}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_TRUE(tabs->getHoverTextColor().isEmpty());
    EXPECT_EQ((std::vector<int>{active.r, active.g, active.b, active.a}), (std::vector<int>{255, 255, 128, 255}));
    EXPECT_EQ(tabs->getTextSchemeColor(), SC_TEXT);
    EXPECT_EQ(tabs->getHoverTextSchemeColor(), SC_HOVER);
    EXPECT_EQ(tabs->getActiveTextSchemeColor(), SC_ACTIVE);
    EXPECT_TRUE(tabs->isTabStripShown());
    EXPECT_EQ(tabs->getTabCapacity(), 0);
    EXPECT_EQ(tabs->getCurrentPageIndex(), 0);
    ITabbedPageControl* side = tabs;
    // The three interfaces must lead to one and the same object, whichever of them a caller starts
    // from.
    EXPECT_EQ(side->getPageControl(), static_cast<IPageControl*>(tabs));
    EXPECT_EQ(side->getPanel(), static_cast<IPanel*>(tabs));
    EXPECT_EQ(side->getWidget(), static_cast<IWidget*>(static_cast<cWidget*>(tabs)));
    EXPECT_EQ(side->getPageControl()->getPanel(), side->getPanel());
    side->setTabWidth(90);
    side->setTabStripShown(false);
    side->setActiveTextSchemeColor(3);
    EXPECT_EQ(side->getTabWidth(), 90);
    EXPECT_FALSE(side->isTabStripShown());
    EXPECT_EQ(side->getActiveTextSchemeColor(), 3);

    // Sizes scale with the screen at creation: 64 * 1024 / 800 = 81.92 gives 82, and 20 * 768 /
    // 600 = 25.6 gives 26. Only the newly made control is used after this start, because the
    // fixture's one belongs to the earlier viewport.
    ASSERT_TRUE(start(1024, 768));
    ITabbedPageControl* scaled = g_viewport->createTabbedPageControl(0, 0, 100, 100);
    EXPECT_EQ(scaled->getTabWidth(), 82) << "sx(64) at 1024 wide";
    EXPECT_EQ(scaled->getPanel()->getCaptionHeight(), 26);
}

// Two arrays run parallel to the pages: one byte per tab for the hover flag and four for the fade.
// Sixteen tabs therefore ask for 16 and 64 bytes, and thirty-two for 32 and 128.
TEST_F(TabbedPageControl, ArraysGrowBySixteenKeepingTheirEntries)
{
    host.calls.clear();
    page("p0");
    EXPECT_EQ(tabs->getTabCapacity(), 16);
    EXPECT_THAT(host.callsOf({"Mem_AllocTagged(16,", "Mem_AllocTagged(64,"}),
                ElementsAre("Mem_AllocTagged(16,16,0,0)", "Mem_AllocTagged(64,16,0,0)"));
    for (int i = 1; i < 16; ++i)
        page(("p" + std::to_string(i)).c_str());
    EXPECT_EQ(tabs->getTabCapacity(), 16);
    // Tab 3 hovered and a quarter faded in.
    key(KEY_NONE, false, 10 + 3 * 64 + 30, 30);
    tabs->update(0.25f);
    ASSERT_TRUE(tabs->isTabHovered(3));

    host.calls.clear();
    page("p16");
    EXPECT_EQ(tabs->getPageCount(), 17);
    EXPECT_EQ(tabs->getTabCapacity(), 32);
    // Both new blocks are obtained before the two old ones are freed, so a failed request can
    // still leave the old arrays in place.
    EXPECT_THAT(host.callsOf({"Mem_AllocTagged(32,", "Mem_AllocTagged(128,", "Mem_FreeBlock"}),
                ElementsAre("Mem_AllocTagged(32,16,0,0)", "Mem_AllocTagged(128,16,0,0)", "Mem_FreeBlock()",
                            "Mem_FreeBlock()"));
    EXPECT_TRUE(tabs->isTabHovered(3));
    EXPECT_FLOAT_EQ(tabs->getTabFade(3), 0.25f);
    // The added half must start cleared, or new tabs would appear hovered or partly faded in.
    for (int i = 16; i < 32; ++i) {
        EXPECT_FALSE(tabs->isTabHovered(i)) << i;
        EXPECT_EQ(tabs->getTabFade(i), 0.0f) << i;
    }
    // Removing pages never shrinks the arrays; a page already held takes no tab.
    tabs->removePage(tabs->getPage(16));
    // Page 0 is already held, so after the removal the count stays at 16.
    tabs->addPage(tabs->getPage(0));
    EXPECT_EQ(tabs->getTabCapacity(), 32);
    EXPECT_EQ(tabs->getPageCount(), 16);
}

TEST_F(TabbedPageControl, NoMemoryForATabLeavesThePageOut)
{
    for (int i = 0; i < 16; ++i)
        page("p");
    // With 0 the first request fails; with 1 the first succeeds and the second fails. Either way
    // the control must keep its 16 pages and its old arrays.
    for (int left : {0, 1}) {
        SCOPED_TRACE(left);
        // Created before the limit is set, so that its own allocations do not use up the
        // allowance.
        IPanel* extra = g_viewport->createPanel(0, 0, 0, 10, 10);
        host.diagnostics.clear();
        host.allocationsLeft = left;  // the fade block, or both blocks, cannot be had
        tabs->addPage(extra);
        // Lifts the limit again; the page added at the end of the test needs the growth that
        // failed here.
        host.allocationsLeft = -1;
        EXPECT_EQ(tabs->getPageCount(), 16);
        EXPECT_EQ(tabs->getTabCapacity(), 16);
        EXPECT_EQ(host.diagnostics, "WDG: addPage failed, no memory for the tab\n");
    }
    // Hover, update and painting stay within the arrays.
    key(KEY_NONE, false, 10 + 15 * 64 + 1, 30);
    tabs->update(0.1f);
    g_viewport->runFrame(0.0f, 0.1f);
    page("p16");
    EXPECT_EQ(tabs->getPageCount(), 17);
}

TEST_F(TabbedPageControl, PointerOnTheLineBetweenTabsHoversBothAndTheFirstWins)
{
    addThree();
    // Starts on tab 1, so that a win for tab 0 shows as a change of page.
    tabs->setCurrentPageIndex(1);
    host.calls.clear();
    // Tab 0 ends at x 74 where tab 1 begins, and y 40 is the strip's lower edge. Both ends of a
    // tab count as inside, so two flags are set at once and the click has to pick one.
    key(KEY_NONE, false, 74, 40);
    EXPECT_TRUE(tabs->isTabHovered(0));
    EXPECT_TRUE(tabs->isTabHovered(1));
    EXPECT_FALSE(tabs->isTabHovered(2));
    key(KEY_MOUSE1, true, 74, 40);
    EXPECT_TRUE(key(KEY_MOUSE1, false, 74, 40));
    EXPECT_EQ(tabs->getCurrentPageIndex(), 0);
    EXPECT_TRUE(pages[0]->getWidget()->isVisible());
    EXPECT_FALSE(pages[1]->getWidget()->isVisible());
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre("S_PlayInterfaceSound(\"wdg/click2.wav\",1,1)"));
    EXPECT_THAT(signals, ElementsAre("178/7/0")) << "the signals come after the switch, with the user value";
}

TEST_F(TabbedPageControl, ClickOnTheCurrentTabOnlyPlaysAndFires)
{
    addThree();
    // With a transition mode set, an unwanted switch to the same page would show in the page's
    // show state or in the previous index, which is still -1 below.
    tabs->setTransitionMode(1);
    host.calls.clear();
    click(20, 25);
    EXPECT_EQ(tabs->getCurrentPageIndex(), 0);
    EXPECT_EQ(tabs->getPreviousPageIndex(), -1);
    EXPECT_EQ(static_cast<cPanel*>(pages[0])->getShowState(), cPanel::SHOWN);
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre("S_PlayInterfaceSound(\"wdg/click2.wav\",1,1)"));
    EXPECT_THAT(signals, ElementsAre("178/7/0"));
}

TEST_F(TabbedPageControl, ClicksAwayFromTheTabsDoNothing)
{
    addThree();
    pages[2]->getWidget()->setVisible(true);
    host.calls.clear();
    // In the page area below the strip, right of the last tab, and after tab 2 was hovered
    // and then removed.
    click(100, 100);
    // x 222 lies beyond the third tab, which ends at 202.
    click(10 + 3 * 64 + 20, 30);
    key(KEY_NONE, false, 10 + 2 * 64 + 5, 30);
    ASSERT_TRUE(tabs->isTabHovered(2));
    // The page goes while its tab is hovered. The click at the same spot must not act on the
    // leftover flag, because index 2 no longer has a page.
    tabs->removePage(pages[2]);
    key(KEY_MOUSE1, true, 10 + 2 * 64 + 5, 30);
    key(KEY_MOUSE1, false, 10 + 2 * 64 + 5, 30);
    EXPECT_THAT(signals, IsEmpty());
    EXPECT_THAT(host.callsOf({"S_"}), IsEmpty());
    EXPECT_EQ(tabs->getCurrentPageIndex(), 0);
    // Leaving the control clears every flag.
    key(KEY_NONE, false, 10, 30);
    ASSERT_TRUE(tabs->isTabHovered(0));
    key(KEY_NONE, false, 500, 500);
    EXPECT_FALSE(tabs->isTabHovered(0));
}

TEST_F(TabbedPageControl, HoverFadesFollowThePointer)
{
    addThree();
    tabs->setFadeSpeed(2.0f);
    key(KEY_NONE, false, 100, 30);  // tab 1
    // Fades change by speed times seconds: 2 * 0.3 = 0.6. The second update would reach 1.2 and is
    // held at 1.
    tabs->update(0.3f);
    EXPECT_FLOAT_EQ(tabs->getTabFade(1), 0.6f);
    EXPECT_EQ(tabs->getTabFade(0), 0.0f);
    tabs->update(0.3f);
    EXPECT_EQ(tabs->getTabFade(1), 1.0f) << "held at 1";
    key(KEY_NONE, false, 20, 30);  // tab 0
    // One update moves both tabs by 2 * 0.2 = 0.4, the left one down from 1 to 0.6 and the hovered
    // one up from 0 to 0.4.
    tabs->update(0.2f);
    EXPECT_FLOAT_EQ(tabs->getTabFade(1), 0.6f);
    EXPECT_FLOAT_EQ(tabs->getTabFade(0), 0.4f);
    tabs->update(0.5f);
    EXPECT_EQ(tabs->getTabFade(1), 0.0f) << "held at 0";
    EXPECT_EQ(tabs->getTabFade(0), 1.0f);
    // The panel's own update still runs after the tabs'.
    tabs->fadeOut();
    tabs->update(0.25f);
    // The panel's own alpha fades at the same speed: 1 - 2 * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(tabs->getAlpha(), 0.5f);
}

// One key event on a given starting state: handled is the expected return value, after the
// expected page index.
struct KeyCase {
    bool strip;
    int current;  // -1: after hideAllPages
    int key;
    bool down;
    bool handled;
    int after;
};

// A press of either arrow key is claimed while the strip is shown, whether or not there is a page
// to go to. A release is claimed only if it changes the page: there is no wrapping at either end,
// and from no page (-1) the right key leads to page 0 while the left one does nothing. With the
// strip hidden neither key is claimed.
TEST_F(TabbedPageControl, ArrowKeys)
{
    addThree();
    const KeyCase cases[] = {
        {true, 0, KEY_LEFT, true, true, 0},   {true, 0, KEY_RIGHT, true, true, 0},
        {true, 0, 'a', true, false, 0},       {true, 0, 'a', false, false, 0},
        {true, 0, KEY_RIGHT, false, true, 1}, {true, 2, KEY_RIGHT, false, false, 2},
        {true, 0, KEY_LEFT, false, false, 0}, {true, 2, KEY_LEFT, false, true, 1},
        {true, -1, KEY_RIGHT, false, true, 0}, {true, -1, KEY_LEFT, false, false, -1},
        {false, 0, KEY_RIGHT, false, false, 0}, {false, 0, KEY_RIGHT, true, false, 0},
        {false, 2, KEY_LEFT, false, false, 2},
    };
    host.calls.clear();
    for (const KeyCase& kc : cases) {
        SCOPED_TRACE(std::to_string(kc.key) + (kc.down ? " down" : " up") + " from " +
                     std::to_string(kc.current) + (kc.strip ? "" : ", strip hidden"));
        // The strip and the page are set anew for each case, because an earlier case may have
        // switched the page or hidden them all.
        tabs->setTabStripShown(kc.strip);
        if (kc.current < 0)
            tabs->hideAllPages();
        else
            tabs->setCurrentPageIndex(kc.current);
        bool handled = kc.down ? tabs->onKeyPressed(kc.key) : tabs->onKeyReleased(kc.key);
        EXPECT_EQ(handled, kc.handled);
        EXPECT_EQ(tabs->getCurrentPageIndex(), kc.after);
    }
    EXPECT_THAT(host.callsOf({"S_"}), IsEmpty()) << "the keys play no sound";

    // Through the dispatch, to the hovered control: the press is claimed, so the tab cursor
    // stays, and the release switches.
    tabs->setTabStripShown(true);
    tabs->setCurrentPageIndex(0);
    key(KEY_NONE, false, 200, 100);
    EXPECT_TRUE(key(KEY_RIGHT, true));
    EXPECT_EQ(g_viewport->getTabCursor(), -1);
    EXPECT_TRUE(key(KEY_RIGHT, false));
    EXPECT_EQ(tabs->getCurrentPageIndex(), 1);
}

TEST_F(TabbedPageControl, HiddenStrip)
{
    addThree();
    plainColours();
    tabs->setTabStripShown(false);
    // Clearing the flags takes away the outline flag the control is built with, so the outline
    // seen below cannot come from it.
    tabs->setFlags(0);
    host.calls.clear();
    // The two clicks land where tabs 0 and 1 would be; the second would switch the page if the
    // hidden strip still reacted.
    click(20, 30);
    click(100, 30);
    EXPECT_EQ(tabs->getCurrentPageIndex(), 0);
    EXPECT_FALSE(tabs->isTabHovered(1));
    EXPECT_THAT(signals, IsEmpty());
    EXPECT_THAT(host.callsOf({"S_"}), IsEmpty());
    // The strip takes the current page's background; the whole control is outlined even
    // without the outline flag.
    EXPECT_THAT(paintBackground(), ElementsAre("R_SetColor(1,0,0,1)", "R_DrawFill(10,20,300,20)",
                                               "R_SetColor(1,0,0,1)", "R_DrawFill(10,40,300,180)"));
    // The edges are one pixel thick and lie inside the control: the bottom at 20 + 200 - 1 = 219,
    // the right at 10 + 300 - 1 = 309.
    EXPECT_THAT(paintForeground(), ElementsAre("R_SetColor(1,1,1,1)", "R_DrawFill(10,20,300,1)",
                                               "R_DrawFill(10,20,1,200)", "R_DrawFill(10,219,300,1)",
                                               "R_DrawFill(309,20,1,200)"));
    tabs->hideAllPages();
    EXPECT_THAT(paintBackground(), IsEmpty()) << "no current page, no fill";
}

TEST_F(TabbedPageControl, NoPagesOutlinesTheAreaBelowTheStrip)
{
    plainColours();
    EXPECT_THAT(paintBackground(), IsEmpty());
    // The outline starts at y 40 and is 180 high, so the empty strip stays open above it.
    EXPECT_THAT(paintForeground(), ElementsAre("R_SetColor(1,1,1,1)", "R_DrawFill(10,40,300,1)",
                                               "R_DrawFill(10,40,1,180)", "R_DrawFill(10,219,300,1)",
                                               "R_DrawFill(309,40,1,180)"));
}

// A label is centred in its tab by its measured size. "~One", 32 wide, starts at 10 + (64 - 32) /
// 2 = 26, and "~Three", 48 wide, at 138 + 8 = 146; both are 10 high in a strip of 20, which gives
// y 25.
TEST_F(TabbedPageControl, StripPaintsFillsLabelsAndAnOpenCurrentTab)
{
    addThree();
    plainColours();
    tabs->setBorderColor(Color(255, 255, 0, 255));
    // The current tab is joined to its page, so the strip's lower edge has a gap from 74 to 138.
    // What remains is 64 pixels on the left and 310 - 138 = 172 on the right.
    tabs->setCurrentPageIndex(1);
    EXPECT_THAT(paintBackground(),
                ElementsAre("R_SetColor(1,0,0,1)", "R_DrawFill(10,20,64,20)", "R_SetColor(0,1,0,1)",
                            "R_DrawFill(74,20,64,20)", "R_SetColor(0,0,1,1)", "R_DrawFill(138,20,64,20)",
                            // the current page's own pass
                            "R_SetColor(0,1,0,1)", "R_DrawFill(10,40,300,180)"));
    // Labels centred in their tabs ("~One" is 32 x 10, "~Three" 48 x 10); the empty caption of
    // tab 1 draws none. Then the outline: left, bottom, right below the strip, the tabs' top,
    // a separator right of each tab, and the strip's lower edge on both sides of tab 1.
    EXPECT_THAT(paintForeground(),
                ElementsAre("R_MeasureString(\"~One\",0,0x5)", "R_SetColor(0,0,1,1)", "R_SetFontStyle(0)",
                            "R_DrawString(26,25,\"~One\",0x5,26,0)", "R_SetFontStyle(0)",
                            "R_MeasureString(\"~Three\",0,0x5)", "R_SetColor(0,0,1,1)", "R_SetFontStyle(0)",
                            "R_DrawString(146,25,\"~Three\",0x5,146,0)", "R_SetFontStyle(0)",
                            "R_SetColor(1,1,0,1)", "R_DrawFill(10,20,1,200)", "R_DrawFill(10,219,300,1)",
                            "R_DrawFill(309,40,1,180)", "R_DrawFill(10,20,192,1)", "R_DrawFill(74,20,1,20)",
                            "R_DrawFill(138,20,1,20)", "R_DrawFill(202,20,1,20)", "R_DrawFill(10,40,64,1)",
                            "R_DrawFill(138,40,172,1)"));

    // Current tab 0: no edge left of it; its label takes the active colour, halfway to the
    // hover colour while tab 0 is half faded in.
    tabs->setCurrentPageIndex(0);
    key(KEY_NONE, false, 20, 30);
    tabs->update(0.5f);
    std::vector<std::string> fg = paintForeground();
    // Half active green and half hover red, 127 / 255 each. A label takes five calls, so index 1
    // is the colour of tab 0's label and index 6, with tab 1 drawing none, that of tab 2.
    EXPECT_EQ(fg[1], "R_SetColor(0.498039,0.498039,0,1)");
    EXPECT_EQ(fg[6], "R_SetColor(0,0,1,1)");
    // With tab 0 current the edge runs from 74 to the control's right side: 310 - 74 = 236. The
    // left piece would have no length and must be left out, not drawn with width 0.
    EXPECT_EQ(fg.back(), "R_DrawFill(74,40,236,1)");
    EXPECT_EQ(std::count(fg.begin(), fg.end(), "R_DrawFill(10,40,0,1)"), 0);

    // Null pages take their width in the strip but get no fill or label.
    tabs->addPage(nullptr);
    // This page is already held, so only the null page counts and the total is 4.
    tabs->addPage(pages[2]);
    EXPECT_EQ(tabs->getPageCount(), 4);
    std::vector<std::string> bg = paintBackground();
    // The null page is tab 3, which starts at 10 + 3 * 64 = 202.
    EXPECT_EQ(std::count(bg.begin(), bg.end(), "R_DrawFill(202,20,64,20)"), 0);
}

TEST_F(TabbedPageControl, TabsWiderThanTheControlLeaveOutTheEdgeRightOfTheCurrentTab)
{
    // Three 128-pixel tabs on the 300-pixel control: right of the last tab nothing is left.
    addThree();
    plainColours();
    tabs->setTabWidth(128);
    tabs->setCurrentPageIndex(2);
    std::vector<std::string> fg = paintForeground();
    // The last tab ends at 10 + 3 * 128 = 394, past the control's right side at 310; a plain
    // subtraction would give the width -84 named here.
    EXPECT_EQ(std::count(fg.begin(), fg.end(), "R_DrawFill(394,40,-84,1)"), 0);
    EXPECT_EQ(fg.back(), "R_DrawFill(10,40,256,1)") << "the edge left of the current tab stays";
    // Ending exactly at the control's right edge, the edge right of it has no length either.
    tabs->setTabWidth(100);
    fg = paintForeground();
    EXPECT_EQ(std::count(fg.begin(), fg.end(), "R_DrawFill(310,40,0,1)"), 0);
}

TEST_F(TabbedPageControl, LabelsFollowTheSchemeAndTheFontSize)
{
    IPanel* p = page("Go");
    Font sized;
    sized.handle = 6;
    sized.sized = 1;
    sized.size = 20;
    // A font with its own size goes through the sized measuring and drawing calls. The label is 48
    // wide, so it starts at 10 + (64 - 48) / 2 = 18, and at 20 high it fills the strip from y 20.
    p->setFont(sized);
    Color text = g_viewport->getColorSchemeManager()->getColor(SC_ACTIVE);
    std::vector<std::string> fg = paintForeground();
    ASSERT_GE(fg.size(), 3u);
    // "~Go" at size 20 is 3 x 16 wide and 20 high.
    EXPECT_EQ(fg[0], "R_MeasureStringSized(\"~Go\",0,20,0x1000006)");
    char colour[64];
    // Built in the form the host logs colours, each channel divided by 255, so the check holds for
    // whatever colour the scheme has.
    std::snprintf(colour, sizeof colour, "R_SetColor(%g,%g,%g,%g)", text.r / 255.0, text.g / 255.0, text.b / 255.0,
                  text.a / 255.0);
    EXPECT_EQ(fg[1], colour) << "the current tab's label in the scheme's active colour";
    EXPECT_EQ(fg[3], "R_DrawStringSized(18,20,20,\"~Go\",0x1000006,18,0)");

    // A page without a font draws no label.
    p->setFont(Font());
    fg = paintForeground();
    EXPECT_EQ(std::count_if(fg.begin(), fg.end(), [](const std::string& c) { return c.find("String") != c.npos; }),
              0);
}

TEST_F(TabbedPageControl, TabCursorOutlinesTheControl)
{
    addThree();
    plainColours();
    tabs->setTabModeSchemeColor(SC_NONE);
    tabs->setTabModeColor(Color(0, 0, 255, 255));
    EXPECT_TRUE(key(KEY_TAB, true));
    ASSERT_EQ(g_viewport->getTabCursor(), tabs->getTabIndex());
    ASSERT_TRUE(tabs->isTabHighlighted());
    std::vector<std::string> fg = paintForeground();
    // The highlight is drawn last, so the tail of the list is a colour and four edges around the
    // whole control, strip included.
    EXPECT_THAT(std::vector<std::string>(fg.end() - 5, fg.end()),
                ElementsAre("R_SetColor(0,0,1,1)", "R_DrawFill(10,20,300,1)", "R_DrawFill(10,20,1,200)",
                            "R_DrawFill(10,219,300,1)", "R_DrawFill(309,20,1,200)"));
    // A pointer move over the control ends the highlight.
    key(KEY_NONE, false, 100, 100);
    fg = paintForeground();
    EXPECT_NE(fg.back(), "R_DrawFill(309,20,1,200)");
}

TEST_F(TabbedPageControl, NearlyTransparentDrawsNothing)
{
    addThree();
    tabs->fadeOut();
    tabs->update(0.9995f);
    // About 0.0005 of the alpha is left, under the threshold for drawing.
    ASSERT_LT(tabs->getEffectiveAlpha(), 0.001f);
    EXPECT_THAT(paintBackground(), IsEmpty());
    EXPECT_THAT(paintForeground(), IsEmpty());
}

// A global, since the signal's callback takes two ints and has no other way to reach the dialog.
IPanel* dialog;
// Destroys the dialog, and with it the control whose click is still being handled, so the click's
// code must not touch the control after the signals.
int closeDialog(int, int)
{
    g_viewport->destroyPanel(dialog);
    return 0;
}

TEST_F(TabbedPageControl, CallbackDestroyingItsDialog)
{
    // Under the sanitizers: a tab click whose callback destroys the dialog holding the control.
    dialog = g_viewport->createPanel(0, 0, 0, 400, 300);
    dialog->getWidget()->setParent(g_viewport->getWidget());
    ITabbedPageControl* inner = g_viewport->createTabbedPageControl(0, 0, 300, 200);
    inner->getWidget()->setParent(dialog->getWidget());
    IPanel* p = g_viewport->createPanel(0, 0, 20, 300, 180);
    p->getWidget()->setParent(inner->getWidget());
    inner->getPageControl()->addPage(p);
    inner->getPanel()->addActionSignal(g_viewport->createActionSignal(closeDialog));
    // Added after closeDialog to the same control. Once the first callback has destroyed that
    // control, the rest of its signals must be dropped.
    inner->getPanel()->addActionSignal(g_viewport->createActionSignal([](int, int) {
        ADD_FAILURE() << "signal of a destroyed control fired";
        return 1;
    }));
    tabs->getWidget()->setVisible(false);
    // Taken before the click, because casting the destroyed dialog afterwards would read freed
    // memory. Later the pointer serves only as a key to look up.
    cPanel* dialogPanel = dynamic_cast<cPanel*>(dialog);
    // Inside the inner control's first tab, which covers x 0 to 64 and y 0 to 20.
    click(20, 10);
    EXPECT_FALSE(g_viewport->registry().contains(dialogPanel));
    EXPECT_EQ(g_viewport->children().count(), 1) << "only the fixture's control is left";
    // A frame after the destruction would bring out any reference to the dialog still held by the
    // viewport.
    g_viewport->runFrame(0.0f, 0.1f);
}

}  // namespace
