// The grid's items, layout into rows and columns, scroll bars, offsets and hover fades.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "cGrid.h"
#include "cScrollBar.h"
#include "cViewport.h"
#include "host.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The tests build real grids in the fixture's viewport and check them through public getters and
// the fake host's records of calls, errors and live blocks. Adding items only marks the layout
// dirty; update() or fitScrollBars() then turns the highest row and column into counts, and the
// counts into each bar's step and thumb. A bar's value travels back through onScrollBarChanged()
// and becomes a pixel offset. Most tests therefore go in the order make, addItem, update, check,
// and clear host.calls just before the call whose host traffic they compare.
class Grid : public testhost::WdgFixture {
protected:
    // The grid is hung under the viewport's own widget, which the mouse test needs to reach it
    // through processKey. The viewport keeps the panel in its registry, so tests end a grid with
    // destroyPanel and not with delete.
    cGrid* make(int scrollFlags, int x, int y, int w, int h)
    {
        IGrid* grid = g_viewport->createGrid(scrollFlags, x, y, w, h);
        grid->getWidget()->setParent(g_viewport->getWidget());
        return dynamic_cast<cGrid*>(grid);
    }
    // A dynamic_cast of a null pointer gives null, so this also works for a grid made without the
    // bar's flag or one whose bar is gone.
    cScrollBar* vbar(cGrid* grid) { return dynamic_cast<cScrollBar*>(grid->getVerticalScrollBar()); }
    cScrollBar* hbar(cGrid* grid) { return dynamic_cast<cScrollBar*>(grid->getHorizontalScrollBar()); }
};

// Runs the same widgets on the larger screen, where the default sizes are scaled. These tests
// create their grids directly and leave them without the parent that Grid::make() sets.
class Grid1024 : public testhost::WdgFixture1024 {};

