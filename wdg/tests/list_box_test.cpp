// List box rows, layout and scrolling: construction with its bars, adding, finding, marking
// and removing rows, the bars' step and thumb, offsets, fades and the failure paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cListBox.h"
#include "cScrollBar.h"
#include "cViewport.h"
#include "host.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Makes real list boxes through the viewport and runs them against a recording host that logs
// calls, counts live memory blocks and can refuse allocations. A typical case adds rows, sends
// mouse, key or bar events or runs a frame, then reads the list's getters, the rows' fields or the
// host's log. List and bars depend on each other: rows and size set the bars' steps and thumbs,
// and bar values come back as offsets. The expected numbers therefore follow from the row height,
// the bar flags and the font, and without a font rows have no width.
class ListBox : public testhost::WdgFixture {
protected:
    // The size is the outer one, before any bars take their room. The result is the concrete class
    // because the tests call its event handlers, such as onMouseMoved, directly.
    cListBox* make(float rowHeight, int flags, int x, int y, int w, int h)
    {
        IListBox* list = g_viewport->createListBox(rowHeight, flags, x, y, w, h);
        EXPECT_NE(list, nullptr);
        list->getWidget()->setParent(g_viewport->getWidget());
        return dynamic_cast<cListBox*>(list);
    }
    static cScrollBar* bar(IScrollBar* b) { return dynamic_cast<cScrollBar*>(b); }
    static Font font()
    {
        Font f;
        f.handle = 7;
        return f;
    }
    // The rows' (index, value) pairs in list order, as "index:value".
    static std::vector<std::string> rows(cListBox* list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->getItemCount(); ++i) {
            ListItem* item = list->getItem(i);
            // Prints the index stored in the row, not the loop's i, so a removal that failed to
            // renumber would show: dropping b from a, b, c would give "0:a", "2:c".
            out.push_back(std::to_string(item->index) + ":" + item->text);
        }
        return out;
    }
};

// Each bar takes 18 pixels, its own 16 and a gap of 2: 200 - 18 = 182 and 100 - 18 = 82. A bar
// starts right at the shrunk edge, so the gap lies beyond it: 182 + 16 = 198.
TEST_F(ListBox, BothBarsShrinkTheListAndFittingRestoresIt)
{
    cListBox* list = make(20.0f, WDG_SB_BOTH, 10, 20, 200, 100);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getWidth(), 182);
    EXPECT_EQ(list->getHeight(), 82);
    cScrollBar* h = bar(list->getHorizontalScrollBar());
    cScrollBar* v = bar(list->getVerticalScrollBar());
    ASSERT_TRUE(h && v);
    EXPECT_EQ(h->getType(), WDG_SB_HORIZONTAL);
    EXPECT_EQ(v->getType(), WDG_SB_VERTICAL);
    // Bars keep their places; their lengths follow the list.
    EXPECT_EQ(h->getX(), 0);
    EXPECT_EQ(h->getY(), 82);
    EXPECT_EQ(h->getWidth(), 182);
    EXPECT_EQ(h->getHeight(), 16);
    EXPECT_EQ(v->getX(), 182);
    EXPECT_EQ(v->getY(), 0);
    EXPECT_EQ(v->getWidth(), 16);
    EXPECT_EQ(v->getHeight(), 82);
    EXPECT_TRUE(h->isVisible() && v->isVisible());
    EXPECT_EQ(h->getParent(), list->getWidget());
    EXPECT_EQ(v->getParent(), list->getWidget());
    EXPECT_EQ(h->getTarget(), static_cast<IPanel*>(list));
    EXPECT_EQ(v->getTarget(), static_cast<IPanel*>(list));
    // The list is registered before the bars it makes.
    ASSERT_EQ(g_viewport->registry().count(), 3);
    EXPECT_EQ(g_viewport->registry().get(0), static_cast<cPanel*>(list));
    EXPECT_EQ(g_viewport->registry().get(1), static_cast<cPanel*>(h));
    EXPECT_EQ(g_viewport->registry().get(2), static_cast<cPanel*>(v));

    // With neither bar allowed the outer size comes back. The hidden bars still follow the list
    // and grow to 200 and 100.
    list->fitScrollBars(false, false);
    EXPECT_EQ(list->getWidth(), 200);
    EXPECT_EQ(list->getHeight(), 100);
    EXPECT_FALSE(h->isVisible() || v->isVisible());
    EXPECT_EQ(h->getWidth(), 200);
    EXPECT_EQ(v->getHeight(), 100);
    list->setScrollBarsShown(true, true);
    EXPECT_EQ(list->getWidth(), 182);
    EXPECT_EQ(list->getHeight(), 82);
    // Showing the bars twice must not take their room twice, which would leave 164 by 64.
    list->setScrollBarsShown(true, true);
    EXPECT_EQ(list->getWidth(), 182) << "a bar already shown changes nothing";
    EXPECT_THAT(host.errors, IsEmpty());
}

