// The toolkit's list widget: one column of text rows of a fixed height that the host adds by
// text and value. The pointer or the arrow keys move a fading hover over the rows, a click or
// Enter selects the hovered row, the host can mark rows, and the list scrolls by rows and by
// pixels with up to two scroll bars inside the rectangle it was given. The image, key-binding
// and settings lists derive from it and replace its row painting and layout.
#ifndef WDG_CLISTBOX_H
#define WDG_CLISTBOX_H

#include <cmath>
#include <vector>

#include "cPanel.h"
#include "metrics.h"
#include "value_result.h"

namespace wdg {

class cScrollBar;

// The widest of a set of row widths, kept as widths come and go: a wider one replaces it, and
// only when the last row of that width goes (or every width may have changed) is it unknown,
// to be found again by one walk over the rows.
struct WidestRow {
    int32_t widest = 0;
    int32_t rows = 0;  // rows of that width
    bool known = true;

    void add(int width)
    {
        if (width > widest) {
            widest = width;
            rows = 1;
        } else if (width == widest) {
            ++rows;
        }
    }
    void remove(int width)
    {
        if (known && width == widest && --rows <= 0)
            known = false;
    }
    void reset()
    {
        widest = 0;
        rows = 0;
        known = true;
    }
};

class cListBox : public IListBox, public cPanel {
public:
    // scrollFlags: WDG_SB_HORIZONTAL and WDG_SB_VERTICAL ask for the bars, which are shown at once.
    cListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h);
    // Releases every row; the bars go with the children.
    ~cListBox() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    float getRowHeight() override;
    void setRowHeight(float height) override;
    int getSelectedIndex() override;
    void setSelectedIndex(int index) override;
    WDG_VALUE_OVERRIDE(Color, getTextColor);
    void setTextColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getHoverColor);
    void setHoverColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getMarkedColor);
    void setMarkedColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getMarkedSelectedColor);
    void setMarkedSelectedColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getHoverTextColor);
    void setHoverTextColor(Color colour) override;
    eSchemeColor getTextSchemeColor() override;
    void setTextSchemeColor(eSchemeColor index) override;
    eSchemeColor getHoverSchemeColor() override;
    void setHoverSchemeColor(eSchemeColor index) override;
    eSchemeColor getMarkedSchemeColor() override;
    void setMarkedSchemeColor(eSchemeColor index) override;
    eSchemeColor getMarkedSelectedSchemeColor() override;
    void setMarkedSelectedSchemeColor(eSchemeColor index) override;
    eSchemeColor getHoverTextSchemeColor() override;
    void setHoverTextSchemeColor(eSchemeColor index) override;
    int getHorizontalAlignment() override;
    void setHorizontalAlignment(int alignment) override;
    int getPadding() override;
    void setPadding(int padding) override;
    bool isSelectable() override;
    void setSelectable(bool selectable) override;
    IScrollBar* getHorizontalScrollBar() override;
    IScrollBar* getVerticalScrollBar() override;
    int getItemCount() override;
    void clear() override;
    void addItem(const char* text, int value) override;
    void addItem(const char* text) override;
    void removeItem(int index) override;
    void removeItem(const char* text) override;  // through removeItem(int) when a row matches
    int getItemValue(int index) override;
    int getItemValue(const char* text) override;
    void setItemMarked(int index, bool marked) override;
    void setItemMarked(const char* text, bool marked) override;
    void setScrollBarsShown(bool horizontal, bool vertical) override;
    void fitScrollBars(bool horizontal, bool vertical) override;

    // Draws one row's text; x is the row's left edge and y its top on the screen.
    virtual void paintItem(ListItem* item, int x, int y, float alpha);
    // Draws one row's fill.
    virtual void paintItemBackground(ListItem* item, int x, int y, float alpha);
    // Recomputes the content width and the bars' step and thumb length.
    virtual void updateLayout();

    // The first row whose key text equals text byte for byte, or null (also for a null text).
    ListItem* findItem(const char* text);
    // The row at the index, or null outside 0..count-1.
    ListItem* getItem(int index) const;

    void setFont(Font font) override;            // IPanel::setFont: measures every row again
    bool consumesClicks() override;              // cPanel::consumesClicks: always
    void onMouse1Clicked() override;             // selects the hovered row, else deselects
    void onMouseEntered() override;              // hovers the first visible row
    void onMouseLeft() override;
    void onScrollBarChanged(IScrollBar* bar, float value) override;  // a bar value to an offset
    void onMouseMoved(int x, int y) override;    // the hover hit test
    bool onKeyPressed(int key) override;
    bool onKeyReleased(int key) override;        // up, down, left, right and Enter act here
    bool fireActionSignal(IActionSignal* signal, int event) override;  // with the selected index
    void onChildDestroyed(cPanel* child) override;  // forgets a bar the host destroyed

    void update(float frameTime) override;       // row hover fades, then the panel's own
    void paintBackground() override;
    void paintForeground() override;

    int getHoveredIndex() const { return hoveredIndex_; }
    float getHorizontalOffset() const { return horizontalOffset_; }
    float getVerticalOffset() const { return verticalOffset_; }
    int getContentWidth() const { return contentWidth_; }