TEST_F(Grid, ConstructionAndBars)
{
    g_viewport->createButton(0, 0, 10, 10);  // takes tab index 0
    cGrid* grid = make(WDG_SB_BOTH, 10, 20, 200, 150);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getSelectedIndex(), -1);
    EXPECT_EQ(grid->getHoveredIndex(), -1);
    EXPECT_EQ(grid->getCellWidth(), 64.0f);
    EXPECT_EQ(grid->getCellHeight(), 64.0f);
    EXPECT_EQ(grid->getPadding(), 4);
    EXPECT_EQ(grid->getHorizontalAlignment(), 0);
    EXPECT_EQ(grid->getVerticalAlignment(), 1);
    EXPECT_TRUE(grid->isSelectable());
    EXPECT_EQ(grid->getFlags(), WDG_PANEL_FRAME | WDG_PANEL_FOCUSABLE);
    EXPECT_TRUE(grid->isTabStop());
    EXPECT_EQ(grid->getTabIndex(), 1);
    EXPECT_EQ(grid->getBackgroundSchemeColor(), SC_BACKGROUND);
    EXPECT_EQ(grid->getHoverSchemeColor(), SC_HOVER);
    EXPECT_EQ(grid->getMarkedSchemeColor(), SC_ACTIVE);
    EXPECT_EQ(grid->getTextSchemeColor(), SC_TEXT);
    EXPECT_EQ(grid->getHoverTextSchemeColor(), SC_HOVER);
    EXPECT_EQ(grid->getMarkedTextSchemeColor(), SC_ACTIVE);
    // Comparing the four channels as one vector makes a failure print the complete colour and not
    // a single channel.
    Color marked = grid->getMarkedTextColor();
    EXPECT_EQ((std::vector<int>{marked.r, marked.g, marked.b, marked.a}), (std::vector<int>{100, 255, 100, 255}));
    EXPECT_TRUE(grid->isLayoutDirty());
    EXPECT_TRUE(grid->consumesClicks());

    // The bars are children of the grid, so their positions are relative to it: the horizontal bar
    // is at (0, 150) although the grid itself stands at (10, 20).
    cScrollBar* h = hbar(grid);
    cScrollBar* v = vbar(grid);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(v, nullptr);
    // Outside the grid: below it and to its right.
    EXPECT_EQ((std::vector<int>{h->getX(), h->getY(), h->getWidth(), h->getHeight()}),
              (std::vector<int>{0, 150, 200, 16}));
    EXPECT_EQ((std::vector<int>{v->getX(), v->getY(), v->getWidth(), v->getHeight()}),
              (std::vector<int>{200, 0, 16, 150}));
    EXPECT_EQ(h->getType(), WDG_SB_HORIZONTAL);
    EXPECT_EQ(v->getType(), WDG_SB_VERTICAL);
    for (cScrollBar* bar : {h, v}) {
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->getParent(), grid->getWidget());
        // The cast turns the grid into the IPanel pointer that the bar holds; with several base
        // classes, the address of one base can differ from that of another.
        EXPECT_EQ(bar->getTarget(), static_cast<IPanel*>(grid));
    }
    // Registered after the grid, horizontal bar first.
    const cPtrList& registry = g_viewport->registry();
    // Four entries: the button made first, the grid and its two bars. The order matters to code
    // that walks the registry by index.
    ASSERT_EQ(registry.count(), 4);
    EXPECT_EQ(registry.get(1), static_cast<cPanel*>(grid));
    EXPECT_EQ(registry.get(2), static_cast<cPanel*>(h));
    EXPECT_EQ(registry.get(3), static_cast<cPanel*>(v));

    // An empty grid has one row and one column; the thumbs fill the tracks.
    EXPECT_EQ(grid->getRowCount(), 1);
    EXPECT_EQ(grid->getColumnCount(), 1);
    EXPECT_EQ(v->getStep(), 0.0f);
    // The track is the bar's length less a 16 pixel arrow at each end: 150 - 32 = 118 here and 200
    // - 32 = 168 for the horizontal bar. A step of 0 means there is nothing to scroll.
    EXPECT_EQ(v->getThumbLength(), 150.0f - 32.0f);
    EXPECT_EQ(h->getStep(), 0.0f);
    EXPECT_EQ(h->getThumbLength(), 200.0f - 32.0f);

    // Without scroll flags, no bars.
    cGrid* plain = make(0, 0, 0, 100, 100);
    EXPECT_EQ(plain->getHorizontalScrollBar(), nullptr);
    EXPECT_EQ(plain->getVerticalScrollBar(), nullptr);
    // The first grid had tab index 1 and this one gets 2, so the two bars made in between used up
    // no tab index.
    EXPECT_EQ(plain->getTabIndex(), 2);
    EXPECT_EQ(registry.count(), 5);
}

// The expected sizes agree with a single factor of 1.28 rounded to the nearest integer: 64 gives
// 81.92 and so 82, the padding 4 gives 5.12 and so 5, and the bar thickness 16 gives 20.48 and so
// 20.
TEST_F(Grid1024, MetricsScaleWithTheScreen)
{
    cGrid* grid = dynamic_cast<cGrid*>(g_viewport->createGrid(WDG_SB_BOTH, 0, 0, 300, 200));
    EXPECT_EQ(grid->getCellWidth(), 82.0f);
    EXPECT_EQ(grid->getCellHeight(), 82.0f);
    EXPECT_EQ(grid->getPadding(), 5);
    EXPECT_EQ(grid->getHorizontalScrollBar()->getPanel()->getHeight(), 20);
    EXPECT_EQ(grid->getVerticalScrollBar()->getPanel()->getWidth(), 20);
}