// Two lists are made because the tab index counts on from one to the next. Flags of 0 ask for no
// bars, yet the panel still reports the frame flag.
TEST_F(ListBox, DefaultsOfAPlainList)
{
    cListBox* first = make(20.0f, 0, 0, 0, 100, 50);
    cListBox* list = make(15.0f, 0, 0, 0, 100, 50);
    EXPECT_EQ(list->getFlags(), WDG_PANEL_FRAME);
    EXPECT_TRUE(list->isTabStop());
    EXPECT_EQ(first->getTabIndex(), 0);
    EXPECT_EQ(list->getTabIndex(), 1);
    EXPECT_EQ(list->getHorizontalScrollBar(), nullptr);
    EXPECT_EQ(list->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(list->getWidth(), 100);
    EXPECT_EQ(list->getRowHeight(), 15.0f);
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_EQ(list->getHoveredIndex(), -1);
    EXPECT_EQ(list->getHorizontalAlignment(), 2);
    EXPECT_EQ(list->getPadding(), 8);
    EXPECT_TRUE(list->isSelectable());
    EXPECT_EQ(list->getBackgroundSchemeColor(), SC_BACKGROUND);
    EXPECT_EQ(list->getForegroundSchemeColor(), SC_SELECTION);
    EXPECT_EQ(list->getForegroundColor().b, 255);
    EXPECT_EQ(list->getForegroundColor().r, 100);
    EXPECT_EQ(list->getTextSchemeColor(), SC_TEXT);
    EXPECT_EQ(list->getHoverSchemeColor(), SC_HOVER);
    EXPECT_EQ(list->getMarkedSchemeColor(), SC_ACTIVE);
    EXPECT_EQ(list->getMarkedSelectedSchemeColor(), SC_ACTIVE);
    EXPECT_EQ(list->getHoverTextSchemeColor(), SC_HOVER);
    EXPECT_TRUE(list->getHoverTextColor().isEmpty());
    EXPECT_EQ(list->getHoverColor().b, 0);
    EXPECT_EQ(list->getMarkedColor().g, 255);
    list->setSelectable(false);
    EXPECT_FALSE(list->isTabStop());
    list->setSelectable(true);
    EXPECT_TRUE(list->isTabStop());
}

class ListBox1024 : public testhost::WdgFixture1024 {};

// The scale is 1024 / 800 = 1.28. The size passed in is used as it is, while the metrics are
// scaled and rounded: 18 * 1.28 = 23.04 gives 23, so 200 - 23 = 177 and 100 - 23 = 77, and the
// padding of 8 becomes 10.
TEST_F(ListBox1024, BarMetricsScaleWithTheScreen)
{
    IListBox* list = g_viewport->createListBox(20.0f, WDG_SB_BOTH, 0, 0, 200, 100);
    // sx(16) = sy(16) = 20, sx(2) = sy(2) = 3, sx(18) = sy(18) = 23 at 1024 x 768.
    EXPECT_EQ(list->getPanel()->getWidth(), 177);
    EXPECT_EQ(list->getPanel()->getHeight(), 77);
    EXPECT_EQ(list->getVerticalScrollBar()->getPanel()->getX(), 177);
    EXPECT_EQ(list->getHorizontalScrollBar()->getPanel()->getY(), 77);
    EXPECT_EQ(list->getPadding(), 10);
    g_viewport->destroyPanel(list->getPanel());
}

// The failure tests rely on this order: the row's record, the copy of the text, the translation,
// its copy, and the list node last. The row holds copies, so the caller's string need not outlive
// the call.
TEST_F(ListBox, AddItemCopiesTranslatesAndMeasures)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 50);
    host.calls.clear();
    list->addItem("alpha", 7);
    EXPECT_THAT(host.calls, ElementsAre("Mem_AllocTagged(36,16,0,0)", "Mem_CopyString(\"alpha\")",
                                        "Lang_Translate(\"alpha\")", "Mem_CopyString(\"~alpha\")",
                                        "Mem_AllocTagged(12,16,0,0)"));
    list->addItem("b");
    ListItem* a = list->findItem("alpha");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->index, 0);
    EXPECT_STREQ(a->displayText, "~alpha");
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_FALSE(a->marked || a->disabled || a->keyboardSkip);
    // No font: no width, the row's height.
    EXPECT_EQ(a->width, 0.0f);
    EXPECT_EQ(a->height, 20.0f);
    EXPECT_EQ(list->getItemValue("b"), 0);
    EXPECT_EQ(list->findItem("~alpha"), nullptr) << "rows are found by the text they were added with";

    // A font measures every row again, plain or sized.
    host.calls.clear();
    // The translated text is what gets measured, at 8 pixels a character and a height of 10:
    // "~alpha" has 6 characters, so 48.
    list->setFont(font());
    EXPECT_THAT(host.callsOf({"R_Measure"}),
                ElementsAre("R_MeasureString(\"~alpha\",0,0x7)", "R_MeasureString(\"~b\",0,0x7)"));
    EXPECT_EQ(a->width, 48.0f);
    EXPECT_EQ(a->height, 10.0f);
    EXPECT_EQ(list->getContentWidth(), 48);
    Font sized = font();
    sized.sized = 1;
    sized.size = 20;
    host.calls.clear();
    // Size 20 against the plain height of 10 doubles both measures: 6 * 8 * 2 = 96.
    list->setFont(sized);
    EXPECT_EQ(host.callsOf({"R_Measure"})[0], "R_MeasureStringSized(\"~alpha\",0,20,0x1000007)");
    EXPECT_EQ(a->width, 96.0f);
    EXPECT_EQ(a->height, 20.0f);
    list->addItem("cc", 3);
    EXPECT_EQ(list->findItem("cc")->width, 48.0f) << "rows added later are measured with the font";
}

