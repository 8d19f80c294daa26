// List box painting and input: the visible rows' fills and texts, the frame around the list
// and its bars, the hover hit test, clicks, and the keys that hover, scroll and select.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "atlas_quads.h"
#include "cListBox.h"
#include "cScrollBar.h"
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

using wdgtest::drawing;

// Each fired signal as "event/value".
std::vector<std::string> fired;
// Panel that the next fired signal destroys from inside the callback, or null to leave everything
// alive.
IPanel* destroyOnFire = nullptr;

// Logs the signal before destroying the panel, so the entry survives even when the sender goes
// with it. The pointer is cleared afterwards, so a later signal does not destroy the same panel
// twice.
int record(int event, int value)
{
    fired.push_back(std::to_string(event) + "/" + std::to_string(value));
    if (destroyOnFire) {
        g_viewport->destroyPanel(destroyOnFire);
        destroyOnFire = nullptr;
    }
    return 1;
}

// The host call expected once when a click or Enter selects a row; a cleared selection stays
// silent.
const std::string click3 = "S_PlayInterfaceSound(\"wdg/click3.wav\",1,1)";

class ListBoxInput : public wdgtest::InputFixture {
protected:
    // Both globals outlive a test, so they are reset here, or one test would see the signals of
    // the test before.
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        fired.clear();
        destroyOnFire = nullptr;
    }
    // Rows are named r0, r1 and so on and carry the values 100, 101 and so on. Those values differ
    // from the indices, so a fired "178/1" shows that the signal passes the index. A null parent
    // puts the list directly on the viewport.
    cListBox* make(float rowHeight, int flags, int x, int y, int w, int h, int rows = 0, IWidget* parent = nullptr)
    {
        IListBox* list = g_viewport->createListBox(rowHeight, flags, x, y, w, h);
        list->getWidget()->setParent(parent ? parent : g_viewport->getWidget());
        for (int i = 0; i < rows; ++i)
            list->addItem(("r" + std::to_string(i)).c_str(), 100 + i);
        list->getPanel()->addActionSignal(g_viewport->createActionSignal(record));
        return dynamic_cast<cListBox*>(list);
    }
    // Plain colours: background white, selection red, marked green, marked-selected blue,
    // hover black, text grey, hover text yellow, border and tab mode cyan.
    static void plainColours(cListBox* list)
    {
        // A plain colour shows once its scheme colour is SC_NONE, so the setters come in pairs.
        // Components reach the host divided by 255: 51 is logged as 0.2.
        list->setBackgroundSchemeColor(SC_NONE);
        list->setForegroundSchemeColor(SC_NONE);
        list->setForegroundColor(Color(255, 0, 0, 255));
        list->setMarkedSchemeColor(SC_NONE);
        list->setMarkedColor(Color(0, 255, 0, 255));
        list->setMarkedSelectedSchemeColor(SC_NONE);
        list->setMarkedSelectedColor(Color(0, 0, 255, 255));
        list->setHoverSchemeColor(SC_NONE);
        list->setHoverColor(Color(0, 0, 0, 255));
        list->setTextSchemeColor(SC_NONE);
        list->setTextColor(Color(51, 51, 51, 255));
        list->setHoverTextSchemeColor(SC_NONE);
        list->setHoverTextColor(Color(255, 255, 0, 255));
        list->setBorderSchemeColor(SC_NONE);
        list->setBorderColor(Color(0, 255, 255, 255));
        list->setTabModeSchemeColor(SC_NONE);
        list->setTabModeColor(Color(0, 255, 255, 255));
    }
    static Font font()
    {
        Font f;
        f.handle = 7;
        return f;
    }
    // Empties the log, runs the paint and returns its drawing calls. The raw log stays in
    // host.calls, so a test can still ask callsOf about the same paint afterwards.
    template <class Draw>
    std::vector<std::string> drawn(Draw draw)
    {
        host.calls.clear();
        draw();
        return drawing(host.calls);
    }
};

const std::string white = "SetColor(1,1,1,1)";

