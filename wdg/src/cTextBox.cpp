/*
 * Holds a private copy of a text, measures it, and shows the part that the two scroll offsets
 * select. Each change of text, font, wrapping or bar visibility leads to updateScrollBars(), which
 * works out step and thumb from the measured size, so the measuring has to come first. The offsets
 * are what is painted, and the bars only mirror them. A bar moved by the user reports to
 * onScrollBarChanged(), whereas code that moves a bar with setValue() has to set the offset too.
 * width_ and height_ are the text area alone and shrink while a bar is shown.
 */
#include "cTextBox.h"
#include "cPaintCache.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "cScrollBar.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"

namespace wdg {

// Atlas pictures: the field under the text, and the square where the two bars meet.
static const int PIC_FIELD = 18;
static const int PIC_BAR_CORNER = 1;
// Characters of the text to draw: all of them.
static const int ALL_CHARACTERS = -1;

// Rounds towards zero: 3.9 becomes 3 and -3.9 becomes -3.
static int trunc(float v)
{
    return static_cast<int>(v);
}

cTextBox::cTextBox(int barFlags, int x, int y, int w, int h)
    : cPanel(WDG_PANEL_FRAME, x, y, w, h), inset_(trunc(sx(4)))
{
    background_ = Color(255, 255, 255, 255);
    backgroundScheme_ = SC_BACKGROUND;
    // A bar is 16 units thick and has 2 more for the gap, hence the 18. At a scale of 1 and a
    // height of 200 it sits at 182, which is also the text area's height once the bar is shown.
    if (barFlags & WDG_SB_HORIZONTAL)
        horizontalBar_ = makeBar(WDG_SB_HORIZONTAL, 0, trunc(static_cast<float>(h) - sy(18)),
                                 trunc(static_cast<float>(w) - sx(16)), trunc(sy(16)));
    if (barFlags & WDG_SB_VERTICAL)
        verticalBar_ = makeBar(WDG_SB_VERTICAL, trunc(static_cast<float>(w) - sx(18)), 0, trunc(sx(16)),
                               trunc(static_cast<float>(h) - sy(16)));
    // Both bars were made hidden. Showing them here takes their room off the text area and sets
    // their first step and thumb.
    setScrollBarsShown(true, true);
    // A box made without bars is left out of the tab order.
    if (barFlags != 0) {
        tabIndex_ = viewport_->takeTabIndex();
        tabStop_ = true;
    }
}

cScrollBar* cTextBox::makeBar(int type, int x, int y, int w, int h)
{
    // The viewport hands out an interface, and the box needs the class behind it. When creation or
    // adoption fails the box works on without this bar, so every use of a bar pointer tests for
    // null.
    cScrollBar* bar = dynamic_cast<cScrollBar*>(viewport_->createScrollBar(type, x, y, w, h));
    if (!bar || !adopt(bar))
        return nullptr;
    // Hidden from the start because setScrollBarsShown() reserves room only when the visibility
    // changes.
    bar->setVisible(false);
    bar->setTarget(this);
    return bar;
}

cTextBox::~cTextBox()
{
    // Only the text is freed here. It came from the host's allocator and goes back there.
    if (text_)
        g_host.Mem_FreeBlock(text_);
    text_ = nullptr;
}

IWidget* cTextBox::getWidget() { return cPanel::getWidget(); }
IPanel* cTextBox::getPanel() { return this; }
const char* cTextBox::getText() { return text_; }
Color cTextBox::getTextColor() { return textColor_; }
void cTextBox::setTextColor(Color colour) { markPaintDirty(); textColor_ = colour; }
int cTextBox::getTextSchemeColor() { return textScheme_; }
void cTextBox::setTextSchemeColor(int index) { markPaintDirty(); textScheme_ = index; }
int cTextBox::getHorizontalAlignment() { return alignment_; }
void cTextBox::setHorizontalAlignment(int alignment) { markPaintDirty(); alignment_ = alignment; }
int cTextBox::getPadding() { return inset_; }
void cTextBox::setPadding(int padding) { markPaintDirty(); inset_ = padding; }
bool cTextBox::isWordWrap() { return wordWrap_; }
IScrollBar* cTextBox::getHorizontalScrollBar() { return horizontalBar_; }
IScrollBar* cTextBox::getVerticalScrollBar() { return verticalBar_; }
int cTextBox::getTextHeight() { return trunc(textHeight_); }

// Does not scroll by itself. The two flags are read in afterTextChange(), so they take effect with
// the next text set or appended.
void cTextBox::setScrollToEnd(bool horizontal, bool vertical)
{
    markPaintDirty();
    scrollToEndHorizontal_ = horizontal;
    scrollToEndVertical_ = vertical;
}

// Gives the size of both parts plus the terminating zero, or false when that does not fit an int.
// The size is left unwritten in that case.
bool cTextBox::joinedSize(size_t first, size_t second, int* size)
{
    const size_t limit = static_cast<size_t>(INT_MAX);
    // Compares by subtraction so that the sum cannot wrap before it is tested. With a first part
    // of INT_MAX - 7, a second of 6 just fits and gives INT_MAX, while 7 is refused.
    if (first >= limit || second >= limit - first)
        return false;
    *size = static_cast<int>(first + second + 1);
    return true;
}

float cTextBox::barShare(float offset, float maximum)
{
    // A text that fits has nothing to scroll and a maximum of 0 or less. Returning here avoids the
    // division, and the negated test also catches a maximum that is not a number.
    if (!(maximum > 0.0f))
        return 0.0f;
    return std::clamp(offset / maximum, 0.0f, 1.0f);
}

int cTextBox::neededHeight() const
{
    // The padding counts on both sides: a text 492 high with a padding of 4 needs 500.
    return trunc(static_cast<float>(2 * inset_) + textHeight_);
}

int cTextBox::neededWidth() const
{
    return trunc(static_cast<float>(2 * inset_) + textWidth_);
}

void cTextBox::measure()
{
    // Without a text or a valid font the old sizes stay. replaceText() therefore zeroes them
    // before it calls this.
    if (!text_ || !font_.isValid())
        return;
    // Wrapped text is measured at the width it is drawn with, so the height depends on width_ and
    // must be measured again when that changes.
    if (wordWrap_)
        measureStringInBox(font_, static_cast<float>(width_ - 2 * inset_), text_, &textWidth_, &textHeight_);
    else
        measureString(font_, text_, 0, &textWidth_, &textHeight_);
}

// Takes over the block, which must come from the host's allocator. Null means an empty box.
void cTextBox::replaceText(char* block)
{
    if (text_)
        g_host.Mem_FreeBlock(text_);
    textWidth_ = 0.0f;
    textHeight_ = 0.0f;
    text_ = block;
    measure();
}

void cTextBox::setText(const char* text)
{
    markPaintDirty();
    // The new copy is made before the old one goes: the text may be the stored one itself.
    char* block = nullptr;
    if (text && *text) {
        // The length is taken from the translation, since that is what gets stored.
        const char* translated = g_host.Lang_Translate(text);
        size_t length = std::strlen(translated);
        int size = 0;
        // A text that is too long leaves the block null, so the box ends up empty. Running out of
        // memory keeps the old text instead.
        if (!joinedSize(length, 0, &size))
            g_host.Com_ReportError(0, "cTextBox::setText: text too long");
        else if (!(block = static_cast<char*>(g_host.Mem_AllocTagged(size, TAG_WIDGET, 0, 0)))) {
            g_host.Com_ReportError(0, "cTextBox::setText: out of memory");
            return;  // the text stays as it was
        } else
            std::memcpy(block, translated, length + 1);
    }
    // Also reached for a null or empty text, which clears the box and brings the bars back to the
    // start.
    replaceText(block);
    afterTextChange();
}

void cTextBox::appendText(const char* text)
{
    markPaintDirty();
    if (text && *text) {
        const char* translated = g_host.Lang_Translate(text);
        // An empty box has a null text, which counts as length 0 and makes this the same as a
        // first text.
        size_t oldLength = text_ ? std::strlen(text_) : 0;
        size_t addedLength = std::strlen(translated);
        int size = 0;
        char* block = nullptr;
        // Refused appends leave the text as it was.
        if (!joinedSize(oldLength, addedLength, &size)) {
            g_host.Com_ReportError(0, "cTextBox::appendText: text too long");
        } else if (!(block = static_cast<char*>(g_host.Mem_AllocTagged(size, TAG_WIDGET, 0, 0)))) {
            g_host.Com_ReportError(0, "cTextBox::appendText: out of memory");
        } else {
            // Both parts are copied before the old text is freed: the appended text may lie in it.
            if (oldLength)
                std::memcpy(block, text_, oldLength);
            std::memcpy(block + oldLength, translated, addedLength);
            // The translated part was copied without its terminator, for which joinedSize() has
            // counted one extra byte.
            block[oldLength + addedLength] = '\0';
            replaceText(block);
        }
    }
    // Runs even when nothing was added, so an empty or refused append still moves the view to the
    // start, or to the end if that is asked for.
    afterTextChange();
}

void cTextBox::afterTextChange()
{
    // The view returns to the start first, because offsets that suited the old text may lie beyond
    // the new one.
    scrollX_ = 0.0f;
    scrollY_ = 0.0f;
    if (horizontalBar_)
        horizontalBar_->setValue(0.0f);
    if (verticalBar_)
        verticalBar_->setValue(0.0f);
    // Step and thumb are brought up to date before any jump to the end.
    updateScrollBars();
    if (horizontalBar_ && scrollToEndHorizontal_) {
        horizontalBar_->setValue(1.0f);
        // setValue() does not notify, so the box calls its own handler to turn the value 1 into an
        // offset.
        onScrollBarChanged(horizontalBar_, 1.0f);
    }
    if (verticalBar_ && scrollToEndVertical_) {
        verticalBar_->setValue(1.0f);
        onScrollBarChanged(verticalBar_, 1.0f);
    }
}

void cTextBox::setFont(Font font)
{
    markPaintDirty();
    font_ = font;
    // The order matters: the bars are fitted to the size that measure() has just stored.
    measure();
    updateScrollBars();
}

void cTextBox::setWordWrap(bool wordWrap)
{
    markPaintDirty();
    wordWrap_ = wordWrap;
    measure();
    updateScrollBars();
}

void cTextBox::setScrollBarsShown(bool horizontal, bool vertical)
{
    markPaintDirty();
    // Without a bar the user could not see that the text is scrolled, so hiding one returns that
    // axis to the start.
    if (!horizontal)
        scrollX_ = 0.0f;
    if (!vertical)
        scrollY_ = 0.0f;
    // Room is taken or given back only when the visibility really changes. Repeating a call would
    // otherwise shrink the box each time.
    if (horizontalBar_ && horizontalBar_->isVisible() != horizontal) {
        horizontalBar_->setVisible(horizontal);
        float room = static_cast<float>(horizontalBar_->getHeight()) + sy(2);
        // At a scale of 1 a bar 16 thick takes 18 from the height: 200 becomes 182 when it is
        // shown and 200 again when it is hidden.
        height_ = trunc(horizontal ? static_cast<float>(height_) - room : room + static_cast<float>(height_));
        treeChanged();
    }
    if (verticalBar_ && verticalBar_->isVisible() != vertical) {
        verticalBar_->setVisible(vertical);
        float room = static_cast<float>(verticalBar_->getWidth()) + sx(2);
        width_ = trunc(vertical ? static_cast<float>(width_) - room : room + static_cast<float>(width_));
        treeChanged();
    }
    // Done after both sizes have settled, since showing the vertical bar shortens the horizontal
    // one and the other way round.
    if (horizontalBar_)
        horizontalBar_->setWidth(width_);
    if (verticalBar_)
        verticalBar_->setHeight(height_);
    // Only wrapped text depends on the width, which may just have changed.
    if (wordWrap_)
        measure();
    updateScrollBars();
}

void cTextBox::fitScrollBars(bool horizontal, bool vertical)
{
    markPaintDirty();
    // Hides both bars so that the comparisons below use the full box, and wrapped text is measured
    // at its full width. Room held by a bar would otherwise count against the text.
    setScrollBarsShown(false, false);
    bool showVertical = verticalBar_ && verticalBar_->isVisible();
    if (vertical)
        showVertical = static_cast<float>(height_) < static_cast<float>(2 * inset_) + textHeight_;
    bool showHorizontal = horizontalBar_ && horizontalBar_->isVisible();
    // Wrapped text is broken to fit the width, so it asks for no horizontal bar.
    if (horizontal && !wordWrap_)
        showHorizontal = static_cast<float>(width_) < static_cast<float>(2 * inset_) + textWidth_;
    setScrollBarsShown(showHorizontal, showVertical);
}

void cTextBox::updateScrollBars()
{
    if (verticalBar_) {
        int need = neededHeight();
        int view = height_;
        // The bar is as long as the text area, and its two arrows take a square each.
        float track = static_cast<float>(view - 2 * verticalBar_->getWidth());
        float step = 0.0f;
        float thumb = track;
        if (need > view) {
            // One step scrolls 16 scaled units of text whatever its length. With 500 needed, 200
            // in view and a scale of 1, the step is 1 / (300 / 16), about 0.053. The thumb covers
            // the visible share of the track: 200 / 500 * 168 = 67.2.
            step = 1.0f / (static_cast<float>(need - view) / sy(16));
            thumb = static_cast<float>(view) / static_cast<float>(need) * track;
            // A very long text would shrink the thumb to nothing, so it keeps a length that can
            // still be grabbed.
            if (thumb <= sy(16))
                thumb = sy(16);
        }
        // When the text fits, the step is 0 and the thumb fills the track, which makes the bar
        // idle.
        verticalBar_->setStep(step);
        verticalBar_->setThumbLength(thumb);
    }
    if (horizontalBar_) {
        int need = neededWidth();
        int view = width_;
        float track = static_cast<float>(view - 2 * horizontalBar_->getHeight());
        float step = 0.0f;
        float thumb = track;
        if (!wordWrap_ && need > view) {
            step = 1.0f / (static_cast<float>(need - view) / sx(16));
            thumb = static_cast<float>(view) / static_cast<float>(need) * track;
            if (thumb <= sx(16))
                thumb = sx(16);
        }
        horizontalBar_->setStep(step);
        horizontalBar_->setThumbLength(thumb);
    }
}

void cTextBox::onScrollBarChanged(IScrollBar* bar, float value)
{
    if (!bar)
        return;
    // The bar does not limit a value set from code, so it is limited here before it becomes an
    // offset.
    value = std::clamp(value, 0.0f, 1.0f);
    int type = bar->getType();
    if (type == WDG_SB_VERTICAL) {
        int need = neededHeight();
        // The value is the share of the hidden part, not of the whole text. With 500 needed and
        // 200 in view, 0.5 scrolls to 150.
        scrollY_ = need > height_ ? static_cast<float>(need - height_) * value : 0.0f;
    } else if (type == WDG_SB_HORIZONTAL) {
        int need = neededWidth();
        scrollX_ = need > width_ ? static_cast<float>(need - width_) * value : 0.0f;
    }
}

void cTextBox::scrollToY(int y)
{
    markPaintDirty();
    int need = trunc(textHeight_ + static_cast<float>(2 * inset_));
    float value;
    // y counts from the top of the text, without the padding. Take a text of 492, a padding of 4
    // and a view of 200, so 500 are needed. A y of 292 or more goes to the end at offset 300. A y
    // of 100 gives offset 96 and the bar value 96 / 300 = 0.32.
    if (y <= 0) {
        scrollY_ = 0.0f;
        value = 0.0f;
    } else if (need - 2 * inset_ - y <= height_) {
        // What lies below y fits: the end, which for a text that fits the box is its top.
        scrollY_ = static_cast<float>(std::max(need - height_, 0));
        value = 1.0f;
    } else {
        // Never above the text's top, so the bar's value stays within its range.
        scrollY_ = static_cast<float>(std::max(y - inset_, 0));
        value = barShare(scrollY_, static_cast<float>(need - height_));
    }
    // The offset is already set, and setValue() does not call back, so the bar just follows.
    if (verticalBar_)
        verticalBar_->setValue(value);
}

bool cTextBox::onKeyPressed(int key)
{
    // The arrows scroll on release, and their presses are claimed even when there is nothing to
    // scroll. Other keys are left to the vertical bar, if there is one.
    if (key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT)
        return true;
    return verticalBar_ ? verticalBar_->onKeyPressed(key) : false;
}

bool cTextBox::onKeyReleased(int key)
{
    const float step = sx(8);
    // Negative when the text is smaller than the box. An offset of 0 is then not below it, so the
    // down and right keys report that they did nothing.
    float maxY = static_cast<float>(2 * inset_) + textHeight_ - static_cast<float>(height_);
    float maxX = static_cast<float>(2 * inset_) + textWidth_ - static_cast<float>(width_);
    if (key == KEY_DOWN) {
        if (!(scrollY_ < maxY))
            return false;
        // The last step is cut short at the end of the text. The bar is then set to the matching
        // share, which works without a bar too.
        scrollY_ = std::min(scrollY_ + step, maxY);
        if (verticalBar_)
            verticalBar_->setValue(barShare(scrollY_, maxY));
        return true;
    }
    if (key == KEY_UP) {
        if (!(scrollY_ > 0.0f))
            return false;
        scrollY_ = std::max(scrollY_ - step, 0.0f);
        if (verticalBar_)
            verticalBar_->setValue(barShare(scrollY_, maxY));
        return true;
    }
    // Wrapped text does not move sideways. The left and right keys then fall through to the
    // vertical bar, which does not handle them.
    if (!wordWrap_) {
        if (key == KEY_LEFT) {
            if (!(scrollX_ > 0.0f))
                return false;
            scrollX_ = std::max(scrollX_ - step, 0.0f);
            if (horizontalBar_)
                horizontalBar_->setValue(barShare(scrollX_, maxX));
            return true;
        }
        if (key == KEY_RIGHT) {
            if (!(scrollX_ < maxX))
                return false;
            scrollX_ = std::min(scrollX_ + step, maxX);
            if (horizontalBar_)
                horizontalBar_->setValue(barShare(scrollX_, maxX));
            return true;
        }
    }
    // The rest, the scroll keys among them, step the vertical bar, which then tells the box.
    return verticalBar_ ? verticalBar_->onKeyReleased(key) : false;
}

void cTextBox::onChildDestroyed(cPanel* child)
{
    // A bar can be destroyed before its box. Its pointer is cleared so that the null tests
    // elsewhere keep the box from using it.
    if (child == static_cast<cPanel*>(horizontalBar_))
        horizontalBar_ = nullptr;
    if (child == static_cast<cPanel*>(verticalBar_))
        verticalBar_ = nullptr;
    cPanel::onChildDestroyed(child);
}

void cTextBox::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int ax = getAbsoluteX();
    int ay = getAbsoluteY();
    Color background = resolveColor(background_, backgroundScheme_);
    if (!background.isEmpty()) {
        setDrawColor(background, alpha);
        drawTexturedRectInternal(PIC_FIELD, ax, ay, ax + width_, ay + height_);
    }
    // Two shown bars leave a square free at the lower right. width_ and height_ leave out the
    // bars, so the square begins exactly where they end.
    if (horizontalBar_ && verticalBar_ && horizontalBar_->isVisible() && verticalBar_->isVisible()) {
        setDrawColor(background, alpha);
        drawTexturedRectInternal(PIC_BAR_CORNER, ax + width_, ay + height_, ax + width_ + verticalBar_->getWidth(),
                                 ay + height_ + horizontalBar_->getHeight());
    }
    cWidget::paintBackground();
}

