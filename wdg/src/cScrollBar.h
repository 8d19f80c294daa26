// A horizontal or vertical scroll bar: an arrow at each end, a track between them and a thumb
// on the track, holding one value from 0 (start) to 1 (end). Arrow clicks, the step keys and
// thumb drags change the value and tell a target panel; the owner sets the step and the
// thumb length from its content.
#ifndef WDG_CSCROLLBAR_H
#define WDG_CSCROLLBAR_H

#include "cPanel.h"
#include "value_result.h"

namespace wdg {

class cScrollBar : public IScrollBar, public cPanel {
public:
    // Type 3 (both) is refused with an error; such a bar keeps the defaults below and is
    // vertical by the orientation bit.
    cScrollBar(int type, int x, int y, int w, int h);

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    IPanel* getTarget() override;
    void setTarget(IPanel* target) override;
    WDG_VALUE_OVERRIDE(Color, getHoverColor);
    void setHoverColor(Color colour) override;
    int getHoverSchemeColor() override;
    void setHoverSchemeColor(int index) override;
    float getThumbLength() override;
    void setThumbLength(float length) override;
    float getValue() override;
    void setValue(float value) override;
    float getStep() override;
    void setStep(float step) override;
    int getType() override;
    void setType(int type) override;

    void onMouse1Pressed(int x, int y) override;   // presses a hovered arrow, starts a drag on the thumb
    void onMouse1Released(int x, int y) override;  // releases the arrows
    void onMouse1Clicked() override;               // steps by a hovered arrow unless a drag ends
    void onMouseLeft() override;
    void onMouseMoved(int x, int y) override;      // hover, and the drag while button 1 is held
    bool onKeyPressed(int key) override;           // claims the step keys
    bool onKeyReleased(int key) override;          // steps on them

    void update(float frameTime) override;
    void paintBackground() override;
    void paintForeground() override;

    // Moves the value by the step towards the start or the end, with the click and the
    // target's notification; nothing when it is already there or the step is not positive.
    void stepValue(bool towardsEnd);

    float getFirstArrowFade() const { return firstArrowFade_; }
    float getSecondArrowFade() const { return secondArrowFade_; }
    float getThumbFade() const { return thumbFade_; }
    bool isFirstArrowHovered() const { return firstArrowHovered_; }
    bool isSecondArrowHovered() const { return secondArrowHovered_; }
    bool isThumbHovered() const { return thumbHovered_; }
    bool isFirstArrowPressed() const { return firstArrowPressed_; }
    bool isSecondArrowPressed() const { return secondArrowPressed_; }
    bool isDragging() const { return dragStart_ != 0; }

private:
    // The bar's geometry on the screen, from its current position and size.
    struct Geometry {
        bool vertical;
        int ax, ay, w, h;
        int thickness;
        int trackStart;  // along the bar
        int trackLength;
        int thumbPos;    // along the bar
    };
    Geometry geometry();
    bool onFirstArrow(const Geometry& g, int x, int y);
    bool onSecondArrow(const Geometry& g, int x, int y);
    bool onThumb(const Geometry& g, int x, int y);
    // Tells the target of a change the user made, when it is still a live panel.
    void notify(float value);
    void drawThumbVertical(const Geometry& g);
    void drawThumbHorizontal(const Geometry& g);

    float step_ = 1.0f;
    float value_ = 0.0f;
    cPanel* target_ = nullptr;
    Color hoverColor_;
    int32_t hoverSchemeColor_ = SC_NONE;
    float firstArrowFade_ = 0.0f;
    float secondArrowFade_ = 0.0f;
    float thumbFade_ = 0.0f;
    bool firstArrowHovered_ = false;
    bool secondArrowHovered_ = false;
    bool thumbHovered_ = false;
    bool firstArrowPressed_ = false;
    bool secondArrowPressed_ = false;
    float thumbLength_;
    int32_t dragStart_ = 0;       // pointer coordinate along the bar where a drag began; 0 = none
    int32_t dragThumbStart_ = 0;  // thumb position when it began
    int32_t type_;
};

}  // namespace wdg

#endif