TEST_F(ListBoxInput, BackgroundFillsTheVisibleRowsThenTheSpaceBelow)
{
    cListBox* list = make(20.0f, 0, 10, 20, 100, 70, 2);
    plainColours(list);
    list->setSelectedIndex(0);
    list->setItemMarked(1, true);
    // Quads are left, top, right, bottom, while the scissor is x, y, width, height. Two rows end
    // at 60 and the list ends at 90, so row-high white fills go on from 60 to 80 and from 80 to
    // 100; the scissor cuts the last 10 pixels.
    EXPECT_THAT(drawn([&] { list->paintBackground(); }),
                ElementsAre("SetScissor(10,20,100,70)", "SetColor(1,0,0,1)", "17:10,20,110,40", "SetColor(0,1,0,1)",
                            "17:10,40,110,60", white, "17:10,60,110,80", "17:10,80,110,100", "SetScissor(0,0,0,0)"));
    EXPECT_THAT(host.callsOf({"R_DrawFill"}), IsEmpty()) << "no panel background of its own";
}

TEST_F(ListBoxInput, RowFillByMarkSelectionAndHoverFade)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 100, 1);
    plainColours(list);
    ListItem* row = list->getItem(0);
    struct Case {
        bool marked, selected;
        float fade;
        const char* colour;
    };
    // A mark beats the hover fade and so does a selection; both together have their own colour.
    // Otherwise the fade blends from background to hover: half way from 255 to 0 is 127, logged as
    // 127 / 255 = 0.498039.
    const Case cases[] = {
        {true, true, 0.0f, "SetColor(0,0,1,1)"},       {true, false, 1.0f, "SetColor(0,1,0,1)"},
        {false, true, 1.0f, "SetColor(1,0,0,1)"},      {false, false, 0.0f, "SetColor(1,1,1,1)"},
        {false, false, 1.0f, "SetColor(0,0,0,1)"},     {false, false, 0.5f, "SetColor(0.498039,0.498039,0.498039,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        row->marked = c.marked;
        list->setSelectedIndex(c.selected ? 0 : -1);
        // The fade is written straight into the row, so no frames are needed to reach it.
        row->fade = c.fade;
        // The last argument is the alpha, so the final ",1)" of the expected colour becomes
        // ",0.5)". The row is drawn at the given 5,7 with the list's width of 100 and row height
        // of 20, ending at 105,27.
        EXPECT_THAT(drawn([&] { list->paintItemBackground(row, 5, 7, 0.5f); }),
                    ElementsAre(std::string(c.colour).replace(std::string(c.colour).rfind(",1)"), 3, ",0.5)"),
                                "17:5,7,105,27"));
    }
}

TEST_F(ListBoxInput, CornerBetweenBothBarsAfterTheBarsBackgrounds)
{
    // Each bar takes 18 pixels from the list, leaving 182 by 82. The corner is the 16 pixel square
    // that starts where that area ends.
    cListBox* list = make(20.0f, WDG_SB_BOTH, 0, 0, 200, 100, 0);
    plainColours(list);
    std::vector<std::string> calls = drawn([&] { list->paintBackground(); });
    auto corner = std::find(calls.begin(), calls.end(), "1:182,82,198,98");
    auto scissor = std::find(calls.begin(), calls.end(), "SetScissor(0,0,182,82)");
    // Both entries must exist before their neighbours are compared, since stepping past end() is
    // undefined.
    ASSERT_NE(corner, calls.end());
    ASSERT_NE(scissor, calls.end());
    EXPECT_EQ(*(corner - 1), white);
    EXPECT_EQ(corner + 1, scissor);
    EXPECT_GT(corner - calls.begin(), 10) << "both bars' backgrounds come first";

    list->fitScrollBars(true, true);
    calls = drawn([&] { list->paintBackground(); });
    // Matching on the prefix alone also catches a corner drawn at some other position.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("1:", 0) == 0; }), 0);
}

