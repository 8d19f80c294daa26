// Read-only text in a field: a translated copy of the host's text, measured with the panel's
// font, optionally wrapped to the box's width, scrolled by up to two scroll bars of its own and
// by the arrow keys, and drawn clipped to the box. Text can be replaced or appended to; with
// scrolling to the end switched on, every change jumps to the end.
#ifndef WDG_CTEXTBOX_H
#define WDG_CTEXTBOX_H

#include <cstddef>

#include "cPanel.h"
#include "value_result.h"

namespace wdg {

class cScrollBar;

class cTextBox : public ITextBox, public cPanel {
public:
    // barFlags: WDG_SB_HORIZONTAL and / or WDG_SB_VERTICAL, the bars the box makes for itself.
    cTextBox(int barFlags, int x, int y, int w, int h);
    ~cTextBox() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    const char* getText() override;
    void setText(const char* text) override;
    WDG_VALUE_OVERRIDE(Color, getTextColor);
    void setTextColor(Color colour) override;
    int getTextSchemeColor() override;
    void setTextSchemeColor(int index) override;
    int getHorizontalAlignment() override;
    void setHorizontalAlignment(int alignment) override;
    int getPadding() override;
    void setPadding(int padding) override;
    bool isWordWrap() override;
    void setWordWrap(bool wordWrap) override;
    IScrollBar* getHorizontalScrollBar() override;
    IScrollBar* getVerticalScrollBar() override;
    void setScrollBarsShown(bool horizontal, bool vertical) override;
    void fitScrollBars(bool horizontal, bool vertical) override;
    void setScrollToEnd(bool horizontal, bool vertical) override;
    void appendText(const char* text) override;
    int getTextHeight() override;
    void scrollToY(int y) override;

    // Sets the step and thumb length of both bars from the size of the text.
    virtual void updateScrollBars();

    void setFont(Font font) override;            // and measures the text again
    void onScrollBarChanged(IScrollBar* bar, float value) override;
    bool onKeyPressed(int key) override;         // claims the arrow keys
    bool onKeyReleased(int key) override;        // scrolls by them; the rest goes to the vertical bar
    void onChildDestroyed(cPanel* child) override;
    void paintBackground() override;
    void paintForeground() override;

    float getScrollX() const { return scrollX_; }
    float getScrollY() const { return scrollY_; }
    float getTextWidth() const { return textWidth_; }
    float getMeasuredTextHeight() const { return textHeight_; }

    // The block size for a text of first + second characters and its terminator; false when
    // it is more than the host allocator can be asked for.
    static bool joinedSize(size_t first, size_t second, int* size);

private:
    void measure();
    // After a change of text: back to the start, then to the end where the flags ask for it.
    void afterTextChange();
    // Replaces the text by a block the caller has filled (or by none).
    void replaceText(char* block);
    // The bar value for an offset within 0..maximum.
    static float barShare(float offset, float maximum);
    int neededHeight() const;
    int neededWidth() const;
    cScrollBar* makeBar(int type, int x, int y, int w, int h);

    char* text_ = nullptr;
    Color textColor_{255, 255, 255, 255};
    int32_t textScheme_ = SC_TEXT;
    int32_t alignment_ = 0;
    int32_t inset_;
    float scrollX_ = 0.0f;
    float scrollY_ = 0.0f;
    cScrollBar* horizontalBar_ = nullptr;
    cScrollBar* verticalBar_ = nullptr;
    float textWidth_ = 0.0f;
    float textHeight_ = 0.0f;
    bool wordWrap_ = false;
    bool scrollToEndHorizontal_ = false;
    bool scrollToEndVertical_ = false;
};

}  // namespace wdg

#endif
