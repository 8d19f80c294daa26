// The toolkit's drawing functions over the host's renderer: colours, fills, outlines, textures,
// the pictures of the atlas, panel frames and text. Rectangles are given by their edges in
// screen pixels. None of them sets the colour: set it first with setDrawColor(Lerp).
#ifndef WDG_DRAW_H
#define WDG_DRAW_H

#include "wdg.h"

namespace wdg {

// The current drawing colour: the colour with its alpha scaled by alpha.
void setDrawColor(Color c, float alpha);
// The colour t * a + (1 - t) * b, each channel truncated, with alpha as setDrawColor.
void setDrawColorLerp(Color a, Color b, float t, float alpha);
// Every function below leaves out a rectangle of negative width or height.
// A fill of the rectangle at (x, y) of size w x h.
void fillArea(float x, float y, float w, float h);
// A host image at (x, y), drawn w x h.
void drawImage(float x, float y, float w, float h, uint16_t image);
// Clips what follows to the rectangle; a negative width or height clips to none of it.
void clipTo(int x, int y, int w, int h);
void fillRect(int left, int top, int right, int bottom);
// One-pixel lines along the inside of the rectangle's four edges.
void drawOutline(int left, int top, int right, int bottom);
void drawTexturedRect(const Texture& texture, int left, int top, int right, int bottom);
void drawTexturedRectScaled(const Texture& texture, int left, int top, int right, int bottom, float scaleU,
                            float scaleV, float offsetU, float offsetV);
// The upper or lower half of the texture stretched over the rectangle.
void drawHalfTexture(bool lower, const Texture& texture, int left, int top, int right, int bottom);
// One of the atlas's built-in pictures over the rectangle.
void drawTexturedRectInternal(int picture, int left, int top, int right, int bottom);
// Edges included.
bool isPointInRect(int px, int py, int x, int y, int w, int h);
// One line of text; returns the end x the host reports.
float drawString(const Font& font, float x, float y, const char* text);
float drawStringInBox(const Font& font, float x, float y, float boxWidth, const char* text, int align, int maxChars);
void measureString(const Font& font, const char* text, int mode, float* width, float* height);
void measureStringInBox(const Font& font, float boxWidth, const char* text, float* width, float* height);
// The atlas frame around a panel, with and without the band under a caption.
void drawFrame(int left, int top, int right, int bottom);
void drawFrameWithCaption(int captionHeight, int left, int top, int right, int bottom);
void drawCaptionBar(int left, int top, int right, int bottom);

}  // namespace wdg

#endif
