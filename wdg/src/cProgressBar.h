// A passive panel showing an integer value within an integer range, as a row of blocks or as
// one continuous bar, optionally with the percentage written over it. It takes no input and is
// drawn each frame from its fields.
#ifndef WDG_CPROGRESSBAR_H
#define WDG_CPROGRESSBAR_H

#include "cPanel.h"
#include "value_result.h"

namespace wdg {

class cProgressBar : public IProgressBar, public cPanel {
public:
    // Bar styles.
    enum { STYLE_BLOCKS = 0, STYLE_CONTINUOUS = 1 };
    // Vertical alignments of the percentage text; any other value centres it.
    enum { VALIGN_TOP = 0, VALIGN_BOTTOM = 2 };
    enum { PERCENTAGE_TEXT_SIZE = 32 };

    cProgressBar(int style, int x, int y, int w, int h);

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    int getMinimum() override;
    void setMinimum(int minimum) override;
    int getMaximum() override;
    void setMaximum(int maximum) override;
    int getValue() override;
    void setValue(int value) override;
    int getStyle() override;
    void setStyle(int style) override;
    bool isPercentageShown() override;
    void setPercentageShown(bool shown) override;
    WDG_VALUE_OVERRIDE(Color, getTextColor);
    void setTextColor(Color colour) override;
    eSchemeColor getTextSchemeColor() override;
    void setTextSchemeColor(eSchemeColor index) override;
    int getHorizontalAlignment() override;
    void setHorizontalAlignment(int alignment) override;
    int getVerticalAlignment() override;
    void setVerticalAlignment(int alignment) override;
    int getPadding() override;
    void setPadding(int padding) override;

    // The bar, the percentage text, then the panel's frame and children over them.
    void paintForeground() override;

    // The filled share of the range, 0..1. A range of no width is full once the value reaches it.
    float fraction() const;
    // The text the last paint that showed the percentage wrote.
    const char* percentageText() const { return percentageText_; }

private:
    void paintBlocks(int x, int y, int w, int h, float f);

    int32_t minimum_ = 0;
    int32_t maximum_ = 100;
    int32_t value_ = 0;
    int32_t style_;
    Color textColor_{255, 255, 255, 255};
    eSchemeColor textScheme_ = SC_TEXT;
    int32_t horizontalAlignment_ = 2;
    int32_t verticalAlignment_ = 1;
    int32_t padding_;
    bool percentageShown_ = false;
    char percentageText_[PERCENTAGE_TEXT_SIZE] = {};
};

}  // namespace wdg

#endif
