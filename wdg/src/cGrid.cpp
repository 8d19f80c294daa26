#include "cGrid.h"
#include "cPaintCache.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "cScrollBar.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"

namespace wdg {

// Atlas pictures of the grid: the corner between the two bars, and the cell fill.
enum { PIC_BAR_CORNER = 1, PIC_CELL = 18 };

// All characters of a text, for the box-text functions.
static const int ALL_CHARS = -1;

// The host colour code an item's image is drawn with.
enum { IMAGE_COLOR_CODE = 55 };

// Vertical alignment codes; any other value centres the text.
enum { VALIGN_TOP = 0, VALIGN_BOTTOM = 2 };

// The painting and hit-test walks look the items of this many cells up at a time; a window
// of more columns than this searches the items cell by cell.
static const int WINDOW_SLOTS = 1024;


cGrid::cGrid(int scrollFlags, int x, int y, int w, int h)
    : cPanel(WDG_PANEL_FRAME | WDG_PANEL_FOCUSABLE, x, y, w, h),
      cellWidth_(sx(64)),
      cellHeight_(sy(64)),
      padding_(static_cast<int>(sx(4)))
{
    background_ = Color(255, 255, 255, 255);
    backgroundScheme_ = SC_BACKGROUND;
    tabStop_ = true;
    tabIndex_ = viewport_->takeTabIndex();

    if (scrollFlags & WDG_SB_HORIZONTAL)
        horizontalBar_ = dynamic_cast<cScrollBar*>(
            viewport_->createScrollBar(WDG_SB_HORIZONTAL, 0, h, w, static_cast<int>(sy(16))));
    if (scrollFlags & WDG_SB_VERTICAL)
        verticalBar_ = dynamic_cast<cScrollBar*>(
            viewport_->createScrollBar(WDG_SB_VERTICAL, w, 0, static_cast<int>(sx(16)), h));
    for (cScrollBar* bar : {horizontalBar_, verticalBar_}) {
        if (!bar || !adopt(bar))
            continue;
        bar->getWidget()->setVisible(false);
        bar->setTarget(this);
    }
    for (cScrollBar* bar : {horizontalBar_, verticalBar_})
        if (bar && !bar->isVisible())
            bar->getWidget()->setVisible(true);
    updateLayout();
}

cGrid::~cGrid()
{
    cGrid::clear();
}

IWidget* cGrid::getWidget() { return cPanel::getWidget(); }
IPanel* cGrid::getPanel() { return this; }
int cGrid::getSelectedIndex() { return selectedIndex_; }
void cGrid::setSelectedIndex(int index) { markPaintDirty(); selectedIndex_ = index; }
float cGrid::getCellWidth() { return cellWidth_; }

void cGrid::setCellWidth(float width)
{
    markPaintDirty();
    cellWidth_ = width;
    layoutDirty_ = true;
}

float cGrid::getCellHeight() { return cellHeight_; }

void cGrid::setCellHeight(float height)
{
    markPaintDirty();
    cellHeight_ = height;
    layoutDirty_ = true;
}

bool cGrid::isSelectable() { return selectable_; }

void cGrid::setSelectable(bool selectable)
{
    markPaintDirty();
    selectable_ = selectable;
    tabStop_ = selectable;
}

Color cGrid::getTextColor() { return textColor_; }
void cGrid::setTextColor(Color colour) { markPaintDirty(); textColor_ = colour; }
int cGrid::getTextSchemeColor() { return textScheme_; }
void cGrid::setTextSchemeColor(int index) { markPaintDirty(); textScheme_ = index; }
Color cGrid::getHoverColor() { return hoverColor_; }
void cGrid::setHoverColor(Color colour) { markPaintDirty(); hoverColor_ = colour; }
int cGrid::getHoverSchemeColor() { return hoverScheme_; }
void cGrid::setHoverSchemeColor(int index) { markPaintDirty(); hoverScheme_ = index; }
Color cGrid::getHoverTextColor() { return hoverTextColor_; }
void cGrid::setHoverTextColor(Color colour) { markPaintDirty(); hoverTextColor_ = colour; }
int cGrid::getHoverTextSchemeColor() { return hoverTextScheme_; }
void cGrid::setHoverTextSchemeColor(int index) { markPaintDirty(); hoverTextScheme_ = index; }
Color cGrid::getMarkedColor() { return markedColor_; }
void cGrid::setMarkedColor(Color colour) { markPaintDirty(); markedColor_ = colour; }
int cGrid::getMarkedSchemeColor() { return markedScheme_; }
void cGrid::setMarkedSchemeColor(int index) { markPaintDirty(); markedScheme_ = index; }
Color cGrid::getMarkedTextColor() { return markedTextColor_; }
void cGrid::setMarkedTextColor(Color colour) { markPaintDirty(); markedTextColor_ = colour; }
int cGrid::getMarkedTextSchemeColor() { return markedTextScheme_; }
void cGrid::setMarkedTextSchemeColor(int index) { markPaintDirty(); markedTextScheme_ = index; }
int cGrid::getHorizontalAlignment() { return horizontalAlignment_; }
void cGrid::setHorizontalAlignment(int alignment) { markPaintDirty(); horizontalAlignment_ = alignment; }
int cGrid::getVerticalAlignment() { return verticalAlignment_; }
void cGrid::setVerticalAlignment(int alignment) { markPaintDirty(); verticalAlignment_ = alignment; }
int cGrid::getPadding() { return padding_; }
void cGrid::setPadding(int padding) { markPaintDirty(); padding_ = padding; }
IScrollBar* cGrid::getHorizontalScrollBar() { return horizontalBar_; }
IScrollBar* cGrid::getVerticalScrollBar() { return verticalBar_; }
int cGrid::getItemCount() { return items_.count(); }

GridItem* cGrid::getItem(int index) const
{
    return static_cast<GridItem*>(items_.get(index));
}

GridItem* cGrid::findItem(int row, int column)
{
    auto found = cells_.find(cellKey(row, column));
    return found == cells_.end() ? nullptr : found->second;
}

void cGrid::releaseItem(GridItem* item)
{
    if (item->text)
        g_host.Mem_FreeString(&item->text);
    if (item->name)
        g_host.Mem_FreeString(&item->name);
    g_host.Mem_FreeBlock(item);
}

void cGrid::addItem(const char* name, int row, int column, int value)
{
    markPaintDirty();
    if (findItem(row, column)) {
        g_host.Com_ReportError(0, "cGrid::addItem - duplicate at (%i, %i)", row, column);
        return;
    }
    // Without a name there is nothing to copy.
    if (!name) {
        g_host.Com_ReportError(0, "cGrid::addItem with NULL name");
        return;
    }
    void* block = g_host.Mem_AllocTagged(sizeof(GridItem), TAG_WIDGET, 0, 0);
    if (!block)
        return;
    GridItem* item = new (block) GridItem;
    item->index = items_.count();
    item->row = row;
    item->column = column;
    item->name = g_host.Mem_CopyString(name);
    item->text = nullptr;
    item->textLength = 0;
    item->image.handle = Texture::NONE;
    item->image.blendMode = static_cast<re_blendmode_e>(0);
    item->imageWidth = 0;
    item->imageHeight = 0;
    item->fade = 0.0f;
    item->marked = false;
    item->value = value;
    // An item is added whole or not at all: its name, its cell and its list node.
    if (!item->name) {
        releaseItem(item);
        return;
    }
    try {
        cells_.emplace(cellKey(row, column), item);
    } catch (const std::bad_alloc&) {
        releaseItem(item);
        return;
    }
    if (!items_.addUnique(item)) {
        cells_.erase(cellKey(row, column));
        releaseItem(item);
        return;
    }
    if (row > lastRow_)
        lastRow_ = row;
    if (column > lastColumn_)
        lastColumn_ = column;
    layoutDirty_ = true;
}

void cGrid::addItem(const char* name, int row, int column)
{
    markPaintDirty();
    addItem(name, row, column, 0);
}

const char* cGrid::getItemName(int row, int column)
{
    GridItem* item = findItem(row, column);
    return item ? item->name : nullptr;
}

const char* cGrid::getItemName(int index)
{
    GridItem* item = getItem(index);
    return item ? item->name : nullptr;
}

void cGrid::setItemMarked(int index, bool marked)
{
    markPaintDirty();
    if (GridItem* item = getItem(index))
        item->marked = marked;
}

void cGrid::setItemMarked(int row, int column, bool marked)
{
    markPaintDirty();
    if (GridItem* item = findItem(row, column))
        item->marked = marked;
}

void cGrid::setItemImage(int row, int column, const char* textureName, int w, int h)
{
    markPaintDirty();
    if (!textureName)
        return;
    GridItem* item = findItem(row, column);
    if (!item)
        return;
    item->image.handle = g_host.R_LoadImage(textureName, 0);
    item->image.blendMode = RE_BLENDMODE_DEFAULT;
    item->imageWidth = w;
    item->imageHeight = h;
}

void cGrid::removeItemImage(int row, int column)
{
    markPaintDirty();
    if (GridItem* item = findItem(row, column))
        item->image.handle = Texture::NONE;
}

void cGrid::setItemText(int row, int column, const char* text)
{
    markPaintDirty();
    if (!text)
        return;
    GridItem* item = findItem(row, column);
    if (!item)
        return;
    if (item->text && std::strcmp(item->text, text) == 0)
        return;
    // Copied before the old copy is freed: the text may point into it.
    char* copy = g_host.Mem_CopyString(text);
    if (!copy)
        return;  // refused: the old text stays
    if (item->text)
        g_host.Mem_FreeString(&item->text);
    item->text = copy;
    item->textLength = g_host.R_CountPrintableChars(copy, 0);
}

void cGrid::clearItemText(int row, int column)
{
    markPaintDirty();
    GridItem* item = findItem(row, column);
    if (!item || !item->text)
        return;
    g_host.Mem_FreeString(&item->text);
    item->text = nullptr;
    item->textLength = 0;
}

void cGrid::clear()
{
    markPaintDirty();
    for (int i = 0; i < items_.count(); ++i)
        releaseItem(getItem(i));
    items_.clear();
    // No item is left for the hover or the selection to name; indices kept from before would
    // name the new items that take them, or none at all.
    hoveredIndex_ = -1;
    selectedIndex_ = -1;
    cells_.clear();
    fading_.clear();
    lastRow_ = 0;
    lastColumn_ = 0;
    horizontalOffset_ = 0.0f;
    verticalOffset_ = 0.0f;
    for (cScrollBar* bar : {horizontalBar_, verticalBar_})
        if (bar)
            bar->setValue(0.0f);
    updateLayout();
}

// The step and thumb length of a bar over `count` rows or columns of which `visible` fit in
// `extent` pixels; `track` is the bar's length between its arrows.
static void layoutBar(cScrollBar* bar, int count, int visible, int track)
{
    if (visible < count) {
        bar->setStep(1.0f / static_cast<float>(static_cast<int64_t>(count) - visible - 1));
        float thumb = static_cast<float>(track) * static_cast<float>(visible) / static_cast<float>(count - 1);
        // Also for 0 / 0, which cannot be compared.
        if (!(thumb > sy(16)))
            thumb = sy(16);
        bar->setThumbLength(thumb);
    } else {
        bar->setStep(0.0f);
        bar->setThumbLength(static_cast<float>(track));
    }
}

void cGrid::updateLayout()
{
    int64_t lastRow = lastRow_;
    int64_t lastColumn = lastColumn_;
    // An item in the last int row or column cannot raise the count beyond the int range.
    rowCount_ = static_cast<int32_t>(lastRow + 1 > INT_MAX ? INT_MAX : lastRow + 1);
    columnCount_ = static_cast<int32_t>(lastColumn + 1 > INT_MAX ? INT_MAX : lastColumn + 1);
    if (verticalBar_)
        layoutBar(verticalBar_, rowCount_, truncPixel(static_cast<float>(height_) / cellHeight_),
                  height_ - 2 * verticalBar_->getWidth());
    if (horizontalBar_)
        layoutBar(horizontalBar_, columnCount_, truncPixel(static_cast<float>(width_) / cellWidth_),
                  width_ - 2 * horizontalBar_->getHeight());
}

void cGrid::setScrollBarsShown(bool horizontal, bool vertical)
{
    markPaintDirty();
    if (!horizontal)
        horizontalOffset_ = 0.0f;
    if (!vertical)
        verticalOffset_ = 0.0f;
    if (horizontalBar_ && horizontalBar_->isVisible() != horizontal)
        horizontalBar_->getWidget()->setVisible(horizontal);
    if (verticalBar_ && verticalBar_->isVisible() != vertical)
        verticalBar_->getWidget()->setVisible(vertical);
    updateLayout();
}

void cGrid::fitScrollBars(bool horizontal, bool vertical)
{
    markPaintDirty();
    if (layoutDirty_) {
        updateLayout();
        layoutDirty_ = false;
    }
    setScrollBarsShown(false, false);
    bool verticalNeeded =
        vertical && static_cast<float>(height_ + 1) < static_cast<float>(rowCount_) * cellHeight_;
    bool horizontalNeeded =
        horizontal && static_cast<float>(width_ + 1) < static_cast<float>(columnCount_) * cellWidth_;
    setScrollBarsShown(horizontalNeeded, verticalNeeded);
}

void cGrid::onScrollBarChanged(IScrollBar* bar, float value)
{
    if (!(value >= 0.0f))
        value = 0.0f;  // NaN as well
    else if (value > 1.0f)
        value = 1.0f;
    int type = bar->getType();
    if (type == WDG_SB_VERTICAL) {
        float total = static_cast<float>(rowCount_) * cellHeight_;
        float h = static_cast<float>(height_);
        verticalOffset_ = h < total ? (total - h) * value : 0.0f;
    } else if (type == WDG_SB_HORIZONTAL) {
        float total = static_cast<float>(columnCount_) * cellWidth_;
        float w = static_cast<float>(width_);
        horizontalOffset_ = w < total ? (total - w) * value : 0.0f;
    }
}

void cGrid::onChildDestroyed(cPanel* child)
{
    if (child == horizontalBar_)
        horizontalBar_ = nullptr;
    if (child == verticalBar_)
        verticalBar_ = nullptr;
    cPanel::onChildDestroyed(child);
}

void cGrid::update(float frameTime)
{
    if (layoutDirty_) {
        markPaintDirty();
        updateLayout();
        layoutDirty_ = false;
    }
    float delta = fadeSpeed_ * frameTime;
    stepItemFades(fading_, getItem(hoveredIndex_), delta);
    cPanel::update(frameTime);
}

// ---- The window of visible cells ----

bool cGrid::windowAxis(float offset, float cell, int origin, int extent, Axis& axis)
{
    // A cell size that is not positive shows no cells.
    if (!(cell > 0.0f))
        return false;
    float q = offset / cell;
    axis.first = truncPixel(std::floor(q));
    axis.start = static_cast<float>(origin) - cell * (q - static_cast<float>(axis.first));
    float count = std::ceil(static_cast<float>(extent) / cell) + 1.0f;
    // Cells of a pixel or more never need more; far smaller ones (the host's cell size may be
    // anything) would make every frame walk millions of cells that no pixel can show.
    float limit = static_cast<float>(extent) + 2.0f;
    if (count > limit)
        count = limit;
    axis.count = count > 0.0f ? truncPixel(count) : 0;
    return true;
}

template <class Visit>
void cGrid::walkWindow(bool wholePixels, Visit visit)
{
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    Axis rows, columns;
    if (!windowAxis(verticalOffset_, cellHeight_, absY, height_, rows) ||
        !windowAxis(horizontalOffset_, cellWidth_, absX, width_, columns))
        return;
    float bottom = static_cast<float>(static_cast<int64_t>(absY) + height_);
    float right = static_cast<float>(static_cast<int64_t>(absX) + width_);

    // One walk over the items finds the item of every cell in a band of rows, the first in
    // insertion order as a search cell by cell would (an item has a cell of its own); a
    // window of more cells than the slots hold takes one walk per band.
    GridItem* slots[WINDOW_SLOTS];
    int bandRows = columns.count > 0 && columns.count <= WINDOW_SLOTS ? WINDOW_SLOTS / columns.count : 0;
    auto fillBand = [&](int firstRow) {
        int rowsInBand = bandRows < rows.count - firstRow ? bandRows : rows.count - firstRow;
        int n = rowsInBand * columns.count;
        // Each cell is looked up by itself unless the band has more cells than the grid has
        // items: then one walk over the items is the cheaper way to the same answer.
        if (n <= items_.count()) {
            for (int r = 0; r < rowsInBand; ++r)
                for (int c = 0; c < columns.count; ++c) {
                    int64_t row = static_cast<int64_t>(rows.first) + firstRow + r;
                    int64_t column = static_cast<int64_t>(columns.first) + c;
                    slots[r * columns.count + c] = row <= INT_MAX && column <= INT_MAX
                                                       ? findItem(static_cast<int>(row), static_cast<int>(column))
                                                       : nullptr;
                }
            return;
        }
        for (int i = 0; i < n; ++i)
            slots[i] = nullptr;
        for (int i = 0; i < items_.count(); ++i) {
            GridItem* item = getItem(i);
            int64_t r = static_cast<int64_t>(item->row) - rows.first - firstRow;
            int64_t c = static_cast<int64_t>(item->column) - columns.first;
            if (r < 0 || r >= rowsInBand || c < 0 || c >= columns.count)
                continue;
            GridItem*& slot = slots[r * columns.count + c];
            if (!slot)
                slot = item;
        }
    };

    auto step = [wholePixels](float position, float cell) {
        return wholePixels ? static_cast<float>(truncPixel(position + cell)) : position + cell;
    };
    float y = wholePixels ? static_cast<float>(truncPixel(rows.start)) : rows.start;
    for (int i = 0; i < rows.count && y < bottom; ++i, y = step(y, cellHeight_)) {
        int64_t row = static_cast<int64_t>(rows.first) + i;
        if (bandRows > 0 && i % bandRows == 0)
            fillBand(i);
        float x = wholePixels ? static_cast<float>(truncPixel(columns.start)) : columns.start;
        for (int j = 0; j < columns.count && x < right; ++j, x = step(x, cellWidth_)) {
            int64_t column = static_cast<int64_t>(columns.first) + j;
            GridItem* item;
            if (bandRows > 0)
                item = slots[(i % bandRows) * columns.count + j];
            else
                item = row <= INT_MAX && column <= INT_MAX
                           ? findItem(static_cast<int>(row), static_cast<int>(column))
                           : nullptr;
            if (visit(item, x, y))
                return;
        }
    }
}

// ---- Painting ----

void cGrid::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    Color background = resolveColor(background_, backgroundScheme_);
    if (horizontalBar_ && verticalBar_ && horizontalBar_->isVisible() && verticalBar_->isVisible()) {
        setDrawColor(background, alpha);
        drawTexturedRectInternal(PIC_BAR_CORNER, absX + width_, absY + height_,
                                 absX + width_ + verticalBar_->getWidth(),
                                 absY + height_ + horizontalBar_->getHeight());
    }
    clipTo(absX, absY, width_, height_);
    walkWindow(false, [&](GridItem* item, float x, float y) {
        int left = truncPixel(x);
        int top = truncPixel(y);
        if (item) {
            paintItemBackground(item, left, top, alpha);
            return false;
        }
        int right = truncPixel(x + cellWidth_);
        int bottom = truncPixel(y + cellHeight_);
        setDrawColor(background, alpha);
        drawTexturedRectInternal(PIC_CELL, left, top, right, bottom);
        setDrawColor(background, alpha * 0.5f);
        drawOutline(left, top, right, bottom);
        return false;
    });
    g_host.R_SetScissor(0, 0, 0, 0);
    cWidget::paintBackground();
}

