// The grid's painting, its hover hit test, clicks, Enter and the arrow keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "atlas_quads.h"
#include "cGrid.h"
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

// The recorded drawing in short: "c(r,g,b,a)" for colours, "pic:left,top,right,bottom" for
// atlas pictures, "outline:left,top,right,bottom" for the four fills of an outline; other
// calls as recorded.
std::vector<std::string> summary(const std::vector<std::string>& calls)
{
    // Walks the recording once and consumes one or four calls per entry, so indices into the
    // result, which many tests use, count short entries and not host calls.
    std::vector<std::string> out;
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        wdgtest::ImageQuad quad;
        // Pictures are tried first. A call that does not parse as an atlas picture falls through
        // to the outline test and then to the plain text cases.
        if (wdgtest::readImageQuad(call, quad)) {
            out.push_back(wdgtest::pictureText(quad));
            continue;
        }
        float f[4][4];
        // An outline needs this call and the three after it, so the last three calls of a
        // recording can't begin one. The loop below stops at the first call that is not a fill,
        // and f is read only when all four have parsed.
        bool outline = i + 3 < calls.size();
        for (int k = 0; outline && k < 4; ++k)
            outline = std::sscanf(calls[i + k].c_str(), "R_DrawFill(%f,%f,%f,%f)", &f[k][0], &f[k][1], &f[k][2],
                                  &f[k][3]) == 4;
        // Four fills count as an outline only in the order horizontal, vertical, horizontal,
        // vertical, each one pixel thick. Other groups of fills stay as recorded.
        if (outline && f[0][3] == 1 && f[1][2] == 1 && f[2][3] == 1 && f[3][2] == 1) {
            char text[80];
            // Right is the first fill's left plus its width, and bottom is its top plus the height
            // of the second, vertical fill. The first two fills thus give the whole rectangle.
            std::snprintf(text, sizeof text, "outline:%g,%g,%g,%g", f[0][0], f[0][1], f[0][0] + f[0][2],
                          f[0][1] + f[1][3]);
            out.push_back(text);
            // Skips three calls here and the fourth through the loop's own increment.
            i += 3;
            continue;
        }
        // The match includes the opening bracket, so R_SetColorCode does not pass as a colour and
        // stays in full. Cutting 10 characters leaves that bracket in place: "R_SetColor(1,0,0,1)"
        // becomes "c(1,0,0,1)". Font style calls are dropped.
        if (call.rfind("R_SetColor(", 0) == 0)
            out.push_back("c" + call.substr(10));
        else if (call.rfind("R_SetFontStyle", 0) != 0)
            out.push_back(call);
    }
    return out;
}

std::string pic(int p, int l, int t, int r, int b)
{
    // Builds the text that summary() gives for an atlas picture, such as "18:0,0,64,64" for
    // picture 18. The numbers are edges, not a width and height.
    return std::to_string(p) + ":" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b);
}

std::string outline(int l, int t, int r, int b)
{
    // Matches what summary() writes for four outline fills. Whole numbers compare equal because %g
    // prints them without a decimal point.
    return "outline:" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b);
}

// Colours of the tests: each channel written as the host receives it (x / 255).
const std::string BLUE = "c(0,0,1,1)", BLUE_HALF = "c(0,0,1,0.5)";
// The half variants have exactly 0.5 as alpha. A byte could not give that, since 127/255 prints as
// 0.498039 and 128/255 as 0.501961.
const std::string RED = "c(1,0,0,1)", RED_HALF = "c(1,0,0,0.5)";
const std::string GREEN = "c(0,1,0,1)";
const std::string WHITE = "c(1,1,1,1)", WHITE_HALF = "c(1,1,1,0.5)";
// An even mix of red and green: half of 255 is 127.5, cut to 127, and 127/255 prints as 0.498039.
const std::string RED_GREEN = "c(0.498039,0.498039,0,1)", RED_GREEN_HALF = "c(0.498039,0.498039,0,0.5)";

