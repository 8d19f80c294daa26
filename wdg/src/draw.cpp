/*
 * Turns rectangles and text into calls on the host's renderer. Integer edges become floats, and
 * sizes are checked before the host sees them. Atlas pieces and half textures go through quad(),
 * which pairs screen corners with texture corners; fills, whole images and text call the host
 * directly. The two frame functions work out one FrameMetrics and pass it to helpers for corners,
 * edges and sides, so that the pieces meet. Text drawing sets the host's font style and puts it
 * back to 0 afterwards.
 */
#include "draw.h"

#include "cPaintCache.h"
#include "host.h"
#include "metrics.h"

namespace wdg {

namespace {

// The atlas "gameui/wdg" is 128 x 64 pixels; texture coordinates are fractions of it.
const float ATLAS_WIDTH = 128.0f;
const float ATLAS_HEIGHT = 64.0f;
// Sizes the table below and bounds the index in drawTexturedRectInternal(). Callers pick a picture
// by its row, so the order of the rows matters.
const int INTERNAL_PICS = 20;

// The built-in pictures: left, top, right, bottom in atlas pixels.
const float internalPics[INTERNAL_PICS][4] = {
    {32, 0, 48, 16},   {32, 16, 48, 32}, {48, 0, 64, 16},  {0, 16, 16, 32},  {16, 16, 32, 32},
    {16, 32, 32, 48},  {0, 32, 16, 48},  {64, 0, 80, 16},  {64, 32, 80, 48}, {64, 16, 80, 32},
    {0, 48, 16, 64},   {32, 48, 48, 64}, {16, 48, 32, 64}, {48, 16, 64, 32}, {48, 48, 64, 64},
    {32, 35, 48, 41},  {51, 32, 57, 48}, {99, 0, 110, 32}, {64, 49, 128, 62}, {112, 0, 128, 16},
};

// Texture-coordinate ranges of the frame pieces, as fractions of the atlas.
struct Span {
    // The s values run across and the t values run down, with s0, t0 as the top left corner.
    float s0, t0, s1, t1;
};
// In atlas pixels this is 0 to 8 both ways: 0.0625 of 128 and 0.125 of 64 are each 8. The other
// corners are the neighbouring 8 x 8 cells.
const Span TOP_LEFT = {0.0f, 0.0f, 0.0625f, 0.125f};
const Span TOP_RIGHT = {0.0625f, 0.0f, 0.125f, 0.125f};
const Span BOTTOM_LEFT = {0.0f, 0.125f, 0.0625f, 0.25f};
const Span BOTTOM_RIGHT = {0.0625f, 0.125f, 0.125f, 0.25f};
// A narrow strip, about 16.6 to 21.8 atlas pixels across, stretched along the whole edge.
const Span TOP_EDGE = {0.13f, 0.0f, 0.17f, 0.125f};
const Span BOTTOM_EDGE = {0.13f, 0.125f, 0.17f, 0.25f};
// The 8 x 8 pixels from (80, 15) to (88, 23), stretched down the side.
const Span LEFT_EDGE = {0.625f, 0.234375f, 0.6875f, 0.359375f};
const Span RIGHT_EDGE = {0.6875f, 0.234375f, 0.75f, 0.359375f};
// 8 pixels wide and 16 high, twice a corner's height; drawFrameWithCaption() draws it 2 * e high
// to match.
const Span LEFT_JUNCTION = {0.625f, 0.0f, 0.6875f, 0.25f};
const Span RIGHT_JUNCTION = {0.6875f, 0.0f, 0.75f, 0.25f};
const Span CAPTION_BAR = {25.0f / ATLAS_WIDTH, 0.0f, 31.0f / ATLAS_WIDTH, 0.25f};

// A rectangle whose width or height is negative covers nothing, and the host is not asked to
// draw it (sizes made from the host's numbers can come out so).
bool isNegative(float w, float h)
{
    // A zero size is not negative and still goes to the host.
    return w < 0 || h < 0;
}

// One textured quad over (x0, y0)-(x1, y1), corners top-left, top-right, bottom-right,
// bottom-left for the screen and the texture alike.
void quad(float x0, float y0, float x1, float y1, const Span& t, uint16_t image)
{
    // Edges that have crossed, such as x0 at 20 and x1 at 16, give -4 and draw nothing.
    if (isNegative(x1 - x0, y1 - y0))
        return;
    const float st[8] = {t.s0, t.t0, t.s1, t.t0, t.s1, t.t1, t.s0, t.t1};
    const float xy[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    g_host.R_DrawImageQuad(st, xy, 0, image);
}

float toFloat(int v)
{
    return static_cast<float>(v);
}

// The frame's outer edges and corner size at the current screen scale.
struct FrameMetrics {
    float a, b, c, e;      // half-widths of the straddle (a, c) and the corner size (b, e)
    // These already include the outward shift, so the helpers place pieces from them and not from
    // the panel's own edges.
    float L, R, T, B;      // the frame's outer rectangle
};

// The frame reaches a / 2 and c / 2 beyond the panel. If sx(4) gives 4, a panel from 100 to 200
// across gets L = 98 and R = 202.
FrameMetrics frameMetrics(int left, int top, int right, int bottom)
{
    FrameMetrics m;
    m.a = sx(4);
    m.b = sx(8);
    m.c = sy(4);
    m.e = sy(8);
    m.L = toFloat(left) - m.a / 2;
    m.R = toFloat(right) + m.a / 2;
    m.T = toFloat(top) - m.c / 2;
    m.B = toFloat(bottom) + m.c / 2;
    return m;
}

// Drawn at full size whatever the panel's size, so the corners of a very small panel overlap.
void frameCorners(const FrameMetrics& m)
{
    quad(m.L, m.T, m.L + m.b, m.T + m.e, TOP_LEFT, g_atlas);
    quad(m.R - m.b, m.T, m.R, m.T + m.e, TOP_RIGHT, g_atlas);
    quad(m.L, m.B - m.e, m.L + m.b, m.B, BOTTOM_LEFT, g_atlas);
    quad(m.R - m.b, m.B - m.e, m.R, m.B, BOTTOM_RIGHT, g_atlas);
}

bool hasHorizontalEdges(const FrameMetrics& m, int left, int right)
{
    // This is the room between the corners, R - L - 2 * b. With a = 4 and b = 8, a panel 100 wide
    // leaves 88 for the edge, and one 12 wide leaves 0 and gets none.
    return toFloat(right - left) - 2 * m.b + m.a > 0;
}

void horizontalEdges(const FrameMetrics& m)
{
    quad(m.L + m.b, m.T, m.R - m.b, m.T + m.e, TOP_EDGE, g_atlas);
    quad(m.L + m.b, m.B - m.e, m.R - m.b, m.B, BOTTOM_EDGE, g_atlas);
}

// Takes its own top and bottom because a frame with a caption has two stretches of side, above and
// below the junctions.
void sideEdges(const FrameMetrics& m, float top, float bottom)
{
    quad(m.L, top, m.L + m.b, bottom, LEFT_EDGE, g_atlas);
    quad(m.R - m.b, top, m.R, bottom, RIGHT_EDGE, g_atlas);
}

// The font style the host draws the following text with.
int fontStyle(const Font& font)
{
    // The style takes the lowest bit and sized counts in steps of 256, so a styled font with sized
    // at 1 gives 257.
    return (font.style ? 1 : 0) + 256 * font.sized;
}

}  // namespace

// Brings channels of 0 to 255 down to 0 to 1. Only the alpha channel is scaled by alpha: c.a of
// 255 with alpha 0.5 gives 0.5.
void setDrawColor(Color c, float alpha)
{
    g_host.R_SetColor(static_cast<float>(c.r / 255.0), static_cast<float>(c.g / 255.0),
                      static_cast<float>(c.b / 255.0), static_cast<float>(c.a * alpha / 255.0));
}

void setDrawColorLerp(Color a, Color b, float t, float alpha)
{
    auto mix = [t](uint8_t x, uint8_t y) {
        // t is the weight of the first colour. Channels 200 and 100 at t = 0.25 give 50 + 75 =
        // 125.
        return static_cast<int>(t * static_cast<float>(x) + (1.0f - t) * static_cast<float>(y));
    };
    setDrawColor(Color(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)), alpha);
}

void fillArea(float x, float y, float w, float h)
{
    if (!isNegative(w, h))
        g_host.R_DrawFill(x, y, w, h);
}

void drawImage(float x, float y, float w, float h, uint16_t image)
{
    if (!isNegative(w, h))
        g_host.R_DrawImage(x, y, w, h, 0, 0, image);
}

void clipTo(int x, int y, int w, int h)
{
    // A negative size becomes 0 instead of skipping the call, since a skipped call would leave the
    // previous clip in force for what is drawn next.
    g_host.R_SetScissor(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
}

// The right and bottom edges are not covered: from 10 to 20 the fill is 10 pixels wide.
void fillRect(int left, int top, int right, int bottom)
{
    fillArea(toFloat(left), toFloat(top), toFloat(right - left), toFloat(bottom - top));
}

void drawOutline(int left, int top, int right, int bottom)
{
    fillArea(toFloat(left), toFloat(top), toFloat(right - left), 1.0f);
    fillArea(toFloat(left), toFloat(top), 1.0f, toFloat(bottom - top));
    // One pixel in from the bottom, as the next line is from the right, which keeps the lines
    // inside: a rectangle ending at 20 has its last line at 19.
    fillArea(toFloat(left), toFloat(bottom - 1), toFloat(right - left), 1.0f);
    fillArea(toFloat(right - 1), toFloat(top), 1.0f, toFloat(bottom - top));
}

void drawTexturedRect(const Texture& texture, int left, int top, int right, int bottom)
{
    // Checked here because the host is called directly, without the test in quad().
    if (isNegative(toFloat(right - left), toFloat(bottom - top)))
        return;
    g_host.R_DrawImage(toFloat(left), toFloat(top), toFloat(right - left), toFloat(bottom - top), 0, 0,
                       texture.handle);
}

void drawTexturedRectScaled(const Texture& texture, int left, int top, int right, int bottom, float scaleU,
                            float scaleV, float offsetU, float offsetV)
{
    if (isNegative(toFloat(right - left), toFloat(bottom - top)))
        return;
    g_host.R_DrawImageRegion(toFloat(left), toFloat(top), toFloat(right - left), toFloat(bottom - top), scaleU,
                             scaleV, offsetU, offsetV, texture.handle);
}

void drawHalfTexture(bool lower, const Texture& texture, int left, int top, int right, int bottom)
{
    // These are fractions of the given texture, not of the atlas: the full width, and t from 0 to
    // 0.5 or from 0.5 to 1.
    Span half = lower ? Span{0.0f, 0.5f, 1.0f, 1.0f} : Span{0.0f, 0.0f, 1.0f, 0.5f};
    quad(toFloat(left), toFloat(top), toFloat(right), toFloat(bottom), half, texture.handle);
}

void drawTexturedRectInternal(int picture, int left, int top, int right, int bottom)
{
    // As unsigned, a negative number becomes a very large one, so this one comparison refuses both
    // -1 and 20.
    if (static_cast<unsigned>(picture) >= static_cast<unsigned>(INTERNAL_PICS)) {
        cPaintCache::noteUnrepeatable();
        g_host.Com_ReportError(0, "drawTexturedRectInternal: bad internal pic %d", picture);
        // Keeps a bad index away from the table when the error report returns.
        return;
    }
    const float* p = internalPics[picture];
    // Picture 0, pixels 32, 0, 48, 16, becomes 0.25, 0, 0.375, 0.25.
    Span t = {p[0] / ATLAS_WIDTH, p[1] / ATLAS_HEIGHT, p[2] / ATLAS_WIDTH, p[3] / ATLAS_HEIGHT};
    quad(toFloat(left), toFloat(top), toFloat(right), toFloat(bottom), t, g_atlas);
}

bool isPointInRect(int px, int py, int x, int y, int w, int h)
{
    // In 64 bits: rectangles made from the host's sizes may reach past the int range.
    const int64_t right = static_cast<int64_t>(x) + w;
    const int64_t bottom = static_cast<int64_t>(y) + h;
    // With a negative width or height the far edge lies before the near one, so no point is
    // inside.
    return x <= px && px <= right && y <= py && py <= bottom;
}

float drawString(const Font& font, float x, float y, const char* text)
{
    // Starts at x, so the result is defined even if the host writes no end position.
    float end = x;
    g_host.R_SetFontStyle(fontStyle(font));
    if (font.sized)
        g_host.R_DrawStringSized(x, y, static_cast<float>(font.size), text, fontValue(font), &end, 0);
    else
        g_host.R_DrawString(x, y, text, fontValue(font), &end, 0);
    // Put back to 0 so that the style does not carry over to text drawn later.
    g_host.R_SetFontStyle(0);
    return end;
}

float drawStringInBox(const Font& font, float x, float y, float boxWidth, const char* text, int align, int maxChars)
{
    float end = x;
    g_host.R_SetFontStyle(fontStyle(font));
    if (font.sized)
        g_host.R_DrawStringInBoxSized(x, y, static_cast<float>(font.size), boxWidth, text, align, maxChars,
                                      fontValue(font), &end, 0);
    else
        g_host.R_DrawStringInBox(x, y, boxWidth, text, align, maxChars, fontValue(font), &end, 0);
    g_host.R_SetFontStyle(0);
    return end;
}

// Chooses the sized or the plain host call by the same flag as drawString(), so a font is measured
// in the way it is drawn.
void measureString(const Font& font, const char* text, int mode, float* width, float* height)
{
    if (font.sized)
        g_host.R_MeasureStringSized(text, mode, static_cast<float>(font.size), fontValue(font), width, height);
    else
        g_host.R_MeasureString(text, mode, fontValue(font), width, height);
}

void measureStringInBox(const Font& font, float boxWidth, const char* text, float* width, float* height)
{
    if (font.sized)
        g_host.R_MeasureStringInBoxSized(text, 0, static_cast<float>(font.size), boxWidth, fontValue(font), width,
                                         height);
    else
        g_host.R_MeasureStringInBox(text, 0, boxWidth, fontValue(font), width, height);
}

void drawFrame(int left, int top, int right, int bottom)
{
    FrameMetrics m = frameMetrics(left, top, right, bottom);
    frameCorners(m);
    if (hasHorizontalEdges(m, left, right))
        horizontalEdges(m);
    // The height left between the corners. With c = 4 and e = 8, a panel 30 high leaves 30 - 16 +
    // 4 = 18.
    if (toFloat(bottom - top) - 2 * m.e + m.c > 0)
        sideEdges(m, m.T + m.e, m.B - m.e);
}

void drawFrameWithCaption(int captionHeight, int left, int top, int right, int bottom)
{
    FrameMetrics m = frameMetrics(left, top, right, bottom);
    // What the caption's height leaves after two corner heights, cut to a whole number. It is
    // negative for a low caption, which moves the junctions up.
    float d = static_cast<float>(static_cast<int>(toFloat(captionHeight) - 2 * m.e));
    frameCorners(m);
    // With c = 4, e = 8, top at 100 and a caption of 24, d is 8 and T is 98, so the junctions run
    // from 114 to 130.
    float junctionTop = m.T + m.e + d;
    float junctionBottom = m.T + 3 * m.e + d;
    quad(m.L, junctionTop, m.L + m.b, junctionBottom, LEFT_JUNCTION, g_atlas);
    quad(m.R - m.b, junctionTop, m.R, junctionBottom, RIGHT_JUNCTION, g_atlas);
    if (hasHorizontalEdges(m, left, right)) {
        horizontalEdges(m);
        // For whole numbers this is top + captionHeight, 124 in the same example, and the band
        // runs c to either side of it, from 120 to 128.
        float divider = toFloat(top) + d + 2 * m.e;
        quad(m.L + m.b, divider - m.c, m.R - m.b, divider + m.c, TOP_EDGE, g_atlas);
    }
    // d is also the length of the side between the upper corner and the junction, so at 0 or below
    // there is none to draw.
    if (d > 0)
        sideEdges(m, m.T + m.e, junctionTop);
    // The side below the junctions, left out when the panel ends too soon. With bottom at 200 in
    // the same example, it runs from 130 to 194.
    if ((m.B - m.e) - junctionBottom > 0)
        sideEdges(m, junctionBottom, m.B - m.e);
}

void drawCaptionBar(int left, int top, int right, int bottom)
{
    // One slice of the atlas is stretched over the whole bar, whatever its size.
    quad(toFloat(left), toFloat(top), toFloat(right), toFloat(bottom), CAPTION_BAR, g_atlas);
}

}  // namespace wdg
