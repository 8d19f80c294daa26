// The toolkit's grid: a panel divided into cells of one size, in which the host places named
// items by row and column. Items carry a text and an image and can be marked; the pointer or
// the arrow keys move a fading hover over them, a click or Enter selects the hovered one. The
// grid scrolls in pixels with up to two scroll bars outside its rectangle, right and below.
#ifndef WDG_CGRID_H
#define WDG_CGRID_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cPanel.h"
#include "value_result.h"

namespace wdg {

class cScrollBar;

// One item of a grid: a zero-filled host block owned by the grid, with its two texts.
struct GridItem {
    int32_t index;        // the item count when it was added; never changes
    int32_t row;
    int32_t column;
    char* name;           // copy of the name given to addItem
    char* text;           // copy of the text shown in the cell, or null
    int32_t textLength;   // printable characters of the text; 0 without one
    Texture image;        // handle Texture::NONE for no image
    int32_t imageWidth;   // size at which the image is drawn
    int32_t imageHeight;
    float fade;           // hover fade, 0..1
    bool marked;
    int32_t value;        // the value given to addItem; kept for the host
};
static_assert(sizeof(GridItem) == 52);
static_assert(offsetof(GridItem, row) == 4 && offsetof(GridItem, column) == 8 && offsetof(GridItem, name) == 12 &&
              offsetof(GridItem, text) == 16 && offsetof(GridItem, textLength) == 20 &&
              offsetof(GridItem, image) == 24 && offsetof(GridItem, imageWidth) == 32 &&
              offsetof(GridItem, imageHeight) == 36 && offsetof(GridItem, fade) == 40 &&
              offsetof(GridItem, marked) == 44 && offsetof(GridItem, value) == 48);

class cGrid : public IGrid, public cPanel {
public:
    // scrollFlags: WDG_SB_HORIZONTAL and WDG_SB_VERTICAL ask for the bars, which are shown at once.
    cGrid(int scrollFlags, int x, int y, int w, int h);
    // Releases every item; the bars go with the children.
    ~cGrid() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    int getSelectedIndex() override;
    void setSelectedIndex(int index) override;
    float getCellWidth() override;
    void setCellWidth(float width) override;
    float getCellHeight() override;
    void setCellHeight(float height) override;
    bool isSelectable() override;
    void setSelectable(bool selectable) override;
    WDG_VALUE_OVERRIDE(Color, getTextColor);
    void setTextColor(Color colour) override;
    int getTextSchemeColor() override;
    void setTextSchemeColor(int index) override;
    WDG_VALUE_OVERRIDE(Color, getHoverColor);
    void setHoverColor(Color colour) override;
    int getHoverSchemeColor() override;
    void setHoverSchemeColor(int index) override;
    WDG_VALUE_OVERRIDE(Color, getHoverTextColor);
    void setHoverTextColor(Color colour) override;
    int getHoverTextSchemeColor() override;
    void setHoverTextSchemeColor(int index) override;
    WDG_VALUE_OVERRIDE(Color, getMarkedColor);
    void setMarkedColor(Color colour) override;
    int getMarkedSchemeColor() override;
    void setMarkedSchemeColor(int index) override;
    WDG_VALUE_OVERRIDE(Color, getMarkedTextColor);
    void setMarkedTextColor(Color colour) override;
    int getMarkedTextSchemeColor() override;
    void setMarkedTextSchemeColor(int index) override;
    int getHorizontalAlignment() override;
    void setHorizontalAlignment(int alignment) override;
    int getVerticalAlignment() override;
    void setVerticalAlignment(int alignment) override;
    int getPadding() override;
    void setPadding(int padding) override;
    IScrollBar* getHorizontalScrollBar() override;
    IScrollBar* getVerticalScrollBar() override;
    int getItemCount() override;
    void clear() override;
    void addItem(const char* name, int row, int column, int value) override;
    void addItem(const char* name, int row, int column) override;
    const char* getItemName(int row, int column) override;
    const char* getItemName(int index) override;
    void setItemMarked(int index, bool marked) override;
    void setItemMarked(int row, int column, bool marked) override;
    void setItemImage(int row, int column, const char* textureName, int w, int h) override;
    void removeItemImage(int row, int column) override;
    void setItemText(int row, int column, const char* text) override;
    void clearItemText(int row, int column) override;
    void setScrollBarsShown(bool horizontal, bool vertical) override;
    void fitScrollBars(bool horizontal, bool vertical) override;

    // Row and column counts from the items, and the bars' step and thumb length from them.
    virtual void updateLayout();