TEST_F(ListBoxInput, OnlyTheVisibleRowsOfALongListAreDrawn)
{
    // The list is 118 wide so that 100 pixels remain beside the bar, and 84 for text after 8
    // pixels of padding on both sides.
    cListBox* list = make(20.0f, WDG_SB_VERTICAL, 0, 0, 118, 100, 300);
    list->setFont(font());
    struct Case {
        float value;
        int firstTop;
    };
    // 300 rows of 20 in 100: the offset is 5900 * value.
    for (const Case& c : {Case{1000.0f / 5900.0f, 0}, Case{1010.0f / 5900.0f, -10}}) {
        SCOPED_TRACE(c.firstTop);
        // Calls the bar's notification directly. The value 1000 / 5900 gives offset 1000, with row
        // 50 exactly at the top; 1010 / 5900 moves it 10 pixels above the edge. Both cases expect
        // six rows, although five would fill 100 pixels: in the first, row 55 starts right on the
        // bottom edge.
        list->onScrollBarChanged(list->getVerticalScrollBar(), c.value);
        std::vector<std::string> calls = drawn([&] { list->paintForeground(); });
        std::vector<std::string> texts;
        // Cuts the call before the font handle, leaving position, width, text, alignment and
        // character limit to compare.
        for (const std::string& call : calls)
            if (call.rfind("DrawStringInBox(", 0) == 0)
                texts.push_back(call.substr(0, call.find(",0x")));
        std::vector<std::string> expected;
        for (int i = 0; i < 6; ++i)
            expected.push_back("DrawStringInBox(8," + std::to_string(c.firstTop + 5 + 20 * i) + ",84,\"~r" +
                               std::to_string(50 + i) + "\",2,-1");
        EXPECT_THAT(texts, ElementsAreArray(expected));
    }
    // A frame of the list asks the host for no memory.
    host.calls.clear();
    g_viewport->runFrame(1.0f, 0.1f);
    // The offset is still 1010, so row 52 spans 30 to 50 on screen and row 53 starts at 50. The
    // shared edge goes to the upper row, hence 52 below.
    list->onMouseMoved(10, 50);
    EXPECT_THAT(host.callsOf({"Mem_"}), IsEmpty());
    EXPECT_EQ(list->getHoveredIndex(), 52);
}

TEST_F(ListBoxInput, RowTextsInTheirColoursInsideTheScissor)
{
    cListBox* list = make(20.0f, 0, 10, 20, 100, 60, 3);
    plainColours(list);
    list->setFont(font());
    list->setHorizontalAlignment(0);
    list->setSelectedIndex(0);
    // Row 2 spans 60 to 80. Row 0 is selected and row 2 hovered, so both texts use the hover
    // colour and row 1 keeps the plain one.
    list->onMouseMoved(50, 65);  // row 2
    list->onKeyReleased(KEY_RIGHT);  // nothing to scroll: rows are 24 wide
    const std::string yellow = "SetColor(1,1,0,1)";
    const std::string grey = "SetColor(0.2,0.2,0.2,1)";
    std::vector<std::string> calls = drawn([&] { list->paintForeground(); });
    // Guards the range below, which takes eight calls from the start. What follows them is the
    // frame, which this test leaves alone.
    ASSERT_GE(calls.size(), 8u);
    // Text starts 8 pixels in, at 18, and its 10 pixel height is centred in the 20 pixel row: 20 +
    // 5 = 25.
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 8),
                ElementsAre("SetScissor(10,20,100,60)", yellow, "DrawStringInBox(18,25,84,\"~r0\",0,-1,0x7,18,0)", grey,
                            "DrawStringInBox(18,45,84,\"~r1\",0,-1,0x7,18,0)", yellow,
                            "DrawStringInBox(18,65,84,\"~r2\",0,-1,0x7,18,0)", "SetScissor(0,0,0,0)"));

    // Without a font the rows show no text.
    list->setFont(Font());
    calls = drawn([&] { list->paintForeground(); });
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("Draw", 0) == 0 && s.find("String") != std::string::npos; }), 0);
    // Below the alpha threshold neither pass draws anything.
    list->setVisible(false);
    // No frame runs after hiding, so the change has to reach both passes at once.
    EXPECT_THAT(drawn([&] { list->paintForeground(); list->paintBackground(); }), IsEmpty());
}

