/*
 * Extends the plain list box with an optional picture per row, kept as a record in the row's data
 * pointer. Besides the base's widest text row it keeps a running widest width with images, which
 * feeds contentWidth_ and the horizontal bar. Attaching or detaching takes the row's old width out
 * of that count before the record changes and puts the new one in afterwards, while a change to
 * the whole list drops the count until its next use. Painting draws the picture and its border
 * first and leaves the text to the base class.
 */
#include "cImageListBox.h"
#include "cPaintCache.h"

#include "cScrollBar.h"
#include "draw.h"
#include "host.h"
#include "metrics.h"

namespace wdg {

// The host colour code images are tinted with.
enum { IMAGE_COLOR_CODE = 55 };

// While the cListBox constructor and destructor run, their calls to updateLayout and
// noteRowsChanged reach the base versions, because the members of this class do not exist at that
// time.
cImageListBox::cImageListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
    : cListBox(rowHeight, scrollFlags, x, y, w, h), imageOffset_(static_cast<int>(sx(8)))
{
}

cImageListBox::~cImageListBox() = default;

IWidget* cImageListBox::getWidget() { return cListBox::getWidget(); }
IPanel* cImageListBox::getPanel() { return this; }
IListBox* cImageListBox::getListBox() { return this; }
int cImageListBox::getImageBorderStyle() { return imageBorderStyle_; }
void cImageListBox::setImageBorderStyle(int style) { markPaintDirty(); imageBorderStyle_ = style; }
int cImageListBox::getImageOffset() { return imageOffset_; }
void cImageListBox::setImageOffset(int offset) { markPaintDirty(); imageOffset_ = offset; }
Color cImageListBox::getImageBorderColor() { return imageBorderColor_; }
void cImageListBox::setImageBorderColor(Color colour) { markPaintDirty(); imageBorderColor_ = colour; }
eSchemeColor cImageListBox::getImageBorderSchemeColor() { return imageBorderScheme_; }
void cImageListBox::setImageBorderSchemeColor(eSchemeColor index) { markPaintDirty(); imageBorderScheme_ = index; }

void cImageListBox::attachImage(ListItem* item, unsigned short handle, int w, int h)
{
    // The record is made once and reused by later calls, so replacing a picture allocates nothing.
    // If the host refuses the block, the row stays as it was, since neither the count nor
    // item->data has been touched yet.
    auto* record = static_cast<ListItemImage*>(item->data);
    if (!record) {
        record = static_cast<ListItemImage*>(g_host.Mem_AllocTagged(sizeof(ListItemImage), TAG_WIDGET, 0, 0));
        if (!record)
            return;
        record->width = 0;
    }
    // item->data still describes the old state here, so this takes out the width the row was
    // counted with. A text 100 pixels wide without an image leaves as 100; with padding 8 and an
    // image 32 wide it comes back below as 140.
    imageWidths().remove(imageRowWidth(item));
    item->data = record;
    record->image.handle = handle;
    record->image.blendMode = RE_BLENDMODE_DEFAULT;
    record->width = w;
    record->height = h;
    imageWidths().add(imageRowWidth(item));
}

void cImageListBox::detachImage(ListItem* item)
{
    // A null item is a failed lookup in removeItemImage; null data is a row without an image.
    if (!item || !item->data)
        return;
    imageWidths().remove(imageRowWidth(item));
    g_host.Mem_FreeBlock(item->data);
    // Clearing the pointer makes the width added below count the text alone, and keeps releaseItem
    // from freeing the block a second time.
    item->data = nullptr;
    imageWidths().add(imageRowWidth(item));
}

int cImageListBox::imageRowWidth(const ListItem* item) const
{
    // Adding and removing a row must give the same integer, so both go through this function. The
    // result changes with the text width, the record and the padding, and a change of any of them
    // has to be matched in the count.
    int width = truncPixel(item->width);
    if (auto* record = static_cast<const ListItemImage*>(item->data))
        width += padding_ + record->width;
    return width;
}

void cImageListBox::noteRowAdded(const ListItem* item)
{
    cListBox::noteRowAdded(item);
    imageWidths().add(imageRowWidth(item));
}

// The row and its record must still be alive here, because the width is computed from them;
// removeItem releases them only afterwards.
void cImageListBox::noteRowRemoved(const ListItem* item)
{
    cListBox::noteRowRemoved(item);
    imageWidths().remove(imageRowWidth(item));
}

void cImageListBox::noteRowsChanged()
{
    cListBox::noteRowsChanged();
    widestImage_.reset();
    widestImage_.known = items_.count() == 0;
}

// An image by name; no name is no image (the host is not asked).
static unsigned short loadImage(const char* textureName)
{
    return textureName ? g_host.R_LoadImage(textureName, 0) : static_cast<unsigned short>(Texture::NONE);
}

// The four setters find the row by text or by index and change no row when there is none. The
// versions taking a texture name load the image only after the row has been found.
void cImageListBox::setItemImage(const char* text, unsigned short handle, int w, int h)
{
    markPaintDirty();
    if (ListItem* item = findItem(text))
        attachImage(item, handle, w, h);
}

void cImageListBox::setItemImage(const char* text, const char* textureName, int w, int h)
{
    markPaintDirty();
    if (ListItem* item = findItem(text))
        attachImage(item, loadImage(textureName), w, h);
}

void cImageListBox::setItemImage(int index, unsigned short handle, int w, int h)
{
    markPaintDirty();
    if (ListItem* item = getItem(index))
        attachImage(item, handle, w, h);
}

void cImageListBox::setItemImage(int index, const char* textureName, int w, int h)
{
    markPaintDirty();
    if (ListItem* item = getItem(index))
        attachImage(item, loadImage(textureName), w, h);
}

void cImageListBox::removeItemImage(const char* text)
{
    markPaintDirty();
    detachImage(findItem(text));
}

void cImageListBox::removeItemImage(int index)
{
    markPaintDirty();
    detachImage(getItem(index));
}

WidestRow& cImageListBox::imageWidths()
{
    // The padding counts in every row with an image: a new one makes every width new.
    if (widestImagePadding_ != padding_) {
        // The old count is dropped before the caller adds or removes anything, so widths of two
        // paddings do not mix. Going from padding 8 to 10 turns a row of 100 plus 32 from 140 into
        // 142.
        widestImage_.known = false;
        widestImagePadding_ = padding_;
    }
    return widestImage_;
}

int cImageListBox::widestImageRow()
{
    WidestRow& widths = imageWidths();
    if (!widths.known) {
        widths.reset();
        for (int i = 0; i < items_.count(); ++i)
            widths.add(imageRowWidth(getItem(i)));
    }
    return widths.widest;
}

int cImageListBox::horizontalNeed()
{
    return widestImageRow() + 2 * padding_;
}

void cImageListBox::updateLayout()
{
    // The vertical bar is the list box's; the horizontal one is laid out again for the widths
    // with images.
    cListBox::updateLayout();
    // The base call has just set this to the widest text alone. Scrolling and the text box in
    // cListBox read contentWidth_, so it has to be replaced with the width that includes images.
    contentWidth_ = widestImageRow();
    if (!horizontalBar_)
        return;
    layoutHorizontalBar(contentWidth_ + 2 * padding_);
}

void cImageListBox::paintItem(ListItem* item, int x, int y, float alpha)
{
    auto* record = static_cast<ListItemImage*>(item->data);
    // A record without an image handle draws neither picture nor border, though its width still
    // counts in the layout.
    if (record && record->image.handle != Texture::NONE) {
        // Centres the image in the row: height 32 in a row of 40 starting at y 100 begins at 104.
        float imageY = (rowHeight_ - static_cast<float>(record->height)) * 0.5f + static_cast<float>(y);
        // horizontalOffset_ is left out, so the picture stays in place while the text scrolls
        // sideways.
        int left = x + imageOffset_;
        g_host.R_SetColorCode(IMAGE_COLOR_CODE, alpha);
        drawImage(static_cast<float>(left), imageY, static_cast<float>(record->width),
                  static_cast<float>(record->height), record->image.handle);
        if (imageBorderStyle_ != IMAGE_BORDER_NONE) {
            // The selected row takes the plain border colour; other rows blend between it and the
            // hover colour by the row's fade.
            if (item->index == selectedIndex_)
                setPairColor(imageBorderColor_, imageBorderScheme_, alpha);
            else
                setDrawColorLerp(resolveColor(hoverColor_, hoverScheme_),
                                 resolveColor(imageBorderColor_, imageBorderScheme_), item->fade, alpha);
            int right = left + record->width;
            int top = truncPixel(imageY);
            int bottom = truncPixel(imageY + static_cast<float>(record->height));
            if (imageBorderStyle_ == IMAGE_BORDER_FRAME)
                drawFrame(left, top, right, bottom);
            else
                drawOutline(left, top, right, bottom);
        }
    }
    cListBox::paintItem(item, x, y, alpha);
}

}  // namespace wdg