// Removal moves later rows down and renumbers them, but selection and hover are plain numbers that
// stay. After row 1 goes, selection 3 is past the last row, and hover 2, which named c, names d.
TEST_F(ListBox, RemovingRowsRenumbersTheRestAndKeepsSelectionAndHover)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 200);
    // Taken once the list exists but before it has rows, so the count must return to this when
    // they are gone.
    int before = host.liveBlocks();
    for (const char* t : {"a", "b", "c", "d"})
        list->addItem(t);
    list->setSelectedIndex(3);
    list->onMouseMoved(50, 45);  // hovers row 2
    ASSERT_EQ(list->getHoveredIndex(), 2);

    list->removeItem(1);
    EXPECT_THAT(rows(list), ElementsAre("0:a", "1:c", "2:d"));
    EXPECT_EQ(list->getSelectedIndex(), 3);
    EXPECT_EQ(list->getHoveredIndex(), 2);
    // The last value is the smallest int, written as a difference because 2147483648 does not fit
    // an int before the minus applies.
    for (int bad : {-1, 3, 1000, -2147483647 - 1})
        list->removeItem(bad);
    EXPECT_EQ(list->getItemCount(), 3);
    list->removeItem("d");
    list->removeItem("nothing");
    list->removeItem(static_cast<const char*>(nullptr));
    EXPECT_THAT(rows(list), ElementsAre("0:a", "1:c"));

    // A row's data block goes with it.
    list->getItem(0)->data = g_host.Mem_AllocTagged(24, TAG_WIDGET, 0, 0);
    list->removeItem("a");
    list->removeItem(0);
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_EQ(host.liveBlocks(), before);
    EXPECT_THAT(host.errors, IsEmpty());
}

