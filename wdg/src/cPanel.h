// The rectangle every visible widget is: geometry, colour pairs, alpha and fades, caption bar
// and close button, texture, flags, action signals, and the input state the viewport keeps.
#ifndef WDG_CPANEL_H
#define WDG_CPANEL_H

#include <vector>

#include "cPaintCache.h"
#include "cPtrList.h"
#include "cWidget.h"
#include "value_result.h"
#include "wdg.h"

namespace wdg {

class cViewport;

class cPanel : public IPanel, public cWidget {
public:
    // Show states.
    enum { HIDDEN = 0, SHOWN = 1, FADING_IN = 2, FADING_OUT = 3 };
    // Below this effective alpha a panel draws nothing, its subtree included.
    static constexpr float INVISIBLE_ALPHA = 0.001f;

    cPanel(int flags, int x, int y, int w, int h);
    ~cPanel() override;

    IWidget* getWidget() override;
    int getWidth() override;
    void setWidth(int width) override;
    int getHeight() override;
    void setHeight(int height) override;
    int getX() override;
    void setX(int x) override;
    int getY() override;
    void setY(int y) override;
    int getAbsoluteX() override;
    int getAbsoluteY() override;
    WDG_VALUE_OVERRIDE(Color, getBackgroundColor);
    void setBackgroundColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getForegroundColor);
    void setForegroundColor(Color colour) override;
    int getBackgroundSchemeColor() override;
    void setBackgroundSchemeColor(int index) override;
    int getForegroundSchemeColor() override;
    void setForegroundSchemeColor(int index) override;
    float getEffectiveAlpha() override;
    float getAlpha() override;
    float getFadeSpeed() override;
    void setFadeSpeed(float speed) override;
    bool isShowing() override;
    bool hasFocus() override;
    WDG_VALUE_OVERRIDE(Texture, getTexture);
    void setTexture(Texture texture) override;
    int getFlags() override;
    void setFlags(int flags) override;
    WDG_VALUE_OVERRIDE(Color, getBorderColor);
    void setBorderColor(Color colour) override;
    int getBorderSchemeColor() override;
    void setBorderSchemeColor(int index) override;
    WDG_VALUE_OVERRIDE(Font, getFont);
    void setFont(Font font) override;
    const char* getCaption() override;
    void setCaption(const char* text) override;
    int getCaptionHeight() override;
    void setCaptionHeight(int height) override;
    WDG_VALUE_OVERRIDE(Color, getCaptionColor);
    void setCaptionColor(Color colour) override;
    int getCaptionSchemeColor() override;
    void setCaptionSchemeColor(int index) override;
    bool isTabHighlighted() override;
    void setTabHighlighted(bool highlighted) override;
    WDG_VALUE_OVERRIDE(Color, getTabModeColor);
    void setTabModeColor(Color colour) override;
    int getTabModeSchemeColor() override;
    void setTabModeSchemeColor(int index) override;
    IButton* getCloseButton() override;
    int getUserValue() override;
    void setUserValue(int value) override;
    void fadeIn() override;
    void fadeOut() override;
    bool addActionSignal(IActionSignal* signal) override;
    bool removeActionSignal(IActionSignal* signal) override;
    void setTextureScale(float u, float v) override;
    void setTextureOffset(float u, float v) override;

    // The panel's own operations, answered by the viewport's input dispatch; a plain panel
    // gives the defaults that derived widgets override.
    virtual bool acceptsInput();
    virtual int getShowState();
    virtual bool isTabStop();            // a tab stop with an index
    virtual int getTabIndex();
    virtual bool isHovered();
    virtual bool isMouse1Held();
    virtual bool isMouse2Held();
    virtual bool fireActionSignals(int event);  // in attachment order until one handles it
    virtual bool isShowingInTree();
    virtual bool consumesClicks();
    virtual bool wantsUnfocusedKeys();
    virtual void onMouse1Pressed(int x, int y);
    virtual void onMouse1Released(int x, int y);
    virtual void onMouse2Pressed(int x, int y);
    virtual void onMouse2Released(int x, int y);
    virtual void onMouse1Clicked();
    virtual void onMouse2Clicked();
    virtual void onMouse1DoubleClicked();
    virtual void onMouse2DoubleClicked();
    virtual void onMouseEntered();
    virtual void onMouseLeft();
    virtual bool onEscape();
    virtual void onScrollBarChanged(IScrollBar* scrollBar, float value);
    virtual void onMouseMoved(int x, int y);
    virtual bool onKeyPressed(int key);
    virtual bool onKeyReleased(int key);
    virtual bool onChar(int character);
    virtual bool fireActionSignal(IActionSignal* signal, int event);
    virtual void onFocusGained();
    virtual void onFocusLost();
    // A widget this panel made for itself (its close button, a scroll bar) is being destroyed:
    // forget it. Called once, wherever the host has moved that widget since.
    virtual void onChildDestroyed(cPanel* child);
    // Tells the panel that made this widget for itself that it is going; no further calls.
    void leaveOwner();

