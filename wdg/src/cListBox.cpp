/*
 * Keeps a list of rows, each a host block with its original text, translated text, measured size
 * and state, and paints, scrolls and selects among them. Changes to the rows pass through the
 * noteRow hooks, which keep the widest width current, and then through updateLayout, which sizes
 * the scroll bars from it. Bars report values from 0 to 1 that become pixel offsets, and keyboard
 * scrolling changes the offsets and writes the value back to the bars. width_ and height_ cover
 * the row area only, without the visible bars. Mouse and keys move hoveredIndex_, and a click or
 * Enter copies it to selectedIndex_ before the action signals fire.
 */
#include "cListBox.h"
#include "cPaintCache.h"

#include <cstring>
#include <initializer_list>

#include "cScrollBar.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"

namespace wdg {


// Atlas pictures of the list: the corner between the two bars, and the row fill.
enum { PIC_BAR_CORNER = 1, PIC_ROW = 17 };

// Alignment codes from this one on lay the row text out within the visible width.
enum { ALIGN_FIRST_WRAPPING = 3, ALIGN_LAST_WRAPPING = 5 };

// All characters of a text, for the box-text functions.
static const int ALL_CHARS = -1;

cListBox::cListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
    : cPanel(WDG_PANEL_FRAME, x, y, w, h), rowHeight_(rowHeight), padding_(static_cast<int>(sx(8)))
{
    background_ = Color(255, 255, 255, 255);
    backgroundScheme_ = SC_BACKGROUND;
    foreground_ = Color(100, 100, 255, 255);
    foregroundScheme_ = SC_SELECTION;
    tabStop_ = true;
    tabIndex_ = viewport_->takeTabIndex();

    if (scrollFlags & WDG_SB_HORIZONTAL)
        horizontalBar_ = dynamic_cast<cScrollBar*>(viewport_->createScrollBar(
            WDG_SB_HORIZONTAL, 0, h - static_cast<int>(sy(18)), w - static_cast<int>(sx(16)),
            static_cast<int>(sy(16))));
    if (scrollFlags & WDG_SB_VERTICAL)
        verticalBar_ = dynamic_cast<cScrollBar*>(viewport_->createScrollBar(
            WDG_SB_VERTICAL, w - static_cast<int>(sx(18)), 0, static_cast<int>(sx(16)),
            h - static_cast<int>(sy(16))));
    for (cScrollBar* bar : {horizontalBar_, verticalBar_}) {
        if (!bar || !adopt(bar))
            continue;
        // The bars start hidden so that setScrollBarsShown below sees a change of visibility and
        // takes their room out of width_ and height_, which still hold the full size.
        bar->getWidget()->setVisible(false);
        bar->setTarget(this);
    }
    setScrollBarsShown(true, true);
}

cListBox::~cListBox()
{
    // The class is named because a virtual call would reach no derived version from a destructor
    // anyway; the rows and their data blocks are released here for derived lists too.
    cListBox::clear();
}

IWidget* cListBox::getWidget() { return cPanel::getWidget(); }
IPanel* cListBox::getPanel() { return this; }
float cListBox::getRowHeight() { return rowHeight_; }
void cListBox::setRowHeight(float height) { markPaintDirty(); rowHeight_ = height; }
int cListBox::getSelectedIndex() { return selectedIndex_; }

void cListBox::setSelectedIndex(int index)
{
    markPaintDirty();
    // An index past the end is ignored, while a negative one is stored and selects nothing.
    if (index < items_.count())
        selectedIndex_ = index;
}

Color cListBox::getTextColor() { return textColor_; }
void cListBox::setTextColor(Color colour) { markPaintDirty(); textColor_ = colour; }
Color cListBox::getHoverColor() { return hoverColor_; }
void cListBox::setHoverColor(Color colour) { markPaintDirty(); hoverColor_ = colour; }
Color cListBox::getMarkedColor() { return markedColor_; }
void cListBox::setMarkedColor(Color colour) { markPaintDirty(); markedColor_ = colour; }
Color cListBox::getMarkedSelectedColor() { return markedSelectedColor_; }
void cListBox::setMarkedSelectedColor(Color colour) { markPaintDirty(); markedSelectedColor_ = colour; }
Color cListBox::getHoverTextColor() { return hoverTextColor_; }
void cListBox::setHoverTextColor(Color colour) { markPaintDirty(); hoverTextColor_ = colour; }
eSchemeColor cListBox::getTextSchemeColor() { return textScheme_; }
void cListBox::setTextSchemeColor(eSchemeColor index) { markPaintDirty(); textScheme_ = index; }
eSchemeColor cListBox::getHoverSchemeColor() { return hoverScheme_; }
void cListBox::setHoverSchemeColor(eSchemeColor index) { markPaintDirty(); hoverScheme_ = index; }
eSchemeColor cListBox::getMarkedSchemeColor() { return markedScheme_; }
void cListBox::setMarkedSchemeColor(eSchemeColor index) { markPaintDirty(); markedScheme_ = index; }
eSchemeColor cListBox::getMarkedSelectedSchemeColor() { return markedSelectedScheme_; }
void cListBox::setMarkedSelectedSchemeColor(eSchemeColor index) { markPaintDirty(); markedSelectedScheme_ = index; }
eSchemeColor cListBox::getHoverTextSchemeColor() { return hoverTextScheme_; }
void cListBox::setHoverTextSchemeColor(eSchemeColor index) { markPaintDirty(); hoverTextScheme_ = index; }
int cListBox::getHorizontalAlignment() { return horizontalAlignment_; }
void cListBox::setHorizontalAlignment(int alignment) { markPaintDirty(); horizontalAlignment_ = alignment; }
int cListBox::getPadding() { return padding_; }
void cListBox::setPadding(int padding) { markPaintDirty(); padding_ = padding; }
bool cListBox::isSelectable() { return selectable_; }

void cListBox::setSelectable(bool selectable)
{
    markPaintDirty();
    selectable_ = selectable;
    // A list that cannot be selected from is also left out as a tab stop.
    tabStop_ = selectable;
}

IScrollBar* cListBox::getHorizontalScrollBar() { return horizontalBar_; }
IScrollBar* cListBox::getVerticalScrollBar() { return verticalBar_; }
int cListBox::getItemCount() { return items_.count(); }

// Callers pass indices such as -1 or the row count and depend on getting null for them: update
// does so when no row is hovered, and the key loops end on it.
ListItem* cListBox::getItem(int index) const
{
    return static_cast<ListItem*>(items_.get(index));
}

// Compares with the original text, not the translated one on screen. Among rows with equal texts
// the first one is found.
ListItem* cListBox::findItem(const char* text)
{
    if (!text)
        return nullptr;
    for (int i = 0; i < items_.count(); ++i) {
        ListItem* item = getItem(i);
        if (item->text && std::strcmp(item->text, text) == 0)
            return item;
    }
    return nullptr;
}

// Without a valid font a row counts as 0 wide and one row high. The layout uses the width, and
// paintItem centres by the height, so this must run again whenever the font changes.
void cListBox::measureItem(ListItem* item)
{
    if (font_.isValid() && item->displayText) {
        measureString(font_, item->displayText, 0, &item->width, &item->height);
    } else {
        item->width = 0.0f;
        item->height = rowHeight_;
    }
}

// The row owns its data pointer: whatever a derived list stores there must be null or a single
// host block, because it is freed here without knowing its type.
void cListBox::releaseItem(ListItem* item)
{
    if (item->data)
        g_host.Mem_FreeBlock(item->data);
    if (item->text)
        g_host.Mem_FreeString(&item->text);
    if (item->displayText)
        g_host.Mem_FreeString(&item->displayText);
    g_host.Mem_FreeBlock(item);
}

void cListBox::addItem(const char* text, int value)
{
    markPaintDirty();
    // Without a text there is nothing to copy, translate or find the row by.
    if (!text) {
        g_host.Com_ReportError(0, "cListBox::addItem with NULL text");
        return;
    }
    ListItem* item = static_cast<ListItem*>(g_host.Mem_AllocTagged(sizeof(ListItem), TAG_WIDGET, 0, 0));
    if (!item)
        return;
    // The index equals the position the row is about to get, as rows are appended. removeItem
    // keeps the two in step later.
    item->index = items_.count();
    item->fade = 0.0f;
    item->text = g_host.Mem_CopyString(text);
    item->displayText = g_host.Mem_CopyString(g_host.Lang_Translate(text));
    // Must be null before the checks below, since releaseItem frees any data it finds.
    item->data = nullptr;
    item->disabled = false;
    item->marked = false;
    item->value = value;
    // A row is added whole or not at all: both texts and its list node.
    if (!item->text || !item->displayText) {
        releaseItem(item);
        return;
    }
    measureItem(item);
    if (!items_.addUnique(item)) {
        releaseItem(item);
        return;
    }
    // The new width has to be in the count before updateLayout reads the widest row.
    noteRowAdded(item);
    updateLayout();
}

void cListBox::addItem(const char* text)
{
    markPaintDirty();
    addItem(text, 0);
}

void cListBox::removeItem(int index)
{
    markPaintDirty();
    ListItem* item = getItem(index);
    if (!item)
        return;
    // Comes first because the hooks read the row's width and data and drop pointers to it; after
    // releaseItem that memory is gone.
    noteRowRemoved(item);
    items_.remove(item);
    releaseItem(item);
    // Rows behind the gap move up by one and their stored indices follow. Removing row 2 of 5
    // turns rows 3 and 4 into 2 and 3. Painting, hovering and removal by text rely on these
    // numbers.
    for (int i = index; i < items_.count(); ++i)
        getItem(i)->index = i;
    updateLayout();
}

void cListBox::removeItem(const char* text)
{
    markPaintDirty();
    if (ListItem* item = findItem(text))
        removeItem(item->index);
    else
        updateLayout();
}

void cListBox::clear()
{
    markPaintDirty();
    for (int i = 0; i < items_.count(); ++i)
        releaseItem(getItem(i));
    items_.clear();
    // fading_ holds pointers to rows that were just freed, so it must be emptied before the next
    // update steps it.
    fading_.clear();
    // Runs after items_ is empty, so the widest width is known to be 0 at once instead of waiting
    // for a recount.
    noteRowsChanged();
    updateLayout();
    horizontalOffset_ = 0.0f;
    verticalOffset_ = 0.0f;
    if (horizontalBar_)
        horizontalBar_->setValue(0.0f);
    if (verticalBar_)
        verticalBar_->setValue(0.0f);
}

// A missing row gives -1, which a caller cannot tell from a row added with the value -1.
int cListBox::getItemValue(int index)
{
    ListItem* item = getItem(index);
    return item ? item->value : -1;
}

int cListBox::getItemValue(const char* text)
{
    ListItem* item = findItem(text);
    return item ? item->value : -1;
}

void cListBox::setItemMarked(int index, bool marked)
{
    markPaintDirty();
    if (ListItem* item = getItem(index))
        item->marked = marked;
}

void cListBox::setItemMarked(const char* text, bool marked)
{
    markPaintDirty();
    if (ListItem* item = findItem(text))
        item->marked = marked;
}

// Shows or hides each bar and gives its room back to, or takes it from, the row area. A list 200
// wide with a bar of 16 and a gap of 2 has width_ 182 while the vertical bar shows and 200 once it
// is hidden. The size changes only when visibility does, so repeated calls do not shrink the list
// further.
void cListBox::setScrollBarsShown(bool horizontal, bool vertical)
{
    markPaintDirty();
    // An axis without a bar returns to its start, as the user could not scroll it back with the
    // bar.
    if (!horizontal)
        horizontalOffset_ = 0.0f;
    if (!vertical)
        verticalOffset_ = 0.0f;
    if (horizontalBar_ && horizontalBar_->isVisible() != horizontal) {
        horizontalBar_->setVisible(horizontal);
        int room = horizontalBar_->getHeight() + static_cast<int>(sy(2));
        height_ += horizontal ? -room : room;
        treeChanged();
    }
    if (verticalBar_ && verticalBar_->isVisible() != vertical) {
        verticalBar_->setVisible(vertical);
        int room = verticalBar_->getWidth() + static_cast<int>(sx(2));
        width_ += vertical ? -room : room;
        treeChanged();
    }
    // Done after both changes, since showing the vertical bar narrows the horizontal one and the
    // other way round.
    if (horizontalBar_)
        horizontalBar_->setWidth(width_);
    if (verticalBar_)
        verticalBar_->setHeight(height_);
    updateLayout();
}

// Adding and removing rows keep this number up to date; the walk over the rows happens only when
// it has been marked as not known.
int cListBox::widestRow()
{
    if (!widest_.known) {
        widest_.reset();
        for (int i = 0; i < items_.count(); ++i)
            widest_.add(truncPixel(getItem(i)->width));
    }
    return widest_.widest;
}

void cListBox::noteRowAdded(const ListItem* item)
{
    widest_.add(truncPixel(item->width));
}

void cListBox::noteRowRemoved(const ListItem* item)
{
    for (size_t i = 0; i < fading_.size(); ++i)
        if (fading_[i] == item) {
            // The last entry fills the hole, which avoids moving the rest. The order of fading_
            // therefore has no meaning.
            fading_[i] = fading_.back();
            fading_.pop_back();
            break;
        }
    widest_.remove(truncPixel(item->width));
}

void cListBox::noteRowsChanged()
{
    // Either the rows are gone (reset) or all measured again (found at the next use).
    widest_.reset();
    widest_.known = items_.count() == 0;
}

// Virtual so that a list with wider rows can answer for itself; fitScrollBars decides on the
// horizontal bar by this number.
int cListBox::horizontalNeed()
{
    return widestRow() + 2 * padding_;
}

void cListBox::fitScrollBars(bool horizontal, bool vertical)
{
    markPaintDirty();
    // Both bars are hidden first so that width_ and height_ are the full size when the needs are
    // measured. Otherwise the result would depend on which bars happened to be showing. This also
    // resets both offsets to 0.
    setScrollBarsShown(false, false);
    // Ten rows of 20 need 200, so the bar is shown for a height of 199 and not for 200.
    bool verticalNeeded = vertical && static_cast<float>(height_) < rowHeight_ * static_cast<float>(items_.count());
    bool horizontalNeeded = horizontal && horizontalNeed() > width_;
    setScrollBarsShown(horizontalNeeded, verticalNeeded);
}

void cListBox::updateLayout()
{
    contentWidth_ = widestRow();
    int count = items_.count();
    if (verticalBar_) {
        // Only whole rows count: a height of 110 with rows of 20 gives 5.
        int visibleRows = truncPixel(static_cast<float>(height_) / rowHeight_);
        float whole = static_cast<float>(height_ - 2 * verticalBar_->getWidth());
        if (visibleRows < count) {
            // One step moves the list by about one row. With 25 rows of 20 in a height of 100, 5
            // are visible and the step is 1/20; onScrollBarChanged multiplies it by the hidden 400
            // pixels, which gives 20.
            verticalBar_->setStep(1.0f / (static_cast<float>(count) - static_cast<float>(visibleRows)));
            float track = whole > sy(16) ? whole : sy(16);
            // The thumb takes the visible share of the track, 5 of 25 rows being a fifth. The
            // track is held at sy(16) or more so that a very low list does not produce a zero or
            // negative length.
            verticalBar_->setThumbLength(track * static_cast<float>(visibleRows) / static_cast<float>(count));
        } else {
            // With all rows in view the bar has nothing to step through and the thumb fills the
            // track.
            verticalBar_->setStep(0.0f);
            verticalBar_->setThumbLength(whole);
        }
    }
    if (horizontalBar_)
        layoutHorizontalBar(contentWidth_ + 2 * padding_);
}

// The caller must have checked that horizontalBar_ exists. need is the full content width with
// padding on both sides.
void cListBox::layoutHorizontalBar(int need)
{
    float whole = static_cast<float>(width_ - 2 * horizontalBar_->getHeight());
    if (need > width_) {
        // A step is sx(16) pixels of scrolling whatever the width. With sx(16) as 16, need 360 and
        // width 200, the step is 0.1 of the hidden 160 pixels.
        horizontalBar_->setStep(sx(16) / static_cast<float>(need - width_));
        float track = whole > sx(16) ? whole : sx(16);
        horizontalBar_->setThumbLength(track * static_cast<float>(width_) / static_cast<float>(need));
    } else {
        horizontalBar_->setStep(0.0f);
        horizontalBar_->setThumbLength(whole);
    }
}

void cListBox::setFont(Font font)
{
    markPaintDirty();
    // The base stores the new font first, because measureItem reads font_.
    cPanel::setFont(font);
    for (int i = 0; i < items_.count(); ++i)
        measureItem(getItem(i));
    // Every stored width may have changed, so the running count no longer matches the rows and has
    // to be dropped before the layout is computed.
    noteRowsChanged();
    updateLayout();
}

// Turns a bar's value into a pixel offset, the reverse of syncVerticalBar. For 500 pixels of rows
// in a height of 100, value 0.5 gives offset 200, and 1 puts the last row at the bottom edge. If
// the content fits, the offset is 0 for any value. The horizontal case uses contentWidth_ from the
// last updateLayout.
void cListBox::onScrollBarChanged(IScrollBar* bar, float value)
{
    if (!bar)
        return;
    if (value < 0.0f)
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    int type = bar->getType();
    if (type == WDG_SB_VERTICAL) {
        float total = static_cast<float>(items_.count()) * rowHeight_;
        float h = static_cast<float>(height_);
        verticalOffset_ = h < total ? (total - h) * value : 0.0f;
    } else if (type == WDG_SB_HORIZONTAL) {
        float total = static_cast<float>(contentWidth_ + 2 * padding_);
        float w = static_cast<float>(width_);
        horizontalOffset_ = w < total ? (total - w) * value : 0.0f;
    }
}

// A bar can be destroyed on its own. The pointers are cleared here because layout, painting and
// key handling take a null bar to mean there is none.
void cListBox::onChildDestroyed(cPanel* child)
{
    if (child == horizontalBar_)
        horizontalBar_ = nullptr;
    if (child == verticalBar_)
        verticalBar_ = nullptr;
    cPanel::onChildDestroyed(child);
}

void cListBox::update(float frameTime)
{
    float delta = getFadeSpeed() * frameTime;
    // The hovered row, or null when there is none, is passed with the rows still fading, so a row
    // left by the pointer can fade out over later frames.
    stepItemFades(fading_, getItem(hoveredIndex_), delta);
    cPanel::update(frameTime);
}

// ---- painting ---------------------------------------------------------------------------

void cListBox::paintItemBackground(ListItem* item, int x, int y, float alpha)
{
    // Being marked comes before being selected, so a marked row keeps a colour of its own when
    // selected. Only rows that are neither show the hover fade.
    if (item->marked) {
        if (item->index == selectedIndex_)
            setPairColor(markedSelectedColor_, markedSelectedScheme_, alpha);
        else
            setPairColor(markedColor_, markedScheme_, alpha);
    } else if (item->index == selectedIndex_) {
        setPairColor(foreground_, foregroundScheme_, alpha);
    } else {
        setDrawColorLerp(resolveColor(hoverColor_, hoverScheme_), resolveColor(background_, backgroundScheme_),
                         item->fade, alpha);
    }
    drawTexturedRectInternal(PIC_ROW, x, y, x + width_, truncPixel(static_cast<float>(y) + rowHeight_));
}

void cListBox::paintItem(ListItem* item, int x, int y, float alpha)
{
    if (!font_.isValid() || !item->displayText)
        return;
    float textHeight = item->height;
    // Wrapping needs one of the wrapping alignments and no visible horizontal bar; with a bar
    // showing, long text is scrolled instead of broken.
    bool wrapping = horizontalAlignment_ >= ALIGN_FIRST_WRAPPING && horizontalAlignment_ <= ALIGN_LAST_WRAPPING &&
                    (!horizontalBar_ || !horizontalBar_->isVisible());
    int avail = width_ - 2 * padding_;
    // item->height was measured without a box width. Once the widest row exceeds the visible
    // width, the height of the wrapped text is needed to centre it in the row.
    if (wrapping && contentWidth_ > avail)
        measureStringInBox(font_, static_cast<float>(avail), item->displayText, nullptr, &textHeight);
    float textY = (rowHeight_ - textHeight) * 0.5f + static_cast<float>(y);
    float textX = static_cast<float>(x + padding_) - horizontalOffset_;
    if (item->index == selectedIndex_ || item->index == hoveredIndex_)
        setPairColor(hoverTextColor_, hoverTextScheme_, alpha);
    else
        setPairColor(textColor_, textScheme_, alpha);
    // A wrapping row gets the smaller of visible and content width, others the larger. With 184
    // visible and content of 300, wrapped text is laid out in 184, while scrolled text gets 300
    // and is moved by horizontalOffset_. With content of 100, text that does not wrap is still
    // aligned across the full 184.
    int boxWidth;
    if (wrapping)
        boxWidth = avail < contentWidth_ ? avail : contentWidth_;
    else
        boxWidth = avail > contentWidth_ ? avail : contentWidth_;
    drawStringInBox(font_, textX, textY, static_cast<float>(boxWidth), item->displayText, horizontalAlignment_,
                    ALL_CHARS);
}

void cListBox::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    cWidget::paintBackground();
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    // With both bars visible a square is left between their ends, outside width_ and height_. It
    // is drawn before the clip is set, which would cut it off.
    if (horizontalBar_ && verticalBar_ && horizontalBar_->isVisible() && verticalBar_->isVisible()) {
        setPairColor(background_, backgroundScheme_, alpha);
        drawTexturedRectInternal(PIC_BAR_CORNER, absX + width_, absY + height_, absX + width_ + verticalBar_->getWidth(),
                                 absY + height_ + horizontalBar_->getHeight());
    }
    clipTo(absX, absY, width_, height_);
    // The walk returns the y below the last row it visited, where the filling of the empty space
    // starts. Returning false keeps it going.
    int rowTop = walkVisibleRows([&](ListItem* item, int top) {
        paintItemBackground(item, absX, top, alpha);
        return false;
    });
    int bottom = absY + height_;
    if (rowTop < bottom)
        setPairColor(background_, backgroundScheme_, alpha);
    while (rowTop < bottom) {
        // The same truncation as in paintItemBackground, so the filler rows join the real ones
        // without gaps: from 10 with a row height of 18.5 the next top is 28.
        int next = truncPixel(static_cast<float>(rowTop) + rowHeight_);
        drawTexturedRectInternal(PIC_ROW, absX, rowTop, absX + width_, next);
        // Rows that do not move down (a row height that is not positive) fill nothing more.
        if (next <= rowTop)
            break;
        rowTop = next;
    }
    g_host.R_SetScissor(0, 0, 0, 0);
}

