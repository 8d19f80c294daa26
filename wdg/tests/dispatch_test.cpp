/*
 * Feeds made-up mouse, keyboard and character events to the viewport and compares the exact order
 * in which panels hear of them with an expected list. Each probe panel appends its callbacks to
 * one shared log, so a list shows both which panels were reached and where the walk over them
 * stopped. Panels are visited in the order they were created, which makes creation order part of
 * each test. Tests send events through processKey or processChar, then check the log, the returned
 * value and the hover, hold, focus or tab state left behind. Many clear the log after their
 * preparation, so that only the step under test is compared. The later tests change, hide or
 * destroy panels from inside a callback or between two moves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cPanel.h"
#include "cViewport.h"
#include "host.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// One log for all probes, because separate logs could not show the order between panels. It
// outlives a test, so the fixture empties it before each one.
std::vector<std::string> events;

// A panel that logs every event the dispatch delivers, with configurable answers.
class Probe : public cPanel {
public:
    // The name becomes the prefix of each log line, so two probes in one test need different names
    // to be told apart.
    Probe(const char* name, int x, int y, int w, int h, int flags = 0)
        : cPanel(flags, x, y, w, h), name_(name)
    {
    }
    // Takes the next index from the viewport's counter, so the order of these calls is the tab
    // order: the first panel gets 0, the next 1. A probe on which this is not called is no tab
    // stop.
    void makeTabStop()
    {
        tabStop_ = true;
        tabIndex_ = g_viewport->takeTabIndex();
    }

    // By default a probe takes input but claims nothing, so an event goes on to later panels until
    // a test switches one of these answers on.
    bool accepts = true;
    bool consumes = false;
    bool unfocusedKeys = false;
    bool handlesKeys = false;
    bool handlesEscape = false;

    bool acceptsInput() override { return accepts; }
    bool consumesClicks() override { return consumes; }
    bool wantsUnfocusedKeys() override { return unfocusedKeys; }
    void onMouse1Pressed(int x, int y) override { log("press1 " + pos(x, y)); }
    void onMouse1Released(int x, int y) override { log("release1 " + pos(x, y)); }
    void onMouse2Pressed(int x, int y) override { log("press2 " + pos(x, y)); }
    void onMouse2Released(int x, int y) override { log("release2 " + pos(x, y)); }
    void onMouse1Clicked() override { log("click1"); }
    void onMouse2Clicked() override { log("click2"); }
    void onMouse1DoubleClicked() override { log("double1"); }
    void onMouse2DoubleClicked() override { log("double2"); }
    void onMouseEntered() override { log("entered"); }
    void onMouseLeft() override { log("left"); }
    void onMouseMoved(int x, int y) override { log("moved " + pos(x, y)); }
    bool onEscape() override
    {
        // Logged before the answer is given, so the log shows the offer even when the probe
        // declines it. The key handlers do the same.
        log("escape");
        return handlesEscape;
    }
    bool onKeyPressed(int key) override
    {
        log("key down " + std::to_string(key));
        return handlesKeys;
    }
    bool onKeyReleased(int key) override
    {
        log("key up " + std::to_string(key));
        return handlesKeys;
    }
    // Always claims the character, so a false result from processChar means that no probe was
    // offered it.
    bool onChar(int c) override
    {
        log("char " + std::to_string(c));
        return true;
    }
    void onFocusGained() override { log("focus"); }
    void onFocusLost() override { log("blur"); }

private:
    static std::string pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void log(const std::string& what) { events.push_back(name_ + " " + what); }
    std::string name_;
};

// Gives the tests short ways to create panels and send events. The panels belong to the widget
// tree, and tests keep plain pointers that are valid only while the panel lives.
class Dispatch : public testhost::WdgFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because g_viewport is read right after it. Clearing
        // the log last drops whatever was logged before the test body.
        testhost::WdgFixture::SetUp();
        viewport = g_viewport;
        events.clear();
    }
    // Without a parent the panel hangs directly under the viewport's widget. Nothing here deletes
    // it: its parent takes it over.
    Probe* probe(const char* name, int x, int y, int w, int h, int flags = 0, IWidget* parent = nullptr)
    {
        Probe* p = new Probe(name, x, y, w, h, flags);
        p->setParent(parent ? parent : viewport->getWidget());
        return p;
    }
    // Puts the key first and lets the position default to 0,0. For mouse buttons the position
    // matters, so those calls pass it.
    bool key(int k, bool down, int x = 0, int y = 0) { return viewport->processKey(x, y, down, k); }
    bool click(int x, int y, int button = KEY_MOUSE1)
    {
        // Both results are stored before they are combined. Written as one expression, a handled
        // press would short-circuit the || and the release would never be sent, leaving the panel
        // held.
        bool pressed = viewport->processKey(x, y, true, button);
        bool released = viewport->processKey(x, y, false, button);
        return pressed || released;
    }
    cViewport* viewport = nullptr;
};

TEST_F(Dispatch, NothingToVisit)
{
    EXPECT_FALSE(key(KEY_SHIFT, true));  // empty registry: modifiers only
    Probe* p = probe("a", 0, 0, 10, 10);
    p->makeTabStop();
    // Hidden, the panel must be passed over although it is a tab stop and contains 5,5. The loop
    // tries a move, a press, navigation, activation and an ordinary key.
    p->setVisible(false);
    for (int k : {int(KEY_NONE), int(KEY_MOUSE1), int(KEY_TAB), int(KEY_ENTER), int('x')})
        EXPECT_FALSE(key(k, true, 5, 5)) << k;
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(Dispatch, PointerMovesTrackHover)
{
    Probe* a = probe("a", 0, 0, 10, 10);
    // Lies at 100 to 110, so the pointer never enters it. The tracking flag alone brings it the
    // moves, without an entered or left.
    probe("t", 100, 100, 10, 10, WDG_PANEL_TRACK_MOUSE);
    // Set by hand, so that the check after the moves can show that pointer movement takes the
    // highlight away.
    a->setTabHighlighted(true);
    key(KEY_NONE, false, 5, 5);
    key(KEY_NONE, false, 10, 10);  // edges count as inside
    // The panel spans 0 to 10, so x = 11 is the first position outside. It then gets left but no
    // moved, since it is no longer hovered.
    key(KEY_NONE, false, 11, 5);
    EXPECT_FALSE(a->isTabHighlighted());
    EXPECT_THAT(events, ElementsAre("a entered", "a moved 5,5", "t moved 5,5", "a moved 10,10", "t moved 10,10",
                                    "a left", "t moved 11,5"));
}

TEST_F(Dispatch, PressAndReleaseOfTheFirstButton)
{
    Probe* a = probe("a", 0, 0, 50, 50);
    // Covers the same area as a but comes after it in the walk, so its state tells whether a press
    // got past a.
    Probe* b = probe("b", 0, 0, 50, 50);
    a->consumes = true;
    // A consuming panel ends the press; the release still reaches both (a's consumes ends it
    // only after its signals).
    EXPECT_TRUE(key(KEY_MOUSE1, true, 5, 5));
    EXPECT_TRUE(a->isMouse1Held());
    // Being held is what turns a later release into onMouse1Released. The press never reached b,
    // so b must not be held.
    EXPECT_FALSE(b->isMouse1Held());
    EXPECT_TRUE(key(KEY_MOUSE1, false, 5, 5));
    EXPECT_THAT(events, ElementsAre("a press1 5,5", "a click1", "a release1 5,5"));

    // A release outside a holding panel only releases it; inside a panel that was not pressed
    // it clicks without a release.
    a->consumes = false;
    events.clear();
    // With consuming off, the press passes a and holds both panels. The release at 60,60 lies
    // outside both, so it brings release1 without click1.
    key(KEY_MOUSE1, true, 5, 5);
    key(KEY_MOUSE1, false, 60, 60);
    EXPECT_THAT(events, ElementsAre("a press1 5,5", "b press1 5,5", "a release1 60,60", "b release1 60,60"));
    events.clear();
    key(KEY_MOUSE1, false, 5, 5);
    EXPECT_THAT(events, ElementsAre("a click1", "b click1"));

    // A panel that takes no input is still clicked but fires nothing.
    int fired = 0;
    // The signal's lambda captures nothing, so it reaches the local count through a static
    // pointer, which is set anew on each run.
    static int* counter;
    counter = &fired;
    a->addActionSignal(viewport->createActionSignal([](int, int) { ++*counter; return 1; }));
    a->accepts = false;
    events.clear();
    EXPECT_FALSE(click(5, 5));
    EXPECT_EQ(fired, 0);
    a->accepts = true;
    EXPECT_TRUE(click(5, 5));
    EXPECT_EQ(fired, 1);
}

TEST_F(Dispatch, SecondButtonNeverEndsThePressAndFires179)
{
    Probe* a = probe("a", 0, 0, 50, 50);
    probe("b", 0, 0, 50, 50);
    // The setting that ends a first-button press at a has no effect here: b still logs press2 and
    // the press returns false.
    a->consumes = true;
    static std::vector<int> seen;
    seen.clear();
    // Packs both arguments into one number, so 179000 means event 179 with value 0.
    a->addActionSignal(viewport->createActionSignal([](int e, int v) { seen.push_back(e * 1000 + v); return 1; }));
    EXPECT_FALSE(key(KEY_MOUSE2, true, 5, 5));
    EXPECT_TRUE(key(KEY_MOUSE2, false, 5, 5));
    EXPECT_THAT(events, ElementsAre("a press2 5,5", "b press2 5,5", "a click2", "a release2 5,5"));
    EXPECT_THAT(seen, ElementsAre(179000));
}

TEST_F(Dispatch, DoubleClicksOnlyOnRelease)
{
    Probe* a = probe("a", 0, 0, 50, 50);
    static std::vector<int> seen;
    seen.clear();
    a->addActionSignal(viewport->createActionSignal([](int e, int) { seen.push_back(e); return 1; }));
    // The down half of a double click does nothing: it returns false and adds no line. The up half
    // calls the panel and fires 186 for the first button and 187 for the second.
    EXPECT_FALSE(key(KEY_MOUSE1_DOUBLE, true, 5, 5));
    EXPECT_TRUE(key(KEY_MOUSE1_DOUBLE, false, 5, 5));
    EXPECT_TRUE(key(KEY_MOUSE2_DOUBLE, false, 5, 5));
    // x = 70 is outside the panel's 0 to 50, so this one is unhandled and leaves both lists as
    // they were.
    EXPECT_FALSE(key(KEY_MOUSE2_DOUBLE, false, 70, 5));
    EXPECT_THAT(events, ElementsAre("a double1", "a double2"));
    EXPECT_THAT(seen, ElementsAre(186, 187));
}

TEST_F(Dispatch, FocusFollowsPressesOntoFocusablePanels)
{
    Probe* input = probe("input", 0, 0, 50, 50, WDG_PANEL_FOCUSABLE);
    // Created without the focusable flag, so pressing it can take the focus from input but cannot
    // receive it.
    Probe* button = probe("button", 100, 0, 50, 50);
    click(5, 5);
    EXPECT_EQ(viewport->getFocusedPanel(), input);
    EXPECT_TRUE(input->hasFocus());

    // The focused panel under the pointer keeps the focus.
    key(KEY_NONE, false, 5, 5);
    Probe* overlay = probe("overlay", 0, 0, 50, 50, WDG_PANEL_FOCUSABLE);
    events.clear();
    click(5, 5);
    EXPECT_EQ(viewport->getFocusedPanel(), input);

    // A press elsewhere takes it; a plain panel cannot take it.
    key(KEY_NONE, false, 105, 5);
    click(105, 5);
    EXPECT_EQ(viewport->getFocusedPanel(), nullptr);
    EXPECT_FALSE(input->hasFocus());
    (void)button;
    (void)overlay;
}

TEST_F(Dispatch, KeysGoToTheFocusedPanelOrElseToHoveredOnes)
{
    Probe* outer = probe("outer", 0, 0, 100, 100);
    Probe* inner = probe("inner", 10, 10, 20, 20, 0, outer->getWidget());
    Probe* far = probe("far", 500, 500, 10, 10);
    // Lets far hear keys although it is neither hovered nor focused.
    far->unfocusedKeys = true;
    key(KEY_NONE, false, 15, 15);
    events.clear();
    // The key carries the position 0,0, which is outside inner, yet inner is offered it: hovering
    // comes from the last pointer move, not from the key event. 107 is the code of 'k'.
    EXPECT_FALSE(key('k', true));
    EXPECT_THAT(events, ElementsAre("outer key down 107", "inner key down 107", "far key down 107"));

    // Once inner handles the key the walk ends, so far, which comes later, no longer sees it.
    inner->handlesKeys = true;
    events.clear();
    EXPECT_TRUE(key('k', true));
    EXPECT_THAT(events, ElementsAre("outer key down 107", "inner key down 107"));

    // With a focused panel, hovering stops counting: outer is still under the pointer but is
    // missing from the next list. The log is cleared after this call, so inner's focus line is not
    // expected.
    viewport->setFocusedPanel(inner);
    inner->handlesKeys = false;
    events.clear();
    // Escape: the focused target loses the focus, then gets onEscape.
    EXPECT_FALSE(key(KEY_ESCAPE, false));
    EXPECT_THAT(events, ElementsAre("inner key up 27", "inner blur", "inner escape", "far key up 27", "far escape"));
    EXPECT_EQ(viewport->getFocusedPanel(), nullptr);
}

TEST_F(Dispatch, TabNavigationWrapsAndSkipsWhatTakesNoInput)
{
    Probe* a = probe("a", 0, 0, 10, 10);
    Probe* b = probe("b", 20, 0, 10, 10);
    Probe* c = probe("c", 40, 0, 10, 10);
    a->makeTabStop();
    b->makeTabStop();
    c->makeTabStop();
    // Keeps its index 1 but refuses input, so navigation has to step over it in both directions.
    b->accepts = false;

    EXPECT_TRUE(key(KEY_TAB, true));
    EXPECT_EQ(viewport->getTabCursor(), 0);
    EXPECT_TRUE(a->isHovered());
    EXPECT_TRUE(a->isTabHighlighted());
    // Navigation happens on the way down only. The release is unhandled and leaves the cursor
    // where it was.
    EXPECT_FALSE(key(KEY_TAB, false));
    EXPECT_TRUE(key(KEY_TAB, true));  // b takes no input: c
    EXPECT_EQ(viewport->getTabCursor(), 2);
    EXPECT_FALSE(a->isHovered());
    EXPECT_FALSE(a->isTabHighlighted());
    EXPECT_TRUE(key(KEY_DOWN, true));  // past the last: wraps over the counter to a
    EXPECT_EQ(viewport->getTabCursor(), 0);
    EXPECT_TRUE(key(KEY_LEFT, true));  // back from the first: c
    EXPECT_EQ(viewport->getTabCursor(), 2);

    // A panel that handles Tab itself turns navigation off.
    probe("own", 500, 500, 1, 1, WDG_PANEL_OWN_TAB);
    EXPECT_FALSE(key(KEY_TAB, true));
    EXPECT_EQ(viewport->getTabCursor(), 2);
    EXPECT_TRUE(key(KEY_UP, true));
    EXPECT_EQ(viewport->getTabCursor(), 0);
}

TEST_F(Dispatch, BackwardFromNoCursorSelectsTheHighestIndex)
{
    Probe* a = probe("a", 0, 0, 10, 10);
    Probe* b = probe("b", 20, 0, 10, 10);
    a->makeTabStop();
    b->makeTabStop();
    // Going back from the cursor -1 must not land below 0. It starts at the top instead, here
    // index 1.
    EXPECT_TRUE(key(KEY_UP, true));
    EXPECT_EQ(viewport->getTabCursor(), 1);
    EXPECT_TRUE(b->isTabHighlighted());
}

TEST_F(Dispatch, TabWithoutTabStops)
{
    // Accepts input but never took an index, so Tab finds no target and the cursor keeps its
    // starting value of -1.
    probe("a", 0, 0, 10, 10);
    EXPECT_FALSE(key(KEY_TAB, true));
    EXPECT_EQ(viewport->getTabCursor(), -1);
}

TEST_F(Dispatch, TabSelectionMovesTheFocus)
{
    Probe* input = probe("input", 0, 0, 10, 10, WDG_PANEL_FOCUSABLE);
    Probe* button = probe("button", 20, 0, 10, 10);
    button->makeTabStop();
    // Focuses the panel without a click. Selecting the button by Tab must then clear the focus,
    // because the button itself is not focusable.
    viewport->setFocusedPanel(input);
    EXPECT_TRUE(key(KEY_TAB, true));
    EXPECT_EQ(viewport->getFocusedPanel(), nullptr);
    EXPECT_FALSE(input->hasFocus());
}

TEST_F(Dispatch, EnterPressesAndReleasesTheTabTarget)
{
    Probe* button = probe("button", 30, 40, 10, 10);
    button->makeTabStop();
    // Static so that the lambda can write to it without a capture, and therefore reset by hand on
    // the next line.
    static int fired;
    fired = 0;
    button->addActionSignal(viewport->createActionSignal([](int e, int) { fired = e; return 1; }));
    key(KEY_TAB, true);
    events.clear();
    // Enter and Space are interchangeable: one presses and the other releases the same target. The
    // button is told its own top-left corner 30,40 as the position, although the key event carries
    // 0,0.
    EXPECT_TRUE(key(KEY_ENTER, true));
    EXPECT_TRUE(key(KEY_SPACE, false));
    // The selected button is hovered, so it is offered the keys first.
    EXPECT_THAT(events, ElementsAre("button key down 13", "button press1 30,40", "button key up 32", "button click1",
                                    "button release1 30,40"));
    EXPECT_EQ(fired, 178);
    EXPECT_FALSE(button->isMouse1Held());
}

TEST_F(Dispatch, CharactersGoToPanelsHoldingTheFocusFlag)
{
    Probe* a = probe("a", 0, 0, 10, 10, WDG_PANEL_FOCUSABLE);
    Probe* b = probe("b", 0, 0, 10, 10);
    EXPECT_FALSE(viewport->processChar('q'));
    viewport->setFocusedPanel(b);  // not focusable, still focused
    EXPECT_EQ(viewport->getFocusedPanel(), b);
    EXPECT_TRUE(viewport->processChar('q'));
    // The panel keeps the focus but refuses input, so the second 'q' is dropped. That is why the
    // list holds 'q', code 113, only once.
    b->accepts = false;
    EXPECT_FALSE(viewport->processChar('q'));
    viewport->setFocusedPanel(nullptr);
    EXPECT_FALSE(b->hasFocus());
    EXPECT_THAT(events, ElementsAre("b focus", "b char 113", "b blur"));
    (void)a;
}

// The dialog of the re-entrancy tests: a captioned panel holding an OK button.
struct Dialog {
    // Destroying the window takes the button with it, so both pointers dangle afterwards and tests
    // must turn to the registry instead.
    Probe* window;
    Probe* ok;
};
// Lets the plain function destroyDialog find its target. It points at a local variable of the
// running test, so each test that uses it has to set it before sending events.
Dialog* dialog;
Probe* next;

TEST_F(Dispatch, CallbackHidingItsDialogEndsTheActivation)
{
    Probe* window = probe("window", 0, 0, 100, 100);
    Probe* ok = probe("ok", 10, 10, 20, 20, 0, window->getWidget());
    ok->makeTabStop();
    static Probe* hide;
    hide = window;
    // Hiding the window from the button's own signal must also undo the button's hover, focus and
    // tab selection. Left and blur therefore follow the release in the list.
    ok->addActionSignal(viewport->createActionSignal([](int, int) { hide->setVisible(false); return 1; }));
    viewport->setFocusedPanel(ok);
    key(KEY_NONE, false, 15, 15);
    key(KEY_MOUSE1, true, 15, 15);
    // No Tab key was sent, yet the cursor already stands on the button's index 0. This makes the
    // later -1 meaningful.
    EXPECT_EQ(viewport->getTabCursor(), 0);
    events.clear();
    EXPECT_TRUE(key(KEY_MOUSE1, false, 15, 15));
    EXPECT_FALSE(ok->isHovered());
    EXPECT_FALSE(ok->hasFocus());
    EXPECT_EQ(viewport->getFocusedPanel(), nullptr);
    EXPECT_EQ(viewport->getTabCursor(), -1);
    EXPECT_THAT(events, ElementsAre("window click1", "window release1 15,15", "ok click1", "ok release1 15,15",
                                    "ok left", "ok blur"));
}

// Runs as an action signal, so the panel that fired it is destroyed while the dispatch is still
// busy with that panel.
int destroyDialog(int, int)
{
    g_viewport->destroyPanel(dialog->window);
    return 0;  // unhandled: the walk goes on
}

TEST_F(Dispatch, CallbackDestroyingItsOwnDialogIsSafe)
{
    Dialog d;
    d.window = probe("window", 0, 0, 100, 100);
    d.ok = probe("ok", 10, 10, 20, 20, 0, d.window->getWidget());
    // Registered after the dialog and covering the same area, so it shows whether the walk finds
    // its place again once two entries before it are gone.
    next = probe("next", 0, 0, 100, 100);
    dialog = &d;
    // Two signals: the second must not run once the first destroyed the dialog.
    d.ok->addActionSignal(viewport->createActionSignal(destroyDialog));
    d.ok->addActionSignal(viewport->createActionSignal([](int, int) {
        ADD_FAILURE() << "signal of a destroyed panel fired";
        return 1;
    }));
    // The press is not consumed, so all three panels are held and each owes a release1 line later.
    key(KEY_MOUSE1, true, 15, 15);
    events.clear();
    EXPECT_FALSE(key(KEY_MOUSE1, false, 15, 15));
    // The panel after the dialog in the registry still sees the release.
    EXPECT_THAT(events, ElementsAre("window click1", "window release1 15,15", "ok click1", "ok release1 15,15",
                                    "next click1", "next release1 15,15"));
    // Stops the test on a wrong count, because the next line reads entry 0. Of three panels only
    // next may remain.
    ASSERT_EQ(viewport->registry().count(), 1);
    EXPECT_EQ(viewport->registry().get(0), next);
    EXPECT_TRUE(viewport->children().count() == 1);
}

TEST_F(Dispatch, DestructionThatCannotBeQueuedHidesTheDialogUntilShutDown)
{
    Dialog d;
    d.window = probe("window", 0, 0, 100, 100);
    d.ok = probe("ok", 10, 10, 20, 20, 0, d.window->getWidget());
    dialog = &d;
    d.ok->addActionSignal(viewport->createActionSignal(destroyDialog));
    key(KEY_MOUSE1, true, 15, 15);
    // Makes allocations fail during the release alone; -1 lifts the limit again. The window then
    // survives hidden, which is why its pointer may still be read below.
    host.allocationsLeft = 0;
    key(KEY_MOUSE1, false, 15, 15);
    host.allocationsLeft = -1;
    EXPECT_FALSE(d.window->isVisible());
    EXPECT_EQ(viewport->registry().count(), 2) << "deleted with the viewport";
}

TEST_F(Dispatch, CallbackDestroyingThePanelDuringTabRelease)
{
    Dialog d;
    d.window = probe("window", 0, 0, 100, 100);
    d.ok = probe("ok", 10, 10, 20, 20, 0, d.window->getWidget());
    d.ok->makeTabStop();
    dialog = &d;
    // destroyDialog returns 0, so adding 1 reports the event as handled. The release must still
    // return true although its target is gone by then.
    d.ok->addActionSignal(viewport->createActionSignal([](int e, int v) { return destroyDialog(e, v) + 1; }));
    key(KEY_TAB, true);
    EXPECT_TRUE(key(KEY_ENTER, false));
    EXPECT_EQ(viewport->registry().count(), 0);
}

}  // namespace

namespace {

// Pointer moves pass far panels by from what they knew of them; every change between two
// moves must count at the second.
TEST_F(Dispatch, PointerMovesSeeEveryChangeSinceTheLastMove)
{
    // One change made between two pointer moves, with the position of the second.
    struct Case {
        const char* name;
        void (*change)(Probe* far, Probe* parent);
        int x, y;                      // the second move
        std::vector<std::string> want;  // the far panel's events at it
    };
    // The far panel starts at 300,300 to 310,310: its own 300,100 plus the parent's 0,200.
    // Widening it to 100 brings in x = 320; setX(20) makes it span x 20 to 30; moving the parent
    // to y = 0 puts it at y 100 to 110.
    const Case cases[] = {
        {"widened", [](Probe* far, Probe*) { far->setWidth(100); }, 320, 305, {"far entered", "far moved 320,305"}},
        {"moved", [](Probe* far, Probe*) { far->setX(20); }, 30, 305, {"far entered", "far moved 30,305"}},
        {"its parent moved", [](Probe*, Probe* parent) { parent->setY(0); }, 305, 105, {"far entered", "far moved 305,105"}},
        {"tracking the pointer", [](Probe* far, Probe*) { far->setFlags(WDG_PANEL_TRACK_MOUSE); }, 5, 5, {"far moved 5,5"}},
        {"shown again",
         [](Probe* far, Probe*) {
             far->setVisible(false);
             far->setVisible(true);
             // Hovers the panel by hand while the pointer is elsewhere, so the next move has to
             // notice and send left. The entered line this may log is cleared before that move.
             far->setHovered(true);
         },
         5, 5, {"far left"}},
        {"tab-highlighted", [](Probe* far, Probe*) { far->setTabHighlighted(true); }, 5, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* parent = probe("parent", 0, 200, 600, 300);
        Probe* far = probe("far", 300, 100, 10, 10, 0, parent);
        for (int i = 0; i < 20; ++i)  // enough panels for the moves to pass by
            probe("other", 0, 0, 1, 1, 0, parent);
        // Both positions are inside the parent but away from far, so far has already been passed
        // by when the change comes.
        key(KEY_NONE, false, 590, 490);
        key(KEY_NONE, false, 591, 491);
        c.change(far, parent);
        events.clear();
        key(KEY_NONE, false, c.x, c.y);
        std::vector<std::string> got;
        // The parent and the small panels may log too, so only lines starting with far's name are
        // compared.
        for (const std::string& e : events)
            if (e.rfind("far ", 0) == 0)
                got.push_back(e);
        EXPECT_EQ(got, c.want);
        EXPECT_FALSE(far->isTabHighlighted()) << "every move takes the tab highlight";
        // Removes this round's panels, so that an old far panel cannot add lines to the next case.
        delete static_cast<cWidget*>(parent);
    }
}

}  // namespace