// Lookups by text stop at the first match, so the second "x" is reached by index alone. A failed
// lookup gives -1, which a caller cannot tell from a row whose value is -1.
TEST_F(ListBox, ValuesMarksAndSelectionByIndexAndText)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 50);
    list->addItem("x", 10);
    list->addItem("y", 20);
    list->addItem("x", 30);
    EXPECT_EQ(list->getItemValue(1), 20);
    EXPECT_EQ(list->getItemValue("x"), 10) << "the first row with the text";
    for (int bad : {-1, 3})
        EXPECT_EQ(list->getItemValue(bad), -1);
    EXPECT_EQ(list->getItemValue("z"), -1);
    EXPECT_EQ(list->getItemValue(static_cast<const char*>(nullptr)), -1);

    list->setItemMarked(2, true);
    list->setItemMarked("y", true);
    list->setItemMarked(-1, true);
    list->setItemMarked(3, true);
    list->setItemMarked("z", true);
    list->setItemMarked(static_cast<const char*>(nullptr), true);
    EXPECT_FALSE(list->getItem(0)->marked);
    EXPECT_TRUE(list->getItem(1)->marked);
    EXPECT_TRUE(list->getItem(2)->marked);
    list->setItemMarked("y", false);
    EXPECT_FALSE(list->getItem(1)->marked);

    list->setSelectedIndex(2);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    list->setSelectedIndex(3);
    EXPECT_EQ(list->getSelectedIndex(), 2) << "not below the count: ignored";
    list->setSelectedIndex(-5);
    EXPECT_EQ(list->getSelectedIndex(), -5) << "no lower bound";
    EXPECT_TRUE(host.callsOf({"S_"}).empty());
}

// Inside the bars the list is 82 by 82. Twenty rows are 400 high, so 0.5 gives an offset of 0.5 *
// (400 - 82) = 159; the text is 128 wide, 144 with padding, which gives 0.5 * (144 - 82) = 31.
TEST_F(ListBox, ClearOnAScrolledListGoesToTheTopAndKeepsTheSelection)
{
    cListBox* list = make(20.0f, WDG_SB_BOTH, 0, 0, 100, 100);
    int before = host.liveBlocks();
    list->setFont(font());
    for (int i = 0; i < 20; ++i)
        list->addItem("a long row text", i);
    list->setSelectedIndex(4);
    cScrollBar* h = bar(list->getHorizontalScrollBar());
    cScrollBar* v = bar(list->getVerticalScrollBar());
    // Both sides are set: the value a bar holds and, through the handler, the offset the list
    // holds. If clear reset one without the other, bar and list would disagree.
    h->setValue(0.5f);
    v->setValue(0.5f);
    list->onScrollBarChanged(v, 0.5f);
    list->onScrollBarChanged(h, 0.5f);
    ASSERT_GT(list->getVerticalOffset(), 0.0f);
    ASSERT_GT(list->getHorizontalOffset(), 0.0f);

    list->clear();
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_EQ(list->getVerticalOffset(), 0.0f);
    EXPECT_EQ(list->getHorizontalOffset(), 0.0f);
    EXPECT_EQ(h->getValue(), 0.0f);
    EXPECT_EQ(v->getValue(), 0.0f);
    EXPECT_EQ(list->getSelectedIndex(), 4);
    EXPECT_EQ(list->getContentWidth(), 0);
    EXPECT_EQ(host.liveBlocks(), before);
    list->addItem("again");
    EXPECT_EQ(list->getItem(0)->index, 0);
}

