/*
 * Keeps an ordered list of host panels and paints at most two of them, the current page and the
 * one being left. Switching to another index starts the fades or swaps visibility at once, but in
 * the two sequential modes the change is completed by the foreground pass, which starts the new
 * page's fade in once it finds the old page hidden. Such a transition therefore advances only
 * while the control is painted. Live controls are also chained together, so a panel's destruction
 * can be passed on to every one that lists it.
 */
#include "cPageControl.h"
#include "cPaintCache.h"

#include "cViewport.h"
#include "draw.h"
#include "host.h"

namespace wdg {

cPageControl* cPageControl::firstLive_ = nullptr;

cPageControl::cPageControl(int x, int y, int w, int h) : cPanel(0, x, y, w, h)
{
    foregroundScheme_ = SC_NONE;
    tabStop_ = true;
    tabIndex_ = viewport_->takeTabIndex();
    // New controls go in at the head of the chain, which is linked through the controls themselves
    // and needs no allocation.
    nextLive_ = firstLive_;
    if (firstLive_)
        firstLive_->prevLive_ = this;
    firstLive_ = this;
}

cPageControl::~cPageControl()
{
    // Out of the live list before the panel part deletes the children: their destruction
    // must not reach this half-destroyed control.
    if (prevLive_)
        prevLive_->nextLive_ = nextLive_;
    else
        firstLive_ = nextLive_;
    if (nextLive_)
        nextLive_->prevLive_ = prevLive_;
    pages_.clear();
}

void cPageControl::forgetDestroyedPage(cPanel* panel)
{
    // The conversion comes before the search because pages are stored as IPanel pointers, and that
    // base can lie at a different address from the cPanel itself.
    IPanel* page = panel;
    for (cPageControl* control = firstLive_; control; control = control->nextLive_)
        control->pages_.remove(page);
}

IWidget* cPageControl::getWidget() { return cPanel::getWidget(); }
IPanel* cPageControl::getPanel() { return this; }
int cPageControl::getCurrentPageIndex() { return currentIndex_; }
int cPageControl::getTransitionMode() { return transitionMode_; }
void cPageControl::setTransitionMode(int mode) { markPaintDirty(); transitionMode_ = mode; }
int cPageControl::getPageCount() { return pages_.count(); }
IPanel* cPageControl::getPage(int index) { return pageAt(index); }

void cPageControl::setCurrentPageIndex(int index)
{
    markPaintDirty();
    // Compared before the clamp: an index that clamps to the current page still switches.
    if (index == currentIndex_)
        return;
    int count = pages_.count();
    if (index < 0)
        index = 0;
    // Testing the upper bound last turns any index into -1 when there are no pages: 5 becomes 0 -
    // 1, and -3 becomes 0, then -1.
    if (index >= count)
        index = count - 1;
    IPanel* leaving = pageAt(currentIndex_);
    IPanel* entering = pageAt(index);
    switch (transitionMode_) {
    case MODE_FADE_OUT_IN:
    case MODE_FADE_THROUGH:
        if (leaving)
            leaving->fadeOut();
        previousIndex_ = currentIndex_;
        currentIndex_ = index;
        // The new page's fade in waits for the old page's fade out, in the foreground pass;
        // with no old page there is nothing to wait for.
        if (!leaving && entering)
            entering->fadeIn();
        break;
    case MODE_CROSS_FADE:
        if (leaving)
            leaving->fadeOut();
        if (entering)
            entering->fadeIn();
        previousIndex_ = currentIndex_;
        currentIndex_ = index;
        break;
    default:
        // Hiding comes before showing because both can be the same page: with three pages and page
        // 2 current, index 7 clamps to 2, and the reverse order would leave it hidden.
        if (leaving)
            leaving->getWidget()->setVisible(false);
        currentIndex_ = index;
        // Also drops a fade in that was still waiting for an older page to disappear.
        previousIndex_ = -1;
        if (entering)
            entering->getWidget()->setVisible(true);
        break;
    }
}

bool cPageControl::acceptsPage(IPanel* page)
{
    // A null page, or a panel not built on cPanel, gives null here and passes the test.
    cPanel* panel = dynamic_cast<cPanel*>(page);
    if (panel && panel->isAncestorOrSelf(this)) {
        g_host.Con_PrintDiagnostic("WDG: addPage failed, the page is the page control itself or one of its parents\n");
        return false;
    }
    return true;
}

void cPageControl::storePage(IPanel* page)
{
    // Read before the append, after which the count could no longer tell the first page.
    bool first = pages_.count() == 0;
    if (!pages_.addUnique(page)) {
        g_host.Con_PrintDiagnostic("WDG: addPage failed, no memory for the page\n");
        return;
    }
    if (first && page)
        page->getWidget()->setVisible(true);
}

void cPageControl::addPage(IPanel* page)
{
    markPaintDirty();
    if (acceptsPage(page))
        storePage(page);
}

void cPageControl::removePage(IPanel* page)
{
    markPaintDirty();
    pages_.remove(page);
}

void cPageControl::hideAllPages()
{
    markPaintDirty();
    for (int i = 0; i < pages_.count(); ++i)
        if (IPanel* page = pageAt(i))
            page->getWidget()->setVisible(false);
    // With no page current, a later switch to index 0 counts as a change and shows that page
    // again.
    currentIndex_ = -1;
}

// Sets a flag for the length of a scope.
namespace {
struct Painting {
    explicit Painting(bool& flag) : flag_(flag) { flag_ = true; }
    ~Painting() { flag_ = false; }
    bool& flag_;
};
}  // namespace

void cPageControl::paintForeground()
{
    if (painting_)
        return;
    // One flag serves both passes, and its destructor clears it however the pass ends.
    Painting scope(painting_);
    paintPagesForeground();
}

void cPageControl::paintBackground()
{
    if (painting_)
        return;
    Painting scope(painting_);
    paintPagesBackground();
}

void cPageControl::paintPagesForeground()
{
    bool throughColour = transitionMode_ == MODE_FADE_THROUGH;
    bool sequential = transitionMode_ == MODE_FADE_OUT_IN || throughColour;
    float overlay = 0.0f;
    if (IPanel* previous = pageAt(previousIndex_)) {
        IWidget* widget = previous->getWidget();
        if (widget->isVisible()) {
            if (throughColour)
                overlay = 1.0f - previous->getAlpha();
            widget->paintForeground();
        } else if (sequential) {
            // The old page has faded out: the new one starts to fade in.
            previousIndex_ = -1;
            // The previous index is already cleared, so later passes do not restart this fade.
            if (IPanel* current = pageAt(currentIndex_))
                current->fadeIn();
        }
    }
    // Looked up after the fade in was started, so a page that is visible by now is painted in this
    // same pass.
    if (IPanel* current = pageAt(currentIndex_)) {
        IWidget* widget = current->getWidget();
        if (widget->isVisible()) {
            // A visible current page overrides the old page's value. At alpha 0.25 the colour is
            // laid over the page at 0.75, thinning to nothing as alpha reaches 1.
            if (throughColour)
                overlay = 1.0f - current->getAlpha();
            widget->paintForeground();
        }
    }
    if (overlay > 0.0f) {
        setPairColor(foreground_, foregroundScheme_, overlay);
        fillArea(static_cast<float>(getAbsoluteX()), static_cast<float>(getAbsoluteY()), static_cast<float>(width_),
                 static_cast<float>(height_));
    }
}

void cPageControl::paintPagesBackground()
{
    // This pass only reads the indices; moving a transition on is left to the foreground pass.
    if (IPanel* previous = pageAt(previousIndex_))
        if (previous->getWidget()->isVisible())
            previous->getWidget()->paintBackground();
    if (IPanel* current = pageAt(currentIndex_))
        if (current->getWidget()->isVisible())
            current->getWidget()->paintBackground();
}

}  // namespace wdg