TEST_F(ListBoxInput, WideRowsScrollSidewaysOrWrapInTheVisibleWidth)
{
    cListBox* list = make(30.0f, WDG_SB_HORIZONTAL, 0, 0, 100, 130, 0);
    list->setFont(font());
    // The translation marker makes it 21 characters of 8 pixels.
    list->addItem("twenty characters!!!");  // 168 wide
    // Returns the first text draw of a fresh paint without its font and colour, or "none", so a
    // missing draw gives a readable failure.
    auto text = [&]() {
        for (const std::string& call : drawn([&] { list->paintForeground(); }))
            if (call.rfind("DrawStringInBox(", 0) == 0)
                return call.substr(0, call.find(",0x"));
        return std::string("none");
    };
    // Alignment 2 never wraps: the box is as wide as the widest row, shifted by the offset.
    list->onKeyReleased(KEY_RIGHT);
    list->onKeyReleased(KEY_RIGHT);
    // Two steps of 8 pixels. The content is 168 + 16 = 184 wide in a view of 100, so the range is
    // 84 and the bar stands at 16 / 84. The text moves from 8 to -8.
    EXPECT_EQ(list->getHorizontalOffset(), 16.0f);
    EXPECT_FLOAT_EQ(list->getHorizontalScrollBar()->getValue(), 16.0f / 84.0f);
    EXPECT_EQ(text(), "DrawStringInBox(-8,10,168,\"~twenty characters!!!\",2,-1");
    // Alignment 3 with the bar shown still does not wrap.
    list->setHorizontalAlignment(3);
    EXPECT_EQ(text(), "DrawStringInBox(-8,10,168,\"~twenty characters!!!\",3,-1");
    // Without a visible bar it lays the row out in 84 pixels: two lines of 10, centred.
    list->fitScrollBars(false, false);
    host.calls.clear();
    // Two lines are 20 high in a row of 30, so the text starts at 5, and its left edge is back at
    // 8 because no sideways offset applies.
    EXPECT_EQ(text(), "DrawStringInBox(8,5,84,\"~twenty characters!!!\",3,-1");
    // The lambda emptied the log before painting, so this is the one measurement made by that
    // paint.
    EXPECT_THAT(host.callsOf({"R_MeasureStringInBox"}),
                ElementsAre("R_MeasureStringInBox(\"~twenty characters!!!\",0,84,0x7)"));
}

