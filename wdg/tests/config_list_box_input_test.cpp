// Settings list painting and input: the two columns, the slider's atlas pictures and value
// text, row colours, the two-column layout and bars, arrow clicks, knob drags (also outside the
// box), state cycling by clicks and keys, and the keyboard path through the list box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "atlas_quads.h"
#include "cConfigListBox.h"
#include "cScrollBar.h"
#include "cViewport.h"
#include "host.h"
#include "input_fixture.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using wdgtest::drawing;

// The drawing colour a Color gives with an alpha, as the host records it.
std::string colour(int r, int g, int b, int a, float alpha = 1.0f)
{
    char text[80];
    std::snprintf(text, sizeof text, "SetColor(%g,%g,%g,%g)", static_cast<float>(r / 255.0),
                  static_cast<float>(g / 255.0), static_cast<float>(b / 255.0), static_cast<float>(a * alpha / 255.0));
    return text;
}

const std::string click1 = "S_PlayInterfaceSound(\"wdg/click1.wav\",1,1)";
const std::string click2 = "S_PlayInterfaceSound(\"wdg/click2.wav\",1,1)";

// A box at (10, 20), 300 x 200, rows 20 high, no bars, at 800 x 600: the name column starts at
// 18 and the value column at 176, both 142 wide; a slider's left arrow is 176..192, its track
// 192..230 (38 long), its right arrow 230..246, and it spans 22..38 in the first row.
class ConfigListInput : public wdgtest::InputFixture {
protected:
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        box = make(300);
        for (const char* row : {"s", "q", "sep", "blank"})
            box->getListBox()->addItem(row);
        box->addItemScroll("s", "s_v", 0.0f, 10.0f, 1.0f, false);
        scroll()->current = 5.0f;
        box->addItemState("q", "low");
        box->addItemState("q", "high");
        box->addItemStateVariable("q", 0, "q_a", "0");
        box->addItemStateVariable("q", 1, "q_a", "1");
        box->addItemSeparator("sep");
    }
    cConfigListBox* make(int w, int flags = 0)
    {
        IConfigListBox* made = g_viewport->createConfigListBox(20.0f, flags, 10, 20, w, 200);
        made->getWidget()->setParent(g_viewport->getWidget());
        cConfigListBox* list = dynamic_cast<cConfigListBox*>(made);
        Font f;
        f.handle = 7;
        list->setFont(f);
        // Plain colours: text grey, hover text yellow, background white, selection red.
        list->setTextSchemeColor(SC_NONE);
        list->setTextColor(Color(51, 51, 51, 255));
        list->setHoverTextSchemeColor(SC_NONE);
        list->setHoverTextColor(Color(255, 255, 0, 255));
        list->setBackgroundSchemeColor(SC_NONE);
        list->setForegroundSchemeColor(SC_NONE);
        list->setForegroundColor(Color(255, 0, 0, 255));
        list->setSeparatorSchemeColor(SC_NONE);
        return list;
    }
    ConfigScroll* scroll(const char* row = "s")
    {
        return static_cast<ConfigScroll*>(cConfigListBox::settingsOf(box->findItem(row))->payload);
    }
    ConfigStateList* states()
    {
        return static_cast<ConfigStateList*>(cConfigListBox::settingsOf(box->findItem("q"))->payload);
    }
    template <class Draw>
    std::vector<std::string> drawn(Draw draw)
    {
        host.calls.clear();
        draw();
        return drawing(host.calls);
    }
    std::vector<std::string> row(const char* text, int y, float alpha = 1.0f)
    {
        return drawn([&] { box->paintItem(box->findItem(text), 10, y, alpha); });
    }
    bool tap(int k)
    {
        bool handled = key(k, true);
        key(k, false);
        return handled;
    }
    std::vector<std::string> writes() const { return host.callsOf({"Cvar_Set", "S_Play"}); }

    cConfigListBox* box = nullptr;
    const std::string grey = colour(51, 51, 51, 255);
};

TEST_F(ConfigListInput, SliderRowIsDrawnFromAtlasPictures)
{
    EXPECT_THAT(row("s", 20),
                ElementsAre(grey, "DrawStringInBox(18,25,142,\"~s\",1,-1,0x7,18,0)", "MeasureString(\"5.00\",0,0x7)",
                            grey, "16:192,22,203,38", "16:219,22,230,38", "0:176,22,192,38", "0:230,22,246,38",
                            "10:203,22,211,38", "11:211,22,219,38", grey, "5:176,22,192,38", "6:230,22,246,38",
                            "14:203,22,219,38", "DrawString(254,25,\"5.00\",0x7,254,0)"));

    // Pressed arrows: the pressed face, and the glyph one pixel right and down.
    scroll()->leftPressed = true;
    scroll()->rightPressed = true;
    std::vector<std::string> calls = row("s", 20);
    EXPECT_THAT(calls, testing::IsSupersetOf({"1:176,22,192,38", "1:230,22,246,38", "5:177,23,193,39",
                                              "6:231,23,247,39"}));
}

