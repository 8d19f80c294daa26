// Shows one of several host panels, its pages, and switches between them: at once, by a fade
// out then in, by a cross-fade, or by a fade through the control's foreground colour. It paints
// only the current page and the one being left, and nothing of its own but that colour.
#ifndef WDG_CPAGECONTROL_H
#define WDG_CPAGECONTROL_H

#include "cPanel.h"

namespace wdg {

class cPageControl : public IPageControl, public cPanel {
public:
    // Transition modes; any other value swaps the pages at once, like MODE_INSTANT.
    enum { MODE_INSTANT = 0, MODE_FADE_OUT_IN = 1, MODE_CROSS_FADE = 2, MODE_FADE_THROUGH = 3 };

    cPageControl(int x, int y, int w, int h);
    // Frees the page list's nodes, never the pages; pages that are children go with the
    // other children.
    ~cPageControl() override;

    IWidget* getWidget() override;
    IPanel* getPanel() override;
    int getCurrentPageIndex() override;
    void setCurrentPageIndex(int index) override;
    int getTransitionMode() override;
    void setTransitionMode(int mode) override;
    void addPage(IPanel* page) override;
    void removePage(IPanel* page) override;
    IPanel* getPage(int index) override;
    int getPageCount() override;
    void hideAllPages() override;

    void paintForeground() override;  // the previous and current pages, then the colour
    void paintBackground() override;  // the previous and current pages

    int getPreviousPageIndex() const { return previousIndex_; }

    // A panel is being destroyed: every page control that holds it as a page lets it go, as
    // removePage does, so none draws or switches to a freed page.
    static void forgetDestroyedPage(cPanel* panel);

protected:
    // Whether the page may be added; a page that is the control or one of its ancestors would
    // paint itself without end and is refused with a diagnostic.
    bool acceptsPage(IPanel* page);
    // addPage's work: the first page is shown, then the page is appended unless present.
    void storePage(IPanel* page);
    IPanel* pageAt(int index) const { return static_cast<IPanel*>(pages_.get(index)); }

    cPtrList pages_;  // IPanel pointers in the order added, not owned
    int32_t currentIndex_ = 0;
    int32_t previousIndex_ = -1;
    int32_t transitionMode_ = MODE_INSTANT;

private:
    // Pages can come to show their own control again (two controls holding each other, or the
    // control moved under one of its pages): a paint pass already under way is not re-entered.
    bool painting_ = false;
    void paintPagesForeground();
    void paintPagesBackground();

    // The live page controls, so that a destroyed panel can be taken out of their lists.
    static cPageControl* firstLive_;
    cPageControl* nextLive_ = nullptr;
    cPageControl* prevLive_ = nullptr;
};

}  // namespace wdg

#endif