void cTextBox::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int ax = getAbsoluteX();
    int ay = getAbsoluteY();
    if (text_ && font_.isValid()) {
        // Scrolled text begins above or left of the box and may run past it on the other side, so
        // it is cut to the text area.
        clipTo(ax, ay, width_, height_);
        setPairColor(textColor_, textScheme_, alpha);
        float x = static_cast<float>(ax + inset_) - scrollX_;
        // Scrolling down moves the text up: a box at y 100 with a padding of 4 and an offset of
        // 150 starts its text at -46.
        float y = static_cast<float>(ay + inset_) - scrollY_;
        if (wordWrap_)
            drawStringInBox(font_, x, y, static_cast<float>(width_ - 2 * inset_), text_, alignment_, ALL_CHARACTERS);
        else
            drawString(font_, x, y, text_);
        // The text's clip must not stay in force, because the frame and outlines below reach
        // beyond the text area.
        g_host.R_SetScissor(0, 0, 0, 0);
    }
    cWidget::paintForeground();

    bool verticalShown = verticalBar_ && verticalBar_->isVisible();
    bool horizontalShown = horizontalBar_ && horizontalBar_->isVisible();
    int barsWidth = verticalShown ? verticalBar_->getWidth() : 0;
    int barsHeight = horizontalShown ? horizontalBar_->getHeight() : 0;
    if (flags_ & WDG_PANEL_FRAME) {
        // The frame also takes in the gap that was reserved beside a shown bar, so it keeps the
        // box's full size: 182 + 16 + 2 = 200.
        int w1 = width_ + (verticalShown ? barsWidth + trunc(sx(2)) : 0);
        int h1 = height_ + (horizontalShown ? barsHeight + trunc(sy(2)) : 0);
        setPairColor(border_, borderScheme_, alpha);
        drawFrame(ax, ay, ax + w1, ay + h1);
    }
    // The outline leaves the gap out and lies one pixel outside the text area and bars. The tab
    // highlight uses the same size without that pixel.
    int w2 = width_ + barsWidth;
    int h2 = height_ + barsHeight;
    if (flags_ & WDG_PANEL_OUTLINE) {
        setPairColor(border_, borderScheme_, alpha);
        drawOutline(ax - 1, ay - 1, ax + w2 + 1, ay + h2 + 1);
    }
    if (isTabHighlighted() && viewport_->getTabCursor() == tabIndex_) {
        setPairColor(tabModeColor_, tabModeScheme_, alpha);
        drawOutline(ax, ay, ax + w2, ay + h2);
    }
}

}  // namespace wdg
