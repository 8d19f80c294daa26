// The viewport's input dispatch: key, pointer and character events walk the registry in
// creation order; hover, held buttons, keyboard focus and the tab cursor live here.
#include <new>

#include "cPanel.h"
#include "cPaintCache.h"
#include "cViewport.h"
#include "host.h"
#include "keys.h"

namespace wdg {

// Counts dispatches that are under way, nested ones included. A panel handler that calls
// setFocusedPanel() during processKey() takes the depth from 1 to 2, and the return to 1 deletes
// nothing.
cViewport::DispatchScope::DispatchScope(cViewport& viewport) : viewport_(viewport)
{
    ++viewport_.dispatchDepth_;
}

cViewport::DispatchScope::~DispatchScope()
{
    // Only the outermost scope deletes, because the loops further out still hold panel pointers
    // and read the registry.
    if (--viewport_.dispatchDepth_ != 0)
        return;
    viewport_.deletePendingPanels();
    // The viewport goes last, after its pending panels. Nothing may touch it once this has run, so
    // the dispatch methods work out their return value before their scope ends.
    if (viewport_.closing_)
        delete static_cast<cWidget*>(&viewport_);
}

void cViewport::deletePendingPanels()
{
    // Deleting a panel takes it, and every descendant pending with it, off the list.
    while (pendingDestroy_.count() > 0) {
        cPanel* panel = static_cast<cPanel*>(pendingDestroy_.get(0));
        // Taken off before the delete, so the loop moves on whatever the destructor does. Entry 0
        // is read anew each time because one deletion can remove several entries.
        pendingDestroy_.remove(panel);
        delete static_cast<cWidget*>(panel);
    }
}

// Gives null for an empty slot and for a panel that takes no input. The walks ask again for each
// index, since the handler just run may have hidden a later panel.
cPanel* cViewport::visitedAt(int index)
{
    cPanel* panel = static_cast<cPanel*>(registry_.get(index));
    return panel && panel->isInteractive() ? panel : nullptr;
}

// Gives one box per registry slot for the pointer-move shortcut, worked out again when either
// epoch or the slot count differs. Null means the caller has to ask each panel itself: caching is
// off or memory ran out.
const cPanel::PointerBox* cViewport::pointerBoxes()
{
    if (!cachingEnabled())
        return nullptr;
    uint64_t epoch = treeEpoch();
    uint64_t inputEpoch = cWidget::inputEpoch();
    if (pointerBoxesEpoch_ != epoch || pointerBoxesInputEpoch_ != inputEpoch ||
        static_cast<int>(pointerBoxes_.size()) != registry_.count()) {
        try {
            pointerBoxes_.resize(static_cast<size_t>(registry_.count()));
        } catch (const std::bad_alloc&) {
            // Tree epochs start at 1 and count up, so 0 matches none of them and the next call
            // tries the allocation again.
            pointerBoxesEpoch_ = 0;
            return nullptr;
        }
        for (int i = 0; i < registry_.count(); ++i) {
            cPanel* panel = static_cast<cPanel*>(registry_.get(i));
            // An empty slot gets an entry too, which keeps box i and registry entry i paired.
            if (panel)
                panel->pointerBox(pointerBoxes_[static_cast<size_t>(i)]);
            else
                pointerBoxes_[static_cast<size_t>(i)].passable = false;
        }
        // Working the boxes out changes nothing; should it ever, they are not kept.
        pointerBoxesEpoch_ = treeEpoch() == epoch ? epoch : 0;
        // This is the epoch read before the boxes were worked out, so an input change made
        // meanwhile makes them stale on the next call.
        pointerBoxesInputEpoch_ = inputEpoch;
    }
    return pointerBoxes_.data();
}

static bool pointerInside(cPanel* panel, int x, int y)
{
    int left = panel->getAbsoluteX();
    int top = panel->getAbsoluteY();
    // All four edges count as inside: a panel at x 10 with width 20 takes 10 through 30, and
    // neighbours that share an edge are both hit there.
    return left <= x && x <= left + panel->getWidth() && top <= y && y <= top + panel->getHeight();
}

// Moves keyboard focus after a button press on a panel. Pressing a panel that is not focusable
// just takes the focus away from the old one.
void cViewport::focusStep(cPanel* pressed)
{
    cPanel* focused = focused_;
    // A focused panel that is still hovered keeps the focus. With overlapping panels under the
    // pointer, one press visits several, and without this test each would take the focus from the
    // one before.
    if (focused == pressed || (focused && focused->isHovered()))
        return;
    if (focused) {
        // Cleared before the call, so that code run by loseFocus() already finds no focused panel.
        focused_ = nullptr;
        focused->loseFocus();
    }
    if (pressed->getFlags() & WDG_PANEL_FOCUSABLE) {
        focused_ = pressed;
        pressed->gainFocus();
    }
}

// Runs after a panel's action has fired. If the action hid the panel, its hover, focus and place
// in the tab order are dropped here; a panel still showing keeps them.
void cViewport::activationEnd(cPanel* panel)
{
    if (panel->isShowingInTree())
        return;
    panel->clearHover();
    if (panel->hasFocus()) {
        panel->loseFocus();
        forgetFocus(panel);
    }
    // At -1 the cursor names no panel, and Enter and Space do nothing. The next step forward goes
    // to 0, the next step back to tabCounter_.
    if (panel->isTabStop() && panel->getTabIndex() == tabCursor_)
        tabCursor_ = -1;
}

// Returns false in every case, so a move goes on to the remaining panels: one has to learn that
// the pointer left while another learns that it came in.
bool cViewport::dispatchPointer(cPanel* panel, bool inside, int x, int y, int)
{
    if (inside) {
        if (!panel->isHovered()) {
            panel->setHovered(true);
            panel->onMouseEntered();
        }
        // A real pointer move ends the highlight that stepping with the keys put on the panel.
        panel->setTabHighlighted(false);
        panel->onMouseMoved(x, y);
    } else {
        panel->clearHover();
        panel->setTabHighlighted(false);
        // Panels with this flag hear of moves outside their rectangle as well.
        if (panel->getFlags() & WDG_PANEL_TRACK_MOUSE)
            panel->onMouseMoved(x, y);
    }
    return false;
}

// Handles a press inside, a release inside and a release outside; a press outside does nothing.
// True ends the walk, so panels later in the registry do not see the event.
bool cViewport::dispatchMouse1(cPanel* panel, bool inside, bool down, int x, int y)
{
    if (inside && down) {
        // Later Tab and arrow steps go on from the pressed panel.
        tabCursor_ = panel->getTabIndex();
        // Further down events before the release do not repeat onMouse1Pressed().
        if (!panel->isMouse1Held()) {
            panel->setMouse1Held(true);
            panel->onMouse1Pressed(x, y);
        }
        focusStep(panel);
        return panel->acceptsInput() && panel->consumesClicks();
    }
    if (inside) {
        panel->onMouse1Clicked();
        if (panel->isMouse1Held()) {
            panel->setMouse1Held(false);
            panel->onMouse1Released(x, y);
        }
        // Asked after the handlers above, since they may have changed the answer.
        if (!panel->acceptsInput())
            return false;
        if (panel->fireActionSignals(KEY_MOUSE1)) {
            activationEnd(panel);
            return true;
        }
        return panel->consumesClicks();
    }
    // A panel pressed and then left by the pointer still gets its release, without a click. The
    // walk goes on, so the panel now under the pointer sees the same event.
    if (!down && panel->isMouse1Held()) {
        panel->setMouse1Held(false);
        panel->onMouse1Released(x, y);
    }
    return false;
}

// Follows dispatchMouse1(), except that a press is never consumed and a release is consumed only
// when an action fired; consumesClicks() plays no part.
bool cViewport::dispatchMouse2(cPanel* panel, bool inside, bool down, int x, int y)
{
    if (inside && down) {
        tabCursor_ = panel->getTabIndex();
        if (!panel->isMouse2Held()) {
            panel->setMouse2Held(true);
            panel->onMouse2Pressed(x, y);
        }
        focusStep(panel);
        return false;
    }
    if (inside) {
        panel->onMouse2Clicked();
        if (panel->isMouse2Held()) {
            panel->setMouse2Held(false);
            panel->onMouse2Released(x, y);
        }
        if (panel->acceptsInput() && panel->fireActionSignals(KEY_MOUSE2)) {
            activationEnd(panel);
            return true;
        }
        return false;
    }
    if (!down && panel->isMouse2Held()) {
        panel->setMouse2Held(false);
        panel->onMouse2Released(x, y);
    }
    return false;
}

bool cViewport::dispatchDoubleClick(cPanel* panel, bool inside, bool down, int key)
{
    // Double clicks act on the up event, and only inside the panel.
    if (!inside || down)
        return false;
    if (key == KEY_MOUSE1_DOUBLE)
        panel->onMouse1DoubleClicked();
    else
        panel->onMouse2DoubleClicked();
    return panel->acceptsInput() && panel->fireActionSignals(key);
}

// Keys go to the focused panel, or to hovered panels while none is focused, and also to any panel
// that wants unfocused keys. Several can qualify in one walk; the first to return true ends it.
bool cViewport::dispatchKey(cPanel* panel, bool down, int key)
{
    bool target = panel == focused_ || (!focused_ && panel->isHovered()) || panel->wantsUnfocusedKeys();
    if (!target)
        return false;
    if (down)
        return panel->onKeyPressed(key);
    if (panel->onKeyReleased(key))
        return true;
    // Escape acts on release, and only if the panel's own key handler left it alone. The focus is
    // given up before onEscape() runs.
    if (key != KEY_ESCAPE)
        return false;
    if (panel == focused_) {
        focused_ = nullptr;
        panel->loseFocus();
    }
    return panel->onEscape();
}

bool cViewport::processKey(int x, int y, bool down, int key)
{
    markPaintDirty();
    // Modifier states are recorded before the empty-registry exit, so they stay right even while
    // there are no panels.
    if (key == KEY_MODIFIER_136)
        key136Down_ = down;
    else if (key == KEY_CONTROL)
        controlDown_ = down;
    else if (key == KEY_SHIFT)
        shiftDown_ = down;
    if (registry_.count() == 0)
        return false;

    // Handlers called from here on may get panels or the viewport itself deleted; the scope puts
    // that off until the walk and the navigation are over.
    DispatchScope scope(*this);
    bool visited = false;
    bool ownTab = false;
    for (int i = 0; i < registry_.count(); ++i) {
        // Most panels are far from the pointer: a move passes them by at the cost of a look.
        if (key == KEY_NONE) {
            // Fetched again on each pass, because the handler run for the previous panel may have
            // made the boxes stale.
            if (const cPanel::PointerBox* boxes = pointerBoxes()) {
                int count = registry_.count();
                // No handler runs while boxes are being skipped, so the count can be held. The
                // loop stops at the first panel that needs a full dispatch.
                for (; i < count && boxes[i].passes(x, y); ++i)
                    visited = true;
                if (i >= count)
                    break;
            } else {
                cPanel* entry = static_cast<cPanel*>(registry_.get(i));
                if (entry && entry->ignoresPointerMoveTo(x, y)) {
                    visited = true;
                    continue;
                }
            }
        }
        cPanel* panel = visitedAt(i);
        if (!panel)
            continue;
        visited = true;
        // A single visited panel with this flag turns Tab stepping off for the whole viewport; the
        // arrow keys still step.
        if (panel->getFlags() & WDG_PANEL_OWN_TAB)
            ownTab = true;
        bool inside = pointerInside(panel, x, y);
        bool handled;
        switch (key) {
        case KEY_NONE:
            handled = dispatchPointer(panel, inside, x, y, key);
            break;
        case KEY_MOUSE1:
            handled = dispatchMouse1(panel, inside, down, x, y);
            break;
        case KEY_MOUSE2:
            handled = dispatchMouse2(panel, inside, down, x, y);
            break;
        case KEY_MOUSE1_DOUBLE:
        case KEY_MOUSE2_DOUBLE:
            handled = dispatchDoubleClick(panel, inside, down, key);
            break;
        default:
            handled = dispatchKey(panel, down, key);
            break;
        }
        // Once closing_ is set no further panel is called, and navigation is skipped too.
        if (handled || closing_)
            return handled;
    }
    if (!visited)
        return false;
    return navigate(down, key, ownTab);
}

// Gets only keys that no panel handled. Stepping acts on the down event, while Enter and Space use
// both halves to imitate a mouse press and release.
bool cViewport::navigate(bool down, int key, bool ownTab)
{
    switch (key) {
    case KEY_TAB:
        return !ownTab && down && stepTabIndex(true);
    case KEY_DOWN:
    case KEY_RIGHT:
        return down && stepTabIndex(true);
    case KEY_UP:
    case KEY_LEFT:
        return down && stepTabIndex(false);
    case KEY_ENTER:
    case KEY_SPACE:
        return down ? pressTabTarget(tabCursor_) : releaseTabTarget(tabCursor_);
    default:
        return false;
    }
}

// Focuses, hovers and highlights the tab stop with the index, and clears the one with the previous
// index. A previous below 0 leaves nothing to clear, so the first match ends the walk; otherwise
// it runs to the end, as the old panel may come later.
bool cViewport::selectTabIndex(int index, int previous)
{
    bool matched = false;
    for (int i = 0; i < registry_.count() && !closing_; ++i) {
        cPanel* panel = visitedAt(i);
        if (!panel || !panel->acceptsInput() || !panel->isTabStop())
            continue;
        // Tested before the previous index, so a lone tab stop that is stepped back onto itself
        // stays selected.
        if (panel->getTabIndex() == index) {
            if (cPanel* focused = focused_) {
                focused_ = nullptr;
                focused->loseFocus();
            }
            if (panel->getFlags() & WDG_PANEL_FOCUSABLE) {
                focused_ = panel;
                panel->gainFocus();
            }
            if (!panel->isHovered()) {
                panel->setHovered(true);
                panel->onMouseEntered();
            }
            panel->setTabHighlighted(true);
            matched = true;
            if (previous < 0)
                return true;
        } else if (previous >= 0 && panel->getTabIndex() == previous) {
            panel->clearHover();
            panel->setTabHighlighted(false);
        }
    }
    return matched;
}

// With tabCounter_ at 3, forward from 2 gives 3 and then 0, and backward from 0 gives 3.
void cViewport::advanceTabCursor(bool forward)
{
    // The cursor runs over 0..counter inclusive; the counter itself names no panel.
    if (forward)
        tabCursor_ = tabCursor_ + 1 > tabCounter_ ? 0 : tabCursor_ + 1;
    else
        tabCursor_ = tabCursor_ - 1 < 0 ? tabCounter_ : tabCursor_ - 1;
}

// Tries indices until one selects a panel or the cursor is back at the first one tried. With the
// counter at 3, the cursor at 1 and no panel to select at 2, a forward step tries 2, 3 and 0.
bool cViewport::stepTabIndex(bool forward)
{
    if (tabCounter_ == 0)
        return false;
    int previous = tabCursor_;
    advanceTabCursor(forward);
    int start = tabCursor_;
    for (;;) {
        if (selectTabIndex(tabCursor_, previous))
            return true;
        advanceTabCursor(forward);
        if (tabCursor_ == start)
            return false;
    }
}

// The first visited tab stop taking input with the index, or null.
static cPanel* findTabTarget(const cPtrList& registry, int index)
{
    for (int i = 0; i < registry.count(); ++i) {
        cPanel* panel = static_cast<cPanel*>(registry.get(i));
        // These are the conditions selectTabIndex() uses, so Enter and Space reach only panels
        // that stepping could select.
        if (panel && panel->isInteractive() && panel->acceptsInput() && panel->isTabStop() &&
            panel->getTabIndex() == index)
            return panel;
    }
    return nullptr;
}

bool cViewport::pressTabTarget(int index)
{
    if (index < 0)
        return false;
    cPanel* panel = findTabTarget(registry_, index);
    if (!panel)
        return false;
    // There is no pointer position for a key, so the panel's top left corner stands in for it. The
    // held flag is not set, and releaseTabTarget() does not ask for it.
    panel->onMouse1Pressed(panel->getAbsoluteX(), panel->getAbsoluteY());
    return true;
}

bool cViewport::releaseTabTarget(int index)
{
    if (index < 0)
        return false;
    cPanel* panel = findTabTarget(registry_, index);
    if (!panel)
        return false;
    panel->onMouse1Clicked();
    panel->onMouse1Released(panel->getAbsoluteX(), panel->getAbsoluteY());
    if (panel->fireActionSignals(KEY_MOUSE1) && !panel->isShowingInTree())
        panel->clearHover();
    // The key counts as handled even when the panel had no action to fire.
    return true;
}

bool cViewport::processChar(int character)
{
    markPaintDirty();
    DispatchScope scope(*this);
    for (int i = 0; i < registry_.count(); ++i) {
        cPanel* panel = visitedAt(i);
        // Goes by the panel's own focus state rather than focused_.
        if (panel && panel->acceptsInput() && panel->hasFocus() && panel->onChar(character))
            return true;
        if (closing_)
            return false;
    }
    return false;
}

void cViewport::setFocusedPanel(IPanel* panel)
{
    markPaintDirty();
    DispatchScope scope(*this);
    // Null, or an object that is not a cPanel, gives a null target, and then every visited panel
    // that has the focus loses it.
    cPanel* target = dynamic_cast<cPanel*>(panel);
    for (int i = 0; i < registry_.count() && !closing_; ++i) {
        cPanel* p = visitedAt(i);
        if (!p)
            continue;
        if (p->hasFocus() && p != target)
            p->loseFocus();
        else if (!p->hasFocus() && p == target)
            p->gainFocus();
    }
    // Set after the walk, so handlers run by it still find the earlier focused_.
    focused_ = target;
}

}  // namespace wdg