// The sequence an empty cell draws.
std::vector<std::string> emptyCell(int l, int t, int r, int b)
{
    // Four entries per cell: colour, fill picture, the colour at half alpha, outline. With the
    // scissor call at index 0, the cell numbered n from 0 starts at index 1 + 4n, which the tests
    // rely on when they pick single entries.
    return {BLUE, pic(18, l, t, r, b), BLUE_HALF, outline(l, t, r, b)};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    // The left side is taken by value and extended, so a chain of + leaves named operands
    // unchanged. A braced list can't be an operand of +, which is why the tests spell out the
    // vector type.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pairs of event and value in the order the signals fired. It is global because the callback is a
// plain function with no fixture to write to; make() empties it.
std::vector<std::pair<int, int>> g_fired;

int record(int event, int value)
{
    g_fired.emplace_back(event, value);
    return 0;
}

// Builds grids in the viewport and returns what one paint call drew, in the short form of
// summary(). Tests change the grid between paints and compare the results.
class GridPaint : public wdgtest::InputFixture {
protected:
    // A grid whose colours are plain fallbacks: background blue, hover red, marked green,
    // foreground and text white, hover text red, marked text green.
    cGrid* make(int scrollFlags, int x, int y, int w, int h)
    {
        // The viewport creates the grid and destroys it through destroyPanel(), so tests do not
        // delete the pointer they get.
        IGrid* grid = g_viewport->createGrid(scrollFlags, x, y, w, h);
        grid->getWidget()->setParent(g_viewport->getWidget());
        IPanel* panel = grid->getPanel();
        panel->setBackgroundColor(Color(0, 0, 255, 255));
        // Scheme colour 0 leaves the plain colour in force. A scheme colour left set on any of
        // these would make the expected strings depend on the scheme.
        panel->setBackgroundSchemeColor(0);
        panel->setForegroundSchemeColor(0);
        panel->setBorderSchemeColor(0);
        panel->setTabModeSchemeColor(0);
        grid->setHoverColor(Color(255, 0, 0, 255));
        grid->setHoverSchemeColor(0);
        grid->setMarkedColor(Color(0, 255, 0, 255));
        grid->setMarkedSchemeColor(0);
        grid->setTextSchemeColor(0);
        grid->setHoverTextColor(Color(255, 0, 0, 255));
        grid->setHoverTextSchemeColor(0);
        grid->setMarkedTextColor(Color(0, 255, 0, 255));
        grid->setMarkedTextSchemeColor(0);
        // Drops signals recorded by an earlier test or an earlier grid of the same test.
        g_fired.clear();
        // Tests call paint methods and read items on the concrete class, so the interface pointer
        // is cast. It is null if the viewport made some other class.
        return dynamic_cast<cGrid*>(grid);
    }
    std::vector<std::string> background(cGrid* grid)
    {
        // Cleared just before painting, so the setup's own host calls don't shift the indices of
        // the summary.
        host.calls.clear();
        grid->paintBackground();
        return summary(host.calls);
    }
    std::vector<std::string> foreground(cGrid* grid)
    {
        host.calls.clear();
        grid->paintForeground();
        return summary(host.calls);
    }
};

const std::string click3 = "S_PlayInterfaceSound(\"wdg/click3.wav\",1,1)";

TEST_F(GridPaint, EmptyGridDrawsItsWholeAreaAsEmptyCells)
{
    // Cells are 64 by 64 by default, so 128 by 128 pixels show two rows of two, drawn row by row
    // from the grid's corner at (10, 20). The scissor takes x, y, width and height, and four zeros
    // end it.
    cGrid* grid = make(0, 10, 20, 128, 128);
    std::vector<std::string> expected = std::vector<std::string>{"R_SetScissor(10,20,128,128)"} +
                                        emptyCell(10, 20, 74, 84) + emptyCell(74, 20, 138, 84) +
                                        emptyCell(10, 84, 74, 148) + emptyCell(74, 84, 138, 148) +
                                        std::vector<std::string>{"R_SetScissor(0,0,0,0)"};
    EXPECT_THAT(background(grid), ElementsAreArray(expected));

    // An item at a negative position is never drawn: the window starts at row and column 0.
    grid->addItem("neg", -1, 0);
    grid->addItem("neg2", 0, -1);
    // Lays the new items out before the second paint, so their absence can't come from a layout
    // still to be done.
    grid->update(0.0f);
    EXPECT_THAT(background(grid), ElementsAreArray(expected));
}

TEST_F(GridPaint, CellFillsByItemState)
{
    // Four cells in one row: item 0 in column 0, nothing in column 1, item 1 in column 2 and item
    // 2 in column 3. Indices follow the order of adding, not the columns.
    cGrid* grid = make(0, 0, 0, 256, 64);
    grid->addItem("hovered", 0, 0);
    grid->addItem("selected", 0, 2);
    grid->addItem("marked", 0, 3);
    grid->getItem(0)->fade = 1.0f;
    grid->getItem(1)->fade = 1.0f;  // a selected cell shows no hover blend
    // Half way through the fade the marked cell mixes hover red and marked green evenly, which
    // gives RED_GREEN.
    grid->getItem(2)->fade = 0.5f;
    grid->setItemMarked(2, true);
    grid->setSelectedIndex(1);
    std::vector<std::string> cells = background(grid);
    EXPECT_THAT(cells, ElementsAreArray(std::vector<std::string>{"R_SetScissor(0,0,256,64)"} +
                                        std::vector<std::string>{RED, pic(18, 0, 0, 64, 64), RED_HALF,
                                                                 outline(0, 0, 64, 64)} +
                                        emptyCell(64, 0, 128, 64) +
                                        std::vector<std::string>{WHITE, pic(18, 128, 0, 192, 64), WHITE_HALF,
                                                                 outline(128, 0, 192, 64)} +
                                        std::vector<std::string>{RED_GREEN, pic(18, 192, 0, 256, 64),
                                                                 RED_GREEN_HALF, outline(192, 0, 256, 64)} +
                                        std::vector<std::string>{"R_SetScissor(0,0,0,0)"}));

    // A marked cell keeps the marked colours when it is selected too; the item selected
    // before shows its hover blend again.
    grid->setSelectedIndex(2);
    std::vector<std::string> expected = cells;
    // Entries 9 to 12 belong to column 2, so 9 is its fill colour and 11 its outline colour. Item
    // 1 still has a fade of 1, so losing the selection turns it from white to full red. Column 3,
    // entries 13 to 16, stays as it was.
    expected[9] = RED;
    expected[11] = RED_HALF;
    EXPECT_THAT(background(grid), ElementsAreArray(expected));
}

TEST_F(GridPaint, SelectionEndsWithClearAndPassesToNoNewItem)
{
    cGrid* grid = make(0, 0, 0, 64, 64);
    grid->addItem("a", 0, 0);
    grid->setSelectedIndex(0);
    grid->clear();
    // The new item gets index 0, the same as the one selected before. A selection index that
    // outlived clear() would draw this cell in white.
    grid->addItem("b", 0, 0);
    EXPECT_THAT(background(grid), ElementsAre("R_SetScissor(0,0,64,64)", BLUE, pic(18, 0, 0, 64, 64), BLUE_HALF,
                                              outline(0, 0, 64, 64), "R_SetScissor(0,0,0,0)"));
}

TEST_F(GridPaint, ImageCentredInItsCellAtItsOwnSize)
{
    cGrid* grid = make(0, 100, 50, 64, 64);
    grid->addItem("a", 0, 0);
    grid->setItemImage(0, 0, "icon", 30, 21);
    uint16_t handle = host.images["icon"];
    std::vector<std::string> drawn = background(grid);
    ASSERT_EQ(drawn.size(), 8u);
    EXPECT_EQ(drawn[5], "R_SetColorCode(55,1)");
    // The image is centred without rounding: 100 + (64 - 30) / 2 = 117 and 50 + (64 - 21) / 2 =
    // 71.5.
    EXPECT_EQ(drawn[6], "R_DrawImage(117,71.5,30,21,0,0," + std::to_string(handle) + ")");
    grid->removeItemImage(0, 0);
    // Without the image two calls are gone, the colour code and the draw, leaving the cell's four
    // entries between the two scissor calls.
    EXPECT_EQ(background(grid).size(), 6u);
}

TEST_F(GridPaint, ScrolledWindowStartsInsidePartlyHiddenCells)
{
    cGrid* grid = make(WDG_SB_BOTH, 20, 30, 100, 100);
    // Row and column 9 make the content 640 pixels each way. In a window of 100 that leaves 540 to
    // scroll, so 0.5 is 270 pixels and 0.25 is 135.
    grid->addItem("far", 9, 9);
    grid->addItem("seen", 5, 3);
    grid->update(0.0f);
    grid->onScrollBarChanged(grid->getVerticalScrollBar(), 0.5f);    // 270: row 4, 14 pixels in
    grid->onScrollBarChanged(grid->getHorizontalScrollBar(), 0.25f);  // 135: column 2, 7 pixels in
    grid->setScrollBarsShown(true, true);
    grid->onScrollBarChanged(grid->getVerticalScrollBar(), 0.5f);
    grid->onScrollBarChanged(grid->getHorizontalScrollBar(), 0.25f);
    std::vector<std::string> drawn = background(grid);
    // Splits off the corner picture and the opening scissor, so that the cells start at index 0.
    std::vector<std::string> cells(drawn.begin() + 3, drawn.end());
    EXPECT_THAT(std::vector<std::string>(drawn.begin(), drawn.begin() + 3),
                ElementsAre(BLUE, pic(1, 120, 130, 136, 146), "R_SetScissor(20,30,100,100)"))
        << "the corner between the two bars";
    // The first cell begins at 20 - 7 = 13 and 30 - 14 = 16, outside the scissor. The next ones
    // start at 77 and 80 and pass the window's ends at 120 and 130, so two columns and two rows
    // cover it. The last cell is row 5, column 3, where "seen" lies, drawn blue since its fade is
    // 0.
    EXPECT_THAT(std::vector<std::string>(cells.begin(), cells.begin() + 16),
                ElementsAreArray(emptyCell(13, 16, 77, 80) + emptyCell(77, 16, 141, 80) +
                                 emptyCell(13, 80, 77, 144) +
                                 std::vector<std::string>{BLUE, pic(18, 77, 80, 141, 144), BLUE_HALF,
                                                          outline(77, 80, 141, 144)}));
    EXPECT_EQ(cells[16], "R_SetScissor(0,0,0,0)");

    // The hit test walks the same window.
    grid->onMouseMoved(100, 100);
    // Pixel (100, 100) lies in the cell from (77, 80) to (141, 144), that is row 5, column 3.
    // Taking the offset off the wrong way would miss the item.
    EXPECT_EQ(grid->getHoveredIndex(), 1);
    grid->onMouseMoved(50, 50);
    EXPECT_EQ(grid->getHoveredIndex(), -1) << "an empty cell";
}

TEST_F(GridPaint, FractionalCellsStepInFloatsForFillsAndInWholePixelsForTextAndHover)
{
    cGrid* grid = make(0, 0, 0, 256, 64);
    grid->setCellWidth(64.5f);
    for (int column = 0; column < 3; ++column)
        grid->addItem("x", 0, column);
    grid->setItemText(0, 2, "ab");
    grid->setFont(Font("fonts/small"));
    // With flags 0 no frame is drawn, so the foreground holds just the scissor pair and the text
    // calls.
    grid->setFlags(0);
    std::vector<std::string> pictures;
    for (const std::string& call : background(grid))
        if (call.rfind("18:", 0) == 0)
            pictures.push_back(call);
    // Lefts 0, 64.5, 129 and 193.5; an item's cell ends a cell width after its truncated left.
    EXPECT_THAT(pictures, ElementsAre(pic(18, 0, 0, 64, 64), pic(18, 64, 0, 128, 64), pic(18, 129, 0, 193, 64),
                                      pic(18, 193, 0, 258, 64)));
    // Lefts 0, 64, 128, 192.
    std::vector<std::string> text = foreground(grid);
    ASSERT_EQ(text.size(), 5u);
    // Left is 2 * 64 + 4 of padding = 132 and the width is 64.5 - 2 * 4 = 56.5, so the fraction
    // counts in the width but not in the column step.
    EXPECT_EQ(text[3].rfind("R_DrawStringInBox(132,27,56.5,\"ab\",", 0), 0u) << text[3];
    grid->onMouseMoved(128, 10);
    EXPECT_EQ(grid->getHoveredIndex(), 1);
    // Columns step by 64 here, which puts 129 just past the line at 128. With steps of 64.5 it
    // would lie on the line at 129 and belong to the earlier column.
    grid->onMouseMoved(129, 10);
    EXPECT_EQ(grid->getHoveredIndex(), 2);
}

TEST_F(GridPaint, ItemTextByVerticalAlignmentAndState)
{
    cGrid* grid = make(0, 0, 0, 128, 64);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 0, 1);
    grid->setItemText(0, 0, "ab");
    // No font: cells and images, but no text and no scissor in the foreground.
    for (const std::string& call : foreground(grid))
        EXPECT_EQ(call.find("String"), std::string::npos) << call;
    EXPECT_THAT(host.callsOf({"R_SetScissor"}), IsEmpty());

    Font font("fonts/small");
    grid->setFont(font);
    grid->setFlags(0);
    char fontText[16];
    std::snprintf(fontText, sizeof fontText, "0x%x", fontValue(font));
    struct Case {
        int alignment;
        float top;
    };
    // Cell 64, padding 4, the text 10 high.
    for (const Case& c : {Case{0, 4}, Case{2, 50}, Case{1, 27}, Case{7, 27}}) {
        SCOPED_TRACE(c.alignment);
        grid->setVerticalAlignment(c.alignment);
        char draw[120];
        std::snprintf(draw, sizeof draw, "R_DrawStringInBox(4,%g,56,\"ab\",0,-1,%s,4,0)", c.top, fontText);
        // Five entries for two items: "b" has no text and adds no calls. The text width is 64 less
        // 4 of padding on both sides, and the measuring call comes before the colour and the draw.
        EXPECT_THAT(foreground(grid),
                    ElementsAre("R_SetScissor(0,0,128,64)", std::string("R_MeasureStringInBox(\"ab\",0,56,") + fontText + ")",
                                WHITE, draw, "R_SetScissor(0,0,0,0)"));
    }

    // Colours: marked blends hover and marked text by the fade; selected is the plain text
    // colour; others blend hover and text.
    grid->setVerticalAlignment(0);
    grid->setHorizontalAlignment(2);
    GridItem* item = grid->getItem(0);
    item->fade = 1.0f;
    // Index 2 is the text colour, after the scissor and the measuring call.
    EXPECT_EQ(foreground(grid)[2], RED);
    grid->setSelectedIndex(0);
    EXPECT_EQ(foreground(grid)[2], WHITE);
    item->fade = 0.5f;
    // The item is still selected at this point, so the mixed colour also shows that marked goes
    // before selected for text, as it does for cell fills.
    grid->setItemMarked(0, true);
    EXPECT_EQ(foreground(grid)[2], RED_GREEN);
    item->fade = 0.0f;
    EXPECT_EQ(foreground(grid)[2], GREEN);
    EXPECT_NE(foreground(grid)[3].find("\"ab\",2,-1"), std::string::npos);

    // A sized font measures and draws with the sized variants.
    font.sized = 1;
    font.size = 20;
    grid->setFont(font);
    std::vector<std::string> sized = foreground(grid);
    EXPECT_EQ(sized[1].rfind("R_MeasureStringInBoxSized(\"ab\",0,20,56,", 0), 0u) << sized[1];
    EXPECT_EQ(sized[3].rfind("R_DrawStringInBoxSized(4,4,20,56,\"ab\",2,-1,", 0), 0u) << sized[3];
}