void cListBox::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    clipTo(absX, absY, width_, height_);
    walkVisibleRows([&](ListItem* item, int top) {
        paintItem(item, absX, top, alpha);
        return false;
    });
    // The clip ends before the frame is drawn, since the frame also encloses the bars outside the
    // row area.
    g_host.R_SetScissor(0, 0, 0, 0);
    cWidget::paintForeground();

    bool vertical = verticalBar_ && verticalBar_->isVisible();
    bool horizontal = horizontalBar_ && horizontalBar_->isVisible();
    int fullW = width_ + (vertical ? verticalBar_->getWidth() : 0);
    int fullH = height_ + (horizontal ? horizontalBar_->getHeight() : 0);
    if (flags_ & WDG_PANEL_FRAME) {
        setPairColor(border_, borderScheme_, alpha);
        // The bars and the gap beside them are added back to reach the full size. A row area of
        // 182 with a bar of 16 and a gap of 2 gives a frame 200 wide.
        drawFrame(absX, absY, absX + fullW + (vertical ? static_cast<int>(sx(2)) : 0),
                  absY + fullH + (horizontal ? static_cast<int>(sy(2)) : 0));
    }
    if (flags_ & WDG_PANEL_OUTLINE) {
        setPairColor(border_, borderScheme_, alpha);
        drawOutline(absX - 1, absY - 1, absX + fullW + 1, absY + fullH + 1);
    }
    if (tabHighlighted_ && viewport_->getTabCursor() == tabIndex_) {
        setPairColor(tabModeColor_, tabModeScheme_, alpha);
        drawOutline(absX, absY, absX + fullW, absY + fullH);
    }
}