void cGrid::paintItemBackground(GridItem* item, int x, int y, float alpha)
{
    int right = truncPixel(static_cast<float>(x) + cellWidth_);
    int bottom = truncPixel(static_cast<float>(y) + cellHeight_);
    Color hover = resolveColor(hoverColor_, hoverScheme_);
    auto fill = [&](auto setColor) {
        setColor(alpha);
        drawTexturedRectInternal(PIC_CELL, x, y, right, bottom);
        setColor(alpha * 0.5f);
        drawOutline(x, y, right, bottom);
    };
    if (item->marked) {
        Color marked = resolveColor(markedColor_, markedScheme_);
        fill([&](float a) { setDrawColorLerp(hover, marked, item->fade, a); });
    } else if (item->index == selectedIndex_) {
        Color foreground = resolveColor(foreground_, foregroundScheme_);
        fill([&](float a) { setDrawColor(foreground, a); });
    } else {
        Color background = resolveColor(background_, backgroundScheme_);
        fill([&](float a) { setDrawColorLerp(hover, background, item->fade, a); });
    }
    if (item->image.handle != Texture::NONE) {
        g_host.R_SetColorCode(IMAGE_COLOR_CODE, alpha);
        drawImage(static_cast<float>(x) + (cellWidth_ - static_cast<float>(item->imageWidth)) * 0.5f,
                  static_cast<float>(y) + (cellHeight_ - static_cast<float>(item->imageHeight)) * 0.5f,
                  static_cast<float>(item->imageWidth), static_cast<float>(item->imageHeight), item->image.handle);
    }
}