TEST_F(GridPaint, FrameOutlineAndTabHighlightEncloseTheVisibleBars)
{
    cGrid* grid = make(WDG_SB_BOTH, 10, 10, 100, 80);
    // Runs a drawing function against the same recorder, so the expected frame comes from
    // drawFrame() itself and the test pins down just the rectangle passed to it.
    auto expectedOf = [&](auto draw) {
        host.calls.clear();
        draw();
        return summary(host.calls);
    };
    // Keeps the first n entries, since bars and cells may draw after the frame. The list must have
    // at least n entries, or the end iterator runs past it.
    auto head = [](std::vector<std::string> all, size_t n) {
        return std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(n));
    };
    // Right is 10 + 100 + 16 + 2 = 128 and bottom is 10 + 80 + 16 + 2 = 108, with 16 for the bar
    // and 2 more pixels.
    std::vector<std::string> frame = expectedOf([] { drawFrame(10, 10, 128, 108); });
    frame.insert(frame.begin(), WHITE);
    EXPECT_THAT(head(foreground(grid), frame.size()), ElementsAreArray(frame)) << "w + 16 + 2, h + 16 + 2";

    grid->setScrollBarsShown(true, false);
    // One bar remains, along the bottom. The right edge is back at 10 + 100 = 110, so the 2 extra
    // pixels come with a bar and are not added without one.
    frame = expectedOf([] { drawFrame(10, 10, 110, 108); });
    frame.insert(frame.begin(), WHITE);
    EXPECT_THAT(head(foreground(grid), frame.size()), ElementsAreArray(frame)) << "only the visible bar";

    grid->setScrollBarsShown(true, true);
    grid->setFlags(WDG_PANEL_OUTLINE);
    // The panel outline has the same size as the frame but sits one pixel up and to the left, 9 to
    // 127 instead of 10 to 128.
    EXPECT_THAT(head(foreground(grid), 2), ElementsAre(WHITE, outline(9, 9, 127, 107)));

    // Tab-highlighted under the tab cursor: the tab-mode outline after the children.
    grid->setFlags(0);
    ASSERT_TRUE(key(KEY_TAB, true));
    ASSERT_TRUE(grid->isTabHighlighted());
    std::vector<std::string> drawn = foreground(grid);
    ASSERT_GE(drawn.size(), 2u);
    // Read from the end, because the highlight has to come after everything else the foreground
    // draws.
    EXPECT_THAT(std::vector<std::string>(drawn.end() - 2, drawn.end()),
                ElementsAre("c(1,1,1,0.501961)", outline(10, 10, 128, 108)));

    // Nearly transparent: nothing at all, the bars neither.
    grid->setVisible(true);
    grid->fadeOut();
    grid->update(0.9995f);
    EXPECT_THAT(foreground(grid), IsEmpty());
    EXPECT_THAT(background(grid), IsEmpty());
}

