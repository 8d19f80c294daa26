// A panel showing one translated text, aligned in its box, optionally revealed character by
// character.
#ifndef WDG_CLABEL_H
#define WDG_CLABEL_H

#include "cPanel.h"
#include "value_result.h"

namespace wdg {

class cLabel : public ILabel, public cPanel {
public:
    // Horizontal alignment codes passed to the host's box drawing; vertical ones of the label.
    enum { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTER = 2 };
    enum { VALIGN_TOP = 0, VALIGN_BOTTOM = 2 };

    cLabel(int x, int y, int w, int h);
    ~cLabel() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    const char* getText() override;
    void setText(const char* text) override;
    WDG_VALUE_OVERRIDE(Color, getTextColor);
    void setTextColor(Color colour) override;
    eSchemeColor getTextSchemeColor() override;
    void setTextSchemeColor(eSchemeColor index) override;
    int getHorizontalAlignment() override;
    void setHorizontalAlignment(int alignment) override;
    int getVerticalAlignment() override;
    void setVerticalAlignment(int alignment) override;
    float getRevealSpeed() override;
    void setRevealSpeed(float speed) override;
    int getPadding() override;
    void setPadding(int padding) override;

    void update(float frameTime) override;   // cPanel::update, then the reveal
    void paintForeground() override;         // the text, then cPanel::paintForeground

protected:
    // Sets the drawing colour of the text of a widget with a hover fade: the text pair blended
    // towards the hover pair by fade (the text pair alone when the hover pair is empty), with
    // red, green and blue halved while the widget takes no input.
    void setHoverTextDrawColor(Color hoverFallback, eSchemeColor hoverScheme, float fade, float alpha);
    // The y of the text by the vertical alignment, for a text textHeight high.
    float textY(int absY, float textHeight);
    // Moves a hover fade one frame towards 1 while highlighted, else towards 0, at the fade
    // speed, and holds it within 0..1.
    void stepHoverFade(float& fade, bool highlighted, float frameTime);

    char* text_ = nullptr;
    Color textColor_{255, 255, 255, 255};
    eSchemeColor textScheme_ = SC_TEXT;
    int32_t horizontalAlignment_ = ALIGN_LEFT;
    int32_t verticalAlignment_ = 1;
    float revealSpeed_ = 0.0f;
    float revealed_ = 0.0f;  // characters shown so far; -1 = all
    int32_t textLength_ = 0;
    int32_t padding_;
};

}  // namespace wdg

#endif