void cGrid::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    if (font_.isValid()) {
        clipTo(absX, absY, width_, height_);
        walkWindow(true, [&](GridItem* item, float x, float y) {
            if (item)
                paintItem(item, truncPixel(x), truncPixel(y), alpha);
            return false;
        });
        g_host.R_SetScissor(0, 0, 0, 0);
    }
    bool horizontalShown = horizontalBar_ && horizontalBar_->isVisible();
    bool verticalShown = verticalBar_ && verticalBar_->isVisible();
    int barsWidth = verticalShown ? verticalBar_->getWidth() : 0;
    int barsHeight = horizontalShown ? horizontalBar_->getHeight() : 0;
    int frameWidth = width_ + (verticalShown ? barsWidth + static_cast<int>(sx(2)) : 0);
    int frameHeight = height_ + (horizontalShown ? barsHeight + static_cast<int>(sy(2)) : 0);
    if (flags_ & WDG_PANEL_FRAME) {
        setPairColor(border_, borderScheme_, alpha);
        drawFrame(absX, absY, absX + frameWidth, absY + frameHeight);
    }
    if (flags_ & WDG_PANEL_OUTLINE) {
        setPairColor(border_, borderScheme_, alpha);
        drawOutline(absX - 1, absY - 1, absX + width_ + barsWidth + 1, absY + height_ + barsHeight + 1);
    }
    cWidget::paintForeground();
    if (tabHighlighted_ && viewport_->getTabCursor() == tabIndex_) {
        setPairColor(tabModeColor_, tabModeScheme_, alpha);
        drawOutline(absX, absY, absX + frameWidth, absY + frameHeight);
    }
}