TEST_F(GridPaint, HoverHitTestEdges)
{
    // No update() is needed before these moves: the hit test finds items that were just added,
    // unlike the arrow keys, which may have to wait for the layout.
    cGrid* grid = make(0, 0, 0, 200, 200);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 0, 1);
    struct Case {
        int x, y, hovered;
    };
    // The first cell takes pixels 0 to 64 and the second 65 to 128, in both directions. So 129
    // falls in column 2 and y = 65 in row 1, where there are no items.
    const Case cases[] = {
        {0, 0, 0}, {64, 10, 0},  // the line between two items belongs to the earlier cell
        {65, 64, 1}, {128, 0, 1}, {10, 65, -1}, {129, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        grid->onMouseMoved(c.x, c.y);
        EXPECT_EQ(grid->getHoveredIndex(), c.hovered);
    }
    grid->setSelectable(false);
    // This pixel is inside item 0, which the first case hovered, so the -1 comes from the grid not
    // being selectable.
    grid->onMouseMoved(10, 10);
    EXPECT_EQ(grid->getHoveredIndex(), -1);
}

TEST_F(GridPaint, ClickSelectsTheHoveredItemAndSignalsItsIndex)
{
    cGrid* grid = make(0, 0, 0, 200, 200);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 0, 1);
    grid->addActionSignal(g_viewport->createActionSignal(record));
    host.calls.clear();
    // x = 70 is in column 1, so the callback must receive index 1, the item's index, next to the
    // mouse button.
    click(70, 10);
    EXPECT_EQ(grid->getSelectedIndex(), 1);
    EXPECT_THAT(sounds(), ElementsAre(click3));
    EXPECT_THAT(g_fired, ElementsAre(std::make_pair(int(KEY_MOUSE1), 1)));

    // On an empty cell nothing is selected, but the signals still fire with the selection.
    host.calls.clear();
    click(150, 10);
    EXPECT_EQ(grid->getSelectedIndex(), 1);
    EXPECT_THAT(sounds(), IsEmpty());
    EXPECT_EQ(g_fired.back(), std::make_pair(int(KEY_MOUSE1), 1));

    grid->setSelectable(false);
    // Item 0 lies under the pointer, yet the selection stays on 1.
    click(10, 10);
    EXPECT_EQ(grid->getSelectedIndex(), 1);
}