TEST_F(Grid, RowAndColumnCountsFollowTheItemsAtTheNextUpdate)
{
    cGrid* grid = make(0, 0, 0, 300, 300);
    // A count is the highest position plus one, not the number of items: columns 0 and 2 make
    // three columns, with the cell at (0, 1) left empty.
    grid->addItem("a", 0, 0);
    grid->addItem("b", 0, 2, 7);
    grid->addItem("neg", -3, -1);
    EXPECT_TRUE(grid->isLayoutDirty());
    EXPECT_EQ(grid->getColumnCount(), 1) << "not laid out before the update";
    // An update of zero seconds runs the pending layout without moving the fades on.
    grid->update(0.0f);
    EXPECT_FALSE(grid->isLayoutDirty());
    EXPECT_EQ(grid->getColumnCount(), 3);
    EXPECT_EQ(grid->getRowCount(), 1);
    // The item at a negative position is counted and found, but raises no count.
    EXPECT_EQ(grid->getItemCount(), 3);
    EXPECT_STREQ(grid->getItemName(-3, -1), "neg");
    // One argument is the index in order of adding, two are row and column. The same item answers
    // to both.
    EXPECT_STREQ(grid->getItemName(2), "neg");
    EXPECT_STREQ(grid->getItemName(0, 2), "b");
    EXPECT_EQ(grid->findItem(0, 2)->value, 7);
    EXPECT_EQ(grid->findItem(0, 0)->value, 0);
    EXPECT_EQ(grid->getItemName(0, 1), nullptr);

    // Row 4 raises the rows to 5, while the columns stay at 3 because item "b" still stands in
    // column 2. The changed cell width alters pixels, not counts.
    grid->addItem("c", 4, 0);
    grid->setCellWidth(32.0f);
    grid->update(0.0f);
    EXPECT_EQ(grid->getRowCount(), 5);
    EXPECT_EQ(grid->getColumnCount(), 3);
}

TEST_F(Grid, ItemRecordIsAZeroFilledHostBlockWithCopiedName)
{
    cGrid* grid = make(0, 0, 0, 100, 100);
    std::string name = "apple";
    host.calls.clear();
    grid->addItem(name.c_str(), 1, 2, 5);
    // The exact order is checked: the record, then the copy of the name, then the list node that
    // links the record in. The refusal tests cut this chain at chosen points.
    EXPECT_THAT(host.calls, ElementsAre("Mem_AllocTagged(52,16,0,0)", "Mem_CopyString(\"apple\")",
                                        "Mem_AllocTagged(12,16,0,0)"));
    // Overwriting the caller's string shows that the item holds its own copy; a stored pointer
    // would no longer read "apple".
    name = "pear";
    GridItem* item = grid->getItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->name, "apple");
    EXPECT_EQ(item->index, 0);
    EXPECT_EQ(item->row, 1);
    EXPECT_EQ(item->column, 2);
    // The fields that addItem has no argument for rely on the zero fill, so a field added to the
    // record also starts at zero.
    EXPECT_EQ(item->text, nullptr);
    EXPECT_EQ(item->textLength, 0);
    EXPECT_EQ(item->image.handle, Texture::NONE);
    EXPECT_EQ(static_cast<int>(item->image.blendMode), 0);
    EXPECT_EQ(item->imageWidth, 0);
    EXPECT_EQ(item->fade, 0.0f);
    EXPECT_FALSE(item->marked);
    EXPECT_EQ(item->value, 5);
}

TEST_F(Grid, AddItemRefusals)
{
    cGrid* grid = make(0, 0, 0, 100, 100);
    grid->addItem("a", 3, 4);
    host.calls.clear();
    grid->addItem("b", 3, 4);
    EXPECT_THAT(host.errors, ElementsAre("cGrid::addItem - duplicate at (3, 4)"));
    // The report is the only host call, so the duplicate is found before anything is allocated and
    // there is nothing to undo.
    EXPECT_THAT(host.calls, ElementsAre("Com_ReportError(0,\"cGrid::addItem - duplicate at (3, 4)\")"));
    EXPECT_EQ(grid->getItemCount(), 1);
    EXPECT_STREQ(grid->getItemName(3, 4), "a");

    // A null name is refused with an error instead of being handed to the host's copy.
    host.errors.clear();
    grid->addItem(nullptr, 0, 0);
    EXPECT_THAT(host.errors, ElementsAre("cGrid::addItem with NULL name"));
    EXPECT_EQ(grid->getItemCount(), 1);

    // No memory: silently not added, nothing left allocated.
    host.errors.clear();
    int live = host.liveBlocks();
    // allocationsLeft is the number of allocations the fake host still grants. Zero fails the
    // record at once, and -1 lifts the limit again.
    host.allocationsLeft = 0;
    grid->addItem("c", 0, 0);
    EXPECT_EQ(grid->getItemCount(), 1);
    // The record but not its list node.
    host.allocationsLeft = 1;
    grid->addItem("c", 0, 0);
    host.allocationsLeft = -1;
    EXPECT_EQ(grid->getItemCount(), 1);
    // The live count is back at its old value, so the record that was granted is given back when
    // the item cannot be completed.
    EXPECT_EQ(host.liveBlocks(), live);
    EXPECT_THAT(host.errors, IsEmpty());
    // A refused copy of a new text leaves the old one.
    grid->setItemText(3, 4, "kept");
    // Setting refuseFrom to the number of allocations made so far refuses the next one, which is
    // the copy of "lost". The old text must not be freed before that copy has succeeded.
    host.refuseFrom = host.allocationsMade;
    grid->setItemText(3, 4, "lost");
    host.refuseFrom = -1;
    EXPECT_STREQ(grid->findItem(3, 4)->text, "kept");
    grid->addItem("c", 0, 0);
    // The failed attempts used up no index: "a" has 0 and the first successful "c" gets 1, so
    // indices stay without gaps.
    EXPECT_EQ(grid->getItem(1)->index, 1);
}

