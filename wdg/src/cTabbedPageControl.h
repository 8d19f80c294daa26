// A page control with a strip of tabs along its top edge, one per page, labelled with the
// page's caption. A click on a tab or the left and right arrows switch pages; tabs fade in a
// hover colour under the pointer and the current tab's label has a colour of its own.
#ifndef WDG_CTABBEDPAGECONTROL_H
#define WDG_CTABBEDPAGECONTROL_H

#include "cPageControl.h"
#include "value_result.h"

namespace wdg {

class cTabbedPageControl : public ITabbedPageControl, public cPageControl {
public:
    // The per-tab arrays grow by this many entries at a time.
    enum { TAB_ARRAY_STEP = 16 };

    cTabbedPageControl(int x, int y, int w, int h);
    ~cTabbedPageControl() override;  // frees the per-tab arrays

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    IPageControl* getPageControl() override;
    int getTabWidth() override;
    void setTabWidth(int width) override;
    WDG_VALUE_OVERRIDE(Color, getTextColor);
    void setTextColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getHoverTextColor);
    void setHoverTextColor(Color colour) override;
    WDG_VALUE_OVERRIDE(Color, getActiveTextColor);
    void setActiveTextColor(Color colour) override;
    int getTextSchemeColor() override;
    void setTextSchemeColor(int index) override;
    int getHoverTextSchemeColor() override;
    void setHoverTextSchemeColor(int index) override;
    int getActiveTextSchemeColor() override;
    void setActiveTextSchemeColor(int index) override;
    bool isTabStripShown() override;
    void setTabStripShown(bool shown) override;

    // IPageControl::addPage, with room for the new page's tab. A page whose tab cannot be
    // stored is not added.
    void addPage(IPanel* page) override;

    bool fireActionSignals(int event) override;  // only while a tab is hovered
    bool fireActionSignal(IActionSignal* signal, int event) override;  // with the user value
    void onMouse1Clicked() override;             // to the first hovered tab's page
    void onMouseLeft() override;
    void onMouseMoved(int x, int y) override;    // which tabs are under the pointer
    bool onKeyPressed(int key) override;         // the left and right arrows
    bool onKeyReleased(int key) override;

    void update(float frameTime) override;       // the tabs' hover fades, then the panel's
    void paintBackground() override;
    void paintForeground() override;

    int getTabCapacity() const { return tabCapacity_; }
    float getTabFade(int tab) const { return tabFades_[tab]; }
    bool isTabHovered(int tab) const { return tabHovered_[tab] != 0; }

private:
    // Grows both arrays in steps until they hold `needed` entries; the new entries are not
    // hovered and unfaded. False, with nothing changed, when the host has no memory.
    bool growTabArrays(int needed);
    void paintTabLabel(IPanel* page, int tab, int tabX, int tabY, int tabWidth, int tabHeight, float alpha);
    bool isAnyTabHovered() const;

    int32_t tabWidth_;
    Color textColor_{255, 255, 255, 255};
    Color hoverTextColor_;
    Color activeTextColor_{255, 255, 128, 255};
    int32_t textScheme_ = SC_TEXT;
    int32_t hoverTextScheme_ = SC_HOVER;
    int32_t activeTextScheme_ = SC_ACTIVE;
    float* tabFades_ = nullptr;      // per tab, the hover fade 0..1
    uint8_t* tabHovered_ = nullptr;  // per tab, 1 while the pointer is over it
    int32_t tabCapacity_ = 0;        // entries in each array; never below the page count
    bool tabStripShown_ = true;
};

}  // namespace wdg

#endif