TEST_F(GridPaint, EnterSelectsTheHoveredItem)
{
    cGrid* grid = make(0, 0, 0, 200, 200);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 1, 0);
    grid->addActionSignal(g_viewport->createActionSignal(record));
    // Enter is claimed on the press whether or not something is hovered; the selecting is done on
    // the release, which returns false when there is nothing to select.
    EXPECT_TRUE(grid->onKeyPressed(KEY_ENTER)) << "claimed on the press";
    EXPECT_FALSE(grid->onKeyReleased(KEY_ENTER)) << "no hover";
    EXPECT_THAT(g_fired, IsEmpty());
    grid->update(0.0f);
    // With no hover the first press of Down lands on the item at (0, 0) and does not step past it.
    // The second one moves on to row 1.
    grid->onKeyReleased(KEY_DOWN);
    ASSERT_EQ(grid->getHoveredIndex(), 0);
    EXPECT_EQ(grid->getSelectedIndex(), -1) << "the arrows never select";
    grid->onKeyReleased(KEY_DOWN);
    ASSERT_EQ(grid->getHoveredIndex(), 1);
    host.calls.clear();
    EXPECT_TRUE(grid->onKeyReleased(KEY_ENTER));
    EXPECT_EQ(grid->getSelectedIndex(), 1);
    EXPECT_THAT(sounds(), ElementsAre(click3));
    // Enter reports itself as a left click, so callbacks need not tell the two apart. The single
    // entry also shows that the two arrow releases fired nothing.
    EXPECT_THAT(g_fired, ElementsAre(std::make_pair(int(KEY_MOUSE1), 1)));
}

// One arrow key scan: the items placed, the hover it starts from, the key, and where it must end.
// Positions are row first, then column. An empty target means that the key is not handled and the
// hover stays.
struct ScanCase {
    const char* name;
    std::vector<std::pair<int, int>> items;
    std::optional<std::pair<int, int>> from;  // the hovered item, or none
    int key;
    std::optional<std::pair<int, int>> to;    // the newly hovered item, or none found
};

TEST_F(GridPaint, ArrowKeysScanTheCellsFromTheHover)
{
    using P = std::pair<int, int>;
    // Shared by several cases. Down from (2, 0) finds column 0 empty below row 2 and goes on to
    // column 1, still below row 2, so it passes over (1, 1) and lands on (3, 1).
    const std::vector<P> column = {{0, 0}, {2, 0}, {1, 1}, {3, 1}};
    const ScanCase cases[] = {
        {"right skips the empty cell", {{0, 0}, {0, 2}}, P{0, 0}, KEY_RIGHT, P{0, 2}},
        {"down continues in the next column below the start row", column, P{2, 0}, KEY_DOWN, P{3, 1}},
        {"down within the column", column, P{0, 0}, KEY_DOWN, P{2, 0}},
        {"up from row 0 finds nothing", column, P{0, 0}, KEY_UP, std::nullopt},
        {"up within the column", {{0, 0}, {2, 0}}, P{2, 0}, KEY_UP, P{0, 0}},
        {"up goes on to later columns", {{0, 0}, {2, 1}, {1, 2}}, P{2, 1}, KEY_UP, P{1, 2}},
        {"left moves on to the next row", column, P{1, 1}, KEY_LEFT, P{2, 0}},
        {"left never wraps back to earlier rows", {{0, 0}, {1, 1}}, P{1, 1}, KEY_LEFT, std::nullopt},
        {"right moves on to the next row", column, P{2, 0}, KEY_RIGHT, P{3, 1}},
        {"no hover: down searches from row 0", {{1, 1}, {3, 0}}, std::nullopt, KEY_DOWN, P{3, 0}},
        {"no hover: up takes the leftmost of row 0", {{1, 0}, {0, 2}, {0, 1}}, std::nullopt, KEY_UP, P{0, 1}},
        {"no hover: up with row 0 empty", {{1, 0}, {2, 2}}, std::nullopt, KEY_UP, std::nullopt},
        {"no hover: left searches column 0", {{0, 1}, {2, 0}}, std::nullopt, KEY_LEFT, P{2, 0}},
        {"no hover: right from (0, 0) itself", {{0, 0}, {0, 1}}, std::nullopt, KEY_RIGHT, P{0, 0}},
        {"negative positions are never reached", {{-1, 0}, {0, -1}, {1, 1}}, std::nullopt, KEY_LEFT, std::nullopt},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten cells each way hold all the positions used, so no scan has to scroll and both
        // offsets must stay 0.
        cGrid* grid = make(0, 0, 0, 640, 640);
        for (const P& at : c.items)
            grid->addItem("x", at.first, at.second);
        grid->update(0.0f);
        int from = -1;
        if (c.from) {
            // Points at the middle of the cell, 32 pixels in, well away from the shared edges.
            grid->onMouseMoved(c.from->second * 64 + 32, c.from->first * 64 + 32);
            from = grid->getHoveredIndex();
            ASSERT_GE(from, 0);
        }
        bool handled = grid->onKeyReleased(c.key);
        EXPECT_EQ(handled, c.to.has_value());
        if (c.to) {
            GridItem* hovered = grid->getItem(grid->getHoveredIndex());
            ASSERT_NE(hovered, nullptr);
            EXPECT_EQ(P(hovered->row, hovered->column), *c.to);
        } else {
            EXPECT_EQ(grid->getHoveredIndex(), from) << "the hover stays";
        }
        EXPECT_EQ(grid->getVerticalOffset(), 0.0f) << "every cell is in view";
        EXPECT_EQ(grid->getHorizontalOffset(), 0.0f);
        // Removes the grid before the next case adds its own, so that one case's grid does not
        // stay in the viewport for the next.
        g_viewport->destroyPanel(grid);
    }
}

