/*
 * Lays a row of equally wide tabs over the caption area and lets the pointer or the arrow keys
 * choose the current page. Two arrays, one of hover flags and one of fades, are indexed by page
 * number, and addPage() must make room in them before the base stores a page. onMouseMoved() fills
 * the flags, the click and signal handlers read them, and update() turns them into the fades that
 * colour the labels. While the strip is hidden, input is left alone and painting shows a plain
 * caption area in the current page's colour.
 */
#include "cTabbedPageControl.h"
#include "cPaintCache.h"

#include <cstring>

#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"

namespace wdg {


// The arrays are not allocated here. They stay null with a capacity of 0 until the first page
// arrives, so code that touches them must be bounded by the page count or the capacity.
cTabbedPageControl::cTabbedPageControl(int x, int y, int w, int h)
    : cPageControl(x, y, w, h), tabWidth_(static_cast<int>(sx(64)))
{
    // Set directly: the outline needs none of setFlags' processing.
    flags_ |= WDG_PANEL_OUTLINE;
    treeChanged();
}

cTabbedPageControl::~cTabbedPageControl()
{
    // Both arrays come from the host's allocator and have to go back to it, not to delete.
    if (tabHovered_)
        g_host.Mem_FreeBlock(tabHovered_);
    if (tabFades_)
        g_host.Mem_FreeBlock(tabFades_);
    tabHovered_ = nullptr;
    tabFades_ = nullptr;
    tabCapacity_ = 0;
}

IWidget* cTabbedPageControl::getWidget() { return cPageControl::getWidget(); }
IPanel* cTabbedPageControl::getPanel() { return this; }
IPageControl* cTabbedPageControl::getPageControl() { return this; }
int cTabbedPageControl::getTabWidth() { return tabWidth_; }
void cTabbedPageControl::setTabWidth(int width) { markPaintDirty(); tabWidth_ = width; }
Color cTabbedPageControl::getTextColor() { return textColor_; }
void cTabbedPageControl::setTextColor(Color colour) { markPaintDirty(); textColor_ = colour; }
Color cTabbedPageControl::getHoverTextColor() { return hoverTextColor_; }
void cTabbedPageControl::setHoverTextColor(Color colour) { markPaintDirty(); hoverTextColor_ = colour; }
Color cTabbedPageControl::getActiveTextColor() { return activeTextColor_; }
void cTabbedPageControl::setActiveTextColor(Color colour) { markPaintDirty(); activeTextColor_ = colour; }
int cTabbedPageControl::getTextSchemeColor() { return textScheme_; }
void cTabbedPageControl::setTextSchemeColor(int index) { markPaintDirty(); textScheme_ = index; }
int cTabbedPageControl::getHoverTextSchemeColor() { return hoverTextScheme_; }
void cTabbedPageControl::setHoverTextSchemeColor(int index) { markPaintDirty(); hoverTextScheme_ = index; }
int cTabbedPageControl::getActiveTextSchemeColor() { return activeTextScheme_; }
void cTabbedPageControl::setActiveTextSchemeColor(int index) { markPaintDirty(); activeTextScheme_ = index; }
bool cTabbedPageControl::isTabStripShown() { return tabStripShown_; }
void cTabbedPageControl::setTabStripShown(bool shown) { markPaintDirty(); tabStripShown_ = shown; }

bool cTabbedPageControl::growTabArrays(int needed)
{
    if (needed <= tabCapacity_)
        return true;
    int capacity = tabCapacity_;
    // Capacity moves in whole steps: the first page takes it from 0 to 16, the seventeenth to 32.
    while (capacity < needed)
        capacity += TAB_ARRAY_STEP;
    // Both new blocks are obtained before either old one is touched. That is what lets a failure
    // below leave the control as it was.
    auto* hovered = static_cast<uint8_t*>(g_host.Mem_AllocTagged(capacity, TAG_WIDGET, 0, 0));
    auto* fades = static_cast<float*>(
        g_host.Mem_AllocTagged(capacity * static_cast<int>(sizeof(float)), TAG_WIDGET, 0, 0));
    // One allocation may have worked while the other failed, so whichever block exists is given
    // back.
    if (!hovered || !fades) {
        if (hovered)
            g_host.Mem_FreeBlock(hovered);
        if (fades)
            g_host.Mem_FreeBlock(fades);
        return false;
    }
    // Clears the whole of both blocks. The copy then overwrites the front, and the entries for new
    // tabs stay at zero.
    std::memset(hovered, 0, capacity);
    std::memset(fades, 0, capacity * sizeof(float));
    // A capacity of 0 means there are no old blocks to copy or free.
    if (tabCapacity_ > 0) {
        std::memcpy(hovered, tabHovered_, tabCapacity_);
        std::memcpy(fades, tabFades_, tabCapacity_ * sizeof(float));
        g_host.Mem_FreeBlock(tabHovered_);
        g_host.Mem_FreeBlock(tabFades_);
    }
    tabHovered_ = hovered;
    tabFades_ = fades;
    // The capacity changes together with the pointers, since onMouseLeft() clears as many flags as
    // it says.
    tabCapacity_ = capacity;
    return true;
}

void cTabbedPageControl::addPage(IPanel* page)
{
    markPaintDirty();
    // A refused page must not make the arrays grow, so this comes first.
    if (!acceptsPage(page))
        return;
    // The arrays grow before the page is stored, so the page count never passes them.
    bool adds = !page || !pages_.contains(page);
    // A page that is already held takes no new tab and needs no memory, so it goes on to
    // storePage() even when the host has none left. A null page counts as an addition. With 16
    // pages stored, the next addition asks for 17 entries.
    if (adds && !growTabArrays(pages_.count() + 1)) {
        g_host.Con_PrintDiagnostic("WDG: addPage failed, no memory for the tab\n");
        return;
    }
    storePage(page);
}

bool cTabbedPageControl::isAnyTabHovered() const
{
    // Bounded by the page count, so spare entries are not read and a control without pages does
    // not touch the null array.
    for (int i = 0; i < pages_.count(); ++i)
        if (tabHovered_[i])
            return true;
    return false;
}

bool cTabbedPageControl::fireActionSignals(int event)
{
    // Clicks on the page area or the empty part of the strip raise no signal. The hover flags
    // decide this, so they have to be up to date from the last pointer move.
    if (!tabStripShown_ || !isAnyTabHovered())
        return false;
    return cPageControl::fireActionSignals(event);
}

bool cTabbedPageControl::fireActionSignal(IActionSignal* signal, int event)
{
    // Signals receive this tabbed control as their sender, together with its user value.
    return signal->fire(this, event, userValue_);
}

void cTabbedPageControl::onMouse1Clicked()
{
    if (!tabStripShown_)
        return;
    for (int i = 0; i < pages_.count(); ++i) {
        // Neighbouring tabs share their border column, so two flags can be set at once. The loop
        // stops at the first, which gives the border to the left tab.
        if (tabHovered_[i]) {
            g_host.S_PlayInterfaceSound("wdg/click2.wav", 1.0f, 1.0f);
            setCurrentPageIndex(i);
            return;
        }
    }
}

void cTabbedPageControl::onMouseLeft()
{
    // Clears every entry up to the capacity. The test keeps memset from being handed a null
    // pointer before the first page is added.
    if (tabCapacity_ > 0)
        std::memset(tabHovered_, 0, tabCapacity_);
}

void cTabbedPageControl::onMouseMoved(int x, int y)
{
    if (!tabStripShown_)
        return;
    int ax = getAbsoluteX();
    int ay = getAbsoluteY();
    // The strip is as high as the base's caption area. Both edges count as inside.
    bool inStrip = ay <= y && y <= ay + captionHeight_;
    for (int i = 0; i < pages_.count(); ++i) {
        int left = ax + i * tabWidth_;
        // Every flag is written on each move, so leaving a tab clears it without a separate step.
        // With tabs 64 wide, an x of 64 from the control's left edge sets both tab 0 and tab 1.
        tabHovered_[i] = inStrip && left <= x && x <= left + tabWidth_;
    }
}

bool cTabbedPageControl::onKeyPressed(int key)
{
    if (!tabStripShown_)
        return false;
    // The arrows switch on release; their presses are claimed so they do not move the tab cursor.
    return key == KEY_LEFT || key == KEY_RIGHT;
}

bool cTabbedPageControl::onKeyReleased(int key)
{
    if (!tabStripShown_)
        return false;
    // Switching does not wrap round. On the first tab the left arrow is not handled and the key is
    // reported as unused, and the right arrow does the same on the last tab.
    if (key == KEY_LEFT && currentIndex_ > 0) {
        setCurrentPageIndex(currentIndex_ - 1);
        return true;
    }
    if (key == KEY_RIGHT && currentIndex_ < pages_.count() - 1) {
        setCurrentPageIndex(currentIndex_ + 1);
        return true;
    }
    return false;
}

void cTabbedPageControl::update(float frameTime)
{
    // Scaled by the frame time, so a fade takes equally long at any frame rate.
    float step = fadeSpeed_ * frameTime;
    for (int i = 0; i < pages_.count(); ++i) {
        float& fade = tabFades_[i];
        // One watch for each tab, alive for a single pass of the loop.
        PaintWatch<float> watch(fade);
        if (tabHovered_[i]) {
            // The sum is tested before it is stored, so the fade stays within 0 and 1: 0.95 and a
            // step of 0.1 end at 1.
            if (fade < 1.0f)
                fade = fade + step > 1.0f ? 1.0f : fade + step;
        } else if (fade > 0.0f) {
            fade = fade - step < 0.0f ? 0.0f : fade - step;
        }
    }
    cPageControl::update(frameTime);
}

void cTabbedPageControl::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    float ax = static_cast<float>(getAbsoluteX());
    float ay = static_cast<float>(getAbsoluteY());
    float tabHeight = static_cast<float>(captionHeight_);
    if (tabStripShown_) {
        float tabWidth = static_cast<float>(tabWidth_);
        for (int i = 0; i < pages_.count(); ++i) {
            IPanel* page = pageAt(i);
            if (!page)
                continue;
            setPairColor(page->getBackgroundColor(), page->getBackgroundSchemeColor(), alpha);
            // The position comes from the page's index. An entry without a page leaves a gap, and
            // the tabs behind it keep the places that the hover test expects.
            fillArea(ax + static_cast<float>(i * tabWidth_), ay, tabWidth, tabHeight);
        }
    } else if (IPanel* current = pageAt(currentIndex_)) {
        setPairColor(current->getBackgroundColor(), current->getBackgroundSchemeColor(), alpha);
        fillArea(ax, ay, static_cast<float>(width_), tabHeight);
    }
    // Runs after the tab fills, so whatever the base paints lies over them.
    cPageControl::paintBackground();
}

