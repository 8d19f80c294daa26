/*
 * Drives a scroll bar with pointer moves, clicks, keys, frames and direct paint calls, and checks
 * the stored value, what the target panel was told, the sounds played and the pictures drawn. The
 * make helper puts a bar under the viewport's widget and hangs a logging Target on it, while the
 * two paint helpers run one pass on an emptied call log. The same geometry runs through the tests:
 * an arrow takes 16 pixels at either end, the track lies between them, and the thumb's travel,
 * called room, is the track length minus the thumb length.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "atlas_quads.h"
#include "cScrollBar.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "input_fixture.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A panel that logs what its scroll bars tell it.
class Target : public cPanel {
public:
    Target() : cPanel(0, 0, 0, 10, 10) {}
    // Writes one entry per notification, such as "bar 0.75". The sender is compared with the bar
    // stored in from, so a call that passes some other pointer shows up as "other" and fails the
    // expectations.
    void onScrollBarChanged(IScrollBar* bar, float value) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s %g", bar == from ? "bar" : "other", value);
        told.push_back(text);
    }
    // Filled in by make before the bar gets its target; compared by address and not dereferenced
    // here.
    IScrollBar* from = nullptr;
    std::vector<std::string> told;
};

using wdgtest::pictures;

class ScrollBar : public wdgtest::InputFixture {
protected:
    // Creates the bar through the viewport's interface and casts it down, because the tests also
    // read state such as hover, fades and dragging. Without withTarget the fixture's target member
    // keeps its old value and the bar has no target.
    cScrollBar* make(int type, int x, int y, int w, int h, bool withTarget = true)
    {
        IScrollBar* bar = g_viewport->createScrollBar(type, x, y, w, h);
        bar->getWidget()->setParent(g_viewport->getWidget());
        if (withTarget) {
            target = new Target;
            target->from = bar;
            bar->setTarget(target);
        }
        return dynamic_cast<cScrollBar*>(bar);
    }
    // The log is emptied first, so the returned list holds this pass alone. An entry reads
    // picture:left,top,right,bottom, with colour changes kept between them as SetColor(...).
    std::vector<std::string> background(cScrollBar* bar)
    {
        host.calls.clear();
        bar->paintBackground();
        return pictures(host.calls);
    }
    // Works like background, for the glyphs on the arrows and the thumb. It empties the log too,
    // so anything wanted from an earlier pass has to be copied before this call.
    std::vector<std::string> foreground(cScrollBar* bar)
    {
        host.calls.clear();
        bar->paintForeground();
        return pictures(host.calls);
    }
    Target* target = nullptr;
};

const std::string click1 = "S_PlayInterfaceSound(\"wdg/click1.wav\",1,1)";

TEST_F(ScrollBar, ConstructionByType)
{
    struct Case {
        int type, w, h;
        float thumb;
    };
    // The first thumb length is the bar's length minus both arrows: 100 - 32 = 68. It is not held
    // at zero, so a bar of 20 gives 20 - 32 = -12.
    const Case cases[] = {{WDG_SB_VERTICAL, 16, 100, 68.0f}, {WDG_SB_HORIZONTAL, 100, 16, 68.0f},
                          {WDG_SB_HORIZONTAL, 20, 16, -12.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        cScrollBar* bar = make(c.type, 0, 0, c.w, c.h, false);
        EXPECT_EQ(bar->getType(), c.type);
        EXPECT_EQ(bar->getValue(), 0.0f);
        EXPECT_EQ(bar->getStep(), 1.0f);
        EXPECT_EQ(bar->getThumbLength(), c.thumb);
        EXPECT_EQ(bar->getTarget(), nullptr);
        EXPECT_EQ(bar->getFlags(), WDG_PANEL_TRACK_MOUSE);
        EXPECT_FALSE(bar->isTabStop());
        EXPECT_EQ(bar->getBackgroundSchemeColor(), SC_BACKGROUND);
        EXPECT_EQ(bar->getBackgroundColor().a, 255);
        EXPECT_EQ(bar->getForegroundSchemeColor(), SC_FOREGROUND);
        EXPECT_EQ(bar->getHoverSchemeColor(), SC_NONE);
        EXPECT_TRUE(bar->getHoverColor().isEmpty());
    }
    EXPECT_THAT(host.errors, IsEmpty());

    // Both at once is refused, yet the bar is made and registered, with defined values.
    IScrollBar* both = g_viewport->createScrollBar(WDG_SB_BOTH, 0, 0, 16, 100);
    // An assertion that stops the test, since the pointer is dereferenced from here on.
    ASSERT_NE(both, nullptr);
    EXPECT_THAT(host.errors, ElementsAre("cScrollBar: WDG_SB_BOTH illegal in constructor"));
    EXPECT_THAT(host.callsOf({"Com_"}), ElementsAre(testing::StartsWith("Com_ReportError(0,")));
    EXPECT_TRUE(g_viewport->registry().contains(dynamic_cast<cPanel*>(both)));
    EXPECT_EQ(both->getValue(), 0.0f);
    EXPECT_EQ(both->getStep(), 1.0f);
    EXPECT_EQ(both->getTarget(), nullptr);
    both->getWidget()->setParent(g_viewport->getWidget());
    g_viewport->runFrame(0.0f, 0.1f);
    // On a 16 x 100 bar the second arrow covers y 84 to 100, so y 95 hits it. One step of 1 takes
    // the value from 0 to 1.
    click(8, 95);
    EXPECT_EQ(both->getValue(), 1.0f) << "steps as a vertical bar";

    // A bar is told to no panel that is not the toolkit's.
    both->setTarget(nullptr);
    EXPECT_EQ(both->getTarget(), nullptr);
}

TEST_F(ScrollBar, ArrowClicksStepAndTellTheTarget)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    click(8, 95);  // the second arrow
    EXPECT_EQ(bar->getValue(), 1.0f);
    EXPECT_THAT(sounds(), ElementsAre(click1));
    EXPECT_THAT(target->told, ElementsAre("bar 1"));
    // The sound list keeps growing through a test, so finding the same single entry after this
    // second click shows that a step without effect is silent.
    click(8, 95);
    EXPECT_THAT(sounds(), ElementsAre(click1)) << "already at the end: nothing at all";
    EXPECT_THAT(target->told, ElementsAre("bar 1"));

    // With the smaller step the click on the first arrow goes from 1 to 1 - 0.25 = 0.75.
    bar->setStep(0.25f);
    click(8, 3);  // the first arrow
    EXPECT_EQ(bar->getValue(), 0.75f);
    EXPECT_THAT(target->told, ElementsAre("bar 1", "bar 0.75"));
    EXPECT_FALSE(bar->isFirstArrowPressed()) << "released";

    // The track between the arrows does not page.
    click(8, 50);
    EXPECT_EQ(bar->getValue(), 0.75f);
    EXPECT_EQ(target->told.size(), 2u);
}

// A step is held only at the limit it moves towards: 0.9 + 0.25 becomes 1 and 0.1 - 0.25 becomes
// 0, but 1.5 going down gives 1.25 and -0.5 going up gives -0.25, both still out of range. A value
// already at or past the limit ahead stays as it is, and so does any value when the step is zero
// or negative.
TEST_F(ScrollBar, SteppingLimits)
{
    struct Case {
        float step, value;
        bool towardsEnd;
        float result;
        bool moved;
    };
    const Case cases[] = {
        {0.25f, 0.9f, true, 1.0f, true},    {0.25f, 0.1f, false, 0.0f, true},
        {0.25f, 1.5f, true, 1.5f, false},   {0.25f, 1.5f, false, 1.25f, true},
        {0.25f, 1.0f, true, 1.0f, false},   {0.25f, 0.0f, false, 0.0f, false},
        {0.0f, 0.5f, true, 0.5f, false},    {-0.25f, 0.5f, false, 0.5f, false},
        {0.25f, -0.5f, true, -0.25f, true},
    };
    cScrollBar* bar = make(WDG_SB_HORIZONTAL, 0, 0, 100, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.value << " " << c.towardsEnd);
        // Both logs are emptied per case, so the counts below are 0 or 1. Sound and notification
        // come together, and only when the value really moved.
        host.calls.clear();
        target->told.clear();
        bar->setStep(c.step);
        bar->setValue(c.value);
        EXPECT_EQ(bar->getValue(), c.value) << "stored as given";
        EXPECT_THAT(target->told, IsEmpty()) << "setValue tells nobody";
        bar->stepValue(c.towardsEnd);
        EXPECT_EQ(bar->getValue(), c.result);
        EXPECT_EQ(sounds().size(), c.moved ? 1u : 0u);
        EXPECT_EQ(target->told.size(), c.moved ? 1u : 0u);
    }
}

TEST_F(ScrollBar, StepKeys)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    bar->setStep(0.5f);
    // The press is claimed but changes nothing; the step is made on release, forward towards 1 and
    // back towards 0.
    EXPECT_TRUE(bar->onKeyPressed(KEY_SCROLL_FORWARD));
    EXPECT_TRUE(bar->onKeyPressed(KEY_SCROLL_BACK));
    EXPECT_EQ(bar->getValue(), 0.0f) << "presses do not step";
    EXPECT_TRUE(bar->onKeyReleased(KEY_SCROLL_FORWARD));
    EXPECT_EQ(bar->getValue(), 0.5f);
    EXPECT_TRUE(bar->onKeyReleased(KEY_SCROLL_BACK));
    EXPECT_EQ(bar->getValue(), 0.0f);
    EXPECT_TRUE(bar->onKeyReleased(KEY_SCROLL_BACK)) << "claimed even when there is no step to make";
    EXPECT_FALSE(bar->onKeyPressed(KEY_ENTER));
    EXPECT_FALSE(bar->onKeyReleased(KEY_ENTER));
    // Two entries for three releases: the last one was claimed at value 0 but had no step to
    // report.
    EXPECT_THAT(target->told, ElementsAre("bar 0.5", "bar 0"));

    // Through the viewport: the bar under the pointer gets them.
    key(KEY_NONE, false, 8, 50);
    EXPECT_TRUE(key(KEY_SCROLL_FORWARD, true, 8, 50));
    EXPECT_TRUE(key(KEY_SCROLL_FORWARD, false, 8, 50));
    EXPECT_EQ(bar->getValue(), 0.5f);
}

// The edges belong to the parts on both ends, so neighbours overlap on a shared line: at (36, 46)
// the first arrow and the thumb are hovered together. One pixel beyond, as at y 67 or x 37,
// nothing is.
TEST_F(ScrollBar, HoverFollowsThePointerEvenOutside)
{
    struct Case {
        int x, y;
        bool first, second, thumb;
    };
    // Vertical 16 x 100 at (20, 30) with a 20-pixel thumb at the start: thumb 46..66.
    const Case cases[] = {
        {28, 40, true, false, false},   {20, 30, true, false, false},   {36, 46, true, false, true},
        {28, 60, false, false, true},   {28, 66, false, false, true},  {28, 67, false, false, false},
        {28, 114, false, true, false},  {36, 130, false, true, false}, {28, 131, false, false, false},
        {37, 120, false, false, false}, {19, 40, false, false, false},
    };
    // From y 30 the first arrow covers 30 to 46, the thumb 46 to 66 and the second arrow 114 to
    // 130, across x 20 to 36.
    cScrollBar* bar = make(WDG_SB_VERTICAL, 20, 30, 16, 100);
    bar->setThumbLength(20.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        key(KEY_NONE, false, c.x, c.y);
        EXPECT_EQ(bar->isFirstArrowHovered(), c.first);
        EXPECT_EQ(bar->isSecondArrowHovered(), c.second);
        EXPECT_EQ(bar->isThumbHovered(), c.thumb);
    }
    key(KEY_NONE, false, 28, 40);
    // Called directly, without a pointer move, to show that leaving clears the hover flag by
    // itself.
    bar->onMouseLeft();
    EXPECT_FALSE(bar->isFirstArrowHovered());

    // Hover amounts fade at the panel's fade speed and stay within 0..1.
    key(KEY_NONE, false, 28, 46);  // the edge shared by the first arrow and the thumb
    // At speed 4 a frame of 0.125 seconds changes a fade by 4 * 0.125 = 0.5. The next frame of a
    // full second would add 4 and is held at 1.
    bar->setFadeSpeed(4.0f);
    g_viewport->runFrame(0.0f, 0.125f);
    EXPECT_EQ(bar->getFirstArrowFade(), 0.5f);
    EXPECT_EQ(bar->getThumbFade(), 0.5f);
    g_viewport->runFrame(0.0f, 1.0f);
    EXPECT_EQ(bar->getFirstArrowFade(), 1.0f);
    key(KEY_NONE, false, 28, 60);
    // The pointer is now on the thumb alone, so the first arrow falls from 1 to 0.5 while the
    // thumb, still hovered, stays at 1.
    g_viewport->runFrame(0.0f, 0.125f);
    EXPECT_EQ(bar->getFirstArrowFade(), 0.5f);
    EXPECT_EQ(bar->getThumbFade(), 1.0f);
    EXPECT_EQ(bar->getSecondArrowFade(), 0.0f);
}

TEST_F(ScrollBar, DraggingTheThumb)
{
    // Vertical 16 x 100 at (0, 0), thumb 20 long: track 16..84, room 48; the thumb starts at 16.
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    bar->setThumbLength(20.0f);
    key(KEY_NONE, false, 8, 20);
    // Pressed at y 20, inside the thumb's 16 to 36. The drag is measured from this point along the
    // bar's long axis.
    key(KEY_MOUSE1, true, 8, 20);
    EXPECT_TRUE(bar->isDragging());
    key(KEY_NONE, false, 30, 44);  // 24 pixels down, sideways off the bar: half way
    // 24 pixels of the 48 available give 0.5; the sideways distance does not count.
    EXPECT_EQ(bar->getValue(), 0.5f);
    key(KEY_NONE, false, 8, 500);
    EXPECT_EQ(bar->getValue(), 1.0f);
    key(KEY_NONE, false, 8, -500);
    EXPECT_EQ(bar->getValue(), 0.0f);
    // Coming back from far outside gives 0.5 again, because the value follows the distance from
    // the press and not the sum of the clamped moves.
    key(KEY_NONE, false, 8, 44);
    // A change of no more than 0.001 tells nobody and keeps the value.
    bar->setValue(0.5004f);
    // The pointer still stands for 0.5, which is 0.0004 away from the stored 0.5004, so the drag
    // leaves the value alone and the list below gains no fifth entry.
    key(KEY_NONE, false, 8, 44);
    EXPECT_EQ(bar->getValue(), 0.5004f);
    EXPECT_THAT(target->told, ElementsAre("bar 0.5", "bar 1", "bar 0", "bar 0.5"));

    // Released over the second arrow: the drag ends and the arrow does not step.
    key(KEY_NONE, false, 8, 95);
    // The move before this release went 75 pixels from the press, past the room of 48, which gave
    // 1 and the fifth notification. The release itself must add nothing.
    key(KEY_MOUSE1, false, 8, 95);
    EXPECT_FALSE(bar->isDragging());
    EXPECT_EQ(target->told.size(), 5u);
    EXPECT_EQ(bar->getValue(), 1.0f) << "the move onto the arrow dragged the thumb to the end";
    EXPECT_FALSE(bar->isSecondArrowPressed()) << "pressed on the thumb, not on the arrow";
    EXPECT_THAT(sounds(), IsEmpty()) << "dragging is silent";

    // Moves without the button held drag nothing.
    key(KEY_NONE, false, 8, 30);
    EXPECT_EQ(bar->getValue(), 1.0f);
}

// A drag has to end even when the release is not a click on the bar. Otherwise the next press and
// move would still carry the thumb along.
TEST_F(ScrollBar, ReleaseOutsideTheBarEndsTheDrag)
{
    cScrollBar* bar = make(WDG_SB_HORIZONTAL, 0, 0, 100, 16);
    bar->setThumbLength(20.0f);  // track 16..84, room 48, the thumb at 16
    bar->setStep(0.25f);
    key(KEY_NONE, false, 20, 8);
    key(KEY_MOUSE1, true, 20, 8);
    // 24 pixels to the right out of a room of 48 give 0.5, the same sum as for a vertical bar.
    key(KEY_NONE, false, 44, 8);
    EXPECT_EQ(bar->getValue(), 0.5f);
    key(KEY_MOUSE1, false, 44, 300);  // released below the bar: no click
    EXPECT_FALSE(bar->isDragging());

    // A press on the second arrow and a small move leave the thumb where it is; the click
    // that follows steps the arrow.
    key(KEY_NONE, false, 90, 8);
    // At value 0.5 the thumb covers 40 to 60, so x 90 lies on the second arrow (84 to 100) and
    // this press starts no drag.
    key(KEY_MOUSE1, true, 90, 8);
    key(KEY_NONE, false, 92, 8);
    EXPECT_EQ(bar->getValue(), 0.5f);
    key(KEY_MOUSE1, false, 92, 8);
    EXPECT_EQ(bar->getValue(), 0.75f);
    // One sound for two changes of value: the drag was silent and the arrow's step was not.
    EXPECT_THAT(sounds(), ElementsAre(click1));
    EXPECT_THAT(target->told, ElementsAre("bar 0.5", "bar 0.75"));
}

// With a thumb as long as the track the room is zero and there is nothing to divide by. The sign
// of the movement decides instead: one pixel down gives 1, one pixel above the press point gives
// 0, and no movement keeps the value.
TEST_F(ScrollBar, ThumbFillingTheTrackDragsToEitherEnd)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);  // thumb 68 = the track
    key(KEY_NONE, false, 8, 50);
    key(KEY_MOUSE1, true, 8, 50);
    key(KEY_NONE, false, 8, 50);
    EXPECT_THAT(target->told, IsEmpty()) << "no movement changes nothing";
    key(KEY_NONE, false, 8, 51);
    EXPECT_EQ(bar->getValue(), 1.0f);
    key(KEY_NONE, false, 8, 49);
    EXPECT_EQ(bar->getValue(), 0.0f);
    EXPECT_THAT(target->told, ElementsAre("bar 1", "bar 0"));
}

// The bar runs from y 20 to 120, with the track from 36 to 104. The background pass draws the
// track on both sides of the thumb, then the arrow faces, then the two thumb halves; the
// foreground pass sets a colour before each glyph.
TEST_F(ScrollBar, VerticalPieces)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 10, 20, 16, 100);
    bar->setThumbLength(20.0f);
    bar->setValue(0.5f);  // room 48: the thumb at 36 + 24 = 60
    bar->setBackgroundSchemeColor(SC_NONE);
    bar->setBackgroundColor(Color(0, 0, 255, 255));
    EXPECT_THAT(background(bar), ElementsAre("SetColor(0,0,1,1)", "15:10,36,26,60", "15:10,80,26,104",
                                             "0:10,20,26,36", "0:10,104,26,120", "7:10,60,26,70", "8:10,70,26,80"));
    // The thumb's glyph is 16 pixels long and centred: 60 + (20 - 16) / 2 = 62, ending at 78.
    EXPECT_THAT(foreground(bar), ElementsAre("SetColor(1,1,1,1)", "3:10,20,26,36", "SetColor(1,1,1,1)",
                                             "4:10,104,26,120", "SetColor(1,1,1,1)", "13:10,62,26,78"));

    // Pressed arrows: pressed faces, glyphs one pixel right and down.
    key(KEY_NONE, false, 15, 25);
    key(KEY_MOUSE1, true, 15, 25);
    // Index 3 is the first arrow's face, after the colour and the two track pieces. It changes
    // from picture 0 to picture 1 while pressed.
    EXPECT_THAT(background(bar)[3], "1:10,20,26,36");
    EXPECT_THAT(foreground(bar)[1], "3:11,21,27,37");
    // Released over the same arrow this is a click and steps the value, so the code below sets the
    // value it needs explicitly.
    key(KEY_MOUSE1, false, 15, 25);

    // At the start the track above the thumb is not drawn; at the end the one below is empty.
    bar->setValue(0.0f);
    // With the thumb at 36 to 56 the upper track piece drops out, so index 1 is now the lower one.
    EXPECT_EQ(background(bar)[1], "15:10,56,26,104");
    bar->setValue(1.0f);
    EXPECT_EQ(background(bar)[1], "15:10,36,26,84");
}

// Up to a length of 32 the thumb is two end pieces, and shorter thumbs split in half: 20.5 gives
// two pieces of 10 pixels. Above 32 a middle piece fills the rest, one pixel for 33. The
// horizontal end piece reaches one pixel further, to 49 instead of 48.
TEST_F(ScrollBar, ThumbOfTwoOrThreePieces)
{
    struct Case {
        int type;
        float length;
        std::vector<std::string> thumb;
    };
    // Bars 16 thick, 200 long, at (0, 0), value 0: the thumb starts at 16.
    const Case cases[] = {
        {WDG_SB_VERTICAL, 32.0f, {"7:0,16,16,32", "8:0,32,16,48"}},
        {WDG_SB_VERTICAL, 33.0f, {"7:0,16,16,32", "9:0,32,16,33", "8:0,33,16,49"}},
        {WDG_SB_VERTICAL, 20.5f, {"7:0,16,16,26", "8:0,26,16,36"}},
        {WDG_SB_HORIZONTAL, 32.0f, {"10:16,0,32,16", "11:32,0,49,16"}},
        {WDG_SB_HORIZONTAL, 40.0f, {"10:16,0,32,16", "12:32,0,40,16", "11:40,0,57,16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.length);
        cScrollBar* bar = c.type == WDG_SB_VERTICAL ? make(c.type, 0, 0, 16, 200, false)
                                                    : make(c.type, 0, 0, 200, 16, false);
        bar->setThumbLength(c.length);
        std::vector<std::string> drawn = background(bar);
        // The thumb is drawn last in the pass, so comparing the tail of the list skips the track
        // and arrow pieces.
        EXPECT_EQ(std::vector<std::string>(drawn.end() - c.thumb.size(), drawn.end()), c.thumb);
        g_viewport->destroyPanel(bar);
    }
}

TEST_F(ScrollBar, HorizontalPieces)
{
    cScrollBar* bar = make(WDG_SB_HORIZONTAL, 10, 20, 100, 16);
    bar->setThumbLength(20.0f);
    bar->setValue(0.5f);  // the thumb at 26 + 24 = 50
    // The colour is matched by its prefix because this bar keeps its default background scheme
    // colour. As in the test above, the right end piece is a pixel longer: 60 to 71.
    EXPECT_THAT(background(bar), ElementsAre(testing::StartsWith("SetColor"), "16:26,20,50,36", "16:70,20,94,36",
                                             "0:10,20,26,36", "0:94,20,110,36", "10:50,20,60,36", "11:60,20,71,36"));
    EXPECT_THAT(foreground(bar), ElementsAre("SetColor(1,1,1,1)", "5:10,20,26,36", "SetColor(1,1,1,1)",
                                             "6:94,20,110,36", "SetColor(1,1,1,1)", "14:52,20,68,36"));
}

TEST_F(ScrollBar, HoverTintFollowsEachPartsFade)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    bar->setThumbLength(20.0f);
    bar->setForegroundSchemeColor(SC_NONE);
    bar->setForegroundColor(Color(0, 0, 255, 255));
    key(KEY_NONE, false, 8, 2);  // the first arrow
    g_viewport->runFrame(0.0f, 0.5f);
    // An empty hover colour: every part in the foreground colour, whatever the fades.
    EXPECT_THAT(foreground(bar), ElementsAre("SetColor(0,0,1,1)", testing::_, "SetColor(0,0,1,1)", testing::_,
                                             "SetColor(0,0,1,1)", testing::_));
    bar->setHoverColor(Color(255, 0, 0, 255));
    // The first arrow is half faded in, so its glyph is half red and half blue, 127 / 255 =
    // 0.498039 each. The other two parts have a fade of 0 and keep the plain foreground blue.
    EXPECT_THAT(foreground(bar), ElementsAre("SetColor(0.498039,0,0.498039,1)", testing::_, "SetColor(0,0,1,1)",
                                             testing::_, "SetColor(0,0,1,1)", testing::_));
    // A scheme index takes the hover colour from the scheme.
    bar->setHoverSchemeColor(SC_HOVER);
    Color scheme = g_viewport->getColorSchemeManager()->getColor(SC_HOVER);
    host.calls.clear();
    // The expected colour comes from the same blending function the toolkit offers, so the test
    // does not depend on the scheme's actual colours. The copy must be taken before foreground
    // empties the log, and substr(2) cuts off the "R_" that the helper's entries lack.
    setDrawColorLerp(scheme, Color(0, 0, 255, 255), 0.5f, 1.0f);
    std::string expected = host.calls.at(0).substr(2);
    EXPECT_EQ(foreground(bar)[0], expected);
    // Shows that the scheme colour really replaced the red set earlier; with an equal result the
    // check above would prove nothing.
    EXPECT_NE(expected, "SetColor(0.498039,0,0.498039,1)");
}

TEST_F(ScrollBar, NearlyTransparentDrawsNothingNotEvenChildren)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    IPanel* child = g_viewport->createPanel(WDG_PANEL_FRAME, 0, 0, 5, 5);
    child->getWidget()->setParent(bar->getWidget());
    bar->fadeOut();
    // One second would fade the bar out completely. 0.9995 leaves about 0.0005, below the drawing
    // threshold but not zero, so the test covers the threshold and not just an invisible bar.
    bar->update(0.9995f);
    ASSERT_LT(bar->getEffectiveAlpha(), 0.001f);
    ASSERT_GT(bar->getEffectiveAlpha(), 0.0f);
    EXPECT_THAT(background(bar), IsEmpty());
    EXPECT_THAT(foreground(bar), IsEmpty());
    // The raw log of the foreground pass, checked without the filtering that pictures applies.
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(ScrollBar, ChildrenUnderTheBarAndPanelPassesOver)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    IPanel* child = g_viewport->createPanel(0, 0, 0, 5, 5);
    child->getWidget()->setParent(bar->getWidget());
    child->setBackgroundColor(Color(1, 2, 3, 4));
    host.calls.clear();
    bar->paintBackground();
    // Read by call name and in order, because the question is whether the child's fill comes
    // before the bar's own pictures.
    std::vector<std::string> drawn = host.callsOf({"R_DrawFill", "R_DrawImageQuad"});
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0], "R_DrawFill(0,0,5,5)") << "the children's background comes first";
    EXPECT_EQ(host.callsOf({"R_DrawFill"}).size(), 1u) << "no fill of the bar's own";
}

// A widget that makes a bar for itself, as list boxes do.
class Owner : public cPanel {
public:
    // The bar is created while its owner is still being constructed, yet the test below expects it
    // in the registry behind the owner.
    Owner() : cPanel(0, 0, 0, 100, 100)
    {
        IScrollBar* made = g_viewport->createScrollBar(WDG_SB_VERTICAL, 84, 0, 16, 100);
        bar = dynamic_cast<cScrollBar*>(made);
        adopt(bar);
        made->getWidget()->setParent(getWidget());
        made->setTarget(this);
    }
    // Called for any child, so the pointer is compared first. Without the reset, bar would dangle
    // once the host destroys the scroll bar on its own.
    void onChildDestroyed(cPanel* child) override
    {
        if (child == bar)
            bar = nullptr;
        cPanel::onChildDestroyed(child);
    }
    void onScrollBarChanged(IScrollBar*, float value) override { values.push_back(value); }
    cScrollBar* bar;
    std::vector<float> values;
};

TEST_F(ScrollBar, OwnersBarIsRegisteredAfterItAndForgottenWhenTheHostDestroysIt)
{
    Owner* owner = new Owner;
    owner->setParent(g_viewport->getWidget());
    ASSERT_EQ(g_viewport->registry().count(), 2);
    EXPECT_EQ(g_viewport->registry().get(1), static_cast<cPanel*>(owner->bar));
    // The bar starts at x 84 inside the owner, so (92, 95) is its second arrow and one default
    // step gives 1.
    click(92, 95);
    EXPECT_THAT(owner->values, ElementsAre(1.0f));
    g_viewport->destroyPanel(owner->bar);
    EXPECT_EQ(owner->bar, nullptr);
    // The owner goes after its bar is already gone; the second half of the test covers the other
    // case, where both go in one call.
    g_viewport->destroyPanel(owner);

    // Destroyed together with its owner.
    owner = new Owner;
    owner->setParent(g_viewport->getWidget());
    g_viewport->destroyPanel(owner);
    EXPECT_EQ(g_viewport->registry().count(), 0);
}

TEST_F(ScrollBar, TargetDestroyedByTheHostIsNotTold)
{
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    bar->setStep(0.5f);
    bar->onKeyReleased(KEY_SCROLL_FORWARD);
    EXPECT_THAT(target->told, ElementsAre("bar 0.5"));
    // From here the fixture's target pointer dangles, so the remaining checks read the bar and the
    // sounds only.
    g_viewport->destroyPanel(target);
    bar->onKeyReleased(KEY_SCROLL_FORWARD);
    EXPECT_EQ(bar->getValue(), 1.0f);
    EXPECT_EQ(bar->getTarget(), nullptr);
    EXPECT_EQ(sounds().size(), 2u) << "still steps and clicks";
}

TEST_F(ScrollBar, NonNumbersAndHugeSizesFromTheHostStayInRange)
{
    // The host may hand the bar anything; the pointer and a frame must still work (UBSan checks
    // the arithmetic).
    cScrollBar* bar = make(WDG_SB_VERTICAL, 0, 0, 16, 100);
    // NaN, both infinities and numbers beyond the range of a 32-bit int, whose conversion to int
    // would be undefined behaviour.
    const float odd[] = {NAN, INFINITY, -INFINITY, 3e9f, -3e9f};
    for (float v : odd) {
        bar->setThumbLength(v);
        bar->setValue(v);
        g_viewport->processKey(2, 2, false, KEY_NONE);
        // Press, move by 10 pixels, release and a frame run the odd values through hit testing,
        // dragging and drawing. No result is asserted in the loop; getting through it is the test.
        g_viewport->processKey(8, 50, true, KEY_MOUSE1);
        g_viewport->processKey(8, 60, false, KEY_NONE);
        g_viewport->processKey(8, 60, false, KEY_MOUSE1);
        g_viewport->runFrame(0.0f, 0.1f);
    }
    bar->setThumbLength(20.0f);
    bar->setValue(0.0f);
}

}  // namespace