// A step is one row, or 16 pixels sideways, as a share of the hidden length: 20 / (200 - 100) =
// 0.2. When nothing is hidden there is no length to divide by, and the step is 0.
TEST_F(ListBox, BarsStepByRowsAndBySixteenPixels)
{
    // Vertical bar only: the list is 100 high and 182 wide; the bar 16 wide.
    struct VCase {
        int h, rows;
        float step, thumb;
    };
    // The track is the bar's length less 32, so 100 gives 68, and the thumb is the visible share
    // of it: 68 * 5 / 10 = 34.
    const VCase vertical[] = {
        {100, 10, 0.2f, 34.0f},  // 5 visible rows of 10; track 68
        {100, 5, 0.0f, 68.0f},   // all visible: the whole track
        {100, 0, 0.0f, 68.0f},
        {40, 10, 0.125f, 3.2f},  // track 8 is below 16: 16 * 2 / 10
    };
    for (const VCase& c : vertical) {
        SCOPED_TRACE(c.rows);
        cListBox* list = make(20.0f, WDG_SB_VERTICAL, 0, 0, 200, c.h);
        for (int i = 0; i < c.rows; ++i)
            list->addItem("r");
        IScrollBar* v = list->getVerticalScrollBar();
        // Read right after the rows are added, so the numbers must be current without a frame
        // having run.
        EXPECT_FLOAT_EQ(v->getStep(), c.step);
        EXPECT_FLOAT_EQ(v->getThumbLength(), c.thumb);
        g_viewport->destroyPanel(list);
    }

    // Horizontal bar only: the list is 200 wide; padding 8 on each side of the widest row.
    struct HCase {
        const char* text;
        float step, thumb;
    };
    // The step is 16 of the 256 - 200 = 56 hidden pixels. The track is 200 - 32 = 168 and the
    // thumb 168 * 200 / 256 = 131.25.
    const HCase horizontal[] = {
        {"twenty-nine characters long..", 16.0f / 56.0f, 168.0f * 200.0f / 256.0f},  // 240 + 16 = 256
        {"short", 0.0f, 168.0f},
    };
    for (const HCase& c : horizontal) {
        SCOPED_TRACE(c.text);
        cListBox* list = make(20.0f, WDG_SB_HORIZONTAL, 0, 0, 200, 100);
        list->setFont(font());
        list->addItem(c.text);
        IScrollBar* h = list->getHorizontalScrollBar();
        EXPECT_FLOAT_EQ(h->getStep(), c.step);
        EXPECT_FLOAT_EQ(h->getThumbLength(), c.thumb);
        g_viewport->destroyPanel(list);
    }
}