void cGrid::paintItem(GridItem* item, int x, int y, float alpha)
{
    if (!item->text)
        return;
    // In floating point: the padding is the host's number and may be anything.
    float padding = static_cast<float>(padding_);
    float boxWidth = cellWidth_ - 2.0f * padding;
    float textHeight = 0.0f;
    measureStringInBox(font_, boxWidth, item->text, nullptr, &textHeight);
    float top;
    if (verticalAlignment_ == VALIGN_TOP)
        top = static_cast<float>(y) + padding;
    else if (verticalAlignment_ == VALIGN_BOTTOM)
        top = static_cast<float>(y) + cellHeight_ - textHeight - padding;
    else
        top = static_cast<float>(y) + (cellHeight_ - textHeight) * 0.5f;
    Color hover = resolveColor(hoverTextColor_, hoverTextScheme_);
    if (item->marked)
        setDrawColorLerp(hover, resolveColor(markedTextColor_, markedTextScheme_), item->fade, alpha);
    else if (item->index == selectedIndex_)
        setDrawColor(resolveColor(textColor_, textScheme_), alpha);
    else
        setDrawColorLerp(hover, resolveColor(textColor_, textScheme_), item->fade, alpha);
    drawStringInBox(font_, static_cast<float>(x) + padding, top, boxWidth, item->text, horizontalAlignment_,
                    ALL_CHARS);
}