// In a well-filled grid the scans go cell by cell and fall back on a walk over the items when
// the cells run past the item count; both must stop where a plain scan of the cells does.
TEST_F(GridPaint, ArrowKeyScansOfAFilledGridMatchACellByCellScan)
{
    const int rows = 12, columns = 12;
    bool occupied[rows][columns] = {};
    cGrid* grid = make(0, 0, 0, 64 * columns, 64 * rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if ((r * 7 + c * 13) % 10 < 5 || (r == rows - 1 && c == columns - 1)) {
                occupied[r][c] = true;
                grid->addItem("x", r, c);
            }
    grid->update(0.0f);
    // The reference scan. Up and Down search a column at a time and move right; Left and Right
    // search a row at a time and move down. The start limit holds in the later lines too: Down
    // looks below row r in every column it visits. From (0, 0), Down skips the empty (1, 0) and
    // stops at (2, 0).
    auto expected = [&](int r, int c, int key) -> std::pair<int, int> {
        switch (key) {
        case KEY_DOWN:
            for (int col = c; col < columns; ++col)
                for (int row = r + 1; row < rows; ++row)
                    if (occupied[row][col])
                        return {row, col};
            break;
        case KEY_UP:
            for (int col = c; col < columns; ++col)
                for (int row = r - 1; row >= 0; --row)
                    if (occupied[row][col])
                        return {row, col};
            break;
        case KEY_LEFT:
            for (int row = r; row < rows; ++row)
                for (int col = c - 1; col >= 0; --col)
                    if (occupied[row][col])
                        return {row, col};
            break;
        default:
            for (int row = r; row < rows; ++row)
                for (int col = c + 1; col < columns; ++col)
                    if (occupied[row][col])
                        return {row, col};
        }
        // A negative row stands for nothing found, the case where the key must return false.
        return {-1, -1};
    };
    for (int i = 0; i < grid->getItemCount(); ++i)
        for (int key : {KEY_DOWN, KEY_UP, KEY_LEFT, KEY_RIGHT}) {
            GridItem* start = grid->getItem(i);
            // The hover is set anew for every key, since the key before it may have moved it.
            grid->onMouseMoved(start->column * 64 + 32, start->row * 64 + 32);
            ASSERT_EQ(grid->getHoveredIndex(), i);
            std::pair<int, int> want = expected(start->row, start->column, key);
            bool handled = grid->onKeyReleased(key);
            // Not null even when the key finds nothing, because the hover then stays on the start
            // item.
            GridItem* hovered = grid->getItem(grid->getHoveredIndex());
            SCOPED_TRACE(testing::Message() << "from (" << start->row << ", " << start->column << ") key " << key);
            EXPECT_EQ(handled, want.first >= 0);
            EXPECT_EQ(std::make_pair(hovered->row, hovered->column),
                      want.first >= 0 ? want : std::make_pair(start->row, start->column));
        }
}

TEST_F(GridPaint, StaleHoverIsNoHoverAndNewItemsWaitForTheLayout)
{
    cGrid* grid = make(0, 0, 0, 640, 640);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 0, 1);
    grid->onMouseMoved(70, 10);
    ASSERT_EQ(grid->getHoveredIndex(), 1);
    grid->clear();
    grid->addItem("c", 0, 0);
    // The new item at (0, 0) is reached before any update(), while "d" in column 1 stays out of
    // the scan until update() has counted its column.
    EXPECT_TRUE(grid->onKeyReleased(KEY_RIGHT)) << "index 1 names no item: the scan starts at (0, 0)";
    EXPECT_EQ(grid->getHoveredIndex(), 0);
    grid->addItem("d", 0, 1);
    EXPECT_FALSE(grid->onKeyReleased(KEY_RIGHT)) << "not laid out yet";
    grid->update(0.0f);
    EXPECT_TRUE(grid->onKeyReleased(KEY_RIGHT));
    EXPECT_EQ(grid->getHoveredIndex(), 1);
}

TEST_F(GridPaint, EnterAfterClearSelectsNothingUntilANewHover)
{
    // Six items, the last one hovered by the pointer; then two new items and no pointer move.
    cGrid* grid = make(0, 0, 0, 640, 640);
    for (int i = 0; i < 6; ++i)
        grid->addItem("old", 0, i);
    grid->addActionSignal(g_viewport->createActionSignal(record));
    grid->update(0.0f);
    // Hovers index 5, which no item has after the refill with two. A hover index kept through
    // clear() would be sent to the callback as the value of an item that doesn't exist.
    grid->onMouseMoved(5 * 64 + 10, 10);
    ASSERT_EQ(grid->getHoveredIndex(), 5);
    grid->clear();
    grid->addItem("a", 0, 0);
    grid->addItem("b", 0, 1);
    grid->update(0.0f);
    EXPECT_EQ(grid->getHoveredIndex(), -1);
    host.calls.clear();
    EXPECT_FALSE(grid->onKeyReleased(KEY_ENTER));
    EXPECT_EQ(grid->getSelectedIndex(), -1);
    EXPECT_THAT(sounds(), IsEmpty());
    EXPECT_THAT(g_fired, IsEmpty());

    // Hovered again, the item is selected and its own index sent.
    grid->onKeyReleased(KEY_RIGHT);
    EXPECT_TRUE(grid->onKeyReleased(KEY_ENTER));
    EXPECT_THAT(g_fired, ElementsAre(std::make_pair(int(KEY_MOUSE1), 0)));
}