// ---- input ------------------------------------------------------------------------------

bool cListBox::consumesClicks() { return true; }

void cListBox::onMouseMoved(int x, int y)
{
    // Cleared first, so a pointer outside the rows, or a list that is not selectable, leaves
    // nothing hovered.
    hoveredIndex_ = -1;
    if (!selectable_)
        return;
    int absX = getAbsoluteX();
    int rowSpan = truncPixel(rowHeight_);
    walkVisibleRows([&](ListItem* item, int top) {
        // Both edges count as inside. With rows of 20 starting at 100 and 120, y 120 fits both,
        // and the first one visited wins because returning true stops the walk.
        if (absX <= x && x <= absX + width_ && top <= y && y <= top + rowSpan) {
            hoveredIndex_ = item->index;
            return true;
        }
        return false;
    });
}

void cListBox::onMouseEntered()
{
    if (!selectable_)
        return;
    // The first visible row, when there is one: an empty or scrolled-past list hovers nothing.
    int first = rowHeight_ > 0.0f ? truncPixel(std::floor(verticalOffset_ / rowHeight_)) : 0;
    // An offset of 50 with rows of 20 gives row 2, the one partly cut off at the top.
    hoveredIndex_ = first < items_.count() ? first : -1;
}

void cListBox::onMouseLeft()
{
    hoveredIndex_ = -1;
}

