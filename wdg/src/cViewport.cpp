/*
 * Builds the widgets, tracks them in a registry, runs the frame and tears everything down. A
 * factory allocates a widget and passes it through handOut, which returns it only once it is in
 * the registry. Destruction runs the other way: deleting a panel brings it to unregisterPanel,
 * which drops the registry, pending, focus and page references to it. While an input event is
 * being dispatched, destroyPanel only queues the panel. Each frame updates the top-level children
 * first and paints afterwards.
 */
#include "cViewport.h"
#include "cPaintCache.h"

#include <new>

#include "cActionSignal.h"
#include "cBindListBox.h"
#include "cButton.h"
#include "cCheckBox.h"
#include "cColorSchemeManager.h"
#include "cConfigListBox.h"
#include "cGrid.h"
#include "cImageListBox.h"
#include "cListBox.h"
#include "cPageControl.h"
#include "cPanel.h"
#include "cProgressBar.h"
#include "cScrollBar.h"
#include "cTextBox.h"
#include "cTextInput.h"
#include "cTabbedPageControl.h"
#include "host.h"

namespace wdg {

// The screen description is copied, so the caller's struct need not outlive this call, but the
// pointer must not be null.
cViewport::cViewport(const wdg_screen_t* screen) : schemes_(new cColorSchemeManager), screen_(*screen) {}

cViewport::~cViewport()
{
    // Widgets reach the viewport while they are destroyed (registry, focus), so the tree goes
    // first, then whatever the host created but never placed in it.
    while (children_.count() > 0) {
        IWidget* child = static_cast<IWidget*>(children_.get(0));
        // Unlinked before the cast is tested, so the list shrinks on every pass and the loop ends
        // even for a child that is not a cWidget.
        children_.remove(child);
        if (cWidget* widget = dynamic_cast<cWidget*>(child))
            delete widget;
    }
    while (registry_.count() > 0) {
        cPanel* panel = static_cast<cPanel*>(registry_.get(0));
        // A null entry has no destructor to take it out of the registry, so it is removed by hand;
        // otherwise index 0 would never change.
        if (!panel) {
            registry_.remove(panel);
            continue;
        }
        // No explicit removal here: the panel's destructor unregisters it, and its subtree with
        // it, so the next pass finds a different entry at index 0.
        delete static_cast<cWidget*>(panel);
    }
    registry_.clear();
    pendingDestroy_.clear();
    // Freed only after the widgets, which can still ask for it through schemes() while they are
    // destroyed.
    delete schemes_;
    schemes_ = nullptr;
}

IWidget* cViewport::getWidget()
{
    return static_cast<cWidget*>(this);
}

int cViewport::getWidth()
{
    return screen_.width;
}

int cViewport::getHeight()
{
    return screen_.height;
}

float cViewport::getTime()
{
    return time_;
}

void cViewport::loadSounds()
{
    markPaintDirty();
    static const char* const sounds[] = {
        "wdg/click1.wav", "wdg/click2.wav", "wdg/click3.wav", "wdg/tone0.wav",  "wdg/tone1.wav",
        "wdg/tone2.wav",  "wdg/tone3.wav",  "wdg/tone4.wav",  "wdg/tone5.wav",  "wdg/tone6.wav",
        "wdg/tone7.wav",  "wdg/tone8.wav",  "wdg/tone9.wav",  "wdg/tone10.wav", "wdg/tone11.wav",
    };
    for (const char* name : sounds)
        g_host.S_LoadSample(name, 0, 0);
}

void cViewport::runFrame(float time, float frameTime)
{
    // Stored before the visibility test, so getTime keeps advancing while the viewport is hidden
    // and neither updates nor paints.
    time_ = time;
    if (!isVisible())
        return;
    g_host.R_SetBlendMode(RE_BLENDMODE_DEFAULT);
    // Every top-level widget is updated, visible or not; each decides what hidden means.
    for (int i = 0; i < children_.count(); ++i)
        static_cast<IWidget*>(children_.get(i))->update(frameTime);
    paintCache_.paint(*this);
}

IColorSchemeManager* cViewport::getColorSchemeManager()
{
    return schemes_;
}

void cViewport::registerPanel(cPanel* panel)
{
    treeChanged();
    registry_.addUnique(panel);
}

// Leaving the pending list matters when a parent and its child are both destroyed during one
// event: deleting the parent deletes the child too, and the child's queued pointer must go before
// it can be deleted a second time.
void cViewport::unregisterPanel(cPanel* panel)
{
    treeChanged();
    registry_.remove(panel);
    pendingDestroy_.remove(panel);
    forgetFocus(panel);
    cPageControl::forgetDestroyedPage(panel);
}

void cViewport::forgetFocus(cPanel* panel)
{
    if (focused_ == panel)
        focused_ = nullptr;
}

// Accepts null, which the non-throwing new in the factories gives when memory runs out, and passes
// it on, so a factory returns either a registered widget or null.
template <class Widget>
Widget* cViewport::handOut(Widget* widget)
{
    if (!widget)
        return nullptr;
    // The registry holds cPanel pointers, and with several base classes the address can differ
    // from that of the widget, so the conversion comes before any lookup.
    cPanel* panel = widget;
    // A panel already registered is left alone. Otherwise the comma operator reports the tree
    // change first and then tries to add it; when that fails the widget is deleted.
    if (!registry_.contains(panel) && (treeChanged(), !registry_.addUnique(panel))) {
        delete static_cast<cWidget*>(panel);
        return nullptr;
    }
    return widget;
}

IPanel* cViewport::createPanel(int flags, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cPanel(flags, x, y, w, h));
}

