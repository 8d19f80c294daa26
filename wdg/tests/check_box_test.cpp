/*
 * Tests the check box from its defaults through clicks, keys and painting to being destroyed by
 * its own callback. Input goes through the viewport, and a completed click changes the state,
 * plays a sound and then fires the signals, whose callback notes the state it sees. For painting,
 * a box is drawn on its own and the recorded host calls are compared with literal text or with the
 * calls that the drawing functions make when run directly. The signal list and the pointer to the
 * latest box are file-wide and reset before each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cCheckBox.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "input_fixture.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// Each fired signal as "event/value/checked state seen by the callback".
std::vector<std::string> signals;
// The box whose state record reads at the moment a signal fires. It follows the latest call of
// make, so with several boxes it points at the last one.
cCheckBox* watched;

int record(int event, int value)
{
    // -99 stands for "no box" and lies outside the states the tests store, which run from -1 to 2.
    signals.push_back(std::to_string(event) + "/" + std::to_string(value) + "/" +
                      std::to_string(watched ? watched->getChecked() : -99));
    return 1;
}

class CheckBox : public wdgtest::InputFixture {
protected:
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        signals.clear();
        // Keeps record from reading through a pointer that belongs to the previous test.
        watched = nullptr;
    }
    // Attaches record and then makes this box the watched one, so both refer to the same object in
    // tests with a single box.
    cCheckBox* make(int x, int y, int w, int h)
    {
        ICheckBox* box = g_viewport->createCheckBox(x, y, w, h);
        box->getWidget()->setParent(g_viewport->getWidget());
        box->getPanel()->addActionSignal(g_viewport->createActionSignal(record));
        watched = dynamic_cast<cCheckBox*>(box);
        return watched;
    }
    // A caption "Go" in font 5 with plain colours: text blue, hover red.
    static void caption(cCheckBox* box)
    {
        Font f;
        f.handle = 5;
        box->setFont(f);
        box->setText("Go");
        box->setTextSchemeColor(SC_NONE);
        box->setTextColor(Color(0, 0, 255, 255));
        box->setHoverTextSchemeColor(SC_NONE);
        box->setHoverTextColor(Color(255, 0, 0, 255));
    }
    // The host calls the drawing functions make for the given drawing, run here directly.
    template <class Draw>
    std::vector<std::string> callsOfDrawing(Draw draw)
    {
        // The calls recorded so far are set aside and put back at the end, so working out an
        // expectation does not disturb what the test itself has recorded.
        std::vector<std::string> saved;
        saved.swap(host.calls);
        draw();
        std::vector<std::string> made;
        made.swap(host.calls);
        host.calls = saved;
        return made;
    }
    // Paints this one box without running a frame, so its hover fade does not move. The recording
    // stays in place afterwards, and callers go on to filter it by other prefixes.
    std::vector<std::string> paint(cCheckBox* box)
    {
        host.calls.clear();
        box->paintBackground();
        box->paintForeground();
        return host.callsOf({"R_"});
    }
};

TEST_F(CheckBox, ConstructionDefaults)
{
    // Takes tab index 0 and registry place 0, which shows that both kinds of widget draw on the
    // same counter.
    g_viewport->createButton(0, 0, 10, 10);
    cCheckBox* box = make(0, 0, 100, 20);
    EXPECT_EQ(box->getTabIndex(), 1) << "takes the next index after the button's";
    EXPECT_TRUE(box->isTabStop());
    EXPECT_EQ(box->getHorizontalAlignment(), cLabel::ALIGN_LEFT);
    EXPECT_EQ(box->getVerticalAlignment(), 1);
    EXPECT_EQ(box->getPadding(), 4);
    EXPECT_EQ(box->getFlags(), WDG_PANEL_FRAME);
    EXPECT_EQ(box->getCloseButton(), nullptr);
    EXPECT_EQ(box->getBackgroundSchemeColor(), SC_BACKGROUND);
    EXPECT_EQ(box->getForegroundSchemeColor(), SC_FOREGROUND);
    EXPECT_EQ(box->getBackgroundColor().a, 255);
    EXPECT_EQ(box->getTextSchemeColor(), SC_TEXT);
    EXPECT_EQ(box->getHoverTextSchemeColor(), SC_HOVER);
    EXPECT_TRUE(box->getHoverTextColor().isEmpty());
    EXPECT_EQ(box->getChecked(), 0);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->isHighlighted());
    EXPECT_FALSE(box->isPressed());
    EXPECT_EQ(box->getBoxSize(), 20.0f);
    // The casts matter: with several bases, the interface part of an object may have another
    // address than the object itself.
    EXPECT_EQ(box->getLabel(), static_cast<ILabel*>(box));
    EXPECT_EQ(box->getPanel(), static_cast<IPanel*>(box));
    EXPECT_EQ(g_viewport->registry().get(1), static_cast<cPanel*>(box));

    // Starts again at another size to see the scaled defaults: 20 x 1.28 = 25.6 gives 26, and 4 x
    // 1.28 = 5.12 gives 5. The earlier box is not used after this.
    ASSERT_TRUE(start(1024, 768));
    ICheckBox* scaled = g_viewport->createCheckBox(0, 0, 100, 20);
    EXPECT_EQ(dynamic_cast<cCheckBox*>(scaled)->getBoxSize(), 26.0f) << "sy(20) at 768 high";
    EXPECT_EQ(dynamic_cast<cCheckBox*>(scaled)->getPadding(), 5);
}

TEST_F(CheckBox, ClickTogglesPlaysAndThenFires)
{
    cCheckBox* box = make(10, 10, 100, 20);
    box->setUserValue(7);
    // A panel later in the registry under the same spot: the check box ends the press's walk.
    cPanel* below = dynamic_cast<cPanel*>(g_viewport->createPanel(0, 0, 0, 200, 200));
    below->setParent(g_viewport->getWidget());

    key(KEY_NONE, false, 20, 20);
    EXPECT_TRUE(box->isHighlighted());
    EXPECT_TRUE(key(KEY_MOUSE1, true, 20, 20));
    EXPECT_TRUE(box->isPressed());
    EXPECT_FALSE(below->isMouse1Held());
    EXPECT_TRUE(key(KEY_MOUSE1, false, 20, 20));
    EXPECT_FALSE(box->isPressed());
    // The state changes on the release; the press only marks the box as pressed.
    EXPECT_EQ(box->getChecked(), 1);
    click(20, 20);
    EXPECT_EQ(box->getChecked(), 0);
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre("S_PlayInterfaceSound(\"wdg/click1.wav\",1,1)",
                                                  "S_PlayInterfaceSound(\"wdg/click1.wav\",1,1)"));
    // The callbacks already see the new state.
    EXPECT_THAT(signals, ElementsAre("178/7/1", "178/7/0"));
}

TEST_F(CheckBox, AnyStateOtherThanZeroClicksToZero)
{
    struct Case {
        int stored;
        bool markDrawn;
        int afterClick;
    };
    // Stored values are kept as given. Only exactly 1 draws the mark, and a click gives 1 from 0
    // and 0 from the other values, so 2 and -1 end at 0 without having shown a mark.
    const Case cases[] = {{0, false, 1}, {1, true, 0}, {2, false, 0}, {-1, false, 0}};
    // Corner coordinates, not a size: the 20-pixel box at 10, 10 ends at 30, 30.
    std::vector<std::string> mark = callsOfDrawing([] { drawTexturedRectInternal(19, 10, 10, 30, 30); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        cCheckBox* box = make(10, 10, 100, 20);
        box->setChecked(c.stored);
        EXPECT_EQ(box->getChecked(), c.stored);
        std::vector<std::string> drawn = paint(box);
        // Looking for the first call of the mark is enough, since its texture coordinates and
        // position set it apart from the frame's pieces.
        bool hasMark = std::find(drawn.begin(), drawn.end(), mark[0]) != drawn.end();
        EXPECT_EQ(hasMark, c.markDrawn);
        click(20, 20);
        EXPECT_EQ(box->getChecked(), c.afterClick);
        // The next box goes to the same place; a leftover one earlier in the registry would take
        // its click.
        g_viewport->destroyPanel(box);
    }
}

TEST_F(CheckBox, DisabledIgnoresThePointerAndDimsItsCaption)
{
    cCheckBox* box = make(10, 10, 100, 20);
    caption(box);
    box->setEnabled(false);
    cPanel* below = dynamic_cast<cPanel*>(g_viewport->createPanel(0, 0, 0, 200, 200));
    below->setParent(g_viewport->getWidget());

    key(KEY_NONE, false, 20, 20);
    EXPECT_FALSE(box->isHighlighted());
    EXPECT_FALSE(key(KEY_MOUSE1, true, 20, 20)) << "the walk goes on to the panel below";
    EXPECT_TRUE(below->isMouse1Held());
    EXPECT_FALSE(box->isPressed());
    // Painted while the mouse button is still down, when an enabled box would show its pressed
    // fill.
    paint(box);
    EXPECT_THAT(host.callsOf({"R_DrawFill"}), IsEmpty()) << "no fill while held";
    key(KEY_MOUSE1, false, 20, 20);
    EXPECT_EQ(box->getChecked(), 0);
    EXPECT_THAT(host.callsOf({"S_"}), IsEmpty());
    EXPECT_THAT(signals, IsEmpty());

    // Halved text colour; no focus outline even with the tab cursor on it.
    box->setEnabled(true);
    key(KEY_TAB, true);
    // Selecting by Tab also lights the box; this takes the light away again and leaves the tab
    // cursor on it.
    box->setHighlighted(false);
    paint(box);
    // One fill for each edge of the outline. The box's frame comes from the atlas and adds no
    // fills.
    EXPECT_EQ(host.callsOf({"R_DrawFill"}).size(), 4u) << "the outline while enabled";
    box->setEnabled(false);
    paint(box);
    // The caption is drawn first, so the first colour set is the text's: blue 255 is halved to
    // 127, and 127 / 255 = 0.498039.
    EXPECT_EQ(host.callsOf({"R_SetColor"})[0], "R_SetColor(0,0,0.498039,1)");
    EXPECT_THAT(host.callsOf({"R_DrawFill"}), IsEmpty());
}

TEST_F(CheckBox, DrawsCaptionBoxMarkAndFocusOutline)
{
    cCheckBox* box = make(10, 20, 120, 20);
    caption(box);
    box->setBorderSchemeColor(SC_NONE);
    box->setBorderColor(Color(0, 255, 0, 255));
    box->setForegroundSchemeColor(SC_NONE);
    box->setForegroundColor(Color(255, 255, 0, 255));
    box->setTabModeSchemeColor(SC_NONE);
    box->setTabModeColor(Color(0, 255, 255, 255));
    box->setChecked(1);
    key(KEY_TAB, true);  // the tab cursor selects it and lights it
    ASSERT_TRUE(box->isTabHighlighted());
    box->setHighlighted(false);
    g_viewport->runFrame(0.0f, 1.0f);  // the hover fade the selection raised drops back to 0

    // Spells out the painting order: caption, frame, mark, outline. The frame, mark and outline
    // calls take corners, while the text call takes a position and a width. Each part has its own
    // colour, so a mixed-up colour pair shows.
    std::vector<std::string> expected = callsOfDrawing([] {
        Font f;
        f.handle = 5;
        setDrawColor(Color(0, 0, 255, 255), 1.0f);  // text colour, hover fade 0
        // textW = 120 - 3 * 4 - 20; centred: 20 + (20 - 10) / 2; x = 10 + 20 + 2 * 4.
        measureStringInBox(f, 88.0f, "~Go", nullptr, nullptr);
        drawStringInBox(f, 38.0f, 25.0f, 88.0f, "~Go", 0, -1);
        setDrawColor(Color(0, 255, 0, 255), 1.0f);
        drawFrame(10, 20, 30, 40);
        setDrawColor(Color(255, 255, 0, 255), 1.0f);
        drawTexturedRectInternal(19, 10, 20, 30, 40);
        setDrawColor(Color(0, 255, 255, 255), 1.0f);
        drawOutline(10, 20, 130, 40);
    });
    EXPECT_THAT(paint(box), ElementsAreArray(expected));

    // Pressed: the background pair fills the box; the caption does not move.
    box->setPressed(true);
    box->setBackgroundSchemeColor(SC_NONE);
    // The fill comes before everything else, so the remaining calls must equal the unpressed list
    // exactly, including the caption's position.
    std::vector<std::string> drawn = paint(box);
    EXPECT_EQ(drawn[0], "R_SetColor(1,1,1,1)");
    EXPECT_EQ(drawn[1], "R_DrawFill(10,20,20,20)");
    EXPECT_THAT(std::vector<std::string>(drawn.begin() + 2, drawn.end()), ElementsAreArray(expected));
}

TEST_F(CheckBox, LargerBoxAndOutlineInsteadOfFrame)
{
    cCheckBox* box = make(10, 20, 120, 20);
    caption(box);
    box->setBoxSize(30.0f);
    // Replaces the default frame, so the border is made of plain fills instead of atlas pictures.
    box->setFlags(WDG_PANEL_OUTLINE);
    box->setVerticalAlignment(0);
    box->setPressed(true);
    std::vector<std::string> drawn = paint(box);
    // 30 high, centred on the middle: 5 above and below the 20-pixel panel.
    EXPECT_EQ(drawn[1], "R_DrawFill(10,15,30,30)");
    EXPECT_THAT(host.callsOf({"R_DrawStringInBox"}),
                ElementsAre("R_DrawStringInBox(48,24,78,\"~Go\",0,-1,0x5,48,0)"))
        << "x = 10 + 30 + 2 * 4, top-aligned at 20 + 4, width 120 - 12 - 30";
    EXPECT_THAT(host.callsOf({"R_DrawImageQuad"}), IsEmpty()) << "no atlas frame";
    // The outline lies one pixel outside the box, which spans 10, 15 to 40, 45.
    std::vector<std::string> outline = callsOfDrawing([] { drawOutline(9, 14, 41, 46); });
    std::vector<std::string> fills = host.callsOf({"R_DrawFill"});
    // The first fill is the pressed background, already checked above; the rest must be the
    // outline's.
    EXPECT_THAT(std::vector<std::string>(fills.begin() + 1, fills.end()), ElementsAreArray(outline));

    box->setVerticalAlignment(2);
    paint(box);
    EXPECT_THAT(host.callsOf({"R_DrawStringInBox"}), ElementsAre(testing::StartsWith("R_DrawStringInBox(48,26,")))
        << "bottom-aligned: 20 + 20 - 10 - 4";
}

TEST_F(CheckBox, HoverFadeBlendsTheCaption)
{
    cCheckBox* box = make(10, 20, 120, 20);
    caption(box);
    box->setFadeSpeed(2.0f);
    key(KEY_NONE, false, 15, 25);
    // Speed 2.0 for 0.25 s raises the fade to 0.5, halfway from blue to red, hence 127 / 255 in
    // both channels below.
    g_viewport->runFrame(0.0f, 0.25f);
    EXPECT_FLOAT_EQ(box->getHoverFade(), 0.5f);
    paint(box);
    EXPECT_EQ(host.callsOf({"R_SetColor"})[0], "R_SetColor(0.498039,0,0.498039,1)");
    g_viewport->runFrame(0.0f, 1.0f);
    // 0.5 + 2.0 would overshoot; the fade stops at exactly 1.
    EXPECT_EQ(box->getHoverFade(), 1.0f);
    key(KEY_NONE, false, 500, 500);
    EXPECT_FALSE(box->isHighlighted());
    g_viewport->runFrame(0.0f, 0.25f);
    EXPECT_FLOAT_EQ(box->getHoverFade(), 0.5f);

    // An empty hover colour leaves the text colour alone.
    box->setHoverTextColor(Color());
    // The fade is still 0.5 here, so the pure blue comes from the empty hover colour and not from
    // a finished fade.
    paint(box);
    EXPECT_EQ(host.callsOf({"R_SetColor"})[0], "R_SetColor(0,0,1,1)");
}

TEST_F(CheckBox, EnterThroughTheTabCursor)
{
    cCheckBox* box = make(10, 20, 120, 20);
    box->setUserValue(3);
    key(KEY_TAB, true);
    EXPECT_TRUE(key(KEY_ENTER, true));
    EXPECT_TRUE(box->isPressed());
    paint(box);
    EXPECT_THAT(host.callsOf({"R_DrawFill"}), testing::Contains("R_DrawFill(10,20,20,20)"));
    // Like the mouse, Enter acts on the release: between the two halves the box is pressed but its
    // state is unchanged.
    EXPECT_EQ(box->getChecked(), 0);
    EXPECT_TRUE(key(KEY_ENTER, false));
    EXPECT_FALSE(box->isPressed());
    EXPECT_EQ(box->getChecked(), 1);
    // Enter reports the same event number as a mouse click, so a callback needs no separate case
    // for it.
    EXPECT_THAT(signals, ElementsAre("178/3/1"));
}

TEST_F(CheckBox, NearlyTransparentDrawsNothingNotEvenChildren)
{
    cCheckBox* box = make(10, 20, 120, 20);
    caption(box);
    // Pressed, checked and with a framed child, the box has plenty to draw if the cut-off fails.
    box->setPressed(true);
    box->setChecked(1);
    IPanel* child = g_viewport->createPanel(WDG_PANEL_FRAME, 0, 0, 5, 5);
    child->getWidget()->setParent(box->getWidget());
    box->fadeOut();
    box->update(0.9995f);
    // The two asserts hold alpha strictly between 0 and 0.001, so the test is about the threshold
    // and not about a box that is fully faded out.
    ASSERT_LT(box->getEffectiveAlpha(), 0.001f);
    ASSERT_GT(box->getEffectiveAlpha(), 0.0f);
    EXPECT_THAT(paint(box), IsEmpty());
}

IPanel* dialog;
int closeDialog(int, int)
{
    // Destroying the dialog takes the check box with it while that box is still firing its
    // signals.
    g_viewport->destroyPanel(dialog);
    return 0;
}

TEST_F(CheckBox, CallbackDestroyingItsDialog)
{
    // By a click and by Enter on the tab target, under the sanitizers.
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        dialog = g_viewport->createPanel(0, 0, 0, 200, 100);
        dialog->getWidget()->setParent(g_viewport->getWidget());
        ICheckBox* box = g_viewport->createCheckBox(10, 10, 100, 20);
        box->getWidget()->setParent(dialog->getWidget());
        box->getPanel()->addActionSignal(g_viewport->createActionSignal(closeDialog));
        // The box's signals are walked in order, and the first one destroys the box, so the walk
        // has to stop before reaching this one.
        box->getPanel()->addActionSignal(g_viewport->createActionSignal([](int, int) {
            ADD_FAILURE() << "signal of a destroyed check box fired";
            return 1;
        }));
        if (byKey) {
            key(KEY_TAB, true);
            key(KEY_ENTER, true);
            EXPECT_TRUE(key(KEY_ENTER, false));
        } else {
            click(20, 20);
        }
        EXPECT_EQ(g_viewport->registry().count(), 0);
        EXPECT_EQ(g_viewport->children().count(), 0);
        // One more frame would run into a leftover pointer to the destroyed box, for instance as
        // the tab target.
        g_viewport->runFrame(0.0f, 0.1f);
    }
}

}  // namespace