protected:
    // The visible rows from the first one the vertical offset shows, down to the first row
    // below the bottom edge: visit(item, rowTop) for each, stopping early when it returns
    // true. Returns the top of the row after the last one visited.
    template <class Visit>
    int walkVisibleRows(Visit visit);
    // Sets the row's width and height from the panel's font.
    void measureItem(ListItem* item);
    // Frees a row's data block, texts and record (it must be out of the list already).
    void releaseItem(ListItem* item);
    // The widest row width, truncated; 0 for an empty list. Kept as rows come and go, and
    // found again only when the last row of that width leaves or the rows are measured anew.
    int widestRow();
    // Sets the horizontal bar's step and thumb for a content need pixels wide (the bar must
    // exist).
    void layoutHorizontalBar(int need);
    // The width fitScrollBars holds against the panel's for the horizontal bar: the widest row
    // and the padding on both sides.
    virtual int horizontalNeed();
    // Sets the vertical bar to the vertical offset.
    void syncVerticalBar();
    // A row joined the list or is about to leave it (still whole); the rows were measured
    // anew or all removed. Derived lists that keep widths of their own follow them here.
    virtual void noteRowAdded(const ListItem* item);
    virtual void noteRowRemoved(const ListItem* item);
    virtual void noteRowsChanged();

    float rowHeight_;
    int32_t selectedIndex_ = -1;
    int32_t hoveredIndex_ = -1;
    cPtrList items_;
    Color textColor_{255, 255, 255, 255};
    Color hoverColor_{255, 255, 0, 255};
    Color markedColor_{100, 255, 100, 255};
    Color markedSelectedColor_{100, 255, 100, 255};
    Color hoverTextColor_{0, 0, 0, 0};
    eSchemeColor textScheme_ = SC_TEXT;
    eSchemeColor hoverScheme_ = SC_HOVER;
    eSchemeColor markedScheme_ = SC_ACTIVE;
    eSchemeColor markedSelectedScheme_ = SC_ACTIVE;
    eSchemeColor hoverTextScheme_ = SC_HOVER;
    int32_t horizontalAlignment_ = 2;
    float horizontalOffset_ = 0.0f;
    float verticalOffset_ = 0.0f;
    cScrollBar* horizontalBar_ = nullptr;
    cScrollBar* verticalBar_ = nullptr;
    int32_t padding_;
    int32_t contentWidth_ = 0;
    bool selectable_ = true;

private:
    // The widest truncated text width of the rows.
    WidestRow widest_;
    // The rows whose hover fade is above 0: only they and the hovered row change in an update,
    // so a frame costs the same however many rows the list holds.
    std::vector<ListItem*> fading_;
};

template <class Visit>
int cListBox::walkVisibleRows(Visit visit)
{
    int absY = getAbsoluteY();
    int bottom = absY + height_;
    // A row height that is not positive shows every row from the first at the top.
    bool positive = rowHeight_ > 0.0f;
    float q = positive ? verticalOffset_ / rowHeight_ : 0.0f;
    int first = truncPixel(std::floor(q));
    int rowTop = positive ? truncPixel(static_cast<float>(absY) - (q - static_cast<float>(first)) * rowHeight_)
                          : absY;
    for (int i = first < 0 ? 0 : first; i < items_.count(); ++i) {
        if (visit(static_cast<ListItem*>(items_.get(i)), rowTop))
            break;
        rowTop = truncPixel(static_cast<float>(rowTop) + rowHeight_);
        if (rowTop > bottom)
            break;
    }
    return rowTop;
}

}  // namespace wdg

#endif