// ---- Input ----

bool cGrid::consumesClicks() { return true; }

void cGrid::onMouse1Clicked()
{
    if (!selectable_ || hoveredIndex_ < 0)
        return;
    selectedIndex_ = hoveredIndex_;
    g_host.S_PlayInterfaceSound("wdg/click3.wav", 1.0f, 1.0f);
}

void cGrid::onMouseLeft()
{
    hoveredIndex_ = -1;
}

void cGrid::onMouseMoved(int x, int y)
{
    hoveredIndex_ = -1;
    if (!selectable_)
        return;
    int64_t width = truncPixel(cellWidth_);
    int64_t height = truncPixel(cellHeight_);
    walkWindow(true, [&](GridItem* item, float fx, float fy) {
        if (!item)
            return false;
        int64_t cx = truncPixel(fx);
        int64_t cy = truncPixel(fy);
        if (cx <= x && x <= cx + width && cy <= y && y <= cy + height) {
            hoveredIndex_ = item->index;
            return true;
        }
        return false;
    });
}

bool cGrid::fireActionSignal(IActionSignal* signal, int event)
{
    return signal->fire(this, event, selectedIndex_);
}

static bool isGridKey(int key)
{
    return key == KEY_DOWN || key == KEY_UP || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_ENTER;
}