TEST_F(Grid, IndexAndCellOperationsOutsideTheItemsDoNothing)
{
    cGrid* grid = make(0, 0, 0, 100, 100);
    grid->addItem("a", 0, 0);
    // With one item, only index 0 is valid. -1 and 1 are its direct neighbours, and the two
    // integer limits would expose a range test that overflows.
    for (int index : {-1, 1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(grid->getItemName(index), nullptr);
        grid->setItemMarked(index, true);
        EXPECT_EQ(grid->getItem(index), nullptr);
    }
    // A wrong index must not fall back on the nearest item, so the single item is still unmarked.
    EXPECT_FALSE(grid->getItem(0)->marked);
    host.calls.clear();
    // These calls either name a cell without an item or pass null for an existing one. The empty
    // call list shows that no image is loaded and no string copied or freed, not even by clearing
    // a text that was never set.
    grid->setItemMarked(1, 1, true);
    grid->setItemImage(1, 1, "img", 5, 5);
    grid->setItemImage(0, 0, nullptr, 5, 5);
    grid->removeItemImage(1, 1);
    grid->setItemText(1, 1, "text");
    grid->setItemText(0, 0, nullptr);
    grid->clearItemText(1, 1);
    grid->clearItemText(0, 0);
    EXPECT_THAT(host.calls, IsEmpty());
    GridItem* item = grid->getItem(0);
    EXPECT_FALSE(item->marked);
    EXPECT_EQ(item->image.handle, Texture::NONE);
    EXPECT_EQ(item->text, nullptr);

    // The counterpart on a valid item: the index form and the cell form change the same mark.
    grid->setItemMarked(0, true);
    EXPECT_TRUE(item->marked);
    grid->setItemMarked(0, 0, false);
    EXPECT_FALSE(item->marked);
}

TEST_F(Grid, ItemImage)
{
    cGrid* grid = make(0, 0, 0, 100, 100);
    grid->addItem("a", 0, 1);
    host.calls.clear();
    grid->setItemImage(0, 1, "icons/a", 30, 20);
    // The image is loaded when it is set, not when it is first painted, and the load is the only
    // host call, so the record is changed in place.
    EXPECT_THAT(host.calls, ElementsAre("R_LoadImage(\"icons/a\",0)"));
    GridItem* item = grid->getItem(0);
    EXPECT_EQ(item->image.handle, host.images["icons/a"]);
    EXPECT_EQ(item->image.blendMode, RE_BLENDMODE_DEFAULT);
    EXPECT_EQ(item->imageWidth, 30);
    EXPECT_EQ(item->imageHeight, 20);
    grid->removeItemImage(0, 1);
    EXPECT_EQ(item->image.handle, Texture::NONE);
    EXPECT_EQ(item->image.blendMode, RE_BLENDMODE_DEFAULT);
    // Removal resets the handle and blend mode but leaves the old size. Whether an item has an
    // image must therefore be read from the handle, never from the width or height.
    EXPECT_EQ(item->imageWidth, 30);
}

TEST_F(Grid, ItemText)
{
    cGrid* grid = make(0, 0, 0, 100, 100);
    grid->addItem("a", 0, 0);
    GridItem* item = grid->getItem(0);
    host.calls.clear();
    grid->setItemText(0, 0, "^1red");
    EXPECT_THAT(host.calls, ElementsAre("Mem_CopyString(\"^1red\")", "R_CountPrintableChars(\"^1red\",0)"));
    EXPECT_STREQ(item->text, "^1red");
    // The length counts printable characters: "^1red" is five bytes long, but its colour code "^1"
    // is not counted, which leaves 3.
    EXPECT_EQ(item->textLength, 3);

    // The same text again keeps the copy.
    char* copy = item->text;
    host.calls.clear();
    // The same text at another address shows that the contents are compared, not the pointers.
    std::string same = "^1red";
    grid->setItemText(0, 0, same.c_str());
    EXPECT_THAT(host.calls, IsEmpty());
    EXPECT_EQ(item->text, copy);

    // A new text is copied before the old copy goes, so a text inside the old copy survives.
    host.calls.clear();
    grid->setItemText(0, 0, item->text + 2);
    EXPECT_THAT(host.calls, ElementsAre("Mem_CopyString(\"red\")", "Mem_FreeString()",
                                        "R_CountPrintableChars(\"red\",0)"));
    EXPECT_STREQ(item->text, "red");
    EXPECT_EQ(item->textLength, 3);

    grid->clearItemText(0, 0);
    EXPECT_EQ(item->text, nullptr);
    EXPECT_EQ(item->textLength, 0);
}

TEST_F(Grid, ClearDropsSelectionAndRestartsIndices)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 100, 100);
    // Items on the diagonal give four rows and four columns, 4 * 64 = 256 pixels each way against
    // 100, so both directions can scroll.
    for (int i = 0; i < 4; ++i)
        grid->addItem("x", i, i);
    grid->setItemText(1, 1, "one");
    grid->update(0.0f);
    grid->setSelectedIndex(3);
    // The grid's offset and the bar's own value are separate state. Both are set here so that
    // clear() has to reset each; the vertical offset becomes 0.5 * (256 - 100) = 78.
    grid->onScrollBarChanged(vbar(grid), 0.5f);
    grid->onScrollBarChanged(hbar(grid), 1.0f);
    vbar(grid)->setValue(0.5f);
    hbar(grid)->setValue(1.0f);
    EXPECT_GT(grid->getVerticalOffset(), 0.0f);
    int live = host.liveBlocks();

    grid->clear();
    EXPECT_EQ(grid->getItemCount(), 0);
    // Each of the four items owns three blocks and one also has a text: 4 * 3 + 1 = 13 blocks must
    // be gone.
    EXPECT_EQ(host.liveBlocks(), live - 4 * 3 - 1) << "records, names, nodes and the text";
    EXPECT_EQ(grid->getSelectedIndex(), -1);
    EXPECT_EQ(grid->getVerticalOffset(), 0.0f);
    EXPECT_EQ(grid->getHorizontalOffset(), 0.0f);
    EXPECT_EQ(vbar(grid)->getValue(), 0.0f);
    EXPECT_EQ(hbar(grid)->getValue(), 0.0f);
    // The counts and the step are right without an update(), so clear() does not leave them for
    // the next layout.
    EXPECT_EQ(grid->getRowCount(), 1);
    EXPECT_EQ(vbar(grid)->getStep(), 0.0f);

    grid->addItem("new", 5, 5);
    EXPECT_EQ(grid->getItem(0)->index, 0);
}

