// A list box whose rows can each carry a host image, drawn at a fixed offset from the row's
// left edge and centred in the row, optionally framed or outlined in a colour that follows the
// row's selection and hover fade. The image counts in the row's width for the layout; the row
// text is laid out as in a plain list box.
#ifndef WDG_CIMAGELISTBOX_H
#define WDG_CIMAGELISTBOX_H

#include "cListBox.h"
#include "value_result.h"

namespace wdg {

// The record a row's data pointer holds once the row has an image: one host block (tag 16).
struct ListItemImage {
    Texture image;  // the host's handle (0xFFFF: none) with blend mode 1
    int32_t width;  // drawn size in pixels
    int32_t height;
};
static_assert(offsetof(ListItemImage, image) == 0 && offsetof(ListItemImage, width) == 8 &&
              offsetof(ListItemImage, height) == 12 && sizeof(ListItemImage) == 16);

// Image border styles; any other value draws the outline.
enum { IMAGE_BORDER_NONE = 0, IMAGE_BORDER_FRAME = 1 };

class cImageListBox : public IImageListBox, public cListBox {
public:
    cImageListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h);
    // The list box's destructor releases the image records with the rows.
    ~cImageListBox() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    IListBox* getListBox() override;
    int getImageBorderStyle() override;
    void setImageBorderStyle(int style) override;
    int getImageOffset() override;
    void setImageOffset(int offset) override;
    WDG_VALUE_OVERRIDE(Color, getImageBorderColor);
    void setImageBorderColor(Color colour) override;
    eSchemeColor getImageBorderSchemeColor() override;
    void setImageBorderSchemeColor(eSchemeColor index) override;
    void setItemImage(const char* text, unsigned short handle, int w, int h) override;
    void setItemImage(const char* text, const char* textureName, int w, int h) override;
    void setItemImage(int index, unsigned short handle, int w, int h) override;
    void setItemImage(int index, const char* textureName, int w, int h) override;
    void removeItemImage(const char* text) override;
    void removeItemImage(int index) override;

    void paintItem(ListItem* item, int x, int y, float alpha) override;  // the image, then the text
    void updateLayout() override;                                 // counts the images' widths

protected:
    int horizontalNeed() override;  // counts the images' widths
    void noteRowAdded(const ListItem* item) override;
    void noteRowRemoved(const ListItem* item) override;
    void noteRowsChanged() override;

private:
    // Gives the row an image record (made on first use) holding handle and size.
    void attachImage(ListItem* item, unsigned short handle, int w, int h);
    void detachImage(ListItem* item);
    // The widest row, each as its truncated text width plus padding and image width when it
    // has an image; 0 for an empty list.
    int widestImageRow();
    // One row's width as widestImageRow counts it.
    int imageRowWidth(const ListItem* item) const;
    // widestImage_, forgotten first when the padding has changed since it was counted.
    WidestRow& imageWidths();

    // The widest image row, kept like the list's widest text row, for the padding it was
    // counted with.
    WidestRow widestImage_;
    int32_t widestImagePadding_ = 0;

    int32_t imageBorderStyle_ = IMAGE_BORDER_NONE;
    Color imageBorderColor_{255, 255, 255, 255};
    eSchemeColor imageBorderScheme_ = SC_BORDER;
    int32_t imageOffset_;
};

}  // namespace wdg

#endif