TEST_F(ListBoxInput, FrameEnclosesTheListAndItsBars)
{
    cListBox* list = make(20.0f, WDG_SB_BOTH, 10, 20, 200, 100, 0);
    plainColours(list);
    // The expected calls come from drawFrame itself, so the tests compare the rectangle, the
    // colour and the place in the order, not the pieces a frame is made of.
    auto expectedFrame = [&](int right, int bottom) {
        return drawn([&] {
            setDrawColor(Color(0, 255, 255, 255), 1.0f);
            drawFrame(10, 20, right, bottom);
        });
    };
    // The bars draw before the frame, so just the end of the log is compared. The size check comes
    // first because end() minus a longer tail would be out of range.
    auto endsWith = [](const std::vector<std::string>& calls, const std::vector<std::string>& tail) {
        return calls.size() >= tail.size() && std::equal(tail.begin(), tail.end(), calls.end() - tail.size());
    };
    std::vector<std::string> frame = expectedFrame(210, 120);
    EXPECT_TRUE(endsWith(drawn([&] { list->paintForeground(); }), frame));
    list->fitScrollBars(false, false);
    frame = expectedFrame(210, 120);
    EXPECT_TRUE(endsWith(drawn([&] { list->paintForeground(); }), frame)) << "the full rectangle without bars";
    list->setScrollBarsShown(false, true);
    frame = expectedFrame(210, 120);
    EXPECT_TRUE(endsWith(drawn([&] { list->paintForeground(); }), frame));

    // An outline around list and bar (182 + 16 wide), and the tab outline while the tab
    // cursor is on the list.
    list->setFlags(WDG_PANEL_OUTLINE);
    std::vector<std::string> calls = drawn([&] { list->paintForeground(); });
    // The outline lies one pixel outside the 198 by 100 area, so it starts at 9,19 and measures
    // 200 by 102. Its right edge is at 9 + 200 - 1 = 208 and its bottom edge at 19 + 102 - 1 =
    // 120.
    EXPECT_TRUE(endsWith(calls, {"SetColor(0,1,1,1)", "DrawFill(9,19,200,1)", "DrawFill(9,19,1,102)",
                                 "DrawFill(9,120,200,1)", "DrawFill(208,19,1,102)"}));
    // Removes the panel outline, so the last calls of the next paint can belong to the tab
    // outline.
    list->setFlags(0);
    EXPECT_TRUE(key(KEY_TAB, true));
    ASSERT_TRUE(list->isTabHighlighted());
    EXPECT_EQ(g_viewport->getTabCursor(), list->getTabIndex());
    calls = drawn([&] { list->paintForeground(); });
    // The tab outline lies inside the same area: the right edge is at 10 + 198 - 1 = 207 and the
    // bottom edge at 20 + 100 - 1 = 119.
    EXPECT_TRUE(endsWith(calls, {"SetColor(0,1,1,1)", "DrawFill(10,20,198,1)", "DrawFill(10,20,1,100)",
                                 "DrawFill(10,119,198,1)", "DrawFill(207,20,1,100)"}));
}

TEST_F(ListBoxInput, HitTestEdgesAreInclusiveAndTheUpperRowWins)
{
    cListBox* list = make(20.0f, 0, 10, 20, 100, 100, 3);
    struct Case {
        int x, y, hovered;
    };
    // Rows 0 and 1 share y = 40, which goes to row 0; 41 is the first pixel of row 1. The last row
    // still includes 80, and 81 is below it. Sideways, 10 and 110 both hit.
    const Case cases[] = {{10, 20, 0}, {110, 20, 0}, {50, 40, 0}, {50, 41, 1}, {50, 80, 2},
                          {50, 81, -1}, {111, 30, -1}, {9, 30, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        list->onMouseMoved(c.x, c.y);
        EXPECT_EQ(list->getHoveredIndex(), c.hovered);
    }
    // The point tested next lies in row 0, so the missing hover comes from the list not being
    // selectable.
    list->setSelectable(false);
    list->onMouseMoved(50, 30);
    EXPECT_EQ(list->getHoveredIndex(), -1);
    // Entering has its own way to hover a row and must respect the same setting.
    list->onMouseEntered();
    EXPECT_EQ(list->getHoveredIndex(), -1);
}

TEST_F(ListBoxInput, ClicksSelectTheHoveredRowOrClearTheSelectionSilently)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 100, 3);
    // The click moves the pointer first, which hovers row 1 (20 to 40); the button then acts on
    // the hovered row.
    click(50, 30);
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre(click3));
    EXPECT_THAT(fired, ElementsAre("178/1"));
    // This empties the host's log but not the fired signals, so the next check on those lists both
    // clicks.
    host.calls.clear();
    click(50, 90);  // below the rows
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_THAT(host.callsOf({"S_"}), IsEmpty());
    EXPECT_THAT(fired, ElementsAre("178/1", "178/-1"));
    EXPECT_FALSE(list->hasFocus()) << "a click does not focus a list";
    list->setSelectable(false);
    click(50, 30);
    EXPECT_EQ(list->getSelectedIndex(), -1);
}