TEST_F(GridPaint, KeysOfAnEmptyGridAndKeysForTheBar)
{
    cGrid* grid = make(WDG_SB_VERTICAL, 0, 0, 100, 100);
    cScrollBar* bar = dynamic_cast<cScrollBar*>(grid->getVerticalScrollBar());
    for (int k : {KEY_DOWN, KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_SCROLL_FORWARD}) {
        SCOPED_TRACE(k);
        // With no items there is nothing to hover and nothing to scroll, so neither half of a key
        // stroke is claimed and the viewport can pass it on.
        EXPECT_FALSE(grid->onKeyPressed(k));
        EXPECT_FALSE(grid->onKeyReleased(k));
    }
    EXPECT_EQ(bar->getValue(), 0.0f);

    grid->addItem("a", 0, 0);
    // Row 4 makes five rows, 320 pixels in a window of 100, which leaves 220 to scroll.
    grid->addItem("b", 4, 0);
    grid->update(0.0f);
    EXPECT_TRUE(grid->onKeyPressed(KEY_SCROLL_FORWARD)) << "the bar claims its step keys";
    EXPECT_TRUE(grid->onKeyReleased(KEY_SCROLL_FORWARD));
    // One step moves the bar by a third of its range, and the grid's offset follows it: 220 / 3,
    // about 73.3 pixels.
    EXPECT_FLOAT_EQ(bar->getValue(), 1.0f / 3);
    EXPECT_FLOAT_EQ(grid->getVerticalOffset(), 220.0f / 3);
    EXPECT_FALSE(grid->onKeyPressed('a'));

    // Not selectable: the arrows and Enter are the bar's too, which ignores them.
    grid->setSelectable(false);
    EXPECT_FALSE(grid->onKeyPressed(KEY_DOWN));
    EXPECT_FALSE(grid->onKeyReleased(KEY_DOWN));
    EXPECT_EQ(grid->getHoveredIndex(), -1);

    // Through the viewport: the focused grid gets the keys.
    grid->setSelectable(true);
    g_viewport->setFocusedPanel(grid);
    // Both halves go through the viewport here, so this also covers the way from the focused panel
    // to the grid, which the direct calls above bypass.
    EXPECT_TRUE(key(KEY_DOWN, true));
    EXPECT_TRUE(key(KEY_DOWN, false));
    EXPECT_EQ(grid->getHoveredIndex(), 0);
}

TEST_F(GridPaint, ArrowKeysScrollByACellTowardTheItem)
{
    cGrid* grid = make(WDG_SB_VERTICAL, 0, 0, 100, 100);
    for (int row = 0; row < 5; ++row)
        grid->addItem("x", row, 0);
    grid->update(0.0f);
    IScrollBar* bar = grid->getVerticalScrollBar();
    grid->onMouseMoved(10, 10);
    struct Step {
        int key;
        float offset;
    };
    // 5 rows of 64 in 100 pixels: 220 to scroll.
    // Each key moves the offset by a cell toward the newly hovered row, up to the end; a row
    // partly hidden above the window scrolls back.
    const Step steps[] = {{KEY_DOWN, 64}, {KEY_DOWN, 128}, {KEY_DOWN, 192}, {KEY_DOWN, 220},
                          {KEY_UP, 156},   {KEY_UP, 92},    {KEY_UP, 28},    {KEY_UP, 0}};
    int row = 0;
    for (const Step& s : steps) {
        row += s.key == KEY_DOWN ? 1 : -1;
        SCOPED_TRACE(row);
        ASSERT_TRUE(grid->onKeyReleased(s.key));
        EXPECT_EQ(grid->getItem(grid->getHoveredIndex())->row, row);
        EXPECT_EQ(grid->getVerticalOffset(), s.offset);
        // The bar's value is the offset as a share of the 220 pixels, so the bar and the grid have
        // to move together on each key.
        EXPECT_FLOAT_EQ(bar->getValue(), s.offset / 220.0f);
    }
    EXPECT_EQ(grid->getHorizontalOffset(), 0.0f);

    // Cells made smaller after scrolling: the content fits, so the bar rests at its start
    // instead of taking a negative or undefined value.
    for (int i = 0; i < 2; ++i)
        grid->onKeyReleased(KEY_DOWN);
    ASSERT_EQ(grid->getVerticalOffset(), 128.0f);
    // Five rows of 10 are 50 pixels in a window of 100, so the range to scroll would be -50 and
    // the old offset of 128 lies far outside it.
    grid->setCellHeight(10.0f);
    grid->update(0.0f);
    ASSERT_TRUE(grid->onKeyReleased(KEY_UP));
    EXPECT_EQ(bar->getValue(), 0.0f);
}

TEST_F(GridPaint, FarApartItemsAreReachedAndDrawnWithoutVisitingTheCellsBetween)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 128, 128);
    grid->addItem("origin", 0, 0);
    // A scan that visited the cells between would cross about a million columns of a million rows
    // each, so the test would practically not end.
    grid->addItem("far", 1000000, 1000000);
    grid->update(0.0f);
    grid->onMouseMoved(10, 10);
    ASSERT_TRUE(grid->onKeyReleased(KEY_DOWN));
    EXPECT_EQ(grid->getHoveredIndex(), 1);
    EXPECT_FALSE(grid->onKeyReleased(KEY_UP)) << "nothing above the far item in its column or later ones";
    EXPECT_EQ(grid->getHoveredIndex(), 1);
    // Scrolled to the end, the far item is in the last cell of the window.
    grid->onScrollBarChanged(grid->getVerticalScrollBar(), 1.0f);
    grid->onScrollBarChanged(grid->getHorizontalScrollBar(), 1.0f);
    // Full fade makes the far item's fill red, so it can be counted. The half alpha outline colour
    // is a different string and is not counted with it.
    grid->getItem(1)->fade = 1.0f;
    std::vector<std::string> drawn = background(grid);
    int red = 0;
    for (const std::string& call : drawn)
        red += call == RED;
    EXPECT_EQ(red, 1);
    // The content ends with row and column 1000000, so these fill pixels 64 to 128 of the window,
    // and (100, 100) is in the far item.
    grid->onMouseMoved(100, 100);
    EXPECT_EQ(grid->getHoveredIndex(), 1);
}