bool cGrid::onKeyPressed(int key)
{
    if (items_.count() == 0)
        return false;
    if (selectable_ && isGridKey(key))
        return true;
    return verticalBar_ ? verticalBar_->onKeyPressed(key) : false;
}

bool cGrid::onKeyReleased(int key)
{
    if (items_.count() == 0)
        return false;
    if (!selectable_ || !isGridKey(key))
        return verticalBar_ ? verticalBar_->onKeyReleased(key) : false;
    if (key == KEY_ENTER) {
        if (!getItem(hoveredIndex_))
            return false;
        onMouse1Clicked();
        fireActionSignals(KEY_MOUSE1);
        return true;
    }
    GridItem* found = scan(key);
    if (!found)
        return false;
    hoveredIndex_ = found->index;
    scrollToItem(found->row, found->column);
    return true;
}

GridItem* cGrid::scan(int key)
{
    // The cell scan starts beside the hovered item, or at (0, 0) itself without one, and
    // stops at the first cell holding an item. Every cell holds at most one item, so the
    // item first in scan order among those in the scanned range is the one it stops at; one
    // walk over the items finds it however far apart the items lie.
    GridItem* hovered = hoveredIndex_ >= 0 ? getItem(hoveredIndex_) : nullptr;
    int64_t r = hovered ? hovered->row : 0;
    int64_t c = hovered ? hovered->column : 0;
    int64_t d = hovered ? 1 : 0;
    if (r < 0 || r >= rowCount_ || c < 0 || c >= columnCount_)
        return nullptr;
    int64_t rowLo = r, rowHi = rowCount_ - 1, columnLo = c, columnHi = columnCount_ - 1;
    bool columnMajor;     // columns outer (up, down) or rows outer (left, right)
    bool minorAscending;  // the inner scan runs up the rows or columns
    switch (key) {
    case KEY_DOWN:
        rowLo = r + d;
        columnMajor = true;
        minorAscending = true;
        break;
    case KEY_UP:
        rowLo = 0;
        rowHi = r - d;
        columnMajor = true;
        minorAscending = false;
        break;
    case KEY_LEFT:
        columnLo = 0;
        columnHi = c - d;
        columnMajor = false;
        minorAscending = false;
        break;
    default:  // KEY_RIGHT
        columnLo = c + d;
        columnMajor = false;
        minorAscending = true;
        break;
    }
    // Cell by cell while that costs less than one walk over the items: in a filled grid the
    // next item lies a cell or two away.
    int64_t majorLo = columnMajor ? columnLo : rowLo, majorHi = columnMajor ? columnHi : rowHi;
    int64_t minorLo = columnMajor ? rowLo : columnLo, minorHi = columnMajor ? rowHi : columnHi;
    if (majorLo > majorHi || minorLo > minorHi)
        return nullptr;
    int64_t budget = items_.count();
    for (int64_t major = majorLo; major <= majorHi && budget > 0; ++major) {
        for (int64_t k = 0; k <= minorHi - minorLo && budget > 0; ++k, --budget) {
            int64_t minor = minorAscending ? minorLo + k : minorHi - k;
            int64_t row = columnMajor ? minor : major;
            int64_t column = columnMajor ? major : minor;
            if (GridItem* item = findItem(static_cast<int>(row), static_cast<int>(column)))
                return item;
        }
        if (budget > 0)
            --budget;
    }
    if (budget > 0)
        return nullptr;  // every cell of the range was looked at

    GridItem* best = nullptr;
    int64_t bestMajor = 0, bestMinor = 0;
    for (int i = 0; i < items_.count(); ++i) {
        GridItem* item = getItem(i);
        if (item->row < rowLo || item->row > rowHi || item->column < columnLo || item->column > columnHi)
            continue;
        int64_t major = columnMajor ? item->column : item->row;
        int64_t minor = columnMajor ? item->row : item->column;
        if (!minorAscending)
            minor = -minor;
        if (!best || major < bestMajor || (major == bestMajor && minor < bestMinor)) {
            best = item;
            bestMajor = major;
            bestMinor = minor;
        }
    }
    return best;
}