TEST_F(ListBoxInput, DownScrollsRowByRowToTheLastRow)
{
    cListBox* list = make(20.0f, WDG_SB_VERTICAL, 0, 0, 118, 100, 10);
    IScrollBar* bar = list->getVerticalScrollBar();
    // Ten rows are 200 high in a view of 100, so the range is 100. Rows 0 to 4 fit without
    // scrolling; row 5 ends at 120 and needs an offset of 20, and later rows add 20 apiece.
    const float offsets[] = {0, 0, 0, 0, 0, 20, 40, 60, 80, 100};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(list->onKeyReleased(KEY_DOWN));
        EXPECT_EQ(list->getHoveredIndex(), i);
        EXPECT_EQ(list->getVerticalOffset(), offsets[i]);
        EXPECT_FLOAT_EQ(bar->getValue(), offsets[i] / 100.0f);
    }
    // On the last row Down reports false and changes neither hover nor offset.
    EXPECT_FALSE(list->onKeyReleased(KEY_DOWN));
    EXPECT_EQ(list->getHoveredIndex(), 9);
    EXPECT_EQ(list->getVerticalOffset(), 100.0f);

    // Back up: the list scrolls once the row above the first visible one is hovered.
    for (int i = 8; i >= 0; --i)
        EXPECT_TRUE(list->onKeyReleased(KEY_UP));
    EXPECT_EQ(list->getHoveredIndex(), 0);
    EXPECT_EQ(list->getVerticalOffset(), 0.0f);
    // Up on row 0 is different from Down on the last row: it also reports false, but it drops the
    // hover.
    EXPECT_FALSE(list->onKeyReleased(KEY_UP));
    EXPECT_EQ(list->getHoveredIndex(), -1);
    // Moving the hover by keys plays no sound.
    EXPECT_TRUE(host.callsOf({"S_"}).empty());
}

TEST_F(ListBoxInput, UpOntoTheFirstRowOfAFullListResetsTheBar)
{
    // Five rows of 20 fill the 100 pixels exactly, so there is no range to scroll and the bar's
    // value moves nothing.
    cListBox* list = make(20.0f, WDG_SB_VERTICAL, 0, 0, 118, 100, 5);
    IScrollBar* bar = list->getVerticalScrollBar();
    bar->setValue(0.5f);
    list->onMouseMoved(10, 30);
    // With the bar at 0.5 the rows have not shifted, so y = 30 is still row 1.
    ASSERT_EQ(list->getHoveredIndex(), 1);
    EXPECT_TRUE(list->onKeyReleased(KEY_UP));
    EXPECT_EQ(list->getHoveredIndex(), 0);
    EXPECT_EQ(list->getVerticalOffset(), 0.0f);
    EXPECT_EQ(bar->getValue(), 0.0f);
}

TEST_F(ListBoxInput, UpAndDownPassOverSkippedRows)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 200, 5);
    // With rows 1, 2 and 4 skipped, Down goes from no hover to 0, then to 3. After that just the
    // skipped last row is left: the hover lands on it, but the key reports false.
    list->getItem(1)->keyboardSkip = true;
    list->getItem(2)->keyboardSkip = true;
    list->getItem(4)->keyboardSkip = true;
    EXPECT_TRUE(list->onKeyReleased(KEY_DOWN));
    EXPECT_EQ(list->getHoveredIndex(), 0);
    EXPECT_TRUE(list->onKeyReleased(KEY_DOWN));
    EXPECT_EQ(list->getHoveredIndex(), 3);
    EXPECT_FALSE(list->onKeyReleased(KEY_DOWN));
    EXPECT_EQ(list->getHoveredIndex(), 4) << "the last row, skipped or not";
    EXPECT_TRUE(list->onKeyReleased(KEY_UP));
    EXPECT_EQ(list->getHoveredIndex(), 3);
    EXPECT_TRUE(list->onKeyReleased(KEY_UP));
    EXPECT_EQ(list->getHoveredIndex(), 0);

    // A hover left beyond the rows by a removal reads no row that is gone.
    list->onMouseMoved(10, 90);
    // The pointer can hover row 4 (80 to 100) although the keys pass over it.
    ASSERT_EQ(list->getHoveredIndex(), 4);
    list->clear();
    EXPECT_FALSE(list->onKeyReleased(KEY_DOWN));
    EXPECT_EQ(list->getHoveredIndex(), -1);
}