// With f rows that fit and n rows in total, the step is 1 / (n - f - 1) and the thumb is track * f
// / (n - 1), never below the minimum. Ten rows of which three fit give 1 / 6 and 168 * 3 / 9 = 56.
TEST_F(Grid, BarStepAndThumbFromTheCounts)
{
    // 200 pixels high, cells 64: three rows fit. Track = 200 - 2 * 16 = 168.
    cGrid* grid = make(WDG_SB_VERTICAL, 0, 0, 100, 200);
    cScrollBar* bar = vbar(grid);
    struct Case {
        int lastRow;
        float step, thumb;
    };
    const float inf = INFINITY;
    const Case cases[] = {
        {2, 0.0f, 168.0f},               // all fit
        {3, inf, 168.0f * 3 / 3},        // one more than fit: a single step reaches either end
        {4, 1.0f, 168.0f * 3 / 4},
        {9, 1.0f / 6, 168.0f * 3 / 9},
        {99, 1.0f / 96, 16.0f},          // the thumb keeps its minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastRow);
        grid->clear();
        grid->addItem("top", 0, 0);
        grid->addItem("last", c.lastRow, 0);
        grid->update(0.0f);
        EXPECT_EQ(grid->getRowCount(), c.lastRow + 1);
        EXPECT_FLOAT_EQ(bar->getStep(), c.step);
        EXPECT_FLOAT_EQ(bar->getThumbLength(), c.thumb);
    }

    // One step down from the top takes the bar to the end.
    grid->clear();
    grid->addItem("a", 3, 0);
    grid->update(0.0f);
    // Adding an infinite step to 0 is clamped to 1. The offset is then the full overflow, 256 -
    // 200 = 56 pixels.
    bar->onKeyReleased(KEY_SCROLL_FORWARD);
    EXPECT_EQ(bar->getValue(), 1.0f);
    EXPECT_EQ(grid->getVerticalOffset(), 4 * 64.0f - 200.0f);

    // Cells higher than the grid: no row fits, 0 / 0 for the thumb gives the minimum.
    grid->clear();
    // The empty grid has one row and 200 / 300 fits none, so the step divides by 1 - 0 - 1 = 0 and
    // the thumb becomes not-a-number. The minimum has to be applied so that it replaces such a
    // value too.
    grid->setCellHeight(300.0f);
    grid->update(0.0f);
    EXPECT_EQ(bar->getStep(), INFINITY);
    EXPECT_EQ(bar->getThumbLength(), 16.0f);

    // The horizontal bar by the columns, with the height-scaled minimum.
    cGrid* wide = make(WDG_SB_HORIZONTAL, 0, 0, 200, 100);
    wide->addItem("a", 0, 9);
    wide->update(0.0f);
    EXPECT_FLOAT_EQ(hbar(wide)->getStep(), 1.0f / 6);
    EXPECT_FLOAT_EQ(hbar(wide)->getThumbLength(), 168.0f * 3 / 9);
}