// Clicking where no row is hovered clears the selection. This must run before the action signals,
// which report selectedIndex_.
void cListBox::onMouse1Clicked()
{
    if (selectable_ && hoveredIndex_ >= 0) {
        selectedIndex_ = hoveredIndex_;
        g_host.S_PlayInterfaceSound("wdg/click3.wav", 1.0f, 1.0f);
    } else {
        selectedIndex_ = -1;
    }
}

bool cListBox::fireActionSignal(IActionSignal* signal, int event)
{
    return signal->fire(this, event, selectedIndex_);
}

// Claims on press the keys that onKeyReleased acts on, but moves nothing yet. Left and right are
// claimed even when there is nothing to scroll; other keys go to the vertical bar.
bool cListBox::onKeyPressed(int key)
{
    if (selectable_ && (key == KEY_DOWN || key == KEY_UP || key == KEY_ENTER))
        return true;
    if (key == KEY_LEFT || key == KEY_RIGHT)
        return true;
    return verticalBar_ ? verticalBar_->onKeyPressed(key) : false;
}

void cListBox::syncVerticalBar()
{
    if (!verticalBar_)
        return;
    // The range is the hidden height. When it is zero or negative the value is 0, which also
    // avoids dividing by zero.
    float range = static_cast<float>(items_.count()) * rowHeight_ - static_cast<float>(height_);
    verticalBar_->setValue(range > 0.0f ? verticalOffset_ / range : 0.0f);
}

