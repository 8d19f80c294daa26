/*
 * Shows one translated string in a padded box and can reveal it character by character. setText
 * stores the translated copy, counts its printable characters and restarts the reveal; update then
 * advances revealed_ each frame, and paintForeground passes its whole part to the host as the
 * number of characters to draw. The value -1 means the reveal is over and the full text is drawn.
 * The helpers for hover colour, fade and vertical position serve derived widgets that share the
 * text fields.
 */
#include "cLabel.h"
#include "cPaintCache.h"

#include <cmath>

#include "draw.h"
#include "host.h"
#include "metrics.h"

namespace wdg {

// Reveal speeds up to this show the whole text at once.
static const float INSTANT_REVEAL = 0.001f;

cLabel::cLabel(int x, int y, int w, int h) : cPanel(0, x, y, w, h), padding_(static_cast<int>(sx(4))) {}

cLabel::~cLabel()
{
    if (text_)
        g_host.Mem_FreeString(&text_);
}

IWidget* cLabel::getWidget() { return cPanel::getWidget(); }
IPanel* cLabel::getPanel() { return this; }
const char* cLabel::getText() { return text_; }

// What is stored is the translation, so getText returns that and not the string passed in. Null or
// empty text clears the label and leaves text_ null.
void cLabel::setText(const char* text)
{
    markPaintDirty();
    // Copied before the old copy is freed: the text may be the stored one itself.
    char* copy = text && *text ? g_host.Mem_CopyString(g_host.Lang_Translate(text)) : nullptr;
    if (text && *text && !copy)
        return;  // refused: the old text stays
    if (text_)
        g_host.Mem_FreeString(&text_);
    text_ = copy;
    revealed_ = 0.0f;
    textLength_ = copy ? g_host.R_CountPrintableChars(copy, 0) : 0;
}

Color cLabel::getTextColor() { return textColor_; }
void cLabel::setTextColor(Color colour) { markPaintDirty(); textColor_ = colour; }
eSchemeColor cLabel::getTextSchemeColor() { return textScheme_; }
void cLabel::setTextSchemeColor(eSchemeColor index) { markPaintDirty(); textScheme_ = index; }
int cLabel::getHorizontalAlignment() { return horizontalAlignment_; }
void cLabel::setHorizontalAlignment(int alignment) { markPaintDirty(); horizontalAlignment_ = alignment; }
int cLabel::getVerticalAlignment() { return verticalAlignment_; }
void cLabel::setVerticalAlignment(int alignment) { markPaintDirty(); verticalAlignment_ = alignment; }
float cLabel::getRevealSpeed() { return revealSpeed_; }
void cLabel::setRevealSpeed(float speed) { markPaintDirty(); revealSpeed_ = speed; }
int cLabel::getPadding() { return padding_; }
void cLabel::setPadding(int padding) { markPaintDirty(); padding_ = padding; }

// Adds speed times frame time until the whole part reaches the text length. With 10 characters,
// speed 8 and frames of 0.25, each frame adds 2, and the fifth one reaches 10 and switches to -1.
void cLabel::update(float frameTime)
{
    cPanel::update(frameTime);
    if (!text_)
        return;
    PaintWatch<float> watch(revealed_);
    if (!visibleInTree()) {
        // Hiding the label or a parent rewinds the reveal, so it plays from the start when shown
        // again.
        revealed_ = 0.0f;
        return;
    }
    if (revealed_ < 0.0f)
        return;
    if (revealSpeed_ <= INSTANT_REVEAL) {
        revealed_ = -1.0f;
        return;
    }
    if (revealed_ < static_cast<float>(textLength_))
        revealed_ += revealSpeed_ * frameTime;
    if (std::floor(revealed_) >= static_cast<float>(textLength_))
        revealed_ = -1.0f;
}

// A disabled widget's text: red, green and blue halved, alpha kept.
static Color dimmed(Color c)
{
    return Color(c.r / 2, c.g / 2, c.b / 2, c.a);
}

void cLabel::setHoverTextDrawColor(Color hoverFallback, eSchemeColor hoverScheme, float fade, float alpha)
{
    Color hover = resolveColor(hoverFallback, hoverScheme);
    Color text = resolveColor(textColor_, textScheme_);
    // Both colours are halved before the blend, so a disabled widget stays dim at any fade.
    if (!acceptsInput()) {
        hover = dimmed(hover);
        text = dimmed(text);
    }
    if (!hover.isEmpty())
        setDrawColorLerp(hover, text, fade, alpha);
    else
        setDrawColor(text, alpha);
}

void cLabel::stepHoverFade(float& fade, bool highlighted, float frameTime)
{
    if (highlighted) {
        if (fade < 1.0f)
            fade += fadeSpeed_ * frameTime;
        // A step may overshoot, as from 0.9 by 0.25 to 1.15, and is then cut back to the limit.
        if (fade > 1.0f)
            fade = 1.0f;
    } else {
        if (fade > 0.0f)
            fade -= fadeSpeed_ * frameTime;
        if (fade < 0.0f)
            fade = 0.0f;
    }
}

// For absY 100, height 40, text 16 and padding 4 the result is 104 at the top, 120 at the bottom
// and 112 centred. Any other alignment code centres, and centring ignores the padding.
float cLabel::textY(int absY, float textHeight)
{
    if (verticalAlignment_ == VALIGN_TOP)
        return static_cast<float>(absY + padding_);
    if (verticalAlignment_ == VALIGN_BOTTOM)
        return static_cast<float>(absY + height_) - textHeight - static_cast<float>(padding_);
    return static_cast<float>(absY) + (static_cast<float>(height_) - textHeight) * 0.5f;
}

void cLabel::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    if (text_ && font_.isValid()) {
        int absX = getAbsoluteX();
        int absY = getAbsoluteY();
        int boxW = width_ - 2 * padding_;
        float textH = 0.0f;
        // The height is that of the full text even during a reveal, so the text does not shift
        // vertically as characters appear.
        measureStringInBox(font_, static_cast<float>(boxW), text_, nullptr, &textH);
        float y = textY(absY, textH);
        setPairColor(textColor_, textScheme_, alpha);
        // Rounding down shows only characters fully reached, 2 for 2.7, and leaves -1 unchanged.
        drawStringInBox(font_, static_cast<float>(absX + padding_), y, static_cast<float>(boxW), text_,
                        horizontalAlignment_, static_cast<int>(std::floor(revealed_)));
    }
    cPanel::paintForeground();
}

}  // namespace wdg