TEST_F(ListBoxInput, LeftAndRightScrollByEightPixelsWithinTheContent)
{
    cListBox* list = make(20.0f, WDG_SB_HORIZONTAL, 0, 0, 100, 120, 0);
    list->setFont(font());
    list->addItem("ten chars!");  // 88 wide, 104 with the padding: a range of 4
    IScrollBar* bar = list->getHorizontalScrollBar();
    // Already at the left end, so Left reports that it did nothing.
    EXPECT_FALSE(list->onKeyReleased(KEY_LEFT));
    EXPECT_TRUE(list->onKeyReleased(KEY_RIGHT));
    // A full step would be 8, but the offset stops at the range of 4, which puts the bar at 1. A
    // second Right has nowhere to go and returns false.
    EXPECT_EQ(list->getHorizontalOffset(), 4.0f);
    EXPECT_EQ(bar->getValue(), 1.0f);
    EXPECT_FALSE(list->onKeyReleased(KEY_RIGHT));
    EXPECT_TRUE(list->onKeyReleased(KEY_LEFT));
    EXPECT_EQ(list->getHorizontalOffset(), 0.0f);
    EXPECT_EQ(bar->getValue(), 0.0f);
    // Left and right are claimed on press even when the list is not selectable.
    list->setSelectable(false);
    EXPECT_TRUE(list->onKeyPressed(KEY_LEFT));
    EXPECT_TRUE(list->onKeyPressed(KEY_RIGHT));
}

TEST_F(ListBoxInput, KeysTheListDoesNotTakeGoToTheVerticalBar)
{
    cListBox* list = make(20.0f, WDG_SB_VERTICAL, 0, 0, 118, 100, 10);
    // While the list is selectable it claims these presses. The letter is refused by list and bar
    // alike, and the scroll key is taken by the bar.
    for (int k : {KEY_DOWN, KEY_UP, KEY_ENTER})
        EXPECT_TRUE(list->onKeyPressed(k));
    EXPECT_FALSE(list->onKeyPressed('a'));
    EXPECT_TRUE(list->onKeyPressed(KEY_SCROLL_FORWARD));
    list->setSelectable(false);
    // The list has a vertical bar, yet these keys come back unhandled on press and release, so the
    // bar does not take them either.
    for (int k : {KEY_DOWN, KEY_UP, KEY_ENTER}) {
        EXPECT_FALSE(list->onKeyPressed(k));
        EXPECT_FALSE(list->onKeyReleased(k));
    }
    EXPECT_EQ(list->getHoveredIndex(), -1);
    EXPECT_TRUE(list->onKeyReleased(KEY_SCROLL_FORWARD));
    EXPECT_FLOAT_EQ(list->getVerticalOffset(), 20.0f) << "through the bar's notification";
    // Without a bar there is nobody to pass the scroll key to.
    cListBox* bare = make(20.0f, 0, 0, 0, 100, 100, 3);
    EXPECT_FALSE(bare->onKeyPressed(KEY_SCROLL_FORWARD));
    EXPECT_FALSE(bare->onKeyReleased(KEY_SCROLL_FORWARD));
}