    // cWidget overrides.
    void setVisible(bool visible) override;
    void paintForeground() override;
    void paintBackground() override;
    void update(float frameTime) override;
    bool isInteractive() override;
    // cWidget::isVisibleInTree's answer, kept like the others.
    bool visibleInTree() { return (tree_.epoch == treeEpoch() ? tree_ : treeState()).visibleInTree; }

    // Used by the input dispatch.
    void clearHover();
    void gainFocus();
    void loseFocus();
    void setHovered(bool hovered)
    {
        if (hovered_ != hovered)
            inputChanged();
        hovered_ = hovered;
    }
    void setMouse1Held(bool held) { mouse1Held_ = held; }
    void setMouse2Held(bool held) { mouse2Held_ = held; }

    cPanel* asPanel() override { return this; }
    // Whether a pointer move to (x, y) would reach this panel only to change nothing: it
    // takes input, the point is outside it, it is neither hovered nor tab-highlighted, and it
    // does not follow the pointer outside itself. The same answers as the dispatch's calls
    // give, read without them (no panel overrides what they read).
    bool ignoresPointerMoveTo(int x, int y)
    {
        PointerBox box;
        return pointerBox(box) && box.passes(x, y);
    }
    // The panel's box on the screen, and whether a pointer move outside it passes the panel
    // by (only while the tree stays as it is: any change of it may change the answer).
    struct PointerBox {
        int32_t left, top, right, bottom;
        bool passable;
        bool passes(int x, int y) const
        {
            return passable && !(left <= x && x <= right && top <= y && y <= bottom);
        }
    };
    bool pointerBox(PointerBox& box)
    {
        const TreeState& tree = tree_.epoch == treeEpoch() ? tree_ : treeState();
        box.left = tree.absoluteX;
        box.top = tree.absoluteY;
        box.right = tree.absoluteX + width_;
        box.bottom = tree.absoluteY + height_;
        box.passable = tree.interactive && !hovered_ && !tabHighlighted_ && !(flags_ & WDG_PANEL_TRACK_MOUSE);
        return box.passable;
    }
    // The parent as a panel, or null when it is the viewport or no toolkit panel.
    cPanel* parentPanel() { return parentWidget_ ? parentWidget_->asPanel() : nullptr; }
    // The panel was destroyed during an event and is deleted once the event is done; until
    // then it takes no input and fires no more signals.
    void markDestroyPending()
    {
        destroyPending_ = true;
        treeChanged();
    }
    // This panel or one of its ancestors awaits deletion.
    bool isDestroyPendingInTree();

protected:
    // Sets the drawing colour from a colour pair and an alpha.
    static void setPairColor(Color fallback, int scheme, float alpha);
    // The caption text of the frame and outline passes, measured in a box of boxWidth.
    void drawCaptionText(int x0, int y0, int boxWidth, float alpha);
    // The tab-mode outline around the panel's box from (absX, absY), when it takes input, tab
    // mode is shown and the tab cursor stands on this panel.
    void paintTabCursorOutline(int absX, int absY, float alpha);
    // Moves a row's or cell's hover fade by delta towards 1 while hovered, else towards 0,
    // stopping at the end it moves to.
    static void stepItemFade(float& fade, bool hovered, float delta);
    // Steps the hover fades of a list's rows or a grid's cells. Every item but the hovered
    // one whose fade is not above 0 keeps its fade, so only the items in `fading` (those
    // above 0) and the hovered one are stepped, whatever the item count; their order does
    // not matter. A fade that moves marks the painting dirty.
    template <class Item>
    static void stepItemFades(std::vector<Item*>& fading, Item* hovered, float delta);

private:
    // The answers worked out from the line of ancestors, as of tree epoch `epoch`. Next to
    // the size, which a pointer move reads with them.
    struct TreeState {
        uint64_t epoch = 0;
        int32_t absoluteX;
        int32_t absoluteY;
        float effectiveAlpha;
        bool showingInTree;
        bool interactive;
        bool visibleInTree;
    };
    TreeState tree_;

protected:
    int32_t width_;
    int32_t height_;
    int32_t x_;
    int32_t y_;
    Color background_;
    Color foreground_{255, 255, 255, 255};
    int32_t backgroundScheme_ = SC_NONE;
    int32_t foregroundScheme_ = SC_FOREGROUND;
    float alpha_ = 1.0f;
    float fadeSpeed_ = 1.0f;
    Texture texture_;
    cPtrList signals_;
    int32_t showState_ = SHOWN;
    bool hovered_ = false;
    int32_t tabIndex_ = -1;
    bool tabStop_ = false;
    bool mouse1Held_ = false;
    bool mouse2Held_ = false;
    float textureScaleU_ = 1.0f, textureScaleV_ = 1.0f;
    float textureOffsetU_ = 0.0f, textureOffsetV_ = 0.0f;
    bool textureTransformed_ = false;
    Color border_{255, 255, 255, 255};
    int32_t borderScheme_ = SC_BORDER;
    int32_t flags_ = 0;
    int32_t captionHeight_;
    char* caption_ = nullptr;
    Font font_;
    Color captionColor_{255, 255, 255, 255};
    int32_t captionScheme_ = SC_CAPTION;
    bool tabHighlighted_ = false;
    bool hasFocus_ = false;
    Color tabModeColor_{255, 255, 255, 128};
    int32_t tabModeScheme_ = SC_TABMODE;
    IButton* closeButton_ = nullptr;
    int32_t userValue_ = 0;

