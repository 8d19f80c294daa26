/*
 * Runs a label whose square box at the left shows a toggled state. A click flips checked_ and
 * plays a sound, while pointer handlers keep highlighted_ and pressed_, and update turns the
 * highlight into hoverFade_. The background pass fills the box while it is held; the foreground
 * pass draws the caption, then the frame, outline and check mark. Both passes get the box's edges
 * from box(), so the parts line up.
 */
#include "cCheckBox.h"
#include "cPaintCache.h"

#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "metrics.h"

namespace wdg {


// The atlas picture of the check mark.
enum { PIC_CHECK_MARK = 19 };

// The initializer list sets boxSize_ because the field has no default in the class. The background
// pair colours the held box and the foreground pair colours the check mark.
cCheckBox::cCheckBox(int x, int y, int w, int h) : cLabel(x, y, w, h), boxSize_(sy(20))
{
    tabIndex_ = viewport_->takeTabIndex();
    tabStop_ = true;
    horizontalAlignment_ = ALIGN_LEFT;
    background_ = Color(255, 255, 255, 255);
    backgroundScheme_ = SC_BACKGROUND;
    foreground_ = Color(255, 255, 255, 255);
    foregroundScheme_ = SC_FOREGROUND;
    // Set directly: the frame flag frames the box, and needs none of setFlags' processing.
    flags_ |= WDG_PANEL_FRAME;
    treeChanged();
}

IWidget* cCheckBox::getWidget() { return cLabel::getWidget(); }
IPanel* cCheckBox::getPanel() { return this; }
ILabel* cCheckBox::getLabel() { return this; }
bool cCheckBox::isHighlighted() { return highlighted_; }
void cCheckBox::setHighlighted(bool highlighted) { markPaintDirty(); highlighted_ = highlighted; }
bool cCheckBox::isPressed() { return pressed_; }
void cCheckBox::setPressed(bool pressed) { markPaintDirty(); pressed_ = pressed; }
bool cCheckBox::isEnabled() { return enabled_; }
void cCheckBox::setEnabled(bool enabled) { markPaintDirty(); enabled_ = enabled; }
int cCheckBox::getChecked() { return checked_; }
// Stores the number as given, though paintForeground draws the mark for exactly 1. A value such as
// 2 shows an empty box, and the next click turns it to 0.
void cCheckBox::setChecked(int checked) { markPaintDirty(); checked_ = checked; }
Color cCheckBox::getHoverTextColor() { return hoverTextColor_; }
void cCheckBox::setHoverTextColor(Color colour) { markPaintDirty(); hoverTextColor_ = colour; }
eSchemeColor cCheckBox::getHoverTextSchemeColor() { return hoverTextScheme_; }
void cCheckBox::setHoverTextSchemeColor(eSchemeColor index) { markPaintDirty(); hoverTextScheme_ = index; }
float cCheckBox::getBoxSize() { return boxSize_; }
void cCheckBox::setBoxSize(float size) { boxSize_ = size; }

bool cCheckBox::acceptsInput() { return enabled_; }
// Stays true while the box is disabled, unlike acceptsInput, which is why onMouse1Clicked tests
// enabled_ itself.
bool cCheckBox::consumesClicks() { return true; }

void cCheckBox::onMouseEntered()
{
    if (enabled_)
        highlighted_ = true;
}

// Clears the highlight without looking at enabled_, so a box disabled under the pointer still
// loses it when the pointer leaves.
void cCheckBox::onMouseLeft()
{
    highlighted_ = false;
}

void cCheckBox::onMouse1Pressed(int, int)
{
    if (enabled_)
        pressed_ = true;
}

void cCheckBox::onMouse1Released(int, int)
{
    pressed_ = false;
}

void cCheckBox::onMouse1Clicked()
{
    if (!enabled_)
        return;
    // Zero becomes 1 and anything else becomes 0, so clicking leaves one of the two values the
    // painting distinguishes.
    checked_ = checked_ == 0 ? 1 : 0;
    g_host.S_PlayInterfaceSound("wdg/click1.wav", 1.0f, 1.0f);
}

bool cCheckBox::fireActionSignal(IActionSignal* signal, int event)
{
    return signal->fire(this, event, userValue_);
}

void cCheckBox::update(float frameTime)
{
    {
        // The watch lives just for this block, so it spans the fade step and ends before
        // cLabel::update runs.
        PaintWatch<float> watch(hoverFade_);
        stepHoverFade(hoverFade_, highlighted_, frameTime);
    }
    cLabel::update(frameTime);
}

cCheckBox::Box cCheckBox::box(int absX, int absY)
{
    Box b;
    b.left = absX;
    // With absY 100, height 25 and a box of 20, the top is 102.5 cut to 102. The bottom is taken
    // from that whole number, giving 122, so the cut cannot change the box's height.
    b.top = static_cast<int>(static_cast<float>(absY) + (static_cast<float>(height_) - boxSize_) * 0.5f);
    b.right = static_cast<int>(static_cast<float>(absX) + boxSize_);
    b.bottom = static_cast<int>(static_cast<float>(b.top) + boxSize_);
    return b;
}

void cCheckBox::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    // The fill belongs to the background pass so that the frame and the check mark, drawn in the
    // foreground pass, end up on top of it.
    if (pressed_) {
        Box b = box(getAbsoluteX(), getAbsoluteY());
        setPairColor(background_, backgroundScheme_, alpha);
        fillRect(b.left, b.top, b.right, b.bottom);
    }
    cWidget::paintBackground();
}

void cCheckBox::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    if (text_ && font_.isValid()) {
        setHoverTextDrawColor(hoverTextColor_, hoverTextScheme_, hoverFade_, alpha);
        // Three paddings are reserved: two between box and caption and one at the right edge. With
        // width 200, padding 4 and box 20, the text is 168 wide and starts 28 pixels in, so it
        // ends at 196.
        float textW = static_cast<float>(width_ - 3 * padding_) - boxSize_;
        float textH = 0.0f;
        measureStringInBox(font_, textW, text_, nullptr, &textH);
        drawStringInBox(font_, static_cast<float>(absX) + boxSize_ + static_cast<float>(2 * padding_),
                        textY(absY, textH), textW, text_, horizontalAlignment_, -1);
    }
    Box b = box(absX, absY);
    if (flags_ & WDG_PANEL_FRAME) {
        setPairColor(border_, borderScheme_, alpha);
        drawFrame(b.left, b.top, b.right, b.bottom);
    }
    // The outline lies one pixel outside the box on each side, so it can be combined with the
    // frame without covering it.
    if (flags_ & WDG_PANEL_OUTLINE) {
        setPairColor(border_, borderScheme_, alpha);
        drawOutline(absX - 1, b.top - 1, static_cast<int>(static_cast<float>(absX) + boxSize_ + 1.0f),
                    static_cast<int>(static_cast<float>(b.top) + boxSize_ + 1.0f));
    }
    if (checked_ == 1) {
        setPairColor(foreground_, foregroundScheme_, alpha);
        drawTexturedRectInternal(PIC_CHECK_MARK, b.left, b.top, b.right, b.bottom);
    }
    paintTabCursorOutline(absX, absY, alpha);
    // The panel's own frame, outline and caption bar are never drawn around the whole box.
    cWidget::paintForeground();
}

}  // namespace wdg
