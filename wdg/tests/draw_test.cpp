/*
 * Checks the drawing functions by comparing the text record of the host calls they make with
 * expected lines built in the same format. The lists are exact and ordered, so a missing, extra or
 * swapped call fails a test. Calls pile up in the host's record, and a test that draws in several
 * steps clears it between them. The first part covers colours, rectangles and atlas pictures, the
 * second text drawing and measuring, the last frames built from atlas pieces at three screen
 * sizes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "draw.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// Expected calls are formatted the way the recording host formats the real ones.
std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer. Text of 512 characters or more would be cut off silently and then
// fail to match, so longer call records need a larger buffer.
std::string fmt(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A textured quad over (x0, y0)-(x1, y1) with texture coordinates (s0, t0)-(s1, t1), corners
// top-left, top-right, bottom-right, bottom-left.
std::string quad(double x0, double y0, double x1, double y1, double s0, double t0, double s1, double t1,
                 unsigned image)
{
    // Goes through float and back, because the host receives floats. The expected value is thus
    // rounded as the real one was before %g prints it.
    auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    // Texture coordinates come first, then positions, both in the same corner order. Listing them
    // in another order would expect a turned or mirrored picture.
    return fmt("R_DrawImageQuad(st=%g,%g,%g,%g,%g,%g,%g,%g;xy=%g,%g,%g,%g,%g,%g,%g,%g;0,%u)", f(s0), f(t0), f(s1),
               f(t0), f(s1), f(t1), f(s0), f(t1), f(x0), f(y0), f(x1), f(y0), f(x1), f(y1), f(x0), f(y1), image);
}

// Takes channels as fractions from 0 to 1, so tests pass byte values divided by 255.
std::string setColor(double r, double g, double b, double a)
{
    auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    return fmt("R_SetColor(%g,%g,%g,%g)", f(r), f(g), f(b), f(a));
}

class Draw : public testhost::WdgFixture {
protected:
    // Uses at(), which throws when the image was never loaded. Operator [] would insert a 0 and
    // hide the failure.
    unsigned atlas() const { return host.images.at("gameui/wdg"); }
    // Includes the error reports as well as the drawing calls, so one list can prove both that
    // something was reported and that nothing was drawn.
    std::vector<std::string> drawCalls() const { return host.callsOf({"R_", "Com_"}); }
};

// The same lookup on the larger screen, where a length of 4 becomes 5 and 8 becomes 10.
class Draw1024 : public testhost::WdgFixture1024 {
protected:
    unsigned atlas() const { return host.images.at("gameui/wdg"); }
};

TEST_F(Draw, TheAtlasIsTheImageLoadedAtStartUp)
{
    EXPECT_EQ(g_atlas, atlas());
}

TEST_F(Draw, SetDrawColorScalesEachChannelAndTheAlpha)
{
    setDrawColor(Color(255, 255, 255, 255), 0.5f);
    setDrawColor(Color(70, 70, 70, 200), 1.0f);
    // The factor touches the alpha only: 100 * 0.25 = 25, then 25 / 255. The three colour channels
    // are just divided by 255.
    setDrawColor(Color(0, 128, 255, 100), 0.25f);
    setDrawColor(Color(), 1.0f);
    EXPECT_THAT(drawCalls(), ElementsAre("R_SetColor(1,1,1,0.5)", setColor(70 / 255.0, 70 / 255.0, 70 / 255.0, 200 / 255.0),
                                         setColor(0, 128 / 255.0, 1, 25 / 255.0), "R_SetColor(0,0,0,0)"));
}

TEST_F(Draw, SetDrawColorLerpTruncatesEachBlendedChannel)
{
    const Color red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // The factor 0.5 weights both colours equally. The blend is cut to a whole number before the
    // division by 255, so 127.5 gives 127 / 255 and not 0.5.
    setDrawColorLerp(red, blue, 0.5f, 1.0f);   // 127.5 -> 127
    setDrawColorLerp(red, blue, 1.0f, 1.0f);   // a
    // The final alpha factor is applied after that cut: 255 * 0.5 stays 127.5 and gives exactly
    // 0.5.
    setDrawColorLerp(red, blue, 0.0f, 0.5f);   // b, with the alpha
    // The weight belongs to the first colour: 10 * 0.25 + 20 * 0.75 = 17.5, cut to 17. Weighting
    // the other way round would give 12.
    setDrawColorLerp(Color(10, 20, 30, 40), Color(20, 40, 60, 80), 0.25f, 1.0f);  // 17.5 35 52.5 70
    EXPECT_THAT(drawCalls(),
                ElementsAre(setColor(127 / 255.0, 0, 127 / 255.0, 1), "R_SetColor(1,0,0,1)", "R_SetColor(0,0,1,0.5)",
                            setColor(17 / 255.0, 35 / 255.0, 52 / 255.0, 70 / 255.0)));
}

TEST_F(Draw, FillsOutlinesAndTextures)
{
    // The image number 7 comes back as the last argument of each textured call.
    Texture texture(static_cast<unsigned short>(7));
    // Takes two corners, while the host call takes a size: 30 - 10 = 20 wide and 25 - 20 = 5 high.
    fillRect(10, 20, 30, 25);
    // Four strips one pixel thick, in the order top, left, bottom, right. The far sides lie inside
    // the rectangle: the bottom at 15 - 1 = 14, the right at 20 - 1 = 19.
    drawOutline(10, 10, 20, 15);
    drawTexturedRect(texture, 1, 2, 11, 22);
    drawTexturedRectScaled(texture, 1, 2, 11, 22, 2.0f, 0.5f, 0.25f, -1.0f);
    // The flag picks the half: false draws the texture from 0 to 0.5 down, true from 0.5 to 1. The
    // two calls together fill 64 x 64 without a gap.
    drawHalfTexture(false, texture, 0, 0, 64, 32);
    drawHalfTexture(true, texture, 0, 32, 64, 64);
    EXPECT_THAT(drawCalls(), ElementsAre("R_DrawFill(10,20,20,5)",
                                         "R_DrawFill(10,10,10,1)", "R_DrawFill(10,10,1,5)", "R_DrawFill(10,14,10,1)",
                                         "R_DrawFill(19,10,1,5)",
                                         "R_DrawImage(1,2,10,20,0,0,7)",
                                         "R_DrawImageRegion(1,2,10,20,2,0.5,0.25,-1,7)",
                                         quad(0, 0, 64, 32, 0, 0, 1, 0.5, 7),
                                         quad(0, 32, 64, 64, 0, 0.5, 1, 1, 7)));
}

TEST_F(Draw, EveryInternalPictureDrawsItsAtlasArea)
{
    // Left, top, right, bottom in atlas pixels.
    const int pics[20][4] = {
        {32, 0, 48, 16},  {32, 16, 48, 32}, {48, 0, 64, 16},  {0, 16, 16, 32},  {16, 16, 32, 32},
        {16, 32, 32, 48}, {0, 32, 16, 48},  {64, 0, 80, 16},  {64, 32, 80, 48}, {64, 16, 80, 32},
        {0, 48, 16, 64},  {32, 48, 48, 64}, {16, 48, 32, 64}, {48, 16, 64, 32}, {48, 48, 64, 64},
        {32, 35, 48, 41}, {51, 32, 57, 48}, {99, 0, 110, 32}, {64, 49, 128, 62}, {112, 0, 128, 16},
    };
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        // The target is 16 x 24 for each picture while the atlas areas differ in size, so the
        // picture is stretched to the rectangle.
        drawTexturedRectInternal(i, 5, 6, 21, 30);
        // The atlas counts as 128 x 64 pixels, so across is divided by 128 and down by 64.
        expected.push_back(quad(5, 6, 21, 30, pics[i][0] / 128.0, pics[i][1] / 64.0, pics[i][2] / 128.0,
                                pics[i][3] / 64.0, atlas()));
    }
    EXPECT_THAT(drawCalls(), ElementsAreArray(expected));
    // Repeats the last entry with plain numbers (112 / 128 = 0.875, 16 / 64 = 0.25), so that a
    // mistake in the loop's arithmetic would show.
    EXPECT_EQ(expected[19], quad(5, 6, 21, 30, 0.875, 0, 1, 0.25, atlas()));
}

TEST_F(Draw, BadInternalPictureIsReportedAndNotDrawn)
{
    // Valid numbers run from 0 to 19, so 20 is the first one past the end. The negative ones check
    // the lower bound.
    for (int picture : {20, -1, 1000, INT32_MIN})
        drawTexturedRectInternal(picture, 0, 0, 16, 16);
    EXPECT_THAT(drawCalls(), ElementsAre("Com_ReportError(0,\"drawTexturedRectInternal: bad internal pic 20\")",
                                         "Com_ReportError(0,\"drawTexturedRectInternal: bad internal pic -1\")",
                                         "Com_ReportError(0,\"drawTexturedRectInternal: bad internal pic 1000\")",
                                         "Com_ReportError(0,\"drawTexturedRectInternal: bad internal pic -2147483648\")"));
}

TEST_F(Draw, CaptionBar)
{
    // The bar stretches a narrow atlas strip: 0.1953125 * 128 = 25 to 0.2421875 * 128 = 31 across,
    // and the top 16 pixels down.
    drawCaptionBar(10, 20, 110, 40);
    EXPECT_THAT(drawCalls(), ElementsAre(quad(10, 20, 110, 40, 0.1953125, 0, 0.2421875, 0.25, atlas())));
}

TEST_F(Draw, PointInRectIncludesTheEdges)
{
    struct Case {
        int px, py;
        bool inside;
    };
    // The rectangle x 10 to 30, y 20 to 25.
    const Case cases[] = {
        {10, 20, true}, {30, 25, true}, {20, 20, true}, {20, 25, true}, {10, 22, true}, {30, 22, true},
        {9, 22, false}, {31, 22, false}, {20, 19, false}, {20, 26, false}, {9, 19, false}, {31, 26, false},
    };
    // The call takes a position and a size, so the far corner is 10 + 20 = 30 and 20 + 5 = 25, and
    // both count as inside.
    for (const Case& c : cases)
        EXPECT_EQ(isPointInRect(c.px, c.py, 10, 20, 20, 5), c.inside) << c.px << "," << c.py;
    // Because the edges belong to it, a rectangle of no size still contains its own corner.
    EXPECT_TRUE(isPointInRect(3, 4, 3, 4, 0, 0));
}

// Text: the font style around every draw, the sized functions for a sized font.
class Text : public Draw {
protected:
    // The handle is fixed, so it can be recognised in the low part of the flags word: style adds
    // 0x10000 to 0x65 and sized adds 0x1000000.
    Font font(bool style, uint8_t sized, int size)
    {
        Font f;
        f.handle = 0x65;
        f.style = style;
        f.sized = sized;
        f.size = size;
        return f;
    }
};

TEST_F(Text, PlainFontDrawsWithTheStyleAroundIt)
{
    Font plain = font(true, 0, 10);
    // The end position starts out as x, which is the 3.5 near the end of the recorded call. A host
    // that stores nothing there therefore makes the function return x.
    EXPECT_EQ(drawString(plain, 3.5f, 4, "hi"), 3.5f);
    EXPECT_EQ(drawStringInBox(plain, 5, 6, 100, "box", 2, -1), 5.0f);
    // Each draw sets the style and puts it back to 0, so two draws give two pairs even with the
    // same font. Otherwise the style would leak into later text.
    EXPECT_THAT(drawCalls(), ElementsAre("R_SetFontStyle(1)", "R_DrawString(3.5,4,\"hi\",0x10065,3.5,0)",
                                         "R_SetFontStyle(0)", "R_SetFontStyle(1)",
                                         "R_DrawStringInBox(5,6,100,\"box\",2,-1,0x10065,5,0)", "R_SetFontStyle(0)"));
}

TEST_F(Text, SizedFontUsesTheSizedFunctions)
{
    // Sized without style gives 256 in R_SetFontStyle. With both on, as in the last draw of this
    // test, the sum is 257.
    Font sized = font(false, 1, 14);
    drawString(sized, 1, 2, "a");
    // In the sized box call the font size comes before the width: 14, then 50.
    drawStringInBox(sized, 1, 2, 50, "b", 0, 3);
    EXPECT_THAT(drawCalls(), ElementsAre("R_SetFontStyle(256)", "R_DrawStringSized(1,2,14,\"a\",0x1000065,1,0)",
                                         "R_SetFontStyle(0)", "R_SetFontStyle(256)",
                                         "R_DrawStringInBoxSized(1,2,14,50,\"b\",0,3,0x1000065,1,0)",
                                         "R_SetFontStyle(0)"));
    host.calls.clear();
    drawString(font(true, 1, 12), 0, 0, "c");
    EXPECT_THAT(drawCalls(), ElementsAre("R_SetFontStyle(257)", "R_DrawStringSized(0,0,12,\"c\",0x1010065,0,0)",
                                         "R_SetFontStyle(0)"));
}

// The host's slot stores the end of the text; the functions return what it stored.
float storedEnd = 0;
// Stands in for the host's slot and has to match its signature. It ignores all but the end
// pointer, so the returned value can only come from what was stored.
void drawStringStoringEnd(float, float, const char*, uint32_t, float* end, int)
{
    *end = storedEnd;
}
void drawStringInBoxSizedStoringEnd(float, float, float, float, const char*, int, int, uint32_t, float* end, int)
{
    *end = storedEnd;
}

TEST_F(Text, ReturnsTheEndTheHostStored)
{
    // The host table is global, so changed slots would reach later tests. The checks below are
    // EXPECT, which does not leave the function, so the copy is put back even when one fails.
    const wdg_host_t saved = g_host;
    g_host.R_DrawString = drawStringStoringEnd;
    g_host.R_DrawStringInBoxSized = drawStringInBoxSizedStoringEnd;
    storedEnd = 42.5f;
    // A plain font with drawString and a sized one with the box function cover one replaced slot
    // each.
    EXPECT_EQ(drawString(font(false, 0, 10), 1, 2, "x"), 42.5f);
    storedEnd = 17;
    EXPECT_EQ(drawStringInBox(font(false, 1, 10), 1, 2, 30, "x", 0, -1), 17.0f);
    g_host = saved;
}

TEST_F(Text, MeasuringPicksThePlainOrSizedFunctionAndSetsNoStyle)
{
    // Starts from -1, so that a result which is never written cannot pass for a measured one.
    float w = -1, h = -1;
    measureString(font(true, 0, 10), "abc", 1, &w, &h);
    EXPECT_EQ(w, 3 * testhost::WdgHost::GLYPH_WIDTH);
    EXPECT_EQ(h, testhost::WdgHost::LINE_HEIGHT);
    // Either result pointer may be null when the caller needs just one of the two.
    measureString(font(false, 1, 20), "ab", 0, &w, nullptr);
    EXPECT_EQ(w, 2 * 20 * testhost::WdgHost::SIZED_CHAR_FACTOR);
    measureString(font(false, 0, 10), "ab", 0, nullptr, &h);
    // Four glyphs do not fit in a width of 16, so the height is that of two lines and the width is
    // the full 16.
    measureStringInBox(font(false, 0, 10), 16, "abcd", &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 2 * testhost::WdgHost::LINE_HEIGHT);
    measureStringInBox(font(true, 1, 20), 100, "ab", nullptr, &h);
    EXPECT_EQ(h, 20);
    // The flags word still carries the style (0x10065), but no R_SetFontStyle call appears around
    // the measuring.
    EXPECT_THAT(drawCalls(), ElementsAre("R_MeasureString(\"abc\",1,0x10065)", "R_MeasureStringSized(\"ab\",0,20,0x1000065)",
                                         "R_MeasureString(\"ab\",0,0x65)", "R_MeasureStringInBox(\"abcd\",0,16,0x65)",
                                         "R_MeasureStringInBoxSized(\"ab\",0,20,100,0x1010065)"));
}

// Frame pieces as texture coordinates.
struct Piece {
    // Left, top, right and bottom as fractions of the atlas, 128 pixels wide and 64 high.
    double s0, t0, s1, t1;
};
// The corners are 8 x 8 pixels each: 0.0625 * 128 = 8 and 0.125 * 64 = 8.
const Piece TOP_LEFT = {0, 0, 0.0625, 0.125};
const Piece TOP_RIGHT = {0.0625, 0, 0.125, 0.125};
const Piece BOTTOM_LEFT = {0, 0.125, 0.0625, 0.25};
const Piece BOTTOM_RIGHT = {0.0625, 0.125, 0.125, 0.25};
// The horizontal edges do not start on whole pixels: 0.13 * 128 = 16.64 and 0.17 * 128 = 21.76.
// They are stretched along the side.
const Piece TOP_EDGE = {0.13, 0, 0.17, 0.125};
const Piece BOTTOM_EDGE = {0.13, 0.125, 0.17, 0.25};
// Pixels 80 to 88 across and 15 to 23 down. The right edge is the next 8 pixels across.
const Piece LEFT_EDGE = {0.625, 0.234375, 0.6875, 0.359375};
const Piece RIGHT_EDGE = {0.6875, 0.234375, 0.75, 0.359375};
// A junction is 8 x 16 pixels, twice as high as the other pieces, and joins the caption's divider
// to the side.
const Piece LEFT_JUNCTION = {0.625, 0, 0.6875, 0.25};
const Piece RIGHT_JUNCTION = {0.6875, 0, 0.75, 0.25};

// Positions are given as two corners, as in quad, so neighbouring pieces can be seen to share a
// coordinate.
std::string piece(double x0, double y0, double x1, double y1, const Piece& p, unsigned image)
{
    return quad(x0, y0, x1, y1, p.s0, p.t0, p.s1, p.t1, image);
}

TEST_F(Draw, FrameStraddlesTheEdges)
{
    // Pieces are 8 wide and stick out by half of 4: the left corner runs from 98 to 106 and the
    // right one from 294 to 302, which leaves 106 to 294 for the edges. Corners come first, then
    // the horizontal edges, then the sides.
    drawFrame(100, 200, 300, 350);
    const unsigned a = atlas();
    EXPECT_THAT(drawCalls(), ElementsAre(piece(98, 198, 106, 206, TOP_LEFT, a), piece(294, 198, 302, 206, TOP_RIGHT, a),
                                         piece(98, 344, 106, 352, BOTTOM_LEFT, a),
                                         piece(294, 344, 302, 352, BOTTOM_RIGHT, a),
                                         piece(106, 198, 294, 206, TOP_EDGE, a),
                                         piece(106, 344, 294, 352, BOTTOM_EDGE, a),
                                         piece(98, 206, 106, 344, LEFT_EDGE, a),
                                         piece(294, 206, 302, 344, RIGHT_EDGE, a)));
}

TEST_F(Draw, SmallFrameDrawsOnlyItsCorners)
{
    // 12 x 12: the corners meet exactly, the edges would be empty.
    drawFrame(10, 10, 22, 22);
    const unsigned a = atlas();
    EXPECT_THAT(drawCalls(), ElementsAre(piece(8, 8, 16, 16, TOP_LEFT, a), piece(16, 8, 24, 16, TOP_RIGHT, a),
                                         piece(8, 16, 16, 24, BOTTOM_LEFT, a), piece(16, 16, 24, 24, BOTTOM_RIGHT, a)));
    // One pixel wider: the horizontal edges appear, the vertical ones not.
    host.calls.clear();
    // Now 13 + 4 = 17 pixels across hold two corners of 8, which leaves one column, 16 to 17, for
    // the edges.
    drawFrame(10, 10, 23, 22);
    std::vector<std::string> calls = drawCalls();
    // Has to stop the test on a wrong count, since entries 4 and 5 are read next.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[4], piece(16, 8, 17, 16, TOP_EDGE, a));
    EXPECT_EQ(calls[5], piece(16, 16, 17, 24, BOTTOM_EDGE, a));
}

TEST_F(Draw, CaptionedFrame)
{
    // The junctions start 20 - 16 = 4 below the corners, at 206 + 4 = 210, and end at 226. The
    // divider lies around 200 + 20 = 220, 4 either side. The sides are split into a part above and
    // a part below the junctions.
    drawFrameWithCaption(20, 100, 200, 300, 350);
    const unsigned a = atlas();
    EXPECT_THAT(drawCalls(),
                ElementsAre(piece(98, 198, 106, 206, TOP_LEFT, a), piece(294, 198, 302, 206, TOP_RIGHT, a),
                            piece(98, 344, 106, 352, BOTTOM_LEFT, a), piece(294, 344, 302, 352, BOTTOM_RIGHT, a),
                            piece(98, 210, 106, 226, LEFT_JUNCTION, a), piece(294, 210, 302, 226, RIGHT_JUNCTION, a),
                            piece(106, 198, 294, 206, TOP_EDGE, a), piece(106, 344, 294, 352, BOTTOM_EDGE, a),
                            piece(106, 216, 294, 224, TOP_EDGE, a),
                            piece(98, 206, 106, 210, LEFT_EDGE, a), piece(294, 206, 302, 210, RIGHT_EDGE, a),
                            piece(98, 226, 106, 344, LEFT_EDGE, a), piece(294, 226, 302, 344, RIGHT_EDGE, a)));
}

TEST_F(Draw, LowCaptionHasNoUpperSidePieces)
{
    // d = 8 - 16 = -8: the junctions start at the frame's top.
    drawFrameWithCaption(8, 100, 200, 300, 350);
    const unsigned a = atlas();
    std::vector<std::string> calls = drawCalls();
    // Two fewer than the 13 of a full captioned frame: the upper sides would run from 206 to 198
    // and are left out. The lower sides therefore move up to entries 9 and 10.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[4], piece(98, 198, 106, 214, LEFT_JUNCTION, a));
    EXPECT_EQ(calls[5], piece(294, 198, 302, 214, RIGHT_JUNCTION, a));
    EXPECT_EQ(calls[8], piece(106, 204, 294, 212, TOP_EDGE, a));
    EXPECT_EQ(calls[9], piece(98, 214, 106, 344, LEFT_EDGE, a));
    EXPECT_EQ(calls[10], piece(294, 214, 302, 344, RIGHT_EDGE, a));
}

TEST_F(Draw, CaptionedFrameWithoutRoomLeavesOutEdgesAndLowerSides)
{
    // 12 x 30 with a caption of 20: no horizontal edges or divider; the junctions (y 210 to
    // 226) reach past the top of the bottom corners (y 224), so no lower side pieces.
    drawFrameWithCaption(20, 10, 200, 22, 230);
    const unsigned a = atlas();
    EXPECT_THAT(drawCalls(),
                ElementsAre(piece(8, 198, 16, 206, TOP_LEFT, a), piece(16, 198, 24, 206, TOP_RIGHT, a),
                            piece(8, 224, 16, 232, BOTTOM_LEFT, a), piece(16, 224, 24, 232, BOTTOM_RIGHT, a),
                            piece(8, 210, 16, 226, LEFT_JUNCTION, a), piece(16, 210, 24, 226, RIGHT_JUNCTION, a),
                            piece(8, 206, 16, 210, LEFT_EDGE, a), piece(16, 206, 24, 210, RIGHT_EDGE, a)));
}

TEST_F(Draw1024, FrameMetricsScaleWithTheScreen)
{
    // a = sx(4) = 5, b = sx(8) = 10, c = sy(4) = 5, e = sy(8) = 10: the frame straddles by 2.5.
    drawFrame(100, 200, 300, 350);
    const unsigned a = atlas();
    EXPECT_THAT(host.callsOf({"R_"}),
                ElementsAre(piece(97.5, 197.5, 107.5, 207.5, TOP_LEFT, a), piece(292.5, 197.5, 302.5, 207.5, TOP_RIGHT, a),
                            piece(97.5, 342.5, 107.5, 352.5, BOTTOM_LEFT, a),
                            piece(292.5, 342.5, 302.5, 352.5, BOTTOM_RIGHT, a),
                            piece(107.5, 197.5, 292.5, 207.5, TOP_EDGE, a),
                            piece(107.5, 342.5, 292.5, 352.5, BOTTOM_EDGE, a),
                            piece(97.5, 207.5, 107.5, 342.5, LEFT_EDGE, a),
                            piece(292.5, 207.5, 302.5, 342.5, RIGHT_EDGE, a)));
}

TEST_F(Draw1024, CaptionedFrameTruncatesTheCaptionBand)
{
    // A caption of 25 at e = 10: d = 5; junctions 197.5 + 15 = 212.5 to 232.5; divider around
    // 200 + 5 + 20 = 225, c = 5 either side.
    drawFrameWithCaption(25, 100, 200, 300, 350);
    const unsigned a = atlas();
    std::vector<std::string> calls = host.callsOf({"R_"});
    // Four corners, two junctions, two horizontal edges, the divider, two upper and two lower
    // sides. The indices below rely on that order.
    ASSERT_EQ(calls.size(), 13u);
    EXPECT_EQ(calls[4], piece(97.5, 212.5, 107.5, 232.5, LEFT_JUNCTION, a));
    EXPECT_EQ(calls[8], piece(107.5, 220, 292.5, 230, TOP_EDGE, a));
    EXPECT_EQ(calls[9], piece(97.5, 207.5, 107.5, 212.5, LEFT_EDGE, a));
    EXPECT_EQ(calls[12], piece(292.5, 232.5, 302.5, 342.5, RIGHT_EDGE, a));
}

TEST_F(Draw, WideScreenScalesAcrossAndDownApart)
{
    // At 1280 x 720: a = sx(4) = 6, b = sx(8) = 13, c = sy(4) = 5, e = sy(8) = 10.
    ASSERT_TRUE(start(1280, 720));
    const unsigned a = atlas();
    // Across, the frame sticks out by 6 / 2 = 3 and pieces are 13 wide: 97 to 110. Down, it sticks
    // out by 2.5 and they are 10 high: 197.5 to 207.5. Mixing up the two scales would show at
    // once.
    drawFrame(100, 200, 300, 350);
    EXPECT_THAT(host.callsOf({"R_"}),
                ElementsAre(piece(97, 197.5, 110, 207.5, TOP_LEFT, a), piece(290, 197.5, 303, 207.5, TOP_RIGHT, a),
                            piece(97, 342.5, 110, 352.5, BOTTOM_LEFT, a), piece(290, 342.5, 303, 352.5, BOTTOM_RIGHT, a),
                            piece(110, 197.5, 290, 207.5, TOP_EDGE, a), piece(110, 342.5, 290, 352.5, BOTTOM_EDGE, a),
                            piece(97, 207.5, 110, 342.5, LEFT_EDGE, a), piece(290, 207.5, 303, 342.5, RIGHT_EDGE, a)));
    // A caption of 26: d = 6, junctions 213.5 to 233.5, divider 226 - 5 to 226 + 5.
    host.calls.clear();
    drawFrameWithCaption(26, 100, 200, 300, 350);
    EXPECT_THAT(host.callsOf({"R_"}),
                ElementsAre(piece(97, 197.5, 110, 207.5, TOP_LEFT, a), piece(290, 197.5, 303, 207.5, TOP_RIGHT, a),
                            piece(97, 342.5, 110, 352.5, BOTTOM_LEFT, a), piece(290, 342.5, 303, 352.5, BOTTOM_RIGHT, a),
                            piece(97, 213.5, 110, 233.5, LEFT_JUNCTION, a), piece(290, 213.5, 303, 233.5, RIGHT_JUNCTION, a),
                            piece(110, 197.5, 290, 207.5, TOP_EDGE, a), piece(110, 342.5, 290, 352.5, BOTTOM_EDGE, a),
                            piece(110, 221, 290, 231, TOP_EDGE, a),
                            piece(97, 207.5, 110, 213.5, LEFT_EDGE, a), piece(290, 207.5, 303, 213.5, RIGHT_EDGE, a),
                            piece(97, 233.5, 110, 342.5, LEFT_EDGE, a), piece(290, 233.5, 303, 342.5, RIGHT_EDGE, a)));
}

TEST_F(Draw, NothingIsAllocated)
{
    // Runs one call of several kinds, with default fonts and null results among them, and expects
    // no memory call in the host's record.
    setDrawColor(Color(1, 2, 3, 4), 1);
    drawFrameWithCaption(20, 0, 0, 100, 100);
    drawString(Font(), 0, 0, "x");
    measureStringInBox(Font(), 10, "x", nullptr, nullptr);
    EXPECT_THAT(host.callsOf({"Mem_"}), IsEmpty());
}

}  // namespace