TEST_F(Grid1024, ThumbMinimumIsHeightScaledForBothBars)
{
    cGrid* grid = dynamic_cast<cGrid*>(g_viewport->createGrid(WDG_SB_BOTH, 0, 0, 200, 200));
    // Two of the 82 pixel cells fit in 200, so 501 rows give 160 * 2 / 500 = 0.64 pixels, far
    // below the minimum of 20. The columns come out the same.
    grid->addItem("far", 500, 500);
    grid->update(0.0f);
    EXPECT_EQ(grid->getVerticalScrollBar()->getThumbLength(), 20.0f);
    EXPECT_EQ(grid->getHorizontalScrollBar()->getThumbLength(), 20.0f);
}

TEST_F(Grid, ExtremePositionsKeepTheCountsInRange)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 100, 100);
    // A count is position plus one, which would overflow for INT_MAX, so it stops at INT_MAX. The
    // item at INT_MIN raises nothing, like other negative positions.
    grid->addItem("corner", INT_MAX, INT_MAX);
    grid->addItem("low", INT_MIN, INT_MIN);
    grid->update(0.0f);
    EXPECT_EQ(grid->getRowCount(), INT_MAX);
    EXPECT_EQ(grid->getColumnCount(), INT_MAX);
    EXPECT_GT(vbar(grid)->getStep(), 0.0f);
    grid->onScrollBarChanged(vbar(grid), 1.0f);
    // 64 * INT_MAX is about 1.37e11 pixels, far outside the int range, so the content size has to
    // be computed in floating point.
    EXPECT_GT(grid->getVerticalOffset(), 1e10f);
}