void cTabbedPageControl::paintTabLabel(IPanel* page, int tab, int tabX, int tabY, int tabWidth, int tabHeight,
                                       float alpha)
{
    Font font = page->getFont();
    const char* caption = page->getCaption();
    // A page without a caption or a valid font still has its tab; only the label is left out.
    if (!font.isValid() || !caption || !*caption)
        return;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    measureString(font, caption, 0, &textWidth, &textHeight);
    // Centred without clipping. In a tab of 64 at x 100, a text 40 wide starts at 112, while one
    // 80 wide starts at 92, outside its tab.
    float x = static_cast<float>(tabX) + (static_cast<float>(tabWidth) - textWidth) * 0.5f;
    float y = static_cast<float>(tabY) + (static_cast<float>(tabHeight) - textHeight) * 0.5f;
    Color other = tab == currentIndex_ ? resolveColor(activeTextColor_, activeTextScheme_)
                                       : resolveColor(textColor_, textScheme_);
    // The current tab differs only in the colour that is mixed with the hover colour, so it fades
    // under the pointer like the others.
    setDrawColorLerp(resolveColor(hoverTextColor_, hoverTextScheme_), other, tabFades_[tab], alpha);
    drawString(font, x, y, caption);
}

// A one-pixel line or column, as R_DrawFill takes it. A segment without length is left out: the
// strip's edge right of the current tab has none when the tabs reach past the control.
static void fillLine(int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        fillArea(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void cTabbedPageControl::paintForeground()
{
    cPageControl::paintForeground();
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int ax = getAbsoluteX();
    int ay = getAbsoluteY();
    int w = width_;
    int h = height_;
    int th = captionHeight_;
    int tw = tabWidth_;
    int n = pages_.count();
    if (tabStripShown_) {
        for (int i = 0; i < n; ++i)
            if (IPanel* page = pageAt(i))
                paintTabLabel(page, i, ax + i * tw, ay, tw, th, alpha);
        if (flags_ & WDG_PANEL_OUTLINE) {
            setPairColor(border_, borderScheme_, alpha);
            // Without tabs there is nothing to leave open, and only the area below the strip is
            // boxed in.
            if (n == 0) {
                drawOutline(ax, ay + th, ax + w, ay + h);
            } else {
                int c = currentIndex_;
                // The left edge runs the full height because the first tab begins there. The right
                // edge starts below the strip, since the tabs need not reach it, and the top edge
                // covers the tabs alone.
                fillLine(ax, ay, 1, h);
                fillLine(ax, ay + h - 1, w, 1);
                fillLine(ax + w - 1, ay + th, 1, h - th);
                fillLine(ax, ay, n * tw, 1);
                // Draws the right side of each tab; the left side of tab 0 is the control's own
                // edge. Three tabs of 64 get columns at 64, 128 and 192.
                for (int k = 1; k <= n; ++k)
                    fillLine(ax + k * tw, ay, 1, th);
                // The current tab stays open toward its page.
                if (c > 0)
                    fillLine(ax, ay + th, c * tw, 1);
                // With tab 1 current, tabs 64 wide and a control of 300, the strip's lower edge
                // runs from 0 to 64 and from 128 to 300. The gap between is the open tab.
                fillLine(ax + (c + 1) * tw, ay + th, w - (c + 1) * tw, 1);
            }
        }
    } else {
        // With the strip hidden the outline goes round the whole control, caption area included,
        // and does not depend on the outline flag.
        setPairColor(border_, borderScheme_, alpha);
        drawOutline(ax, ay, ax + w, ay + h);
    }
    // Drawn last so that the labels and lines do not cover it.
    paintTabCursorOutline(ax, ay, alpha);
}

}  // namespace wdg