IActionSignal* cViewport::createActionSignal(ActionCallback callback)
{
    markPaintDirty();
    // Not passed through handOut, so the registry sweep in the destructor does not cover it.
    return new (std::nothrow) cActionSignal(callback);
}

IButton* cViewport::createButton(int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cButton(x, y, w, h));
}

ILabel* cViewport::createLabel(int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cLabel(x, y, w, h));
}

IScrollBar* cViewport::createScrollBar(int type, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cScrollBar(type, x, y, w, h));
}

ICheckBox* cViewport::createCheckBox(int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cCheckBox(x, y, w, h));
}

ITextInput* cViewport::createTextInput(int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cTextInput(x, y, w, h));
}

ITextBox* cViewport::createTextBox(int scrollFlags, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cTextBox(scrollFlags, x, y, w, h));
}

IProgressBar* cViewport::createProgressBar(int style, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cProgressBar(style, x, y, w, h));
}

IPageControl* cViewport::createPageControl(int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cPageControl(x, y, w, h));
}

ITabbedPageControl* cViewport::createTabbedPageControl(int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cTabbedPageControl(x, y, w, h));
}

IListBox* cViewport::createListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cListBox(rowHeight, scrollFlags, x, y, w, h));
}

IImageListBox* cViewport::createImageListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cImageListBox(rowHeight, scrollFlags, x, y, w, h));
}

IConfigListBox* cViewport::createConfigListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cConfigListBox(rowHeight, scrollFlags, x, y, w, h));
}

IBindListBox* cViewport::createBindListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cBindListBox(rowHeight, scrollFlags, x, y, w, h));
}

IGrid* cViewport::createGrid(int scrollFlags, int x, int y, int w, int h)
{
    markPaintDirty();
    return handOut(new (std::nothrow) cGrid(scrollFlags, x, y, w, h));
}

void cViewport::destroyPanel(IPanel* panel)
{
    markPaintDirty();
    // Also gives null for a null argument, so destroying nothing is harmless.
    cPanel* target = dynamic_cast<cPanel*>(panel);
    if (!target)
        return;
    // The focus goes without a focus-lost call when it rests on the panel or inside it.
    if (focused_ && target->isAncestorOrSelf(focused_))
        focused_ = nullptr;
    // The panel that made it forgets it now, even when the deletion waits for the event.
    target->leaveOwner();
    // The dispatch walk may still be using this panel, so it is marked and queued rather than
    // deleted. It stays allocated and registered until the event is over.
    if (dispatchDepth_ > 0) {
        target->markDestroyPending();
        // Without room in the list it waits for the shut-down instead, hidden meanwhile.
        if (!pendingDestroy_.addUnique(target))
            target->getWidget()->setVisible(false);
        return;
    }
    // The destructor leaves the registry and the parent, and deletes the subtree, whose
    // panels leave the registry in turn.
    delete static_cast<cWidget*>(target);
}

}  // namespace wdg