TEST_F(GridPaint, WindowsOfManySmallCellsFindEveryItem)
{
    struct Case {
        float cellWidth, cellHeight;
        std::vector<std::pair<int, int>> items;
    };
    // 65 x 65 cells looked up in bands of rows; then more columns than one band holds (cells
    // under a pixel show only as many as the grid has pixels, and two more).
    const Case cases[] = {{10, 10, {{0, 0}, {20, 5}, {40, 63}, {63, 63}}},
                          {0.5f, 640, {{0, 0}, {0, 1000}, {0, 3}, {0, 1101}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellWidth);
        cGrid* grid = make(0, 0, 0, 1100, 640);
        // Cells half a pixel wide would need 2200 columns to fill 1100 pixels, but 1100 + 2 are
        // shown, columns 0 to 1101. Column 1102 is the first one left out, while 1101 in the case
        // list is the last one drawn.
        grid->addItem("beyond", 0, 1102);
        grid->setCellWidth(c.cellWidth);
        grid->setCellHeight(c.cellHeight);
        for (const auto& at : c.items)
            grid->addItem("x", at.first, at.second);
        grid->addItem("outside", 100, 0);
        // All items get the hover colour, those outside the window too, so drawing one too many
        // changes the count just as missing one does.
        for (int i = 0; i < grid->getItemCount(); ++i)
            grid->getItem(i)->fade = 1.0f;
        int red = 0;
        for (const std::string& call : background(grid))
            red += call == RED;
        EXPECT_EQ(red, static_cast<int>(c.items.size()));
        g_viewport->destroyPanel(grid);
    }
}

TEST_F(GridPaint, CellsWithoutSizeShowNothing)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 100, 100);
    grid->addItem("a", 0, 0);
    grid->addItem("b", 3, 3);
    // NaN needs its own case: comparing it with any number gives false, so a test for zero or less
    // lets it through.
    for (float size : {0.0f, -5.0f, NAN}) {
        SCOPED_TRACE(size);
        grid->setCellWidth(size);
        grid->update(0.0f);
        std::vector<std::string> drawn = background(grid);
        ASSERT_GE(drawn.size(), 4u);
        // The closing scissor follows the opening one directly, so no cell is drawn, while the
        // corner between the bars does not depend on the cell size.
        EXPECT_THAT(std::vector<std::string>(drawn.begin(), drawn.begin() + 4),
                    ElementsAre(BLUE, pic(1, 100, 100, 116, 116), "R_SetScissor(0,0,100,100)",
                                "R_SetScissor(0,0,0,0)"));
        grid->onMouseMoved(10, 10);
        EXPECT_EQ(grid->getHoveredIndex(), -1);
        // These calls have no expected result. They must return, neither looping without end over
        // cells of no width nor failing on a division by it.
        grid->onKeyReleased(KEY_DOWN);
        grid->onKeyReleased(KEY_RIGHT);
        grid->fitScrollBars(true, true);
        grid->setScrollBarsShown(true, true);
    }
}

TEST_F(GridPaint, ExtremeHostNumbersDrawWithoutOverflow)
{
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 100, 100);
    grid->setFont(Font("fonts/small"));
    grid->addItem("a", 0, 0);
    grid->setItemText(0, 0, "ab");
    // The largest width and the smallest height make any centring done in int overflow, which is
    // undefined behaviour in C++.
    grid->setItemImage(0, 0, "icon", INT_MAX, INT_MIN);
    // Nothing is compared from here on. The test passes if all calls return, and a build with the
    // undefined behaviour sanitizer reports bad arithmetic or conversions on the way.
    for (int padding : {INT_MAX, INT_MIN}) {
        SCOPED_TRACE(padding);
        grid->setPadding(padding);
        for (int alignment : {0, 1, 2}) {
            grid->setVerticalAlignment(alignment);
            grid->paintForeground();
        }
    }
    // Huge cells push positions past the range of int, and tiny ones do it to the number of cells:
    // 100 / 1e-30 is 1e32. Converting such a float to int is undefined, so it has to be limited
    // first.
    for (float size : {1e30f, INFINITY, 1e-30f}) {
        SCOPED_TRACE(size);
        grid->setCellWidth(size);
        grid->setCellHeight(size);
        grid->update(0.0f);
        grid->onScrollBarChanged(grid->getVerticalScrollBar(), 1.0f);
        grid->paintBackground();
        grid->onMouseMoved(50, 50);
        grid->onKeyReleased(KEY_RIGHT);
        grid->fitScrollBars(true, true);
    }
}

TEST_F(GridPaint, CallbackDestroyingTheGridOnAClick)
{
    // Static, so that the lambda below can use it without a capture.
    static cGrid* victim;
    cGrid* grid = make(WDG_SB_BOTH, 0, 0, 200, 200);
    grid->addItem("a", 0, 0);
    victim = grid;
    grid->addActionSignal(g_viewport->createActionSignal([](int, int) {
        // The grid is destroyed while its own click handling is still on the stack. Once the
        // signal returns, that code must not touch the grid or its members again.
        g_viewport->destroyPanel(victim);
        return 1;
    }));
    click(10, 10);
    // No panel is left registered, so the two scroll bars went together with the grid.
    EXPECT_EQ(g_viewport->registry().count(), 0);
}

}  // namespace
