// The one root of the widget tree: the factory and registry of every widget, the frame loop,
// the input dispatch and the colour schemes.
#ifndef WDG_CVIEWPORT_H
#define WDG_CVIEWPORT_H

#include <vector>

#include "cPaintCache.h"
#include "cPanel.h"
#include "cPtrList.h"
#include "cWidget.h"
#include "wdg.h"

namespace wdg {

class cColorSchemeManager;
class cPanel;

class cViewport : public IViewport, public cWidget {
public:
    explicit cViewport(const wdg_screen_t* screen);
    // Deletes the widget tree (and registered widgets that never got a parent), then the
    // registry and the scheme manager.
    ~cViewport() override;

    IWidget* getWidget() override;                                   // IViewport::getWidget
    int getWidth() override;                                         // IViewport::getWidth
    int getHeight() override;                                        // IViewport::getHeight
    float getTime() override;                                        // IViewport::getTime
    void loadSounds() override;                                      // IViewport::loadSounds
    void runFrame(float time, float frameTime) override;             // IViewport::runFrame
    bool processKey(int x, int y, bool down, int key) override;      // IViewport::processKey
    bool processChar(int character) override;                        // IViewport::processChar
    void setFocusedPanel(IPanel* panel) override;                    // IViewport::setFocusedPanel
    IColorSchemeManager* getColorSchemeManager() override;           // IViewport::getColorSchemeManager
    IPanel* createPanel(int flags, int x, int y, int w, int h) override;
    IScrollBar* createScrollBar(int type, int x, int y, int w, int h) override;
    IPageControl* createPageControl(int x, int y, int w, int h) override;
    ITabbedPageControl* createTabbedPageControl(int x, int y, int w, int h) override;
    IActionSignal* createActionSignal(ActionCallback callback) override;
    IButton* createButton(int x, int y, int w, int h) override;
    ICheckBox* createCheckBox(int x, int y, int w, int h) override;
    ILabel* createLabel(int x, int y, int w, int h) override;
    IListBox* createListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) override;
    IImageListBox* createImageListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) override;
    IConfigListBox* createConfigListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) override;
    IBindListBox* createBindListBox(float rowHeight, int scrollFlags, int x, int y, int w, int h) override;
    ITextBox* createTextBox(int scrollFlags, int x, int y, int w, int h) override;
    ITextInput* createTextInput(int x, int y, int w, int h) override;
    IProgressBar* createProgressBar(int style, int x, int y, int w, int h) override;
    IGrid* createGrid(int scrollFlags, int x, int y, int w, int h) override;
    void destroyPanel(IPanel* panel) override;                       // IViewport::destroyPanel

    // Registry of every widget's panel part, in creation order (not owning).
    void registerPanel(cPanel* panel);
    void unregisterPanel(cPanel* panel);
    const cPtrList& registry() const { return registry_; }
    // The next tab index; each tab stop takes one at construction.
    int takeTabIndex() { return tabCounter_++; }
    int getTabCursor() const { return tabCursor_; }
    // Whether Shift (key 138) and Control (key 137) are held.
    bool isShiftDown() const { return shiftDown_; }
    bool isControlDown() const { return controlDown_; }
    cPanel* getFocusedPanel() const { return focused_; }
    // Forgets the focused panel without telling it (it is being destroyed).
    void forgetFocus(cPanel* panel);
    cColorSchemeManager* schemes() const { return schemes_; }
    const cPaintCache& paintCache() const { return paintCache_; }

    // Whether an event is being dispatched; the viewport then waits for it to end before it
    // is deleted (closeWhenIdle), and stops walking once it is closing.
    bool isDispatching() const { return dispatchDepth_ > 0; }
    void closeWhenIdle() { closing_ = true; }
    bool isClosing() const { return closing_; }

    // Keyboard navigation between tab stops.
    bool selectTabIndex(int index, int previous);
    bool stepTabIndex(bool forward);
    bool pressTabTarget(int index);
    bool releaseTabTarget(int index);

private:
    // Host callbacks run inside the dispatch and may destroy any widget, the one being
    // dispatched and its ancestors included. While an event is dispatched, destroyed panels
    // only leave the game (no input, no focus) and are deleted once the event is done, so the
    // walk never touches freed memory and the registry does not shift under it.
    class DispatchScope {
    public:
        explicit DispatchScope(cViewport& viewport);
        ~DispatchScope();

    private:
        cViewport& viewport_;
    };
    void deletePendingPanels();
    // Shared by the registry walks: the entry at index when it takes input now.
    cPanel* visitedAt(int index);
    void advanceTabCursor(bool forward);
    void focusStep(cPanel* pressed);
    void activationEnd(cPanel* panel);
    // The handling of one visited panel; true ends the walk with the event handled.
    bool dispatchPointer(cPanel* panel, bool inside, int x, int y, int key);
    bool dispatchMouse1(cPanel* panel, bool inside, bool down, int x, int y);
    bool dispatchMouse2(cPanel* panel, bool inside, bool down, int x, int y);
    bool dispatchDoubleClick(cPanel* panel, bool inside, bool down, int key);
    bool dispatchKey(cPanel* panel, bool down, int key);
    bool navigate(bool down, int key, bool ownTab);

    // Registers a widget a factory has just made; a widget that cannot be registered is not
    // handed out.
    template <class Widget>
    Widget* handOut(Widget* widget);

    cColorSchemeManager* schemes_;
    wdg_screen_t screen_;
    float time_ = 0.0f;
    cPtrList registry_;
    int32_t tabCounter_ = 0;
    int32_t tabCursor_ = -1;
    bool shiftDown_ = false;
    bool controlDown_ = false;
    bool key136Down_ = false;
    cPanel* focused_ = nullptr;
    int dispatchDepth_ = 0;
    bool closing_ = false;  // shut down by a callback during dispatch
    cPtrList pendingDestroy_;  // panels destroyed while an event was dispatched
    cPaintCache paintCache_;   // the host calls of the last frame's paint pass
    // For each registry entry, as of tree epoch pointerBoxesEpoch_, the box that a pointer
    // move outside of passes the panel by (cPanel::pointerBox), so that a move looks at a
    // packed array instead of every panel; null when nothing is kept.
    const cPanel::PointerBox* pointerBoxes();
    std::vector<cPanel::PointerBox> pointerBoxes_;
    uint64_t pointerBoxesEpoch_ = 0;
    uint64_t pointerBoxesInputEpoch_ = 0;
};

}  // namespace wdg

#endif