TEST_F(Grid, FitScrollBarsShowsOnlyTheBarsTheItemsNeed)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 191, 127);
    // Two rows of 64 = 128: one pixel taller than the grid, which needs h + 1 < 128.
    grid->addItem("a", 1, 0);
    // The first argument allows the horizontal bar, the second the vertical one. The call lays out
    // the new item itself, so no update() comes before it.
    grid->fitScrollBars(true, true);
    EXPECT_FALSE(grid->isLayoutDirty());
    EXPECT_FALSE(vbar(grid)->isVisible());
    EXPECT_FALSE(hbar(grid)->isVisible());

    // Now 127 + 1 is below 192 and the vertical bar shows, while 191 + 1 only equals 192. The
    // tolerance of one pixel is tested at its edge.
    grid->addItem("b", 2, 2);  // 192 wide, 192 high
    grid->fitScrollBars(true, true);
    EXPECT_TRUE(vbar(grid)->isVisible());
    EXPECT_FALSE(hbar(grid)->isVisible()) << "191 + 1 is not below 192";

    grid->addItem("c", 0, 4);
    grid->fitScrollBars(true, false);
    EXPECT_FALSE(vbar(grid)->isVisible()) << "not allowed";
    EXPECT_TRUE(hbar(grid)->isVisible());
}

TEST_F(Grid, BarValuesBecomeOffsets)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 100, 100);
    grid->addItem("a", 4, 2);  // 320 high, 192 wide
    grid->update(0.0f);
    struct Case {
        float value, offset;
    };
    // The offset is the clamped value times the overflow, 320 - 100 = 220. Values beyond 0 and 1
    // stop at the ends, and NaN, for which ordinary comparisons are false, must still end at 0.
    const Case cases[] = {{0.5f, 110.0f}, {1.0f, 220.0f}, {2.0f, 220.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        grid->onScrollBarChanged(vbar(grid), c.value);
        EXPECT_EQ(grid->getVerticalOffset(), c.offset);
    }
    grid->onScrollBarChanged(hbar(grid), 0.25f);
    // The overflow across is 192 - 100 = 92 pixels, and a quarter of it is 23.
    EXPECT_EQ(grid->getHorizontalOffset(), 23.0f);

    // Content that fits: no offset.
    grid->clear();
    grid->update(0.0f);
    grid->onScrollBarChanged(vbar(grid), 1.0f);
    EXPECT_EQ(grid->getVerticalOffset(), 0.0f);

    // The user moves the bar: a click on the down arrow steps it and scrolls.
    grid->addItem("a", 4, 0);
    grid->update(0.0f);
    // The first call carries only the mouse position, then come press and release. (108, 95) lies
    // in the last 16 pixels of the vertical bar, which stands at x = 100 and is 100 high. Five
    // rows with one that fits make the step 1 / (5 - 1 - 1) = 1/3.
    g_viewport->processKey(108, 95, false, KEY_NONE);
    g_viewport->processKey(108, 95, true, KEY_MOUSE1);
    g_viewport->processKey(108, 95, false, KEY_MOUSE1);
    EXPECT_FLOAT_EQ(vbar(grid)->getValue(), 1.0f / 3);
    EXPECT_FLOAT_EQ(grid->getVerticalOffset(), 220.0f / 3);
}

TEST_F(Grid, HidingABarResetsItsOffsetButNotItsValue)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 100, 100);
    grid->addItem("a", 4, 4);
    grid->update(0.0f);
    vbar(grid)->setValue(0.5f);
    grid->onScrollBarChanged(vbar(grid), 0.5f);
    grid->onScrollBarChanged(hbar(grid), 0.5f);
    // The vertical bar keeps 0.5 while its offset is 0, so the offset cannot be derived from the
    // value of a hidden bar. The horizontal offset stays at 0.5 * 220 = 110.
    grid->setScrollBarsShown(true, false);
    EXPECT_FALSE(vbar(grid)->isVisible());
    EXPECT_TRUE(hbar(grid)->isVisible());
    EXPECT_EQ(grid->getVerticalOffset(), 0.0f);
    EXPECT_EQ(grid->getHorizontalOffset(), 110.0f);
    EXPECT_EQ(vbar(grid)->getValue(), 0.5f);
    EXPECT_EQ(grid->getWidth(), 100) << "the bars lie outside; the grid keeps its size";
    grid->setScrollBarsShown(true, true);
    EXPECT_TRUE(vbar(grid)->isVisible());
}