TEST_F(ListBoxInput, EnterSelectsTheHoveredRowAndFiresItsIndex)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 100, 4);
    // An event with KEY_NONE just moves the pointer; y = 50 lies in row 2 (40 to 60).
    key(KEY_NONE, false, 50, 50);  // row 2
    EXPECT_TRUE(key(KEY_ENTER, true, 50, 50));
    EXPECT_TRUE(key(KEY_ENTER, false, 50, 50));
    EXPECT_EQ(list->getSelectedIndex(), 2);
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre(click3));
    EXPECT_THAT(fired, ElementsAre("178/2"));
    // The pointer stays at 50,50 while Down moves the hover to row 3. The Enter that follows
    // selects 3, so an event at an unchanged position must not hover row 2 again.
    EXPECT_TRUE(key(KEY_DOWN, true, 50, 50));
    EXPECT_TRUE(key(KEY_DOWN, false, 50, 50));
    EXPECT_TRUE(key(KEY_ENTER, false, 50, 50));
    EXPECT_THAT(fired, ElementsAre("178/2", "178/3"));

    // Nothing hovered: Enter is not handled and selects nothing.
    list->onMouseLeft();
    EXPECT_FALSE(list->onKeyReleased(KEY_ENTER));
    // The earlier selection stays: an Enter that finds no hovered row does not clear it.
    EXPECT_EQ(list->getSelectedIndex(), 3);
}

TEST_F(ListBoxInput, TabbingOntoAListHoversItsFirstVisibleRowIfThereIsOne)
{
    cListBox* empty = make(20.0f, 0, 0, 0, 100, 100, 0);
    // The pointer is far outside the list, so the hover can come from the tab key alone.
    EXPECT_TRUE(key(KEY_TAB, true, 500, 500));
    ASSERT_TRUE(empty->isHovered());
    EXPECT_EQ(empty->getHoveredIndex(), -1);
    // The list does not take Enter; the viewport releases its tab target, which selects
    // nothing, silently.
    EXPECT_FALSE(empty->onKeyReleased(KEY_ENTER));
    EXPECT_TRUE(key(KEY_ENTER, false, 500, 500));
    EXPECT_EQ(empty->getSelectedIndex(), -1);
    EXPECT_THAT(fired, ElementsAre("178/-1"));
    EXPECT_THAT(host.callsOf({"S_"}), IsEmpty());

    cListBox* list = make(20.0f, WDG_SB_VERTICAL, 200, 0, 118, 100, 10);
    // The range is 200 - 100 = 100, so 0.4 scrolls by 40 and hides rows 0 and 1.
    list->onScrollBarChanged(list->getVerticalScrollBar(), 0.4f);  // offset 40: row 2 on top
    // The tab cursor moves on from the empty list to the one made after it.
    EXPECT_TRUE(key(KEY_TAB, true, 500, 500));
    ASSERT_TRUE(list->isHovered());
    EXPECT_EQ(list->getHoveredIndex(), 2);
}

TEST_F(ListBoxInput, ACallbackMayDestroyTheDialogHoldingTheList)
{
    IPanel* dialog = g_viewport->createPanel(0, 0, 0, 300, 300);
    dialog->getWidget()->setParent(g_viewport->getWidget());
    cListBox* list = make(20.0f, WDG_SB_BOTH, 10, 10, 200, 100, 10, dialog->getWidget());
    (void)list;
    // The signal fires while the list is still handling the click, and destroying the dialog takes
    // the list with it. After firing, the list must therefore not touch its own members.
    destroyOnFire = dialog;
    // The list starts at y = 10, so 35 is 25 pixels down, in row 1.
    click(50, 35);
    EXPECT_THAT(fired, ElementsAre("178/1"));
    EXPECT_EQ(g_viewport->registry().count(), 0);

    dialog = g_viewport->createPanel(0, 0, 0, 300, 300);
    dialog->getWidget()->setParent(g_viewport->getWidget());
    make(20.0f, WDG_SB_BOTH, 10, 10, 200, 100, 10, dialog->getWidget());
    // The callback cleared this pointer in the first round, so it is set again. This round reaches
    // the same signal through Enter instead of the mouse button.
    destroyOnFire = dialog;
    key(KEY_NONE, false, 50, 35);
    EXPECT_TRUE(key(KEY_ENTER, false, 50, 35));
    EXPECT_THAT(fired, ElementsAre("178/1", "178/1"));
    EXPECT_EQ(g_viewport->registry().count(), 0);
    // A frame after the destruction would run into a pointer to the list if the viewport had kept
    // one, for example as the hovered panel.
    g_viewport->runFrame(1.0f, 0.1f);
}

}  // namespace