// Moves one offset by at most a cell toward the cell `index` along its axis; true when it
// moved, with `value` then the matching bar value.
static bool scrollAxis(float& offset, float& value, int index, float cellSize, int count, int extent)
{
    float q = offset / cellSize;
    int first = truncPixel(std::floor(q));
    // The part of the offset beyond whole cells, and the cell's start measured from the first
    // cell shown (which begins `fraction` pixels before the edge), so that both tests below
    // compare positions within the window wherever it has been scrolled to.
    float fraction = (q - static_cast<float>(first)) * cellSize;
    int cellStart = truncPixel(static_cast<float>(static_cast<int64_t>(index) - first) * cellSize);
    float range = static_cast<float>(count) * cellSize - static_cast<float>(extent);
    if (static_cast<float>(extent) + fraction + 1.0f < static_cast<float>(cellStart) + cellSize) {
        offset += cellSize;
        if (offset > range)
            offset = range;
    } else if (index < first || static_cast<float>(cellStart) < fraction) {
        offset -= cellSize;
        if (offset < 0.0f)
            offset = 0.0f;
    } else {
        return false;
    }
    // Content that fits (the cell size changed after scrolling) leaves nothing to scroll:
    // the bar rests at its start instead of taking a division by zero or a negative value.
    value = range > 0.0f ? offset / range : 0.0f;
    return true;
}

void cGrid::scrollToItem(int row, int column)
{
    // With cells of no size there is no window to scroll.
    if (!(cellWidth_ > 0.0f) || !(cellHeight_ > 0.0f))
        return;
    float value = 0.0f;
    if (scrollAxis(horizontalOffset_, value, column, cellWidth_, columnCount_, width_) && horizontalBar_)
        horizontalBar_->setValue(value);
    if (scrollAxis(verticalOffset_, value, row, cellHeight_, rowCount_, height_) && verticalBar_)
        verticalBar_->setValue(value);
}

}  // namespace wdg