    // The first item in insertion order at the cell, or null.
    GridItem* findItem(int row, int column);
    // The item with the index, or null outside 0..count-1.
    GridItem* getItem(int index) const;

    // One item's cell fill and image, and one item's text, with the cell's top-left corner.
    void paintItemBackground(GridItem* item, int x, int y, float alpha);
    void paintItem(GridItem* item, int x, int y, float alpha);
    // Moves each offset by at most one cell toward the cell and sets the bars to match.
    void scrollToItem(int row, int column);

    bool consumesClicks() override;                 // cPanel::consumesClicks: always
    void onMouse1Clicked() override;                // selects the hovered item
    void onMouseLeft() override;
    void onScrollBarChanged(IScrollBar* bar, float value) override;  // a bar value to an offset
    void onMouseMoved(int x, int y) override;       // the hover hit test
    bool onKeyPressed(int key) override;
    bool onKeyReleased(int key) override;           // the arrow keys and Enter act here
    bool fireActionSignal(IActionSignal* signal, int event) override;  // with the selected index
    void onChildDestroyed(cPanel* child) override;  // forgets a bar the host destroyed

    void update(float frameTime) override;          // layout, item hover fades, then the panel's own
    void paintBackground() override;
    void paintForeground() override;

    int getHoveredIndex() const { return hoveredIndex_; }
    float getHorizontalOffset() const { return horizontalOffset_; }
    float getVerticalOffset() const { return verticalOffset_; }
    int getRowCount() const { return rowCount_; }
    int getColumnCount() const { return columnCount_; }
    bool isLayoutDirty() const { return layoutDirty_; }

private:
    // The cells the offsets and the panel's size show along one axis.
    struct Axis {
        int32_t first;  // first row or column shown
        int32_t count;  // at most this many are shown
        float start;    // screen position of the first one's edge
    };
    static bool windowAxis(float offset, float cell, int origin, int extent, Axis& axis);
    // Visits the cells of the window row by row, left to right: visit(item or null, x, y) with
    // the cell's top-left corner, stopping when it returns true. wholePixels steps in whole
    // pixels from truncated starts; otherwise the positions stay in floating point.
    template <class Visit>
    void walkWindow(bool wholePixels, Visit visit);
    // The item the arrow key reaches from the hovered one, or null.
    GridItem* scan(int key);
    // Frees an item's texts and its record (it must be out of the list already).
    void releaseItem(GridItem* item);
    // The key of a cell in cells_.
    static uint64_t cellKey(int row, int column)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32 | static_cast<uint32_t>(column);
    }

    int32_t selectedIndex_ = -1;
    int32_t hoveredIndex_ = -1;
    float cellWidth_;
    float cellHeight_;
    bool layoutDirty_ = true;
    cScrollBar* horizontalBar_ = nullptr;
    cScrollBar* verticalBar_ = nullptr;
    float horizontalOffset_ = 0.0f;
    float verticalOffset_ = 0.0f;
    int32_t columnCount_ = 1;
    int32_t rowCount_ = 1;
    cPtrList items_;
    bool selectable_ = true;
    Color hoverColor_{255, 255, 0, 255};
    int32_t hoverScheme_ = SC_HOVER;
    Color markedColor_{100, 255, 100, 255};
    int32_t markedScheme_ = SC_ACTIVE;
    Color textColor_{255, 255, 255, 255};
    int32_t textScheme_ = SC_TEXT;
    Color hoverTextColor_{255, 255, 0, 255};
    int32_t hoverTextScheme_ = SC_HOVER;
    Color markedTextColor_{100, 255, 100, 255};
    int32_t markedTextScheme_ = SC_ACTIVE;
    int32_t horizontalAlignment_ = 0;
    int32_t verticalAlignment_ = 1;
    int32_t padding_;

    // The item of every occupied cell (a cell holds at most one), so that a look-up by row
    // and column costs the same however many items the grid holds.
    struct CellHash {
        size_t operator()(uint64_t key) const
        {
            // Both halves matter: a plain truncation would keep only the column.
            key ^= key >> 29;
            key *= 0xBF58476D1CE4E5B9ull;
            key ^= key >> 32;
            return static_cast<size_t>(key);
        }
    };
    std::unordered_map<uint64_t, GridItem*, CellHash> cells_;
    // The largest row and column of any item, at least 0: the layout's counts without a walk.
    int64_t lastRow_ = 0;
    int64_t lastColumn_ = 0;
    // The items whose hover fade is above 0: only they and the hovered item change in an
    // update.
    std::vector<GridItem*> fading_;
};

}  // namespace wdg

#endif