    // The viewport this panel is registered with, and the panel that made it for itself (null
    // for widgets the host made).
    cViewport* viewport_;
    cPanel* owner_ = nullptr;
    // Makes a widget this panel made for itself (its close button, scroll bars) its child, which
    // reports to it when destroyed. False when there is no memory for that: the widget is then
    // destroyed, and onChildDestroyed has told this panel so.
    bool adopt(cPanel* made);

private:
    // The kept answers, worked out again first when the tree has changed since.
    const TreeState& treeState();
    // Each answer worked out from the parent's, as the getters define them.
    int computeAbsoluteX();
    int computeAbsoluteY();
    float computeEffectiveAlpha();
    bool computeShowingInTree();
    bool computeInteractive();
    bool computeVisibleInTree();

    void updateTextureTransformed();
    cPanel* closePanel_ = nullptr;  // closeButton_ as a panel, compared by address only
    // The widgets this panel made for itself and that still report to it. They may outlive it
    // (the host can move them elsewhere); they are told when it goes.
    cPtrList owned_;

    bool destroyPending_ = false;
};

template <class Item>
void cPanel::stepItemFades(std::vector<Item*>& fading, Item* hovered, float delta)
{
    bool hoveredFading = hovered && hovered->fade > 0.0f;
    for (size_t i = 0; i < fading.size();) {
        Item* item = fading[i];
        {
            PaintWatch<float> watch(item->fade);
            stepItemFade(item->fade, item == hovered, delta);
        }
        if (item->fade > 0.0f) {
            ++i;
        } else {
            fading[i] = fading.back();
            fading.pop_back();
        }
    }
    if (hovered && !hoveredFading) {
        PaintWatch<float> watch(hovered->fade);
        stepItemFade(hovered->fade, true, delta);
        if (hovered->fade > 0.0f)
            fading.push_back(hovered);
    }
}

// The colour a colour pair draws with: the current scheme's colour for a non-zero index,
// else the fallback.
Color resolveColor(Color fallback, int scheme);

}  // namespace wdg

#endif