// An offset is the value, held between 0 and 1, times the hidden length: 200 - 100 = 100 down and
// 256 - 200 = 56 across, so 0.5 gives 50 and 28.
TEST_F(ListBox, BarValuesMapToOffsets)
{
    cListBox* list = make(20.0f, WDG_SB_BOTH, 0, 0, 218, 118);  // 200 x 100 inside the bars
    list->setFont(font());
    for (int i = 0; i < 10; ++i)
        list->addItem("twenty-nine characters long..");  // 240 wide: 256 with the padding
    IScrollBar* v = list->getVerticalScrollBar();
    IScrollBar* h = list->getHorizontalScrollBar();
    struct Case {
        float value, vertical, horizontal;
    };
    const Case cases[] = {{0.5f, 50.0f, 28.0f}, {1.0f, 100.0f, 56.0f}, {2.0f, 100.0f, 56.0f}, {-1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        list->onScrollBarChanged(v, c.value);
        list->onScrollBarChanged(h, c.value);
        EXPECT_FLOAT_EQ(list->getVerticalOffset(), c.vertical);
        EXPECT_FLOAT_EQ(list->getHorizontalOffset(), c.horizontal);
    }
    // A step key over the list steps the vertical bar, which scrolls the list by one row.
    list->onScrollBarChanged(v, 0.0f);
    g_viewport->processKey(50, 50, false, KEY_NONE);
    // One step is 0.2 of the 100 hidden pixels, so 20. Press and release are both taken, yet
    // together they move the list by a single row.
    EXPECT_TRUE(g_viewport->processKey(50, 50, true, KEY_SCROLL_FORWARD));
    EXPECT_TRUE(g_viewport->processKey(50, 50, false, KEY_SCROLL_FORWARD));
    EXPECT_FLOAT_EQ(list->getVerticalOffset(), 20.0f);

    // Content that fits maps every value to 0.
    list->clear();
    list->addItem("x");
    list->onScrollBarChanged(v, 1.0f);
    list->onScrollBarChanged(h, 1.0f);
    EXPECT_EQ(list->getVerticalOffset(), 0.0f);
    EXPECT_EQ(list->getHorizontalOffset(), 0.0f);
}

// Needs are compared with the outer 200 by 100, not with the size that the bars already shown have
// left. Ten rows need 200 of height and bring in the vertical bar, which costs 18 of width; the
// long text needs 256 of width and costs 18 of height.
TEST_F(ListBox, FitScrollBarsShowsOnlyTheAllowedBarsTheRowsNeed)
{
    struct Case {
        int rows;
        const char* text;
        bool allowH, allowV;
        bool shownH, shownV;
        int w, h;
    };
    // In the fourth case the rows overflow but their bar is not allowed, so the width stays 200.
    // In the last one, an equal height counts as fitting.
    const Case cases[] = {
        {3, "x", true, true, false, false, 200, 100},
        {10, "x", true, true, false, true, 182, 100},
        {3, "twenty-nine characters long..", true, true, true, false, 200, 82},
        {10, "twenty-nine characters long..", true, false, true, false, 200, 82},
        {10, "twenty-nine characters long..", true, true, true, true, 182, 82},
        {5, "x", true, true, false, false, 200, 100},  // exactly 100 high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " " + c.text);
        cListBox* list = make(20.0f, WDG_SB_BOTH, 0, 0, 200, 100);
        list->setFont(font());
        for (int i = 0; i < c.rows; ++i)
            list->addItem(c.text);
        // Scrolls to the end first, so that the 0 expected below shows fitting returns to the top.
        list->onScrollBarChanged(list->getVerticalScrollBar(), 1.0f);
        list->fitScrollBars(c.allowH, c.allowV);
        EXPECT_EQ(list->getHorizontalScrollBar()->getWidget()->isVisible(), c.shownH);
        EXPECT_EQ(list->getVerticalScrollBar()->getWidget()->isVisible(), c.shownV);
        EXPECT_EQ(list->getWidth(), c.w);
        EXPECT_EQ(list->getHeight(), c.h);
        EXPECT_EQ(list->getVerticalOffset(), 0.0f);
        g_viewport->destroyPanel(list);
    }
}

// The content width is the maximum over the rows, so removing the widest means finding the next.
// Each length occurs four times: i = 9, 19, 29 and 39 give nine x's, 11 characters with the "r"
// and the "~".
TEST_F(ListBox, TheWidestRowIsKeptAsRowsComeAndGo)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 100);
    list->setFont(font());
    // Forty rows "r" + n x's: 8 pixels a character in the test host, after the translation's "~".
    for (int i = 0; i < 40; ++i)
        list->addItem(("r" + std::string(static_cast<size_t>(i % 10), 'x')).c_str());
    EXPECT_EQ(list->getContentWidth(), 8 * 11);
    list->addItem("ryyyyyyyyyyyyyy");
    EXPECT_EQ(list->getContentWidth(), 8 * 16) << "a wider row widens the content";
    list->removeItem("ryyyyyyyyyyyyyy");
    EXPECT_EQ(list->getContentWidth(), 8 * 11) << "the next widest once the widest has gone";
    // Removing by text takes one row a call, so one of the four widest is left after three calls,
    // and the next call drops the width to 80.
    for (int i = 0; i < 3; ++i) {
        list->removeItem("rxxxxxxxxx");
        EXPECT_EQ(list->getContentWidth(), 8 * 11) << "rows of the widest width remain";
    }
    list->removeItem("rxxxxxxxxx");
    EXPECT_EQ(list->getContentWidth(), 8 * 10);
    list->setFont(Font());
    EXPECT_EQ(list->getContentWidth(), 0) << "rows without a font have no width";
    // The old maximum must not survive clear: "~rxx" is 4 characters, 32 pixels, well under the
    // earlier 88.
    list->clear();
    list->setFont(font());
    list->addItem("rxx");
    EXPECT_EQ(list->getContentWidth(), 8 * 4);
}

