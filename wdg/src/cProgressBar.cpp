#include "cProgressBar.h"
#include "cPaintCache.h"

#include <algorithm>
#include <cmath>

#include "baselib.h"
#include "cViewport.h"
#include "draw.h"
#include "metrics.h"

namespace wdg {

// The atlas picture of the fill and of each block.
static const int PIC_BAR_FILL = 17;
// Block widths and gaps are shared out as if this many blocks filled the bar.
static const int NOMINAL_BLOCKS = 10;
// Characters of the percentage text to draw: all of them.
static const int ALL_CHARACTERS = -1;

static int trunc(float v)
{
    return static_cast<int>(v);
}

cProgressBar::cProgressBar(int style, int x, int y, int w, int h)
    : cPanel(WDG_PANEL_FRAME, x, y, w, h), style_(style), padding_(static_cast<int>(sx(4)))
{
}

IWidget* cProgressBar::getWidget() { return cPanel::getWidget(); }
IPanel* cProgressBar::getPanel() { return this; }
int cProgressBar::getMinimum() { return minimum_; }
void cProgressBar::setMinimum(int minimum) { markPaintDirty(); minimum_ = minimum; }
int cProgressBar::getMaximum() { return maximum_; }
void cProgressBar::setMaximum(int maximum) { markPaintDirty(); maximum_ = maximum; }
int cProgressBar::getValue() { return value_; }
void cProgressBar::setValue(int value) { markPaintDirty(); value_ = value; }
int cProgressBar::getStyle() { return style_; }
void cProgressBar::setStyle(int style) { markPaintDirty(); style_ = style; }
bool cProgressBar::isPercentageShown() { return percentageShown_; }
void cProgressBar::setPercentageShown(bool shown) { markPaintDirty(); percentageShown_ = shown; }
Color cProgressBar::getTextColor() { return textColor_; }
void cProgressBar::setTextColor(Color colour) { markPaintDirty(); textColor_ = colour; }
eSchemeColor cProgressBar::getTextSchemeColor() { return textScheme_; }
void cProgressBar::setTextSchemeColor(eSchemeColor index) { markPaintDirty(); textScheme_ = index; }
int cProgressBar::getHorizontalAlignment() { return horizontalAlignment_; }
void cProgressBar::setHorizontalAlignment(int alignment) { markPaintDirty(); horizontalAlignment_ = alignment; }
int cProgressBar::getVerticalAlignment() { return verticalAlignment_; }
void cProgressBar::setVerticalAlignment(int alignment) { markPaintDirty(); verticalAlignment_ = alignment; }
int cProgressBar::getPadding() { return padding_; }
void cProgressBar::setPadding(int padding) { markPaintDirty(); padding_ = padding; }

float cProgressBar::fraction() const
{
    // In double precision: the differences of any two ints are exact there, so neither the
    // subtraction overflows nor a range of a few units rounds to no width.
    double range = static_cast<double>(maximum_) - static_cast<double>(minimum_);
    double above = static_cast<double>(value_) - static_cast<double>(minimum_);
    if (range == 0.0)
        return value_ >= maximum_ ? 1.0f : 0.0f;
    double f = above / range;
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

void cProgressBar::paintBlocks(int x, int y, int w, int h, float f)
{
    float width = static_cast<float>(w);
    float gap = sx(2);
    float block = std::min(sx(8), (width - (NOMINAL_BLOCKS + 1) * gap) / NOMINAL_BLOCKS);
    // A bar too narrow for blocks of some width holds none.
    if (!(block > 0.0f))
        return;
    float room = (width - gap) / (gap + block);
    if (!(room >= 1.0f))
        return;
    int count = trunc(room);
    float spare = room - static_cast<float>(count);
    if (spare > 0.0f)
        block += block * spare / static_cast<float>(count);
    int lit = static_cast<int>(std::ceil(static_cast<float>(count) * f));
    float left = static_cast<float>(x) + gap;
    // Blocks past the screen's right edge would not show: a bar of any width costs at most a
    // screen of draws.
    const float screenRight = static_cast<float>(viewport_->getWidth());
    for (int i = 0; i < lit && left < screenRight; ++i) {
        drawTexturedRectInternal(PIC_BAR_FILL, trunc(left), y, trunc(left + block), y + h);
        left += gap + block;
    }
}

void cProgressBar::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int x = getAbsoluteX();
    int y = getAbsoluteY();
    int w = width_;
    int h = height_;
    float f = fraction();

    setPairColor(foreground_, foregroundScheme_, alpha);
    if (style_ == STYLE_CONTINUOUS)
        drawTexturedRectInternal(PIC_BAR_FILL, x, y, x + trunc(static_cast<float>(w) * f), y + h);
    else if (style_ == STYLE_BLOCKS)
        paintBlocks(x, y, w, h, f);

    if (percentageShown_ && font_.isValid()) {
        Lb_Sprintf(percentageText_, static_cast<int>(sizeof percentageText_), "%.0f%%", static_cast<double>(f * 100.0f));
        float boxWidth = static_cast<float>(w - 2 * padding_);
        float textHeight = 0.0f;
        measureStringInBox(font_, boxWidth, percentageText_, nullptr, &textHeight);
        float top;
        if (verticalAlignment_ == VALIGN_TOP)
            top = static_cast<float>(y + padding_);
        else if (verticalAlignment_ == VALIGN_BOTTOM)
            top = static_cast<float>(y + h) - textHeight - static_cast<float>(padding_);
        else
            top = static_cast<float>(y) + (static_cast<float>(h) - textHeight) / 2;
        setPairColor(textColor_, textScheme_, alpha);
        drawStringInBox(font_, static_cast<float>(x + padding_), top, boxWidth, percentageText_,
                        horizontalAlignment_, ALL_CHARACTERS);
    }

    cPanel::paintForeground();
}

}  // namespace wdg
