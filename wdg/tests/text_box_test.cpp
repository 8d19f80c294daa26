/*
 * Exercises cTextBox against a test host that records engine calls as text, so a check reads
 * either the box's state or the exact calls it made. The fixture builds boxes under the viewport's
 * widget; text set on them gets a "~" from translation, is measured at 8 pixels a character and 10
 * a line, and from that size follow scroll range, bar steps and thumbs. Offsets and bar values are
 * two views of one position, changed by keys, bars, scrollToY and text changes. Expected numbers
 * depend on this chain, so a font must be set before sizes mean anything, and host.calls is
 * cleared just before the step under test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "atlas_quads.h"
#include "cScrollBar.h"
#include "cTextBox.h"
#include "cViewport.h"
#include "host.h"
#include "input_fixture.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

using wdgtest::pictures;

// Shared helpers for the tests below. The sizes they work with are outer sizes: a shown bar takes
// 18 pixels (16 thick and 2 apart) out of the box, so 200 wide becomes 182, and the 4 pixel inset
// on both sides leaves 174 for wrapped text.
class TextBox : public wdgtest::InputFixture {
protected:
    // Goes through the viewport's factory as a host would, then casts down because the tests call
    // methods that they reach through cTextBox, such as paintForeground and fitScrollBars. The box
    // stays registered with the viewport, so a test that needs it gone calls destroyPanel and
    // never deletes the pointer.
    cTextBox* make(int barFlags, int x, int y, int w, int h)
    {
        ITextBox* box = g_viewport->createTextBox(barFlags, x, y, w, h);
        box->getWidget()->setParent(g_viewport->getWidget());
        return dynamic_cast<cTextBox*>(box);
    }
    // A font the box accepts as valid, unlike a default Font(). Its handle 5 comes back as "0x5"
    // in the recorded measure and draw calls.
    static Font font()
    {
        Font f;
        f.handle = 5;
        return f;
    }
    static cScrollBar* bar(IScrollBar* b) { return dynamic_cast<cScrollBar*>(b); }
    // Position and size in one string, "x,y WxH", so that a failed check shows all four values.
    // The position is relative to the box: a box at (5, 6) has its lower bar at "0,82".
    static std::string geometry(IScrollBar* b)
    {
        IPanel* p = b->getPanel();
        return std::to_string(p->getX()) + "," + std::to_string(p->getY()) + " " + std::to_string(p->getWidth()) +
               "x" + std::to_string(p->getHeight());
    }
    // A text the host measures `lines` lines high when wrapped in a layout width of 174
    // (8 pixels a character, the translation marker included).
    static std::string wrappedLines(int lines) { return std::string(static_cast<size_t>(174 * lines / 8 - 1), 'x'); }
};

// Runs the four flag combinations in turn. Each bar takes 18 pixels from the box across its own
// direction, and a bar alone runs the full length of its side: 200 wide with a horizontal bar
// only, 182 when the vertical one takes its share as well.
TEST_F(TextBox, ConstructionByBarFlags)
{
    struct Case {
        int flags;
        int w, h;
        const char* horizontal;
        const char* vertical;
    };
    const Case cases[] = {
        {0, 200, 100, nullptr, nullptr},
        {WDG_SB_HORIZONTAL, 200, 82, "0,82 200x16", nullptr},
        {WDG_SB_VERTICAL, 182, 100, nullptr, "182,0 16x100"},
        {WDG_SB_BOTH, 182, 82, "0,82 182x16", "182,0 16x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Taking an index here uses it up, so the next one handed out is tabBefore + 1. A box
        // without bars has nothing to scroll, is no tab stop and keeps -1.
        int tabBefore = g_viewport->takeTabIndex();
        cTextBox* box = make(c.flags, 5, 6, 200, 100);
        EXPECT_EQ(box->getWidth(), c.w);
        EXPECT_EQ(box->getHeight(), c.h);
        EXPECT_EQ(box->getX(), 5);
        EXPECT_EQ(box->getFlags(), WDG_PANEL_FRAME);
        EXPECT_EQ(box->getBackgroundSchemeColor(), SC_BACKGROUND);
        EXPECT_EQ(box->getBackgroundColor().a, 255);
        EXPECT_EQ(box->getText(), nullptr);
        EXPECT_EQ(box->getTextSchemeColor(), SC_TEXT);
        EXPECT_EQ(box->getTextColor().a, 255);
        EXPECT_EQ(box->getHorizontalAlignment(), 0);
        EXPECT_EQ(box->getPadding(), 4);
        EXPECT_FALSE(box->isWordWrap());
        EXPECT_EQ(box->getTextHeight(), 0);
        EXPECT_EQ(box->isTabStop(), c.flags != 0);
        EXPECT_EQ(box->getTabIndex(), c.flags != 0 ? tabBefore + 1 : -1);
        // Read after construction, so the box and its bars are the last entries. With both bars
        // the count is 3 and the box sits at 3 - 2 - 1 = 0.
        int registered = g_viewport->registry().count();
        for (IScrollBar* b : {box->getHorizontalScrollBar(), box->getVerticalScrollBar()}) {
            if (!b)
                continue;
            EXPECT_TRUE(b->getWidget()->isVisible());
            EXPECT_EQ(b->getWidget()->getParent(), box->getWidget());
            // The target is where a bar reports its value changes; the parent is what ties its
            // lifetime to the box. The two are separate links, as the last test shows. The bars
            // are no tab stops themselves, so the tab cursor meets the box once.
            EXPECT_EQ(b->getTarget(), box->getPanel());
            EXPECT_FALSE(bar(b)->isTabStop());
        }
        IScrollBar* h = box->getHorizontalScrollBar();
        IScrollBar* v = box->getVerticalScrollBar();
        EXPECT_EQ(h ? geometry(h) : std::string("none"), c.horizontal ? c.horizontal : "none");
        EXPECT_EQ(v ? geometry(v) : std::string("none"), c.vertical ? c.vertical : "none");
        if (h) {
            EXPECT_EQ(h->getType(), WDG_SB_HORIZONTAL);
        }
        if (v) {
            EXPECT_EQ(v->getType(), WDG_SB_VERTICAL);
        }
        // The box comes before the bars it made in the registry.
        int bars = (h ? 1 : 0) + (v ? 1 : 0);
        EXPECT_EQ(g_viewport->registry().get(registered - bars - 1), static_cast<cPanel*>(box));
        g_viewport->destroyPanel(box);
    }
    // Zero here means that destroying a box takes its child bars out of the registry too.
    EXPECT_EQ(g_viewport->registry().count(), 0);
}

// The room for a bar is the scaled 18, not the 18 of the smaller screen: 300 - 23 = 277 and 200 -
// 23 = 177. The inset grows in the same way, from 4 to 5.
TEST_F(TextBox, ConstructionScalesWithTheScreen)
{
    ASSERT_TRUE(start(1024, 768));
    cTextBox* box = make(WDG_SB_BOTH, 0, 0, 300, 200);
    // Bars 20 thick (16 scaled), 3 apart (2 scaled), from the first 23 (18 scaled) in.
    EXPECT_EQ(geometry(box->getHorizontalScrollBar()), "0,177 277x20");
    EXPECT_EQ(geometry(box->getVerticalScrollBar()), "277,0 20x177");
    EXPECT_EQ(box->getWidth(), 277);
    EXPECT_EQ(box->getHeight(), 177);
    EXPECT_EQ(box->getPadding(), 5);
}

// Follows one text through set, measure and clear. The box owns its copy, and it measures only
// when it has both a text and a valid font.
TEST_F(TextBox, TextIsATranslatedCopyMeasuredWithTheFont)
{
    cTextBox* box = make(0, 0, 0, 200, 100);
    host.calls.clear();
    box->setText("hello");  // no font yet: stored, not measured
    EXPECT_STREQ(box->getText(), "~hello");
    EXPECT_EQ(box->getTextWidth(), 0.0f);
    // Seven bytes: the six characters of "~hello" and the terminator. The size must come from the
    // translated text, since "hello" alone would need only six.
    EXPECT_THAT(host.callsOf({"Mem_AllocTagged"}), ElementsAre("Mem_AllocTagged(7,16,0,0)"));

    box->setFont(font());
    EXPECT_EQ(box->getTextWidth(), 48.0f);
    EXPECT_EQ(box->getTextHeight(), 10);
    // The prefix "R_Measure" matches both the plain and the in-box call, so this also proves that
    // setFont measures once and without a layout width.
    EXPECT_THAT(host.callsOf({"R_Measure"}), ElementsAre("R_MeasureString(\"~hello\",0,0x5)"));

    // The argument points into the block that setText replaces, so the new copy has to be finished
    // before the old block goes. Translation runs again on the text, hence the second marker and 7
    // * 8 = 56.
    box->setText(box->getText());  // its own text: copied before it is freed
    EXPECT_STREQ(box->getText(), "~~hello");
    EXPECT_EQ(box->getTextWidth(), 56.0f);

    // An invalid font keeps the measured size; word wrap measures in the layout width.
    host.calls.clear();
    box->setFont(Font());
    EXPECT_EQ(box->getTextWidth(), 56.0f);
    box->setWordWrap(true);
    EXPECT_THAT(host.callsOf({"R_Measure"}), IsEmpty());
    box->setFont(font());
    // The width 192 is the box's 200 less the inset of 4 on both sides; a box without bars gives
    // nothing away to them.
    EXPECT_THAT(host.callsOf({"R_Measure"}), ElementsAre("R_MeasureStringInBox(\"~~hello\",0,192,0x5)"));

    // Alignment and padding are stored only.
    host.calls.clear();
    box->setHorizontalAlignment(2);
    box->setPadding(10);
    EXPECT_EQ(box->getHorizontalAlignment(), 2);
    EXPECT_EQ(box->getPadding(), 10);
    EXPECT_THAT(host.callsOf({"R_Measure"}), IsEmpty());

    // Empty and null both mean no text: getText returns null rather than an empty string, and the
    // measured size drops to zero instead of keeping that of "again".
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        box->setText("again");
        box->setText(empty);
        EXPECT_EQ(box->getText(), nullptr);
        EXPECT_EQ(box->getTextWidth(), 0.0f);
        EXPECT_EQ(box->getTextHeight(), 0);
    }
    box->setText("kept until shut-down");
}

// Each appended part is translated by itself and joined to the text already there, which is not
// translated again. That is why "a" and "bc" give "~a~bc", five characters and 40 pixels.
TEST_F(TextBox, AppendGrowsTheCopy)
{
    cTextBox* box = make(0, 0, 0, 200, 100);
    box->setFont(font());
    box->appendText("a");
    EXPECT_STREQ(box->getText(), "~a");
    box->appendText("bc");
    EXPECT_STREQ(box->getText(), "~a~bc");
    EXPECT_EQ(box->getTextWidth(), 40.0f);
    box->appendText(box->getText());  // the text appended to itself
    EXPECT_STREQ(box->getText(), "~a~bc~~a~bc");
    // Offset 6 of "~a~bc~~a~bc" is its last five characters, "~a~bc". A pointer into the middle of
    // the old block is as much at risk as one to its start, so the source must be read before that
    // block is freed.
    box->appendText(box->getText() + 6);  // a tail of it
    EXPECT_STREQ(box->getText(), "~a~bc~~a~bc~~a~bc");
    host.calls.clear();
    box->appendText("");
    box->appendText(nullptr);
    EXPECT_STREQ(box->getText(), "~a~bc~~a~bc~~a~bc");
    // Nothing to append means no allocation, no translation and no measuring. Scrolling is another
    // matter: an empty append still sets the offset, as a later test checks.
    EXPECT_THAT(host.callsOf({"Mem_", "Lang_", "R_Measure"}), IsEmpty());

    // A long log: every append reaches the new block whole.
    std::string expected = box->getText();
    for (int i = 0; i < 200; ++i) {
        // The growing run of dots gives lines of different lengths, so the copy is made at many
        // sizes and a wrong length or a lost terminator would show in the comparison.
        std::string line = "line " + std::to_string(i) + std::string(static_cast<size_t>(i), '.') + "\n";
        box->appendText(line.c_str());
        expected += "~" + line;
    }
    EXPECT_EQ(std::string(box->getText()), expected);
    EXPECT_EQ(box->getTextWidth(), 8.0f * static_cast<float>(expected.size()));
}

// A failed allocation must leave text and measured size as a matching pair. Here "~old" keeps its
// 4 * 8 = 32 pixels after both calls, and each call reports its own error once.
TEST_F(TextBox, RefusedCopiesAreReported)
{
    cTextBox* box = make(0, 0, 0, 200, 100);
    box->setFont(font());
    box->setText("old");
    // Zero makes the host refuse the next allocation; -1 further down lifts the limit, which shows
    // that the box still works after a refusal.
    host.allocationsLeft = 0;
    box->appendText("more");
    EXPECT_STREQ(box->getText(), "~old") << "the text stays as it was";
    EXPECT_EQ(box->getTextWidth(), 32.0f);
    box->setText("new");
    EXPECT_STREQ(box->getText(), "~old") << "a refused new text leaves the old one";
    EXPECT_EQ(box->getTextWidth(), 32.0f);
    EXPECT_THAT(host.errors, ElementsAre("cTextBox::appendText: out of memory", "cTextBox::setText: out of memory"));
    host.allocationsLeft = -1;
    box->appendText("back");
    EXPECT_STREQ(box->getText(), "~old~back");
}

// joinedSize gives the bytes for two joined lengths and a terminator, and accepts them only when
// the sum fits an int. It returns false with the size at 0 otherwise.
TEST_F(TextBox, JoinedSizeNeverOverflows)
{
    struct Case {
        size_t first, second;
        bool fits;
        int size;
    };
    const size_t max = static_cast<size_t>(INT_MAX);
    // The boundary is first + second + 1 = INT_MAX: (1 << 30) + ((1 << 30) - 2) + 1 just fits, and
    // one more does not. The SIZE_MAX rows catch a check made after adding, because SIZE_MAX + 2
    // wraps round to 1 and would look small.
    const Case cases[] = {
        {0, 0, true, 1},
        {5, 3, true, 9},
        {max - 1, 0, true, INT_MAX},
        {0, max - 1, true, INT_MAX},
        {1u << 30, (1u << 30) - 2, true, INT_MAX},
        {max, 0, false, 0},
        {0, max, false, 0},
        {max - 1, 1, false, 0},
        {1u << 30, 1u << 30, false, 0},
        {SIZE_MAX, 2, false, 0},
        {2, SIZE_MAX, false, 0},
        {SIZE_MAX, SIZE_MAX, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " + " + std::to_string(c.second));
        int size = 0;
        EXPECT_EQ(cTextBox::joinedSize(c.first, c.second, &size), c.fits);
        EXPECT_EQ(size, c.size);
    }
}

// A text change sets the offset anew in both directions: to the end where setScrollToEnd asks for
// it (horizontal first, then vertical), otherwise to the start.
TEST_F(TextBox, EveryTextChangeJumpsToTheEndWhenAsked)
{
    // 100 high with a vertical bar only, inset 4, a text 300 high.
    cTextBox* box = make(WDG_SB_VERTICAL, 0, 0, 200, 100);
    box->setFont(font());
    box->setWordWrap(true);
    box->setScrollToEnd(false, true);
    box->setText(wrappedLines(30).c_str());
    ASSERT_EQ(box->getTextHeight(), 300);
    // The end offset is the text height plus both insets less the box height: 300 + 8 - 100 = 208.
    // The bar's value is the offset as a share of that range, so it is 1 here.
    EXPECT_EQ(box->getScrollY(), 208.0f);
    EXPECT_EQ(box->getVerticalScrollBar()->getValue(), 1.0f);
    box->appendText("");
    EXPECT_EQ(box->getScrollY(), 208.0f) << "an empty append still jumps to the end";

    box->setScrollToEnd(false, false);
    box->appendText("");
    EXPECT_EQ(box->getScrollY(), 0.0f) << "and without the flag goes back to the top";
    EXPECT_EQ(box->getVerticalScrollBar()->getValue(), 0.0f);

    // The horizontal end: a text 400 wide in a box 182 wide.
    cTextBox* wide = make(WDG_SB_BOTH, 0, 0, 200, 100);
    wide->setFont(font());
    wide->setScrollToEnd(true, true);
    // With the marker 50 characters, so 400 pixels, and 400 + 8 - 182 = 226 to scroll.
    wide->setText(std::string(49, 'w').c_str());
    EXPECT_EQ(wide->getScrollX(), 226.0f);
    EXPECT_EQ(wide->getHorizontalScrollBar()->getValue(), 1.0f);
    EXPECT_EQ(wide->getScrollY(), 0.0f) << "the text fits in height";
    // A text that fits has offset 0 at its end as well as at its start, so the offset can't tell
    // them apart; the bar still shows the end that was asked for.
    EXPECT_EQ(wide->getVerticalScrollBar()->getValue(), 1.0f);
}

// Step and thumb are derived from the text's size. The step is 16 pixels as a share of the scroll
// range; the thumb is the visible share of the text times the track.
TEST_F(TextBox, BarStepsAndThumbsFollowTheText)
{
    cTextBox* box = make(WDG_SB_BOTH, 0, 0, 200, 118);  // 182 x 100
    IScrollBar* v = box->getVerticalScrollBar();
    IScrollBar* h = box->getHorizontalScrollBar();
    // No text: no steps, thumbs the length of the track.
    EXPECT_EQ(v->getStep(), 0.0f);
    // The track is the bar's length less the 16 pixels of an arrow at both ends: 100 - 32 = 68
    // here and 182 - 32 = 150 for the horizontal bar.
    EXPECT_EQ(v->getThumbLength(), 68.0f);
    EXPECT_EQ(h->getStep(), 0.0f);
    EXPECT_EQ(h->getThumbLength(), 150.0f);

    box->setFont(font());
    box->setWordWrap(true);
    box->setText(wrappedLines(30).c_str());  // needs 308 of 100
    // The range is 308 - 100 = 208, so a step is 16 / 208, and the thumb is about 22 pixels of the
    // 68.
    EXPECT_FLOAT_EQ(v->getStep(), 16.0f / 208.0f);
    EXPECT_FLOAT_EQ(v->getThumbLength(), 100.0f / 308.0f * 68.0f);
    EXPECT_EQ(h->getStep(), 0.0f) << "word wrap never scrolls sideways";
    EXPECT_EQ(h->getThumbLength(), 150.0f);

    box->setText(wrappedLines(300).c_str());
    // By proportion the thumb would be 100 / 3008 * 68, a little over 2 pixels.
    EXPECT_EQ(v->getThumbLength(), 16.0f) << "never shorter than 16";

    box->setWordWrap(false);
    box->setText(std::string(99, 'w').c_str());  // 800 wide, needs 808 of 182
    EXPECT_FLOAT_EQ(h->getStep(), 16.0f / 626.0f);
    EXPECT_FLOAT_EQ(h->getThumbLength(), 182.0f / 808.0f * 150.0f);
    EXPECT_EQ(v->getStep(), 0.0f);
    EXPECT_EQ(v->getThumbLength(), 68.0f);

    // One step of the bar scrolls by its 16 pixels.
    bar(h)->stepValue(true);
    EXPECT_FLOAT_EQ(box->getScrollX(), 16.0f);
}

// Showing and hiding bars moves room between them and the box. The arguments are horizontal, then
// vertical; hiding a bar also puts the offset of its direction back to 0, since the user can no
// longer see or move it there.
TEST_F(TextBox, ShownBarsShrinkTheBoxAndHiddenOnesResetTheOffsets)
{
    cTextBox* box = make(WDG_SB_BOTH, 0, 0, 200, 100);
    box->setFont(font());
    box->setText(std::string(49, 'w').c_str());
    box->onKeyReleased(KEY_RIGHT);
    box->scrollToY(1);
    ASSERT_EQ(box->getScrollX(), 8.0f);

    box->setScrollBarsShown(false, true);
    EXPECT_EQ(box->getHeight(), 100);
    EXPECT_EQ(box->getWidth(), 182);
    EXPECT_FALSE(box->getHorizontalScrollBar()->getWidget()->isVisible());
    // The hidden bar keeps its old place, while the one still shown grows into the freed corner,
    // from 82 to 100.
    EXPECT_EQ(geometry(box->getHorizontalScrollBar()), "0,82 182x16");
    EXPECT_EQ(geometry(box->getVerticalScrollBar()), "182,0 16x100");
    EXPECT_EQ(box->getScrollX(), 0.0f);
    // The offset was 8 of a range of 400 + 8 - 182 = 226. Value and offset therefore disagree
    // while the bar is hidden.
    EXPECT_EQ(box->getHorizontalScrollBar()->getValue(), 8.0f / 226.0f) << "bar values are kept";

    box->setScrollBarsShown(false, false);
    EXPECT_EQ(box->getWidth(), 200);
    // The same request twice must not add the 18 pixels again, which would make the box 218 wide.
    box->setScrollBarsShown(false, false);
    EXPECT_EQ(box->getWidth(), 200) << "a hidden bar gives its room back once";
    box->setScrollBarsShown(true, true);
    EXPECT_EQ(box->getWidth(), 182);
    EXPECT_EQ(box->getHeight(), 82);
    EXPECT_EQ(geometry(box->getHorizontalScrollBar()), "0,82 182x16");
    EXPECT_EQ(geometry(box->getVerticalScrollBar()), "182,0 16x82");
}

// fitScrollBars decides from the room without bars, so a box that starts with both can lose them.
// Text and insets must exceed 200 by 100 before a bar is shown, and a direction that isn't allowed
// stays without one even when the text needs it.
TEST_F(TextBox, FitShowsTheAllowedBarsTheTextNeeds)
{
    struct Case {
        bool wrap;
        int length;  // characters before translation
        bool allowHorizontal, allowVertical;
        bool horizontal, vertical;
    };
    // The lengths leave out the marker: 23 becomes 24 characters, 192 pixels, and with the insets
    // exactly 200. One more makes 208 and brings the bar. Wrapped, 400 characters are 3200 pixels,
    // which need 17 lines in a width of 192.
    const Case cases[] = {
        {false, 10, true, true, false, false},  // fits
        {false, 49, true, true, true, false},   // 400 wide in 200
        {false, 49, false, true, false, false},
        {true, 49, true, true, false, false},   // wrapped into three lines: fits
        {true, 399, true, true, false, true},   // wrapped: 170 high
        {true, 399, true, false, false, false},
        {false, 23, true, true, false, false},  // 192 + 8 fits 200 exactly
        {false, 24, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.wrap ? " wrapped" : ""));
        cTextBox* box = make(WDG_SB_BOTH, 0, 0, 200, 100);
        box->setFont(font());
        box->setWordWrap(c.wrap);
        box->setText(std::string(static_cast<size_t>(c.length), 'x').c_str());
        box->fitScrollBars(c.allowHorizontal, c.allowVertical);
        EXPECT_EQ(box->getHorizontalScrollBar()->getWidget()->isVisible(), c.horizontal);
        EXPECT_EQ(box->getVerticalScrollBar()->getWidget()->isVisible(), c.vertical);
        EXPECT_EQ(box->getWidth(), c.vertical ? 182 : 200);
        EXPECT_EQ(box->getHeight(), c.horizontal ? 82 : 100);
        // The new vertical bar cuts the layout width from 192 to 174, and 3200 / 174 gives 19
        // lines instead of 17. A height kept from the first measuring would leave the last 20
        // pixels out of the scroll range.
        if (c.wrap && c.vertical) {
            EXPECT_EQ(box->getMeasuredTextHeight(), 190.0f) << "measured again in the narrower box";
        }
        g_viewport->destroyPanel(box);
    }
}

// The other direction of the link: the bar's value changes first and the box turns it into an
// offset, value times range.
TEST_F(TextBox, BarChangesScrollTheText)
{
    cTextBox* box = make(WDG_SB_VERTICAL, 0, 0, 200, 100);
    box->setFont(font());
    box->setWordWrap(true);
    box->setText(wrappedLines(30).c_str());
    IScrollBar* v = box->getVerticalScrollBar();

    // A click on the bar's lower arrow steps it; the bar tells the box.
    key(KEY_NONE, false, 190, 95);
    // The bar covers x 182 to 198 and its lower arrow the last 16 pixels above y = 100, so (190,
    // 95) hits it. The move without a key beforehand puts the cursor over the bar, and press and
    // release together make the click.
    key(KEY_MOUSE1, true, 190, 95);
    key(KEY_MOUSE1, false, 190, 95);
    EXPECT_FLOAT_EQ(v->getValue(), 16.0f / 208.0f);
    EXPECT_FLOAT_EQ(box->getScrollY(), 16.0f);

    struct Case {
        float value, scrollY;
    };
    // The box limits the value to 0 to 1 before it multiplies by 208, so 7 lands on the end and -3
    // on the start.
    for (Case c : {Case{0.5f, 104.0f}, Case{1.0f, 208.0f}, Case{7.0f, 208.0f}, Case{-3.0f, 0.0f}}) {
        box->onScrollBarChanged(v, c.value);
        EXPECT_EQ(box->getScrollY(), c.scrollY) << c.value;
    }
    box->onScrollBarChanged(v, 0.5f);
    // The box tells its bars apart by their type, and WDG_SB_BOTH names neither direction, so the
    // offset stays at 0.5 * 208 = 104.
    v->setType(WDG_SB_BOTH);
    box->onScrollBarChanged(v, 1.0f);
    EXPECT_EQ(box->getScrollY(), 104.0f) << "a bar of another type changes nothing";
    v->setType(WDG_SB_VERTICAL);

    // A text that fits needs no offset.
    box->setText("short");
    box->onScrollBarChanged(v, 1.0f);
    EXPECT_EQ(box->getScrollY(), 0.0f);
}

// scrollToY takes a height within the text and leaves the inset above it, so y = 100 gives the
// offset 96. The bar follows the offset.
TEST_F(TextBox, ScrollToYBringsALineToTheTop)
{
    cTextBox* box = make(WDG_SB_VERTICAL, 0, 0, 200, 100);
    box->setFont(font());
    box->setWordWrap(true);
    box->setText(wrappedLines(30).c_str());  // needs 308 of 100
    IScrollBar* v = box->getVerticalScrollBar();
    struct Case {
        int y;
        float scrollY, value;
    };
    // From 300 - 100 = 200 on, the rest of the text fits the box and the offset goes straight to
    // the end. That makes a jump from 195 at y = 199 to 208 at y = 200, where y less the inset
    // would be just 196.
    const Case cases[] = {
        {0, 0.0f, 0.0f},       {-20, 0.0f, 0.0f},     {100, 96.0f, 96.0f / 208.0f},
        {199, 195.0f, 195.0f / 208.0f}, {200, 208.0f, 1.0f}, {5000, 208.0f, 1.0f},
        {2, 0.0f, 0.0f},  // above the inset: not above the text's top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        box->scrollToY(c.y);
        EXPECT_EQ(box->getScrollY(), c.scrollY);
        EXPECT_FLOAT_EQ(v->getValue(), c.value);
    }
    // The end is where the bar's value 1 puts it.
    box->scrollToY(250);
    float end = box->getScrollY();
    box->onScrollBarChanged(v, 1.0f);
    EXPECT_EQ(box->getScrollY(), end);

    // A text that fits the box: its end is its top.
    box->setText("short");
    box->scrollToY(5);
    EXPECT_EQ(box->getScrollY(), 0.0f);
    EXPECT_EQ(v->getValue(), 1.0f);

    // Without a vertical bar the offset is set all the same.
    cTextBox* plain = make(0, 0, 0, 200, 100);
    plain->setFont(font());
    plain->setWordWrap(true);
    plain->setText(std::string(999, 'x').c_str());  // 8000 wide in 192: 42 lines
    // 42 lines are 420 high, so 100 is well before the end and the usual 100 - 4 applies.
    plain->scrollToY(100);
    EXPECT_EQ(plain->getScrollY(), 96.0f);
}

// Pressing an arrow key only claims it; the release does the scrolling. The release returns true
// only if the offset moved, and the loops below rely on that to stop at the end.
TEST_F(TextBox, ArrowKeysScrollByEightPixels)
{
    cTextBox* box = make(WDG_SB_BOTH, 0, 0, 200, 100);  // 182 x 82
    box->setFont(font());
    box->setText(std::string(49, 'w').c_str());  // 400 x 10: needs 408 x 18
    IScrollBar* h = box->getHorizontalScrollBar();
    IScrollBar* v = box->getVerticalScrollBar();

    for (int k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT})
        EXPECT_TRUE(box->onKeyPressed(k)) << k;
    EXPECT_TRUE(box->onKeyPressed(KEY_SCROLL_FORWARD)) << "the vertical bar's key";
    EXPECT_FALSE(box->onKeyPressed('a'));

    EXPECT_FALSE(box->onKeyReleased(KEY_LEFT)) << "already at the left";
    EXPECT_FALSE(box->onKeyReleased(KEY_UP)) << "already at the top";
    EXPECT_FALSE(box->onKeyReleased(KEY_DOWN)) << "the text fits in height";
    int steps = 0;
    while (box->onKeyReleased(KEY_RIGHT))
        ++steps;
    // 226 / 8 is 28.25: 28 full steps and one of 2 pixels. The way back starts from the end
    // itself, so the first step left gives 226 - 8 = 218.
    EXPECT_EQ(steps, 29);  // 226 in steps of 8, the last one short
    EXPECT_EQ(box->getScrollX(), 226.0f);
    EXPECT_EQ(h->getValue(), 1.0f);
    EXPECT_TRUE(box->onKeyReleased(KEY_LEFT));
    EXPECT_EQ(box->getScrollX(), 218.0f);
    EXPECT_FLOAT_EQ(h->getValue(), 218.0f / 226.0f);
    EXPECT_EQ(v->getValue(), 0.0f);

    // With word wrap the sideways keys go to the vertical bar, which ignores them.
    box->setWordWrap(true);
    float x = box->getScrollX();
    EXPECT_FALSE(box->onKeyReleased(KEY_RIGHT));
    EXPECT_FALSE(box->onKeyReleased(KEY_LEFT));
    EXPECT_EQ(box->getScrollX(), x);

    // Down to the end and back up.
    box->setText(wrappedLines(30).c_str());  // 300 high: needs 308 of 82
    steps = 0;
    while (box->onKeyReleased(KEY_DOWN))
        ++steps;
    // The same number for another reason: 308 - 82 is also 226. The count runs on in the loop
    // upwards and is not checked there.
    EXPECT_EQ(steps, 29);  // 226 in steps of 8
    EXPECT_EQ(box->getScrollY(), 226.0f);
    EXPECT_EQ(v->getValue(), 1.0f);
    while (box->onKeyReleased(KEY_UP))
        ++steps;
    EXPECT_EQ(box->getScrollY(), 0.0f);
    EXPECT_EQ(v->getValue(), 0.0f);

    // The scroll keys step the bar, which tells the box.
    EXPECT_TRUE(box->onKeyReleased(KEY_SCROLL_FORWARD));
    // A bar step is 16 pixels, twice that of an arrow key. A box without bars has nothing to pass
    // these keys to and leaves them unclaimed.
    EXPECT_FLOAT_EQ(box->getScrollY(), 16.0f);

    cTextBox* bare = make(0, 0, 0, 200, 100);
    EXPECT_FALSE(bare->onKeyPressed(KEY_SCROLL_FORWARD));
    EXPECT_FALSE(bare->onKeyReleased(KEY_SCROLL_FORWARD));
}

// Here the keys take the whole way in. The viewport gives a key to what the cursor is over, so the
// move to (50, 50) comes first; a press the box didn't claim could move the tab cursor instead.
TEST_F(TextBox, KeysReachTheHoveredBoxThroughTheViewport)
{
    cTextBox* box = make(WDG_SB_VERTICAL, 10, 10, 200, 100);
    box->setFont(font());
    box->setWordWrap(true);
    box->setText(wrappedLines(30).c_str());
    key(KEY_NONE, false, 50, 50);
    EXPECT_TRUE(key(KEY_DOWN, true, 50, 50)) << "claimed: the tab cursor stays";
    EXPECT_EQ(g_viewport->getTabCursor(), -1);
    EXPECT_TRUE(key(KEY_DOWN, false, 50, 50));
    EXPECT_EQ(box->getScrollY(), 8.0f);
}

// Hiding a bar can make the box larger than the text needs while an offset remains from before.
// The range is then 98 - 100 = -2, and dividing the offset 8 by it would set the bar to -4.
TEST_F(TextBox, OffsetsAfterTheBoxGrewKeepTheBarInRange)
{
    // Nine wrapped lines: 98 needed, 16 more than the 82 of the box with both bars.
    cTextBox* box = make(WDG_SB_BOTH, 0, 0, 200, 100);
    box->setFont(font());
    box->setWordWrap(true);
    box->setText(wrappedLines(9).c_str());
    ASSERT_EQ(box->getTextHeight(), 90);
    EXPECT_TRUE(box->onKeyReleased(KEY_DOWN));
    EXPECT_TRUE(box->onKeyReleased(KEY_DOWN));
    ASSERT_EQ(box->getScrollY(), 16.0f);
    // Without the horizontal bar the box is 100 high and the text fits.
    box->setScrollBarsShown(false, true);
    ASSERT_EQ(box->getHeight(), 100);
    EXPECT_TRUE(box->onKeyReleased(KEY_UP));
    EXPECT_EQ(box->getScrollY(), 8.0f);
    float value = box->getVerticalScrollBar()->getValue();
    EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
    // Down has nowhere to go once the text fits, but up must still work, or the leftover offset
    // could not be removed with the keys.
    EXPECT_FALSE(box->onKeyReleased(KEY_DOWN));
    EXPECT_TRUE(box->onKeyReleased(KEY_UP));
    EXPECT_EQ(box->getScrollY(), 0.0f);
    EXPECT_EQ(box->getVerticalScrollBar()->getValue(), 0.0f);
    // The bars still draw from finite values.
    host.calls.clear();
    g_viewport->runFrame(0.0f, 0.0f);
    EXPECT_FALSE(host.callsOf({"R_DrawImageQuad"}).empty());
}

// Checks what paintBackground draws and in which order: field, corner, bars. The entries of
// pictures are colour changes and quads given by their left, top, right and bottom edges.
TEST_F(TextBox, BackgroundIsTheFieldAndTheCornerBetweenTheBars)
{
    cTextBox* box = make(WDG_SB_BOTH, 10, 20, 200, 100);
    // With SC_NONE the box takes its own colour, set in the next line, rather than one from the
    // scheme.
    box->setBackgroundSchemeColor(SC_NONE);
    box->setBackgroundColor(Color(255, 0, 0, 255));
    host.calls.clear();
    box->paintBackground();
    std::vector<std::string> drawn = pictures(host.calls);
    ASSERT_GE(drawn.size(), 5u);
    // The field covers the box without its bars, (10, 20) to (192, 102). The corner starts where
    // the field ends and is 16 by 16, the square that neither bar reaches.
    EXPECT_THAT(std::vector<std::string>(drawn.begin(), drawn.begin() + 4),
                ElementsAre("SetColor(1,0,0,1)", "18:10,20,192,102", "SetColor(1,0,0,1)", "1:192,102,208,118"));
    EXPECT_EQ(host.callsOf({"R_DrawFill"}).size(), 0u);
    EXPECT_GT(drawn.size(), 6u) << "then the bars";

    // An empty colour: no field, and the corner drawn with nothing to show.
    box->setBackgroundColor(Color());
    host.calls.clear();
    box->paintBackground();
    drawn = pictures(host.calls);
    EXPECT_THAT(std::vector<std::string>(drawn.begin(), drawn.begin() + 2),
                ElementsAre("SetColor(0,0,0,0)", "1:192,102,208,118"));

    // One bar: no corner.
    box->setBackgroundColor(Color(255, 0, 0, 255));
    box->setScrollBarsShown(false, true);
    host.calls.clear();
    box->paintBackground();
    drawn = pictures(host.calls);
    // Entry 0 is the colour. The field now reaches down to 20 + 100 = 120, because the hidden bar
    // gave its room back.
    EXPECT_EQ(drawn[1], "18:10,20,192,120");
    EXPECT_THAT(drawn, testing::Not(Contains(StartsWith("1:"))));
}

// Follows paintForeground from the text through the bars to the frame, then changes one setting at
// a time.
TEST_F(TextBox, TextIsDrawnClippedAndOffsetUnderTheFrame)
{
    cTextBox* box = make(WDG_SB_BOTH, 10, 20, 200, 100);  // 182 x 82
    box->setFont(font());
    box->setTextSchemeColor(SC_NONE);
    box->setTextColor(Color(0, 255, 0, 255));
    box->setText(std::string(49, 'w').c_str());
    box->onKeyReleased(KEY_RIGHT);
    host.calls.clear();
    box->paintForeground();
    std::vector<std::string> text = host.callsOf({"R_SetScissor", "R_DrawString", "R_SetColor(0,1"});
    ASSERT_EQ(text.size(), 4u);
    // The clip rectangle is the box without its bars, so scrolled text can't run over them. It has
    // to be lifted again after the text, or the bars and the frame would be cut off as well.
    EXPECT_EQ(text[0], "R_SetScissor(10,20,182,82)");
    EXPECT_EQ(text[1], "R_SetColor(0,1,0,1)");
    // The x is 10 + 4 - 8 = 6: position plus inset less the offset of one key step. The y has no
    // offset and stays at 20 + 4.
    EXPECT_THAT(text[2], StartsWith("R_DrawString(6,24,\"~ww"));
    EXPECT_EQ(text[3], "R_SetScissor(0,0,0,0)");
    // The frame encloses the box and both bars with their gaps: 202 x 102 from (10, 20).
    std::vector<std::string> drawn = pictures(host.calls);
    EXPECT_THAT(drawn, Contains("-1:204,18,212,26"));
    EXPECT_THAT(drawn, Contains("-1:204,114,212,122"));
    // The bars' foregrounds come between the text and the frame.
    size_t scissorOff = 0, frame = 0, barArrow = 0;
    // Finds the places of three calls to compare their order. The bar's arrow keeps its first
    // match, the others their last. An arrow or a frame that isn't found stays at 0 and fails the
    // comparisons below.
    for (size_t i = 0; i < host.calls.size(); ++i) {
        if (host.calls[i] == "R_SetScissor(0,0,0,0)")
            scissorOff = i;
        if (host.calls[i].find("xy=204,18,212,18") != std::string::npos)
            frame = i;
        if (!barArrow && pictures({host.calls[i]}) == std::vector<std::string>{"5:10,102,26,118"})
            barArrow = i;
    }
    EXPECT_LT(scissorOff, barArrow);
    EXPECT_LT(barArrow, frame);

    // Word wrap: laid out in the box's width less the inset, with the alignment.
    box->setWordWrap(true);
    box->setHorizontalAlignment(2);
    box->setText(std::string(49, 'w').c_str());  // back to the start
    host.calls.clear();
    box->paintForeground();
    // The new text put the offset back to 0, so x is 14 again. The width is 182 - 8 = 174, the
    // same one the text was measured in; a different width would break the lines elsewhere than
    // the scroll range assumes.
    EXPECT_THAT(host.callsOf({"R_DrawString"}), ElementsAre(StartsWith("R_DrawStringInBox(14,24,174,\"~ww")));
    EXPECT_THAT(host.callsOf({"R_DrawStringInBox"})[0], HasSubstr(",2,-1,0x5,"));

    // The outline around the box and its bars, without the gaps.
    box->setFlags(WDG_PANEL_OUTLINE);
    host.calls.clear();
    box->paintForeground();
    // Box and bars measure 198 by 98, and the outline lies one pixel outside: it starts at (9, 19)
    // and is 200 by 100.
    EXPECT_THAT(host.callsOf({"R_DrawFill"}),
                ElementsAre("R_DrawFill(9,19,200,1)", "R_DrawFill(9,19,1,100)", "R_DrawFill(9,118,200,1)",
                            "R_DrawFill(208,19,1,100)"));
    EXPECT_THAT(pictures(host.calls), testing::Not(Contains(StartsWith("-1:"))));

    // No font: nothing of the text.
    box->setFont(Font());
    host.calls.clear();
    box->paintForeground();
    EXPECT_THAT(host.callsOf({"R_SetScissor", "R_DrawString"}), IsEmpty());
}

// The highlight needs two things, the setting and the tab cursor on this box. The flags are
// cleared first so that the fills counted here can't come from a frame or an outline.
TEST_F(TextBox, TabHighlightOutlinesTheBoxAndItsBars)
{
    cTextBox* box = make(WDG_SB_VERTICAL, 10, 20, 200, 100);  // 182 x 100
    box->setFlags(0);
    box->setTabHighlighted(true);
    box->setTabModeSchemeColor(SC_NONE);
    box->setTabModeColor(Color(0, 0, 255, 255));
    host.calls.clear();
    box->paintForeground();
    EXPECT_THAT(host.callsOf({"R_DrawFill"}), IsEmpty()) << "not under the tab cursor";
    ASSERT_TRUE(key(KEY_TAB, true));
    ASSERT_EQ(g_viewport->getTabCursor(), box->getTabIndex());
    host.calls.clear();
    box->paintForeground();
    EXPECT_THAT(host.callsOf({"R_SetColor(0,0,1"}), ElementsAre("R_SetColor(0,0,1,1)"));
    // 182 and the 16 of the bar make 198. Unlike the outline, the highlight lies on the edge
    // itself: its right side is at 10 + 198 - 1 = 207, its lower one at 20 + 100 - 1 = 119.
    EXPECT_THAT(host.callsOf({"R_DrawFill"}),
                ElementsAre("R_DrawFill(10,20,198,1)", "R_DrawFill(10,20,1,100)", "R_DrawFill(10,119,198,1)",
                            "R_DrawFill(207,20,1,100)"));
}

// Both paint methods have to stop before their first host call; even a colour or a clip rectangle
// set for nothing would fail this.
TEST_F(TextBox, InvisibleBoxDrawsNothing)
{
    cTextBox* box = make(WDG_SB_BOTH, 0, 0, 200, 100);
    box->setFont(font());
    box->setText("text");
    box->setVisible(false);
    host.calls.clear();
    box->paintBackground();
    box->paintForeground();
    EXPECT_THAT(host.calls, IsEmpty());
}

// A bar is a panel of its own, which a host can destroy or move while the box lives. The box has
// to drop its pointer in the first case, and the bar its target in the second.
TEST_F(TextBox, BarsTheHostDestroysAreForgotten)
{
    cTextBox* box = make(WDG_SB_BOTH, 0, 0, 200, 100);
    box->setFont(font());
    box->setWordWrap(true);
    box->setScrollToEnd(true, true);
    g_viewport->destroyPanel(box->getVerticalScrollBar()->getPanel());
    EXPECT_EQ(box->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(box->getWidth(), 182) << "the room stays taken";
    // From here on the calls run through the paths that normally update the vertical bar. The
    // arrow key still scrolls, since the offset belongs to the box, while the scroll key has no
    // bar to step.
    box->setText(wrappedLines(30).c_str());
    box->fitScrollBars(true, true);
    box->setScrollBarsShown(true, true);
    EXPECT_FALSE(box->onKeyReleased(KEY_SCROLL_FORWARD));
    EXPECT_TRUE(box->onKeyReleased(KEY_DOWN));
    box->scrollToY(50);
    g_viewport->runFrame(0.0f, 0.1f);

    // A bar the host moved elsewhere outlives the box, which it no longer tells.
    IScrollBar* h = box->getHorizontalScrollBar();
    h->getWidget()->setParent(g_viewport->getWidget());
    g_viewport->destroyPanel(box);
    // The one panel left is the moved bar: the box destroys its children, and this bar now has the
    // viewport's widget as its parent.
    EXPECT_EQ(g_viewport->registry().count(), 1);
    EXPECT_EQ(h->getTarget(), nullptr);
    h->setValue(0.0f);
    bar(h)->setStep(0.5f);
    // Stepping a bar normally notifies its target. With the target cleared it just changes its own
    // value, 0 + 0.5; a pointer kept to the destroyed box would be used here.
    bar(h)->stepValue(true);
    EXPECT_EQ(h->getValue(), 0.5f);
}

}  // namespace