TEST_F(ListBox, RowsThatFadeOutLeaveTheFadeForGood)
{
    // The hover moves over many rows of a long list; each fades in while hovered and out
    // afterwards, and a removed row that was fading takes no further part.
    cListBox* list = make(10.0f, 0, 0, 0, 100, 400);
    for (int i = 0; i < 40; ++i)
        list->addItem(("row" + std::to_string(i)).c_str());
    list->setFadeSpeed(1.0f);
    // Each row gains 0.25 in its own frame and loses it in the next, so at the end row 4 holds
    // 0.25 while row 3 is back at 0.
    for (int i = 0; i < 5; ++i) {
        list->onMouseMoved(10, 10 * i + 5);
        g_viewport->runFrame(static_cast<float>(i), 0.25f);
    }
    EXPECT_FLOAT_EQ(list->getItem(4)->fade, 0.25f);
    EXPECT_FLOAT_EQ(list->getItem(3)->fade, 0.0f);
    EXPECT_FLOAT_EQ(list->getItem(0)->fade, 0.0f);
    list->onMouseMoved(10, 10 * 30 + 5);
    g_viewport->runFrame(5.0f, 0.125f);
    EXPECT_FLOAT_EQ(list->getItem(4)->fade, 0.125f);
    EXPECT_FLOAT_EQ(list->getItem(30)->fade, 0.125f);
    list->removeItem(4);
    list->removeItem(29);  // row 30 is row 29 now
    g_viewport->runFrame(6.0f, 0.125f);
    // The hover still names index 30, now the row added as row 32, which starts to fade in.
    for (int i = 0; i < list->getItemCount(); ++i)
        EXPECT_EQ(list->getItem(i)->fade, i == 30 ? 0.125f : 0.0f) << i;
    list->onMouseLeft();
}

// A frame moves a fade by speed times frame time: 2 * 0.25 = 0.5, and 2 * 0.4 = 0.8 more would be
// 1.3. After the hover moves to row 1, 2 * 0.1 takes row 0 to 0.8 and row 1 to 0.2.
TEST_F(ListBox, HoveredRowFadesInAndTheOthersOut)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 100);
    list->addItem("a");
    list->addItem("b");
    list->setFadeSpeed(2.0f);
    list->onMouseMoved(10, 5);
    g_viewport->runFrame(1.0f, 0.25f);
    EXPECT_FLOAT_EQ(list->getItem(0)->fade, 0.5f);
    g_viewport->runFrame(2.0f, 0.4f);
    EXPECT_FLOAT_EQ(list->getItem(0)->fade, 1.0f) << "held at 1";
    list->onMouseMoved(10, 25);
    g_viewport->runFrame(3.0f, 0.1f);
    EXPECT_FLOAT_EQ(list->getItem(0)->fade, 0.8f);
    EXPECT_FLOAT_EQ(list->getItem(1)->fade, 0.2f);
    list->onMouseLeft();
    g_viewport->runFrame(4.0f, 1.0f);
    EXPECT_EQ(list->getItem(0)->fade, 0.0f) << "held at 0";
    EXPECT_EQ(list->getItem(1)->fade, 0.0f);
}

// Wherever addItem fails, it must give back what it has taken so far, so count and live blocks are
// compared after each refusal. The row joins the list last, which keeps a half-made one out of it.
TEST_F(ListBox, FailedAllocationsAddNothingAndLeakNothing)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 100);
    list->addItem("kept");
    int before = host.liveBlocks();
    host.allocationsLeft = 0;  // the record
    list->addItem("a");
    EXPECT_EQ(list->getItemCount(), 1);
    host.allocationsLeft = 1;  // the record, not its list node
    list->addItem("b");
    EXPECT_EQ(list->getItemCount(), 1);
    EXPECT_EQ(host.liveBlocks(), before);
    host.allocationsLeft = -1;
    for (int copy = 0; copy < 2; ++copy) {  // the text's copy, then its translation's
        // The count is read anew in each pass, because the failed add before it has moved it on.
        host.refuseFrom = host.allocationsMade + 1 + copy;
        list->addItem("d");
        host.refuseFrom = -1;
        EXPECT_EQ(list->getItemCount(), 1) << copy;
        EXPECT_EQ(host.liveBlocks(), before) << copy;
    }
    // Refused rows use up no index, so this one gets 1, right after the kept row.
    list->addItem("c");
    EXPECT_EQ(list->getItem(1)->index, 1);
}

