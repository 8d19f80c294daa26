// A clickable label: a face, a hover image and text colour that fade in under the pointer,
// click sounds, and a keypad mode in which it answers its own keys and plays tones.
#ifndef WDG_CBUTTON_H
#define WDG_CBUTTON_H

#include "cLabel.h"
#include "value_result.h"

namespace wdg {

class cButton : public IButton, public cLabel {
public:
    cButton(int x, int y, int w, int h);

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    ILabel* getLabel() override;
    WDG_VALUE_OVERRIDE(Texture, getHoverTexture);
    void setHoverTexture(Texture texture) override;
    bool isHighlighted() override;
    void setHighlighted(bool highlighted) override;
    bool isPressed() override;
    void setPressed(bool pressed) override;
    bool isEnabled() override;
    void setEnabled(bool enabled) override;
    bool isSkinned() override;
    void setSkinned(bool skinned) override;
    bool isToneMode() override;
    void setToneMode(bool toneMode) override;
    WDG_VALUE_OVERRIDE(Color, getHoverTextColor);
    void setHoverTextColor(Color colour) override;
    eSchemeColor getHoverTextSchemeColor() override;
    void setHoverTextSchemeColor(eSchemeColor index) override;

    bool acceptsInput() override;        // cPanel::acceptsInput: the enabled flag
    bool consumesClicks() override;      // cPanel::consumesClicks: the enabled flag
    bool wantsUnfocusedKeys() override;  // cPanel::wantsUnfocusedKeys: a keypad key
    void onMouseEntered() override;
    void onMouseLeft() override;
    void onMouse1Pressed(int x, int y) override;
    void onMouse1Released(int x, int y) override;
    void onMouse1Clicked() override;     // the click or tone sound
    bool onKeyPressed(int key) override;
    bool onKeyReleased(int key) override;
    bool fireActionSignal(IActionSignal* signal, int event) override;  // with the user value

    void update(float frameTime) override;
    void paintBackground() override;
    void paintForeground() override;

    float getHoverFade() const { return hoverFade_; }

private:
    // Whether key is one of the two codes of the keypad key the user value selects.
    bool isToneKey(int key);

    Texture hoverTexture_;
    bool highlighted_ = false;
    bool pressed_ = false;
    bool enabled_ = true;
    float hoverFade_ = 0.0f;
    Color hoverTextColor_;
    eSchemeColor hoverTextScheme_ = SC_HOVER;
    bool skinned_ = false;
    bool toneMode_ = false;
};

}  // namespace wdg

#endif