TEST_F(Grid, HoverFadesFollowTheHoveredIndex)
{
    cGrid* grid = make(0, 0, 0, 200, 200);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 0, 1);
    grid->setFadeSpeed(2.0f);
    // The hovered item is found from the position and cell size although no update() has run yet.
    grid->onMouseMoved(10, 10);
    ASSERT_EQ(grid->getHoveredIndex(), 0);
    // A fade moves by speed times seconds: 2 * 0.25 = 0.5. The next step would reach 1.25 and
    // stops at 1. The chosen times are exact binary fractions, so plain equality holds.
    grid->update(0.25f);
    EXPECT_EQ(grid->getItem(0)->fade, 0.5f);
    grid->update(0.375f);
    EXPECT_EQ(grid->getItem(0)->fade, 1.0f);
    // 70 / 64 lies in column 1, so item 1 fades in while item 0 fades out by the same 0.25.
    grid->onMouseMoved(70, 10);
    grid->update(0.125f);
    EXPECT_EQ(grid->getItem(0)->fade, 0.75f);
    EXPECT_EQ(grid->getItem(1)->fade, 0.25f);
    grid->onMouseLeft();
    EXPECT_EQ(grid->getHoveredIndex(), -1);
    grid->update(1.0f);
    EXPECT_EQ(grid->getItem(0)->fade, 0.0f);
    EXPECT_EQ(grid->getItem(1)->fade, 0.0f);
}

TEST_F(Grid, SelectableSetsTheTabStop)
{
    cGrid* grid = make(0, 0, 0, 100, 100);
    grid->setSelectable(false);
    EXPECT_FALSE(grid->isSelectable());
    EXPECT_FALSE(grid->isTabStop());
    grid->setSelectable(true);
    EXPECT_TRUE(grid->isTabStop());
    // The grid has no items, yet 42 is kept. Code that uses the selected index has to handle one
    // without an item.
    grid->setSelectedIndex(42);
    EXPECT_EQ(grid->getSelectedIndex(), 42) << "stored without a range test";
}

TEST_F(Grid, BarsTheHostDestroysAreForgotten)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 100, 100);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 5, 5);
    // The grid holds pointers to its bars, and destroying a bar must clear them. Code in the grid
    // that uses a bar has to expect null at any later time.
    g_viewport->destroyPanel(grid->getVerticalScrollBar()->getPanel());
    EXPECT_EQ(grid->getVerticalScrollBar(), nullptr);
    // The grid goes on without it: layout, keys, painting, clear.
    grid->update(0.0f);
    grid->onMouseMoved(5, 5);
    EXPECT_TRUE(grid->onKeyReleased(KEY_DOWN));
    EXPECT_FALSE(grid->onKeyPressed(KEY_SCROLL_FORWARD));
    grid->fitScrollBars(true, true);
    grid->paintBackground();
    grid->paintForeground();
    grid->clear();

    // A bar moved elsewhere by the host and destroyed there is forgotten too.
    cPanel* holder = dynamic_cast<cPanel*>(g_viewport->createPanel(0, 0, 0, 10, 10));
    // After this the bar is no longer the grid's child, so forgetting it cannot depend on the
    // parent link.
    grid->getHorizontalScrollBar()->getWidget()->setParent(holder->getWidget());
    g_viewport->destroyPanel(holder);
    EXPECT_EQ(grid->getHorizontalScrollBar(), nullptr);
    g_viewport->destroyPanel(grid);
    EXPECT_EQ(g_viewport->registry().count(), 0);

    // Destroyed with the grid.
    make(WDG_SB_BOTH, 0, 0, 100, 100)->addItem("a", 1, 1);
    EXPECT_EQ(g_viewport->registry().count(), 3);
    // The grid registers before its bars and is therefore entry 0. Destroying it takes both bars
    // along, and the count falls from 3 to 0.
    g_viewport->destroyPanel(static_cast<cPanel*>(g_viewport->registry().get(0)));
    EXPECT_EQ(g_viewport->registry().count(), 0);
}

}  // namespace
