// A label with a square box at its left edge: a click toggles the check state and plays a
// click, the box fills while held and shows the check mark when checked, and the caption
// fades towards a hover colour under the pointer.
#ifndef WDG_CCHECKBOX_H
#define WDG_CCHECKBOX_H

#include "cLabel.h"
#include "value_result.h"

namespace wdg {

class cCheckBox : public ICheckBox, public cLabel {
public:
    cCheckBox(int x, int y, int w, int h);

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    ILabel* getLabel() override;
    bool isHighlighted() override;
    void setHighlighted(bool highlighted) override;
    bool isPressed() override;
    void setPressed(bool pressed) override;
    bool isEnabled() override;
    void setEnabled(bool enabled) override;
    int getChecked() override;
    void setChecked(int checked) override;
    WDG_VALUE_OVERRIDE(Color, getHoverTextColor);
    void setHoverTextColor(Color colour) override;
    eSchemeColor getHoverTextSchemeColor() override;
    void setHoverTextSchemeColor(eSchemeColor index) override;
    // Side of the square box in pixels.
    virtual float getBoxSize();
    virtual void setBoxSize(float size);

    bool acceptsInput() override;    // cPanel::acceptsInput: the enabled flag
    bool consumesClicks() override;  // cPanel::consumesClicks: always
    void onMouseEntered() override;
    void onMouseLeft() override;
    void onMouse1Pressed(int x, int y) override;
    void onMouse1Released(int x, int y) override;
    void onMouse1Clicked() override;  // toggles and plays the click
    bool fireActionSignal(IActionSignal* signal, int event) override;  // with the user value

    void update(float frameTime) override;
    void paintBackground() override;
    void paintForeground() override;

    float getHoverFade() const { return hoverFade_; }

private:
    // The box's edges on the screen: at the left edge, centred vertically.
    struct Box {
        int left, top, right, bottom;
    };
    Box box(int absX, int absY);

    bool highlighted_ = false;
    bool pressed_ = false;
    bool enabled_ = true;
    float hoverFade_ = 0.0f;
    Color hoverTextColor_;
    eSchemeColor hoverTextScheme_ = SC_HOVER;
    int32_t checked_ = 0;
    float boxSize_;
};

}  // namespace wdg

#endif