bool cListBox::onKeyReleased(int key)
{
    int count = items_.count();
    // From no hover, -1, the first press goes to row 0, and rows with keyboardSkip are passed
    // over.
    if (selectable_ && key == KEY_DOWN) {
        ++hoveredIndex_;
        for (ListItem* item = getItem(hoveredIndex_); item && item->keyboardSkip; item = getItem(hoveredIndex_))
            ++hoveredIndex_;
        // Past the end the last index is kept and the key is reported as unused. In an empty list
        // that index is -1.
        if (hoveredIndex_ >= count) {
            hoveredIndex_ = count - 1;
            return false;
        }
        float q = verticalOffset_ / rowHeight_;
        float rowBottom = static_cast<float>(truncPixel(static_cast<float>(hoveredIndex_) * rowHeight_)) + rowHeight_;
        int viewBottom = height_ + truncPixel((q - std::floor(q)) * rowHeight_);
        if (static_cast<float>(viewBottom) < rowBottom) {
            // The offset moves one row at a time and stops where the last row meets the bottom
            // edge: 10 rows of 20 in a height of 90 allow at most 110.
            float most = static_cast<float>(count) * rowHeight_ - static_cast<float>(height_);
            verticalOffset_ += rowHeight_;
            if (verticalOffset_ > most)
                verticalOffset_ = most;
            syncVerticalBar();
        }
        return true;
    }
    if (selectable_ && key == KEY_UP) {
        --hoveredIndex_;
        for (ListItem* item = getItem(hoveredIndex_); item && item->keyboardSkip; item = getItem(hoveredIndex_))
            --hoveredIndex_;
        // Going above the first row, or skipping up past it, leaves nothing hovered and reports
        // the key as unused.
        if (hoveredIndex_ < 0) {
            hoveredIndex_ = -1;
            return false;
        }
        float q = verticalOffset_ / rowHeight_;
        float first = std::floor(q);
        bool scroll = static_cast<float>(hoveredIndex_) < first ||
                      static_cast<float>(truncPixel((q - first) * rowHeight_)) + rowHeight_ >
                          static_cast<float>(truncPixel(static_cast<float>(hoveredIndex_) * rowHeight_));
        if (scroll) {
            verticalOffset_ -= rowHeight_;
            if (verticalOffset_ < 0.0f)
                verticalOffset_ = 0.0f;
            syncVerticalBar();
        }
        return true;
    }
    if (key == KEY_LEFT) {
        // At the left edge the key is reported as unused. Scrolling works without a bar too, so
        // the bar is only told of the new place if there is one.
        if (!(horizontalOffset_ > 0.0f))
            return false;
        horizontalOffset_ -= sx(8);
        if (horizontalOffset_ < 0.0f)
            horizontalOffset_ = 0.0f;
        if (horizontalBar_) {
            float range = static_cast<float>(contentWidth_ + 2 * padding_ - width_);
            horizontalBar_->setValue(range > 0.0f ? horizontalOffset_ / range : 0.0f);
        }
        return true;
    }
    if (key == KEY_RIGHT) {
        float range = static_cast<float>(contentWidth_ + 2 * padding_ - width_);
        // Leaves when the right edge is reached or the content fits. As the offset is not
        // negative, range is above 0 below this point and can be divided by. With range 20 and
        // steps of 8 the offsets are 8, 16 and 20, and the next press returns false.
        if (range <= horizontalOffset_)
            return false;
        horizontalOffset_ += sx(8);
        if (horizontalOffset_ > range)
            horizontalOffset_ = range;
        if (horizontalBar_)
            horizontalBar_->setValue(horizontalOffset_ / range);
        return true;
    }
    if (selectable_ && key == KEY_ENTER) {
        // Checked here because onMouse1Clicked would otherwise clear the selection when no row is
        // hovered.
        if (hoveredIndex_ < 0)
            return false;
        onMouse1Clicked();
        // The callbacks may destroy the list; nothing of it is touched after them.
        fireActionSignals(KEY_MOUSE1);
        return true;
    }
    // Also reached by up, down and Enter when the list is not selectable, so the vertical bar gets
    // those keys.
    return verticalBar_ ? verticalBar_->onKeyReleased(key) : false;
}

}  // namespace wdg