TEST_F(ConfigListInput, KnobWidthFollowsTheStepAndHasAMiddleWhenWide)
{
    struct Case {
        float maximum, step;
        std::vector<std::string> knob;
    };
    const Case cases[] = {
        {10.0f, 1.0f, {"10:192,22,200,38", "11:200,22,208,38"}},  // 3.8 wide: the least width, 16
        {38.0f, 24.0f, {"10:192,22,204,38", "11:204,22,216,38"}},
        {38.0f, 32.0f, {"10:192,22,208,38", "11:208,22,224,38"}},
        {38.0f, 36.0f, {"10:192,22,208,38", "12:208,22,212,38", "11:212,22,228,38"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        box->addItemScroll("s", "s_v", 0.0f, c.maximum, c.step, false);
        scroll()->current = 0.0f;
        std::vector<std::string> knob;
        for (const std::string& call : row("s", 20))
            if (call.rfind("10:", 0) == 0 || call.rfind("11:", 0) == 0 || call.rfind("12:", 0) == 0)
                knob.push_back(call);
        EXPECT_EQ(knob, c.knob);
    }
    // An empty range: the least knob at the track's left end, whatever the value.
    box->addItemScroll("s", "s_v", 3.0f, 3.0f, 1.0f, false);
    scroll()->current = 3.0f;
    EXPECT_THAT(row("s", 20), testing::IsSupersetOf({"10:192,22,200,38", "11:200,22,208,38", "14:192,22,208,38"}));
}

TEST_F(ConfigListInput, RowColoursByHoverDisabledAndKind)
{
    const std::string yellow = colour(255, 255, 0, 255);
    // A state row shows its current state's name left-aligned in the value column.
    EXPECT_THAT(row("q", 40), ElementsAre(grey, "DrawStringInBox(18,45,142,\"~q\",1,-1,0x7,18,0)",
                                          "DrawStringInBox(176,45,142,\"~low\",0,-1,0x7,176,0)"));
    move(50, 50);
    ASSERT_EQ(box->getHoveredIndex(), 1);
    EXPECT_EQ(row("q", 40)[0], yellow);
    box->setHoverTextColor(Color());
    EXPECT_EQ(row("q", 40)[0], grey) << "an empty hover colour falls back to the text colour";

    // Disabled: red, green and blue halved, alpha kept; the slider's track too.
    box->setTextColor(Color(200, 101, 51, 128));
    box->setItemDisabled("q", true);
    box->setItemDisabled("s", true);
    EXPECT_EQ(row("q", 40, 0.5f)[0], colour(100, 50, 25, 128, 0.5f));
    std::vector<std::string> slider = row("s", 20, 0.5f);
    EXPECT_EQ(std::count(slider.begin(), slider.end(), colour(100, 50, 25, 128, 0.5f)), 3);

    // A separator: centred over both columns in its own colour, never dimmed, no value.
    box->setSeparatorColor(Color(0, 0, 255, 255));
    box->setItemDisabled("sep", true);
    EXPECT_THAT(row("sep", 60),
                ElementsAre(colour(0, 0, 255, 255), "DrawStringInBox(18,65,300,\"~sep\",2,-1,0x7,18,0)"));

    // No current state: the name only.
    states()->current = 2;
    EXPECT_EQ(row("q", 40).size(), 2u);
}

TEST_F(ConfigListInput, RowsWithoutKindOrFontDrawNothing)
{
    EXPECT_THAT(row("blank", 80), IsEmpty());
    EXPECT_THAT(drawn([&] { box->paintItemBackground(box->findItem("blank"), 10, 80, 1.0f); }), IsEmpty());
    // A separator's background is the panel's background pair; other rows have the list's.
    EXPECT_THAT(drawn([&] { box->paintItemBackground(box->findItem("sep"), 10, 60, 1.0f); }),
                ElementsAre(colour(255, 255, 255, 255), "17:10,60,310,80"));
    box->setSelectedIndex(0);
    EXPECT_THAT(drawn([&] { box->paintItemBackground(box->findItem("s"), 10, 20, 1.0f); }),
                ElementsAre(colour(255, 0, 0, 255), "17:10,20,310,40"));
    box->setFont(Font());
    for (const char* text : {"s", "q", "sep"})
        EXPECT_THAT(row(text, 20), IsEmpty());
}

TEST_F(ConfigListInput, ArrowClicksStepClampAndWriteAtOnce)
{
    box->setItemApplyImmediately("s", true);
    host.calls.clear();
    click(235, 30);  // right arrow
    EXPECT_EQ(scroll()->current, 6.0f);
    click(180, 30);  // left arrow
    click(180, 30);
    EXPECT_EQ(scroll()->current, 4.0f);
    scroll()->current = 10.0f;
    click(240, 38);  // the arrow's bottom edge counts
    EXPECT_EQ(scroll()->current, 10.0f);
    EXPECT_THAT(writes(), ElementsAre(click1, "Cvar_SetString(\"s_v\",\"6.000000\")", click1,
                                      "Cvar_SetString(\"s_v\",\"5.000000\")", click1,
                                      "Cvar_SetString(\"s_v\",\"4.000000\")", click1,
                                      "Cvar_SetString(\"s_v\",\"10.000000\")"));
    EXPECT_EQ(box->getSelectedIndex(), 0);
    EXPECT_FALSE(scroll()->rightPressed) << "the release clears the press";

    // A host value outside the range is clamped by the next step.
    scroll()->current = -4.0f;
    click(235, 30);
    EXPECT_EQ(scroll()->current, 0.0f);
    // The track between the arrows and the knob steps nothing.
    host.calls.clear();
    click(196, 30);
    click(225, 30);
    EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(ConfigListInput, ReleaseOutsideAfterAnArrowPressStepsNothing)
{
    move(235, 30);
    key(KEY_MOUSE1, true, 235, 30);
    EXPECT_TRUE(scroll()->rightPressed);
    EXPECT_EQ(box->getDragStartX(), 235);
    move(500, 400);
    key(KEY_MOUSE1, false, 500, 400);
    EXPECT_EQ(scroll()->current, 5.0f);
    EXPECT_FALSE(scroll()->rightPressed);
    EXPECT_EQ(box->getDragStartX(), 0);
    EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(ConfigListInput, KnobDragFollowsThePointerAlsoOutsideAndClamps)
{
    box->setItemApplyImmediately("s", true);
    move(205, 30);
    key(KEY_MOUSE1, true, 205, 30);
    EXPECT_TRUE(scroll()->knobPressed);
    EXPECT_EQ(box->getKnobXAtPress(), 203);
    host.calls.clear();
    struct Step {
        int x, y;
        float value;
    };
    // The knob's free run is 38 - 16 = 22 pixels for the range of 10.
    const Step steps[] = {
        {216, 30, 10.0f}, {210, 30, 160.0f / 22.0f}, {194, 30, 0.0f},
        {1000, 30, 10.0f}, {-50, 500, 0.0f}, {205, 590, 5.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        move(s.x, s.y);
        EXPECT_FLOAT_EQ(scroll()->current, s.value);
    }
    EXPECT_EQ(host.callsOf({"Cvar_SetString"}).size(), std::size(steps)) << "every move writes";
    key(KEY_MOUSE1, false, 205, 590);
    EXPECT_EQ(box->getDragStartX(), 0);
    EXPECT_EQ(box->getKnobXAtPress(), 0);
    EXPECT_FALSE(scroll()->knobPressed);
    move(230, 30);
    EXPECT_FLOAT_EQ(scroll()->current, 5.0f) << "no drag after the release";
    EXPECT_THAT(host.callsOf({"S_Play"}), IsEmpty()) << "a drag plays no sound";
}

TEST_F(ConfigListInput, IntegerSliderShowsTheTruncatedValueWhileDragged)
{
    box->addItemScroll("s", "s_v", 0.0f, 10.0f, 1.0f, true);
    box->setItemApplyImmediately("s", true);
    move(205, 30);
    key(KEY_MOUSE1, true, 205, 30);
    host.calls.clear();
    move(213, 30);  // offset 19 of 22: 8.636...
    EXPECT_NEAR(scroll()->current, 190.0f / 22.0f, 1e-4f);
    EXPECT_THAT(host.callsOf({"Cvar_Set"}), ElementsAre("Cvar_SetInteger(\"s_v\",8)"));
    EXPECT_THAT(row("s", 20), testing::Contains(testing::StartsWith("DrawString(254,25,\"8\"")));
    key(KEY_MOUSE1, false, 213, 30);
}

TEST_F(ConfigListInput, DisabledSliderRecordsOnlyThePressPosition)
{
    box->setItemDisabled("s", true);
    for (int x : {180, 205, 235}) {
        SCOPED_TRACE(x);
        move(x, 30);
        key(KEY_MOUSE1, true, x, 30);
        EXPECT_EQ(box->getDragStartX(), x);
        EXPECT_EQ(box->getKnobXAtPress(), 0);
        EXPECT_FALSE(scroll()->leftPressed || scroll()->rightPressed || scroll()->knobPressed);
        move(x + 10, 30);
        key(KEY_MOUSE1, false, x + 10, 30);
    }
    EXPECT_EQ(scroll()->current, 5.0f);
    EXPECT_THAT(writes(), IsEmpty());
}

TEST_F(ConfigListInput, SliderDisabledDuringAPressDoesNotStepLater)
{
    move(235, 30);
    key(KEY_MOUSE1, true, 235, 30);
    box->setItemDisabled("s", true);
    move(500, 400);
    key(KEY_MOUSE1, false, 500, 400);
    EXPECT_FALSE(scroll()->rightPressed);
    click(235, 30);
    EXPECT_EQ(scroll()->current, 5.0f);
}

TEST_F(ConfigListInput, StateRowsCycleByClicksEvenWhenDisabled)
{
    box->setItemApplyImmediately("q", true);
    box->setItemDisabled("q", true);
    host.calls.clear();
    click(50, 50);
    EXPECT_EQ(states()->current, 1);
    click(50, 50);
    EXPECT_EQ(states()->current, 0) << "wraps to the first state";
    click(50, 50, KEY_MOUSE2);
    EXPECT_EQ(states()->current, 1) << "a right click wraps back to the last";
    EXPECT_THAT(writes(), ElementsAre(click2, "Cvar_SetString(\"q_a\",\"1\")", click2, "Cvar_SetString(\"q_a\",\"0\")",
                                      click2, "Cvar_SetString(\"q_a\",\"1\")"));
    EXPECT_EQ(box->getSelectedIndex(), 1);
    // Separators and rows without a kind only take the selection.
    host.calls.clear();
    click(50, 70);
    click(50, 90, KEY_MOUSE2);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_EQ(box->getSelectedIndex(), 3);
}

TEST_F(ConfigListInput, ArrowKeysChangeTheSelectedHoveredRow)
{
    click(50, 50);  // selects the state row: state 1
    host.calls.clear();
    EXPECT_TRUE(tap(KEY_RIGHT));
    EXPECT_EQ(states()->current, 0);
    EXPECT_TRUE(tap(KEY_LEFT));
    EXPECT_EQ(states()->current, 1);
    click(50, 30);  // the slider: selected, not stepped
    EXPECT_TRUE(tap(KEY_RIGHT));
    EXPECT_TRUE(tap(KEY_RIGHT));
    EXPECT_TRUE(tap(KEY_LEFT));
    EXPECT_EQ(scroll()->current, 6.0f);
    EXPECT_THAT(host.callsOf({"S_Play"}), ElementsAre(click2, click2, click1, click1, click1));

    // Another row under the pointer clears the selection; the keys then reach the list box.
    move(50, 50);
    EXPECT_EQ(box->getSelectedIndex(), -1);
    host.calls.clear();
    tap(KEY_RIGHT);
    tap(KEY_LEFT);
    EXPECT_EQ(scroll()->current, 6.0f);
    EXPECT_EQ(states()->current, 1);
    EXPECT_THAT(host.callsOf({"S_Play"}), IsEmpty());
}

TEST_F(ConfigListInput, KeyboardPathPassesOverSeparatorsAndEnterAdvancesAState)
{
    cConfigListBox* list = make(300);
    for (const char* text : {"q1", "sep", "q2"}) {
        list->getListBox()->addItem(text);
    }
    for (const char* text : {"q1", "q2"}) {
        list->addItemState(text, "a");
        list->addItemState(text, "b");
    }
    list->addItemSeparator("sep");
    g_viewport->setFocusedPanel(list);
    auto current = [&](const char* text) {
        return static_cast<ConfigStateList*>(cConfigListBox::settingsOf(list->findItem(text))->payload)->current;
    };
    tap(KEY_DOWN);
    EXPECT_EQ(list->getHoveredIndex(), 0);
    tap(KEY_DOWN);
    EXPECT_EQ(list->getHoveredIndex(), 2) << "the separator is passed over";
    tap(KEY_ENTER);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    EXPECT_EQ(current("q2"), 1);
    tap(KEY_RIGHT);
    EXPECT_EQ(current("q2"), 0);
    EXPECT_EQ(current("q1"), 0);
}

TEST_F(ConfigListInput, EditsBetweenReadingAndBuildingBecomeCommandLines)
{
    HostCvar& volume = host.cvars["s_v"];
    volume.string = "5";
    volume.value = 5.0f;
    host.cvars["q_a"].string = "1";
    box->readSettings();
    EXPECT_EQ(scroll()->current, 5.0f);
    EXPECT_EQ(states()->current, 1);
    click(235, 30);
    click(235, 30);
    click(50, 50);
    box->buildCommands();
    EXPECT_STREQ(box->getCommands(), "s_v \"7.000000\"\nq_a \"0\"\n");
    // Back to what the host holds: nothing to run.
    click(180, 30);
    click(180, 30);
    click(50, 50, KEY_MOUSE2);
    box->buildCommands();
    EXPECT_STREQ(box->getCommands(), "");
}

TEST_F(ConfigListInput, ShortTrackDragKeepsTheValueANumberInRange)
{
    // 200 wide: columns of 92, arrows and track 20, a track of -12 against a knob of 16.
    g_viewport->destroyPanel(box);
    box = make(200);
    box->getListBox()->addItem("s");
    box->addItemScroll("s", "s_v", 0.0f, 10.0f, 1.0f, false);
    scroll()->current = 10.0f;
    // Value column at 10 + 92 + 24 = 126: the knob starts at 142 + 1.0 * (-28) = 114.
    move(120, 30);
    key(KEY_MOUSE1, true, 120, 30);
    ASSERT_TRUE(scroll()->knobPressed);
    scroll()->current = 50.0f;  // the host's value, outside the range, read during the drag
    for (int x : {0, 120, 150, 300}) {
        move(x, 30);
        EXPECT_EQ(scroll()->current, 10.0f);
    }
    key(KEY_MOUSE1, false, 300, 30);

    // An empty range drags nowhere.
    g_viewport->destroyPanel(box);
    box = make(300);
    box->getListBox()->addItem("s");
    box->addItemScroll("s", "s_v", 3.0f, 3.0f, 1.0f, false);
    scroll()->current = 3.0f;
    move(195, 30);
    key(KEY_MOUSE1, true, 195, 30);
    ASSERT_TRUE(scroll()->knobPressed);
    for (int x : {100, 195, 400}) {
        move(x, 30);
        EXPECT_EQ(scroll()->current, 3.0f);
    }
    key(KEY_MOUSE1, false, 400, 30);
}

TEST_F(ConfigListInput, LayoutCoversTwoColumnsOfTheWidestText)
{
    g_viewport->destroyPanel(box);
    box = make(200, WDG_SB_BOTH);
    box->getListBox()->addItem("abcdefghijkl");  // "~abcdefghijkl": 104 pixels
    box->addItemState("abcdefghijkl", "a");
    cScrollBar* bar = dynamic_cast<cScrollBar*>(box->getHorizontalScrollBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(box->getContentWidth(), 208);
    // Both bars shown: 182 wide; the content is 208 + 4 * 8 = 240.
    EXPECT_FLOAT_EQ(bar->getStep(), 16.0f / 58.0f);
    EXPECT_FLOAT_EQ(bar->getThumbLength(), 182.0f / 240.0f * 150.0f);
    // With a horizontal bar each column is at least as wide as the widest text.
    EXPECT_THAT(drawn([&] { box->paintItem(box->getItem(0), 10, 20, 1.0f); }),
                testing::Contains("DrawStringInBox(18,25,104,\"~abcdefghijkl\",1,-1,0x7,18,0)"));

    box->fitScrollBars(true, true);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(box->getVerticalScrollBar()->getWidget()->isVisible());
    EXPECT_EQ(box->getWidth(), 200);

    box->getListBox()->clear();
    box->getListBox()->addItem("abcdefghijk");  // 96 pixels: 2 * 96 + 32 = 224 > 200
    box->fitScrollBars(true, true);
    EXPECT_TRUE(bar->isVisible());
    box->getListBox()->clear();
    box->getListBox()->addItem("abcdefghi");  // 80 pixels: 192 < 200
    box->fitScrollBars(true, true);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FLOAT_EQ(bar->getStep(), 0.0f);
}

}  // namespace