// The text is checked before anything is allocated or translated, as the absence of such calls in
// the log shows.
TEST_F(ListBox, NullTextIsRefusedWithAMessage)
{
    cListBox* list = make(20.0f, 0, 0, 0, 100, 100);
    host.calls.clear();
    list->addItem(nullptr, 3);
    list->addItem(nullptr);
    EXPECT_EQ(list->getItemCount(), 0);
    EXPECT_THAT(host.errors, ElementsAre("cListBox::addItem with NULL text", "cListBox::addItem with NULL text"));
    EXPECT_THAT(host.callsOf({"Mem_", "Lang_"}), IsEmpty());
    EXPECT_EQ(list->findItem(nullptr), nullptr);
}

// The list refers to its bars, but the viewport can destroy them separately. The getters must then
// give null and the list must carry on alone.
TEST_F(ListBox, BarsTheHostDestroysAreForgotten)
{
    cListBox* list = make(20.0f, WDG_SB_BOTH, 0, 0, 200, 100);
    for (int i = 0; i < 20; ++i)
        list->addItem("row");
    g_viewport->destroyPanel(list->getVerticalScrollBar()->getPanel());
    EXPECT_EQ(list->getVerticalScrollBar(), nullptr);
    g_viewport->destroyPanel(list->getHorizontalScrollBar()->getPanel());
    EXPECT_EQ(list->getHorizontalScrollBar(), nullptr);
    EXPECT_EQ(g_viewport->registry().count(), 1);
    // Everything that reaches for the bars still runs.
    list->fitScrollBars(true, true);
    list->setScrollBarsShown(true, true);
    list->onMouseMoved(10, 10);
    // At most five rows fit, so twelve presses force a scroll, which the list must manage without
    // a bar to carry the value.
    for (int i = 0; i < 12; ++i)
        list->onKeyReleased(KEY_DOWN);
    EXPECT_GT(list->getVerticalOffset(), 0.0f);
    EXPECT_FALSE(list->onKeyPressed(KEY_SCROLL_FORWARD));
    list->clear();
    g_viewport->runFrame(1.0f, 0.1f);

    // Bars still in place go with the list.
    cListBox* other = make(20.0f, WDG_SB_BOTH, 0, 0, 200, 100);
    ASSERT_EQ(g_viewport->registry().count(), 4);
    g_viewport->destroyPanel(other);
    EXPECT_EQ(g_viewport->registry().count(), 1);
}

// With such heights the content is 0 or negative high: three rows of -20 make -60. The calls take
// the list through painting, hovering, keys, scrolling and fitting, and passing means mainly that
// they return. The offset must stay at 0 or above even so.
TEST_F(ListBox, RowHeightsThatAreNotPositiveDoNotHang)
{
    for (float rowHeight : {0.0f, -20.0f}) {
        SCOPED_TRACE(rowHeight);
        cListBox* list = make(rowHeight, WDG_SB_BOTH, 0, 0, 200, 100);
        list->setFont(font());
        for (int i = 0; i < 3; ++i)
            list->addItem("r");
        host.calls.clear();
        g_viewport->runFrame(1.0f, 0.1f);
        list->onMouseMoved(10, 10);
        list->onMouseEntered();
        list->onKeyReleased(KEY_DOWN);
        list->onKeyReleased(KEY_UP);
        list->onScrollBarChanged(list->getVerticalScrollBar(), 0.5f);
        list->fitScrollBars(true, true);
        EXPECT_GE(list->getVerticalOffset(), 0.0f);
        g_viewport->destroyPanel(list);
    }
}

}  // namespace
